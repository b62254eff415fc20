#pragma once
// The record properties, measurement point and survey information editors. Each edits a copy and
// writes it over the caller's object only when the user presses OK.

#include "data/Surveys.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class SurveyGroupEditUI;
class SurveyMPointEditUI;
class SurveyInfoEditUI;

using PropertyRows = std::vector<std::pair<std::string, std::string>>;

// 0 when OK was pressed and *record was overwritten with the edited copy, else 1.
int SurveyGroupEdit_DisplayPanel(SurveyGroup *record);
// 0 when OK was pressed in edit mode and *point was overwritten; always 1 when read-only.
int SurveyMPointEdit_DisplayPanel(SurveyMPoint *point, int readOnly);
// 0 when OK was pressed and *info was overwritten, else 1.
int SurveyInfoEdit_DisplayPanel(SurveyInfo *info);

// The read-only property tables, as the dialogs show them: label and value per row.
PropertyRows SurveyGroupEdit_PropertyRows(const SurveyGroup &record);
PropertyRows SurveyMPointEdit_PropertyRows(const SurveyMPoint &point);

// Appends a text picked from the comment list to point notes: a line break first unless the notes
// are empty, and never beyond the 254 characters the notes hold. Returns the characters added.
int SURVEYEDIT_AppendComment(char (&notes)[255], const char *picked);

// The comment list's picker: fills `out` (`outSize` bytes, empty on entry) with the texts chosen
// and returns 0, or 1 when cancelled. Without one the point dialog's picker button stays dimmed.
void SURVEYEDIT_SetCommentPicker(std::function<int(char *out, std::size_t outSize)> picker);

// Text fields and the dialogs' inputs. Notes keep "\r\n" line breaks on file and show "\n".
QString SURVEYEDIT_FieldText(const char *field, std::size_t size);
void SURVEYEDIT_SetField(char *field, std::size_t size, const QString &text);
QString SURVEYEDIT_NotesText(const char *field, std::size_t size);
void SURVEYEDIT_SetNotes(char *field, std::size_t size, const QString &text);

// The dialogs' callbacks, by control number and event.
int cbSurveyGroupControlls(SurveyGroupEditUI &panel, int control, int event);
int cbSurveyGroupPanel(SurveyGroupEditUI &panel, int event);
int cbSurveyMPointControlls(SurveyMPointEditUI &panel, int control, int event);
int cbSurveyMPointPanel(SurveyMPointEditUI &panel, int event);
int cbSurveyInfoControlls(SurveyInfoEditUI &panel, int control, int event);
int cbSurveyInfoPanel(SurveyInfoEditUI &panel, int event);

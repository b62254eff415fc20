#pragma once
// Data-logger templates on the PC: the create dialog and its point generator, the template
// editor and the item-list editor of List user fields. All modal, main thread only.

#include "data/TemplateFile.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLocale;

// The values of the create dialog; reset to the defaults at every opening.
struct TemplateCreateSettings {
    char acName[TEMPLATE_NAME_LEN] = {};
    char acDescription[TEMPLATE_DESCRIPTION_LEN] = {};
    char acLinearPrefix[7] = "P";
    char acRowPrefix[7] = "R";
    char acColumnPrefix[7] = "C";
    char acFirstCell[9] = "A1";
    double dMinimum = 0.0;
    double dReference = 0.0;
    std::int32_t lLinearCount = 10;
    std::int32_t lRows = 5;
    std::int32_t lColumns = 5;
    std::int32_t eLayout = 1;       // RecordTypeEnum: 0 no points, 1 Linear, 2 Grid 2D
    std::int32_t eGridPattern = 0;  // GridTypeEnum
    std::int32_t eUnits = 0;        // UnitsModeEnum
};

constexpr std::int32_t TEMPLATECREATE_MAX_LINEAR = 5000;
constexpr std::int32_t TEMPLATECREATE_MAX_ROWS = 100;
constexpr std::int32_t TEMPLATECREATE_MAX_COLUMNS = 50;

// The Create Template dialog. 0 when OK was accepted and *out holds the new template; 1 when it
// was cancelled or closed (*out untouched). The parent is the program's main window.
int TemplateCreatePanel_DisplayPanel(int parentPanel, TemplateData *out);
// The generator: a complete template with its generated points from the dialog's settings.
// A generated cell reference longer than the point's field holds is left empty. Returns 0.
int TemplateCreatePanel_BuildTemplate(TemplateData *out, const TemplateCreateSettings *settings);

// The Edit Template dialog. Point, user-field and item lists are edited in place in *t; OK (0)
// also copies the edited header back; Cancel or the close box (1) leave the header as it was.
int TemplateEditPanel_DisplayPanel(int parentPanel, TemplateData *t);

// The item editor of a List user field; edits `items` in place. 0 closed by the user, 1 closed by
// the 20 s inactivity time-out.
int UserFieldList_DisplayPanel(int parentPanel, std::vector<TemplateListItem> *items);
constexpr double USERFIELDLIST_TIMEOUT_S = 20.0;
// The seconds timer the time-out is measured on (a steady clock); tests replace it. An empty
// function restores the steady clock.
void TEMPLATES_SetSecondsTimer(std::function<double()> timer);
// The number format of the template editor's point table is the desktop's (QLocale::system());
// tests give another one, or null for the desktop's again.
void TEMPLATES_SetUserLocale(const QLocale *locale);

// The Setup menu's create-template command: create, edit, then save under the template's name.
void TEMPLATES_CreateNewTemplate();

#pragma once
// The B-scan notes and properties dialogs, opened from the B-scan list on a copy of a B-scan.

#include "data/Surveys.h"

#include <string>
#include <utility>
#include <vector>

class BScanNotesUI;
class BScanPropertiesUI;

// The notes as the box holds them when it closes, however it was closed; always 0.
int BScanNotes_DisplayPanel(SurveyBScan *bscan);
// 0 when OK was pressed and *bscan was overwritten with the edited copy, else 1.
int BScanProperties_DisplayPanel(SurveyBScan *bscan);

// The read-only table of the properties dialog: label and value per row.
std::vector<std::pair<std::string, std::string>> BScanProperties_Rows(const SurveyBScan &bscan);

int cbBScanNotesControls(BScanNotesUI &panel, int control, int event);
int cbBScanNotesPanel(BScanNotesUI &panel, int event);
int cbBScanPropertiesControls(BScanPropertiesUI &panel, int control, int event);
int cbBScanPropertiesPanel(BScanPropertiesUI &panel, int event);

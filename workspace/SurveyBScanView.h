#pragma once
// The B-scan list (page 2 of the survey tabs): one row per B-scan of the survey, with its
// commands in a context menu.

#include "data/Surveys.h"

void SURVEYBSCANVIEW_CreateBScanListTreeView();
// Rebuilds the list and selects by mode (SURVEYVIEW_SELECT); 1 when the survey has no B-scan.
int SURVEYBSCANVIEW_PopulateBScanList(Survey *survey, int mode);

// The export of one B-scan as CSV, installed by the main window.
void SURVEYBSCANVIEW_SetExportHook(int (*exportToCsv)(const SurveyBScan *bscan));

// The context-menu commands; each acts on the selected row.
void cbBScanContextMenu_View();
void cbBScanContextMenu_Notes();
void cbBScanContextMenu_Rename();
void cbBScanContextMenu_Properties();
void cbBScanContextMenu_Delete();
void cbBScanContextMenu_Export();

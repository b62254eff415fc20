#pragma once
// The survey views of the main window's right column: the record tree, the point tree of the
// selected record, and the survey-view queue through which anybody asks for a refresh.

#include "data/SurveyViewMsg.h"
#include "data/Surveys.h"

enum SURVEYVIEW_SELECT : int {
    SURVEYVIEW_SELECT_FIRST = 0,
    SURVEYVIEW_SELECT_CURRENT = 1,
    SURVEYVIEW_SELECT_LAST = 2,
};

// Builds the trees and the queue; 0, or TSR_ERR_QUEUE_CREATE.
int SURVEYVIEW_Init();
int SURVEYVIEW_Discard();
int SURVEYVIEW_Resize();
// Posts a refresh request from any thread; never waits. 0, or TSR_ERR_QUEUE_FULL when the
// queue is missing or already holds two requests.
int SURVEYVIEW_WriteMessage(int kind);
int SURVEYVIEW_RefreshGroupAndMPointViews(int groupMode, int pointMode);
void SURVEYVIEW_UpdateLogToGroupLabel();
// The record selected in the record tree (copied) and its position.
int SURVEYVIEW_GroupList_GetSelected(SurveyGroup *out, int *index);

// Rebuilds; 0, or 1 when there was nothing to show. `selected` gets the selected record's
// position.
int SURVEYVIEW_GroupList_Populate(Survey *survey, int mode, int *selected);
int SURVEYVIEW_MPointList_Populate(Survey *survey, int mode, int recordIndex);

// Text colour of a Valid reading against its minimum and reference thickness.
unsigned SURVEYVIEW_ReadingColour(double t, double min, double ref);

// Context-menu commands, also used by tests: act on the rows selected in the trees.
void cbGroupContextMenu_Properties();
void cbGroupContextMenu_Rename();
void cbGroupContextMenu_Delete();
void cbMPointContextMenu_View();
void cbMPointContextMenu_Properties();
void cbMPointContextMenu_Rename();
void cbMPointContextMenu_Delete();
// A click on record-tree header `column`.
void SURVEYVIEW_HeaderClicked(int column);

// Dialogs and graphs the views hand over to, installed as they become available.
struct SurveyViewHooks {
    // 0 on OK; the record or point is edited in place.
    int (*editGroup)(SurveyGroup &record) = nullptr;
    int (*editMPoint)(SurveyMPoint &point, int readOnly) = nullptr;
    void (*loggedAScanClear)() = nullptr;
    void (*loggedAScanShow)(const SurveyMPoint &point) = nullptr;
    // Rebuilds the grid view and the B-scan list.
    void (*gridRefresh)() = nullptr;
    void (*bscanListPopulate)(Survey *survey, int mode) = nullptr;
};
void SURVEYVIEW_SetHooks(const SurveyViewHooks &hooks);

#pragma once
// The few calls the data layer makes into the user interface (the window title, survey-view
// refreshes, the survey details dialog), through hooks the user interface installs at start-up.
// Without a hook the call does nothing (or reports cancel), so the data layer runs alone in
// tests and tools.

#include "data/SurveyViewMsg.h"

#include <functional>

struct SurveyInfo;

struct DataUiHooks {
    // The main window's title for a survey name (null: no survey name at all).
    std::function<void(const char *surveyName)> setTitleBarText;
    // Posts a survey-view refresh request; safe from any thread, never waits. Returns its status.
    std::function<int(int kind)> surveyViewWriteMessage;
    // Opens the survey details dialog on `info`; 0 when the user pressed OK.
    std::function<int(SurveyInfo &info)> editSurveyInfo;
};

void DATAHOOKS_Install(DataUiHooks hooks);
const DataUiHooks &DATAHOOKS_Get();
void DATAHOOKS_SetTitleBarText(const char *surveyName);
int DATAHOOKS_SurveyViewWriteMessage(int kind);
int DATAHOOKS_EditSurveyInfo(SurveyInfo &info);

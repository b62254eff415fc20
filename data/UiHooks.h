#pragma once
// The few calls the data layer makes into the user interface (the window title, survey-view
// refreshes), through hooks the user interface installs at start-up. Without a hook the call
// does nothing, so the data layer runs alone in tests and tools.

#include <functional>

struct DataUiHooks {
    // The main window's title for a survey name (null: no survey name at all).
    std::function<void(const char *surveyName)> setTitleBarText;
};

void DATAHOOKS_Install(DataUiHooks hooks);
const DataUiHooks &DATAHOOKS_Get();
void DATAHOOKS_SetTitleBarText(const char *surveyName);

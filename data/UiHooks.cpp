#include "data/UiHooks.h"

namespace {
DataUiHooks gHooks;
}

void DATAHOOKS_Install(DataUiHooks hooks) { gHooks = std::move(hooks); }
const DataUiHooks &DATAHOOKS_Get() { return gHooks; }

void DATAHOOKS_SetTitleBarText(const char *surveyName)
{
    if (gHooks.setTitleBarText) gHooks.setTitleBarText(surveyName);
}

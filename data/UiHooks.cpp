/*
 * Keeps one file-local copy of the installed hooks, replaced whole by each install. Each wrapper
 * calls its hook when one is set, and otherwise does nothing or returns TSR_ERR_QUEUE_FULL or
 * TSR_ERR_FAILED.
 */
#include "data/UiHooks.h"

#include "data/TsrError.h"

namespace {
DataUiHooks gHooks;
}

void DATAHOOKS_Install(DataUiHooks hooks) { gHooks = std::move(hooks); }
const DataUiHooks &DATAHOOKS_Get() { return gHooks; }

void DATAHOOKS_SetTitleBarText(const char *surveyName)
{
    if (gHooks.setTitleBarText) gHooks.setTitleBarText(surveyName);
}

int DATAHOOKS_SurveyViewWriteMessage(int kind)
{
    return gHooks.surveyViewWriteMessage ? gHooks.surveyViewWriteMessage(kind) : TSR_ERR_QUEUE_FULL;
}

int DATAHOOKS_EditSurveyInfo(SurveyInfo &info)
{
    return gHooks.editSurveyInfo ? gHooks.editSurveyInfo(info) : TSR_ERR_FAILED;
}

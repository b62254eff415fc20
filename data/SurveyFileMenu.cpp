#include "data/SurveyFileMenu.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/SurveyFile.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/UiHooks.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/Cursor.h"
#include "platform/Popups.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string rememberedFolder()
{
    char folder[APPSETTINGS_PATH_LEN] = {};
    APPSETTINGS_GetSurveyPath(folder);
    return folder;
}

platform::FilePopupRequest surveyFileRequest(const char *title, bool save)
{
    platform::FilePopupRequest r;
    r.defaultFolder = rememberedFolder();
    r.defaultFile = "*.dat";
    r.filter = "*.dat";
    r.title = title;
    r.save = save;
    return r;
}

void unableToSave() { platform::MessagePopup("Save Survey", "Unable to save the survey file."); }

// How many of the gauge's readings had been placed when the user last said what becomes of the
// survey in memory (saved it, or chose to drop it).
std::uint64_t gPlacedAtAnswer = 0;

// Before the survey in memory is replaced: readings that came after the user's answer (while a
// file dialog was up, say) go into it, and the user is asked about it again. 0 to go on.
int confirmNothingCameSinceAnswer()
{
    for (;;) {
        SURVEYINSERT_PlaceWaitingNow();
        if (SURVEYINSERT_GetPlacedCount() == gPlacedAtAnswer) return 0;
        if (SURVEY_ConfirmDiscardUnsaved() != 0) return 1;
    }
}

} // namespace

int SURVEY_ConfirmDiscardUnsaved()
{
    // The question is about everything the gauge has sent so far.
    SURVEYINSERT_PlaceWaitingNow();
    if (SURVEY_Get() && SURVEY_GetNotSaved()) {
        const int choice = platform::GenericMessagePopup("Save Survey", "Current Survey is unsaved",
                                                         {"Save", "Discard", "Cancel"}, 0, 0);
        if (choice == 1 && SURVEY_SaveSurvey() != SURVEY_SAVE_DONE) return 1;
        if (choice != 1 && choice != 2) return 1;
    }
    gPlacedAtAnswer = SURVEYINSERT_GetPlacedCount();
    return 0;
}

int SURVEY_NewSurvey()
{
    if (SURVEY_ConfirmDiscardUnsaved() != 0 || confirmNothingCameSinceAnswer() != 0) return SURVEY_SAVE_CANCELLED;
    SURVEY_SurveyDestroy();
    SurveyInfo info{};
    platform::copyText(info.title, "UTM Thickness Survey");
    platform::copyText(info.startDate, platform::CALTIME_FormatNow("%d/%m/%y").c_str());
    APPSETTINGS_GetSurveyPath(info.path);
    SURVEY_SurveyCreate(&info);
    DATAHOOKS_SetTitleBarText(info.filename);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    SurveyInfo edit{};
    SURVEY_GetSurveyInfoCopy(&edit);
    if (DATAHOOKS_EditSurveyInfo(edit) == 0) SURVEY_SetSurveyInfo(&edit);
    return 0;
}

int SURVEY_OpenSurvey()
{
    if (SURVEY_ConfirmDiscardUnsaved() != 0) return 1;
    std::string path;
    if (platform::FileSelectPopup(surveyFileRequest("Open Survey", false), path) == platform::FILE_NONE_SELECTED)
        return 1;
    if (confirmNothingCameSinceAnswer() != 0) return 1;
    LogPrintf("Open Survey [%s]", path.c_str());
    APPSETTINGS_SaveSurveyPath(MYFILEUTILS_ExtractPath(path.c_str()));
    int result = 0;
    {
        platform::BusyCursor busy;
        // The file is read into a survey of its own: a file that cannot be read leaves the
        // survey in memory as it was.
        if (SURVEYFILE_ReadFromFile(path.c_str()) != 0) {
            platform::MessagePopup("Open Survey", "Unable to open the survey file.");
            result = 1;
        } else {
            SURVEY_SortMPointsInAllGroups(SURVEY_Get());
            const std::string folder = MYFILEUTILS_ExtractPath(path.c_str());
            SURVEY_SetFilenameAndPath(MYFILEUTILS_ExtractFilename(path.c_str()), folder.c_str());
        }
    }
    SurveyInfo info{};
    SURVEY_GetSurveyInfoCopy(&info);
    DATAHOOKS_SetTitleBarText(info.filename);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    return result;
}

int SURVEY_SaveSurvey()
{
    Survey *survey = SURVEY_Get();
    if (!survey) return SURVEY_SAVE_FAILED;
    const SurveyInfo &info = survey->info;
    if (std::strlen(info.filename) > 4 && info.path[0]) {
        // The file holds everything the gauge has sent so far.
        SURVEYINSERT_PlaceWaitingNow();
        const std::string full = std::string(info.path) + "/" + info.filename;
        int result = SURVEY_SAVE_DONE;
        if (SURVEYFILE_SaveToFile(survey, full.c_str()) != 0) {
            unableToSave();
            result = SURVEY_SAVE_FAILED;
        }
        DATAHOOKS_SetTitleBarText(info.filename);
        return result;
    }
    return SURVEY_SaveSurveyAs();
}

int SURVEY_SaveSurveyAs()
{
    Survey *survey = SURVEY_Get();
    if (!survey) return SURVEY_SAVE_FAILED;
    std::string path;
    if (platform::FileSelectPopup(surveyFileRequest("Save Survey", true), path) == platform::FILE_NONE_SELECTED)
        return SURVEY_SAVE_CANCELLED;
    path = platform::PLATFORM_WithSaveEnding(path, "*.dat");
    // What the gauge sent while the dialog was up goes into the file too.
    SURVEYINSERT_PlaceWaitingNow();
    const std::string folder = MYFILEUTILS_ExtractPath(path.c_str());
    APPSETTINGS_SaveSurveyPath(folder.c_str());
    int result = SURVEY_SAVE_DONE;
    if (SURVEYFILE_SaveToFile(survey, path.c_str()) != 0) {
        unableToSave();
        result = SURVEY_SAVE_FAILED;
    }
    SURVEY_SetFilenameAndPath(MYFILEUTILS_ExtractFilename(path.c_str()), folder.c_str());
    DATAHOOKS_SetTitleBarText(survey->info.filename);
    return result;
}

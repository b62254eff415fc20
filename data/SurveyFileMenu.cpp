#include "data/SurveyFileMenu.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/SurveyFile.h"
#include "data/Surveys.h"
#include "data/UiHooks.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/Cursor.h"
#include "platform/Popups.h"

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

// A save dialog restricted to "*.dat" adds the extension the user left off.
std::string withDatExtension(std::string path)
{
    const std::string name = MYFILEUTILS_ExtractFilename(path.c_str());
    if (name.find('.') == std::string::npos) path += ".dat";
    return path;
}

void unableToSave() { platform::MessagePopup("Save Survey", "Unable to save the survey file."); }

} // namespace

int SURVEY_ConfirmDiscardUnsaved()
{
    if (!SURVEY_Get() || !SURVEY_GetNotSaved()) return 0;
    const int choice = platform::GenericMessagePopup("Save Survey", "Current Survey is unsaved",
                                                     {"Save", "Discard", "Cancel"}, 0, 0);
    if (choice == 1) return SURVEY_SaveSurvey() == SURVEY_SAVE_DONE ? 0 : 1;
    if (choice == 2) return 0;
    return 1;
}

int SURVEY_NewSurvey()
{
    if (SURVEY_ConfirmDiscardUnsaved() != 0) return SURVEY_SAVE_CANCELLED;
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
    path = withDatExtension(path);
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

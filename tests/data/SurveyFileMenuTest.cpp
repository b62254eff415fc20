#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/SurveyFileMenu.h"
#include "data/Surveys.h"
#include "data/UiHooks.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>

using testsupport::PopupAnswer;

namespace {

class SurveyFileMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        popups = testsupport::InstallScriptedPopups();
        folder = testsupport::TempHome() + "/menu";
        QDir().mkpath(QString::fromStdString(folder));
        APPSETTINGS_SaveSurveyPath(folder.c_str());
        DATAHOOKS_Install({[this](const char *n) { title = n ? std::string("Tessara v5 - ") + n : "Tessara v5"; },
                           [this](int kind) { refreshes.push_back(kind); return 0; },
                           [this](SurveyInfo &info) {
                               ++detailsDialogs;
                               std::strcpy(info.client, "edited");
                               return detailsAnswer;
                           }});
        SURVEY_CreateDefaultBlankSurvey();
    }
    void TearDown() override
    {
        DATAHOOKS_Install({});
        SURVEY_SurveyDestroy();
    }

    void addRecord(const char *name)
    {
        SurveyGroup g{};
        std::strcpy(g.name, name);
        SURVEY_GroupInsert(&g);
    }
    static PopupAnswer button(int b) { return PopupAnswer{b, {}, {}, platform::FILE_NONE_SELECTED}; }
    static PopupAnswer file(const std::string &path)
    {
        return PopupAnswer{0, path, {}, platform::FILE_NEW_SELECTED};
    }
    static PopupAnswer noFile() { return PopupAnswer{}; }
    std::string name() const { return SURVEY_Get()->info.filename; }
    std::string firstRecord() const
    {
        return SURVEY_Get()->groups.empty() ? "" : SURVEY_Get()->groups[0].name;
    }

    std::shared_ptr<testsupport::ScriptedPopups> popups;
    std::string folder;
    std::string title;
    std::vector<int> refreshes;
    int detailsDialogs = 0;
    int detailsAnswer = 1;
};

} // namespace

TEST_F(SurveyFileMenu, SaveWithoutAUsableNameAsksForOneAndCancelIsItsOwnResult)
{
    addRecord("R1");
    SURVEY_SetFilenameAndPath("x.d", folder.c_str());    // 3 characters: not one
    popups->answers.push_back(noFile());
    EXPECT_EQ(SURVEY_SaveSurvey(), SURVEY_SAVE_CANCELLED);
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Save Survey");
    EXPECT_EQ(name(), "x.d");
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);

    popups->answers.push_back(file(folder + "/first"));
    EXPECT_EQ(SURVEY_SaveSurvey(), SURVEY_SAVE_DONE);
    EXPECT_EQ(name(), "first.dat");  // the extension of the type list is added
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    EXPECT_EQ(title, "Tessara v5 - first.dat");
    char remembered[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetSurveyPath(remembered);
    EXPECT_EQ(std::string(remembered), folder);
}

TEST_F(SurveyFileMenu, UnsavedWorkIsNeverDiscardedBehindTheUsersBack)
{
    addRecord("precious");
    // "Save", then the Save As popup cancelled: New and Open stop, the survey stays.
    popups->answers = {button(1), noFile()};
    EXPECT_EQ(SURVEY_NewSurvey(), SURVEY_SAVE_CANCELLED);
    EXPECT_EQ(firstRecord(), "precious");
    popups->answers = {button(1), noFile()};
    EXPECT_EQ(SURVEY_OpenSurvey(), 1);
    EXPECT_EQ(firstRecord(), "precious");
    // "Cancel" stops too, with nothing changed.
    popups->answers = {button(3)};
    EXPECT_EQ(SURVEY_NewSurvey(), SURVEY_SAVE_CANCELLED);
    EXPECT_EQ(firstRecord(), "precious");
    EXPECT_EQ(popups->seen[0].title, "Save Survey");
    EXPECT_EQ(popups->seen[0].text, "Current Survey is unsaved");
    EXPECT_EQ(popups->seen[0].buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));

    // A save that fails stops New as well.
    SURVEY_SetFilenameAndPath("gone.dat", (folder + "/no/such/folder").c_str());
    popups->answers = {button(1)};
    EXPECT_EQ(SURVEY_NewSurvey(), SURVEY_SAVE_CANCELLED);
    EXPECT_EQ(firstRecord(), "precious");
    EXPECT_EQ(popups->seen.back().text, "Unable to save the survey file.");
}

TEST_F(SurveyFileMenu, NewAfterDiscardOpensTheDetailsDialog)
{
    addRecord("old");
    popups->answers = {button(2)};
    detailsAnswer = 1;  // details dialog cancelled
    EXPECT_EQ(SURVEY_NewSurvey(), 0);
    EXPECT_EQ(firstRecord(), "");
    EXPECT_STREQ(SURVEY_Get()->info.title, "UTM Thickness Survey");
    EXPECT_EQ(std::string(SURVEY_Get()->info.path), folder);
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    EXPECT_EQ(title, "Tessara v5 - ");
    EXPECT_EQ(detailsDialogs, 1);
    EXPECT_EQ(refreshes, std::vector<int>{SURVEYVIEW_MSG_UPDATE_ALL});

    detailsAnswer = 0;  // OK: the edited details are taken and the survey is unsaved
    EXPECT_EQ(SURVEY_NewSurvey(), 0);
    EXPECT_STREQ(SURVEY_Get()->info.client, "edited");
    EXPECT_EQ(SURVEY_GetNotSaved(), 1);
}

TEST_F(SurveyFileMenu, OpenShowsTheFileActuallyOpened)
{
    addRecord("saved record");
    popups->answers = {file(folder + "/one.dat")};
    ASSERT_EQ(SURVEY_SaveSurveyAs(), SURVEY_SAVE_DONE);
    popups->answers = {file(folder + "/two.dat")};  // saved again under a new name
    ASSERT_EQ(SURVEY_SaveSurveyAs(), SURVEY_SAVE_DONE);

    SURVEY_CreateDefaultBlankSurvey();
    popups->answers = {PopupAnswer{0, folder + "/two.dat", {}, platform::FILE_EXISTING_SELECTED}};
    ASSERT_EQ(SURVEY_OpenSurvey(), 0);
    EXPECT_EQ(name(), "two.dat");
    EXPECT_EQ(std::string(SURVEY_Get()->info.path), folder);
    EXPECT_EQ(firstRecord(), "saved record");
    EXPECT_EQ(title, "Tessara v5 - two.dat");
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
}

TEST_F(SurveyFileMenu, UnreadableFileKeepsTheSurveyInMemory)
{
    addRecord("kept");
    SURVEY_SetNotSaved(0);
    const std::string bad = folder + "/bad.dat";
    ASSERT_TRUE(testsupport::WriteFile(bad, std::string("\x03\0\0\0\xd1\x09\0\0", 8)));
    popups->answers = {PopupAnswer{0, bad, {}, platform::FILE_EXISTING_SELECTED}};
    EXPECT_EQ(SURVEY_OpenSurvey(), 1);
    EXPECT_EQ(popups->seen.back().title, "Open Survey");
    EXPECT_EQ(popups->seen.back().text, "Unable to open the survey file.");
    EXPECT_EQ(firstRecord(), "kept");
}

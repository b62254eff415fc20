#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MAINPANEL_LoadPanels());
        MAINPANEL_SetColourScheme();
        MAINPANEL_Resize({900, 600, 100, 100});
        MAINPANEL_SetToolTipText();
        MAINPANEL_Display();
        QApplication::processEvents();
    }
    void TearDown() override { MAINPANEL_DiscardPanels(); }
};
} // namespace

TEST_F(MainWindow, ControlsFollowTheLayoutAndTheLogButtonClearsTheGraphTabs)
{
    MainPanelUI &p = *ghMainPanel;
    const int W = p.content->width();
    EXPECT_GE(W, 900);
    EXPECT_GE(p.content->height(), 600);
    EXPECT_EQ(p.reading->geometry().width(), W / 2 - 20);
    EXPECT_FALSE(p.graphTabs->geometry().intersects(p.logButton->geometry()));
    EXPECT_FALSE(p.graphTabs->geometry().intersects(p.logToLabel->geometry()));
    EXPECT_EQ(p.reading->toolTip().toStdString(), "Current thickness measurement from the connected remote gauge.");

    // A refused splitter drop leaves everything where it was; an accepted one moves the columns.
    const QRect before = p.reading->geometry();
    ASSERT_TRUE(p.splitter->dropRequested);
    EXPECT_FALSE(p.splitter->dropRequested(W / 3 - 1));
    EXPECT_EQ(p.reading->geometry(), before);
    EXPECT_TRUE(p.splitter->dropRequested(W / 3));
    EXPECT_EQ(p.reading->geometry().width(), W / 3 - 20);
    EXPECT_EQ(p.recordTree->geometry().x(), W / 3 + 15);
}

TEST_F(MainWindow, TitleFollowsTheSurveyName)
{
    struct Case {
        const char *name;
        const char *title;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {{nullptr, "Tessara v5"}, {"", "Tessara v5 - "}, {"site.dat", "Tessara v5 - site.dat"}};
    for (const Case &c : cases) {
        MAINPANEL_SetTitleBarText(c.name);
        EXPECT_EQ(ghMainPanel->windowTitle().toStdString(), c.title);
    }
    MAINPANEL_SetTitleBarText(longName.c_str());
    EXPECT_EQ(ghMainPanel->windowTitle().size(), 199);
}

TEST_F(MainWindow, GeometryIsSavedAsPlaced)
{
    MAINPANEL_Resize({1000, 700, 40, 50});
    QApplication::processEvents();
    WindowRect r{};
    ASSERT_TRUE(MAINPANEL_GetWindowRect(r));
    EXPECT_EQ(r.lWidth, 1000);
    EXPECT_EQ(r.lHeight, 700);
}

#include "data/SurveyFileMenu.h"
#include "data/Surveys.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

TEST_F(MainWindow, ExitEndsOnlyWhenTheSurveyIsSavedOrDropped)
{
    auto popups = testsupport::InstallScriptedPopups();
    using testsupport::PopupAnswer;
    struct Case {
        const char *name;
        std::vector<PopupAnswer> answers;
        bool exits;
    };
    const std::string path = testsupport::TempHome() + "/exit.dat";
    const Case cases[] = {
        {"cancel", {PopupAnswer{3}}, false},
        {"save, dialog cancelled", {PopupAnswer{1}, PopupAnswer{}}, false},
        {"save, write fails", {PopupAnswer{1}, PopupAnswer{0, "/no/such/dir/x.dat", {}, platform::FILE_NEW_SELECTED}}, false},
        {"don't save", {PopupAnswer{2}}, true},
        {"save, written", {PopupAnswer{1}, PopupAnswer{0, path, {}, platform::FILE_NEW_SELECTED}}, true},
    };
    for (const Case &c : cases) {
        SURVEY_CreateDefaultBlankSurvey();
        SURVEY_SetNotSaved(1);
        giExitApp = 0;
        popups->answers.assign(c.answers.begin(), c.answers.end());
        popups->seen.clear();
        MAINPANEL_ExitApp();
        EXPECT_EQ(giExitApp.load() != 0, c.exits) << c.name;
        ASSERT_FALSE(popups->seen.empty());
        EXPECT_EQ(popups->seen[0].title, "Exit Tessara");
        EXPECT_EQ(popups->seen[0].text, "The Survey has not been saved!");
    }
    // A saved survey exits at once, without a question.
    SURVEY_SetNotSaved(0);
    giExitApp = 0;
    popups->seen.clear();
    MAINPANEL_ExitApp();
    EXPECT_EQ(giExitApp.load(), 1);
    EXPECT_TRUE(popups->seen.empty());
    giExitApp = 0;
    SURVEY_SurveyDestroy();
}

#include "mainwindow/AScanGraph.h"
#include "workspace/SurveyView.h"

#include <QPixmap>

// A picture of the window as it starts, for a person to look at.
TEST_F(MainWindow, PictureOfTheStartingWindow)
{
    ASCAN_InitAScanGraphs();
    SURVEY_CreateDefaultBlankSurvey();
    SURVEYVIEW_Init();
    SURVEYVIEW_RefreshGroupAndMPointViews(SURVEYVIEW_SELECT_LAST, SURVEYVIEW_SELECT_LAST);
    QApplication::processEvents();
    const QPixmap shot = ghMainPanel->grab();
    const std::string path = testsupport::ArtifactsFolder() + "/main_window.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    SURVEYVIEW_Discard();
    SURVEY_SurveyDestroy();
}

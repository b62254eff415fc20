// A ZELNOR gauge end to end: the program's own start-up, the emulated gauge on a
// pseudo-terminal, its record and B-scan lists opened from the Gauge menu, every file
// transferred into the survey through the transfer panels, the survey saved and opened again;
// and a gauge that falls silent in the middle of a transfer.

#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/Dialogs.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/gaugefiles/TransferUser.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>

namespace {

constexpr int kComPort = 9;

using transferuser::gAbortWhen;
using transferuser::processUntil;
using transferuser::user;

class ZelnorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gauge.open());
        auto family = std::make_unique<emu::ZelnorFamily>(6);
        zelnor = family.get();
        gauge.setFamily(std::move(family));
        gauge.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        platform::PLATFORM_SetDialogHook(user);
        GaugeFileTimings t = GAUGEFILES_GetTimings();
        t.transferWatchdog = 2.0;  // the silent gauge need not take 20 s
        GAUGEFILES_SetTimings(t);
        APPSETTINGS_SetConnectionSettings(kComPort, 115200, 6);
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(6);
        ghMainPanel->menuItem(23)->trigger();
        ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
    }
    void TearDown() override
    {
        gAbortWhen = nullptr;
        platform::PLATFORM_SetDialogHook({});
        APP_ShutDown();
        gauge.stop();
    }
    void answerConfirmations(int n)
    {
        for (int i = 0; i < n; ++i) popups->answers.push_back(testsupport::PopupAnswer{1});
    }

    emu::GaugeEmulator gauge;
    emu::ZelnorFamily *zelnor = nullptr;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
};

} // namespace

TEST_F(ZelnorEndToEnd, RecordsAndBScansFromTheGaugeMenuIntoTheSurveyAndBack)
{
    const auto records = zelnor->records();
    const auto bscans = zelnor->bscans();
    ASSERT_GE(records.size(), 2u);
    ASSERT_GE(bscans.size(), 1u);

    answerConfirmations(1);
    ghMainPanel->menuItem(42)->trigger();  // transfer records
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), static_cast<int>(records.size()));
    std::size_t points = 0;
    for (const auto &r : records) points += r.points.size();
    EXPECT_EQ(static_cast<std::size_t>(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get())), points);
    EXPECT_EQ(zelnor->acknowledgements(), zelnor->streamMessagesSent());

    answerConfirmations(1);
    ghMainPanel->menuItem(45)->trigger();  // B-scan files
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    ASSERT_EQ(SURVEY_Get()->bscans.size(), bscans.size());
    EXPECT_EQ(SURVEY_Get()->bscans[0].points->size(), bscans[0].echoTimes.size());

    // Saved and opened again, everything is still there.
    const std::string path = testsupport::TempHome() + "/zelnor.dat";
    ASSERT_EQ(SURVEYFILE_SaveToFile(SURVEY_Get(), path.c_str()), 0);
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), static_cast<int>(records.size()));
    EXPECT_EQ(static_cast<std::size_t>(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get())), points);
    EXPECT_EQ(SURVEY_Get()->bscans.size(), bscans.size());
}

TEST_F(ZelnorEndToEnd, AGaugeFallingSilentEndsInTheWatchdogNotAHang)
{
    answerConfirmations(1);
    zelnor->goSilentAfterStreamMessages(2);
    ghMainPanel->menuItem(42)->trigger();
    // The panel gave up by itself and said so; the program still answers and the survey is
    // consistent (whatever arrived whole is there, nothing half-made).
    bool watchdog = false;
    for (const auto &p : popups->seen)
        if (p.kind == "message") watchdog = true;
    EXPECT_TRUE(watchdog);
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    for (const SurveyGroup &g : SURVEY_Get()->groups) EXPECT_TRUE(g.mpoints != nullptr);
}

// The user stops a transfer with the Abort button, Escape or the close box: each tells the gauge.
class ZelnorAbort : public ZelnorEndToEnd, public ::testing::WithParamInterface<transferuser::AbortBy> {
protected:
    void TearDown() override
    {
        transferuser::gAbortBy = transferuser::AbortBy::Button;
        ZelnorEndToEnd::TearDown();
    }
};

TEST_P(ZelnorAbort, AnAbortInTheMiddleLeavesTheSurveyConsistent)
{
    transferuser::gAbortBy = GetParam();
    answerConfirmations(1);
    // A slow gauge (a streamed message every 100 ms), so the Abort lands in the middle however
    // busy the machine is.
    zelnor->setStreamPace(std::chrono::milliseconds(100));
    gAbortWhen = [this] { return zelnor->acknowledgements() >= 3; };
    ghMainPanel->menuItem(42)->trigger();
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    EXPECT_EQ(zelnor->aborts(), 1);
    // The gauge stopped streaming and went back to its status stream.
    EXPECT_TRUE(processUntil([this] { return !zelnor->streaming(); }, 5000));
    // Not every record came; what did is whole enough to show, save and open again.
    EXPECT_LT(SURVEY_GetNumberOfGroups(), static_cast<int>(zelnor->records().size()));
    for (const SurveyGroup &g : SURVEY_Get()->groups) EXPECT_TRUE(g.mpoints && g.userFields);
    const std::string path = testsupport::TempHome() + "/aborted.dat";
    ASSERT_EQ(SURVEYFILE_SaveToFile(SURVEY_Get(), path.c_str()), 0);
    EXPECT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ZelnorAbort,
                         ::testing::Values(transferuser::AbortBy::Button, transferuser::AbortBy::Escape,
                                           transferuser::AbortBy::CloseBox),
                         [](const auto &info) {
                             switch (info.param) {
                             case transferuser::AbortBy::Escape: return std::string("Escape");
                             case transferuser::AbortBy::CloseBox: return std::string("CloseBox");
                             default: return std::string("AbortButton");
                             }
                         });

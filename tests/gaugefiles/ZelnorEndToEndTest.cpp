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
#include "platform/EventLoop.h"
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

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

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
    ghMainPanel->surveyTabs->setCurrentIndex(0);
    ghMainPanel->menuItem(45)->trigger();  // B-scan files
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    platform::PLATFORM_DelayProcessingEvents(0.2);  // the survey views' last refresh
    EXPECT_EQ(ghMainPanel->surveyTabs->currentIndex(), 2);  // the B-scan list, as the menu item says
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

namespace {

struct CutShortCase {
    const char *what;
    bool bscans;
    int endAfter;  // the gauge ends the stream once this streamed message is answered (0: never)
    int damaged;   // this streamed message goes with a bad CRC (0: none)
    const char *message;
    std::size_t pointsKept;
};

// Streamed messages count from the file list: a record is then its header, its user fields and
// a message per point; a B-scan its header and a message per ten points.
const CutShortCase kCutShort[] = {
    {"record ended early", false, 5, 0,
     "1 of the 2 Record Files did not arrive whole; what did arrive is in the survey:\rLINE-01 (2 of 5 points)", 2},
    {"record cut short by a bad frame", false, 0, 5,
     "1 of the 2 Record Files did not arrive whole; what did arrive is in the survey:\rLINE-01 (1 of 5 points)", 1},
    {"B-scan ended early", true, 3, 0,
     "1 of the 2 B-Scan Files did not arrive whole; what did arrive is in the survey:\rBSCAN-01 (10 of 30 points)", 10},
    {"B-scan cut short by a bad frame", true, 0, 5,
     "1 of the 2 B-Scan Files did not arrive whole; what did arrive is in the survey:\rBSCAN-01 (20 of 30 points)", 20},
};

class ZelnorCutShort : public ZelnorEndToEnd, public ::testing::WithParamInterface<CutShortCase> {};

} // namespace

// A file the gauge ends early, or that a damaged frame cuts short (the gauge gets no answer and
// gives the file up), keeps what arrived in the survey; the rest of the batch still arrives, and
// once it has, one message names the file and how much of it came.
TEST_P(ZelnorCutShort, TheUserIsToldWhichFileDidNotArriveWhole)
{
    const CutShortCase &c = GetParam();
    auto bscans = zelnor->bscans();
    ASSERT_EQ(bscans.size(), 1u);
    ASSERT_EQ(bscans[0].echoTimes.size(), 30u);
    emu::ZelnorBScan second = bscans[0];
    second.name = "BSCAN-02";
    second.echoTimes.resize(12);
    bscans.push_back(second);
    zelnor->setBScans(bscans);
    const auto records = zelnor->records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].points.size(), 5u);

    zelnor->giveUpUnansweredAfter(std::chrono::milliseconds(300));
    if (c.endAfter) zelnor->endStreamAfterMessages(c.endAfter);
    if (c.damaged) zelnor->corruptStreamMessage(c.damaged);
    answerConfirmations(1);
    ghMainPanel->menuItem(c.bscans ? 45 : 42)->trigger();
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));

    std::vector<std::string> messages;
    for (const auto &p : popups->seen)
        if (p.kind == "message") messages.push_back(p.text);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});

    const Survey *s = SURVEY_Get();
    if (c.bscans) {
        ASSERT_EQ(s->bscans.size(), 2u);
        for (const SurveyBScan &b : s->bscans) {
            ASSERT_TRUE(b.points);
            EXPECT_EQ(b.points->size(), std::string(b.name) == "BSCAN-01" ? c.pointsKept : 12u) << b.name;
        }
    } else {
        ASSERT_EQ(s->groups.size(), 2u);
        for (const SurveyGroup &g : s->groups) {
            ASSERT_TRUE(g.mpoints);
            EXPECT_EQ(g.mpoints->size(), std::string(g.name) == "LINE-01" ? c.pointsKept : 6u) << g.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ZelnorCutShort, ::testing::ValuesIn(kCutShort),
                         [](const ::testing::TestParamInfo<CutShortCase> &info) {
                             std::string name = info.param.what;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

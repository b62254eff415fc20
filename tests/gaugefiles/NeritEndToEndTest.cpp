// A NERIT gauge end to end: the program's own start-up, the emulated gauge on a pseudo-terminal,
// the live status with its A-scans, the download panel opened from the Gauge menu, every stored
// reading downloaded into the survey as records; and a gauge that falls silent in the middle of
// the download, which ends in the inactivity time-out and leaves what arrived in the survey.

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
#include "tests/emulator/families/NeritFamily.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"
#include "workspace/SurveyLogging.h"

#include <gtest/gtest.h>

#include <QAction>
#include "tests/gaugefiles/TransferUser.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <string>

namespace {

constexpr int kComPort = 8;

using transferuser::processUntil;

// What the user saw of the download panel.
struct Seen {
    bool panel = false;
    bool startEnabled = false;
    bool cancelEnabledWhileRunning = true;
    bool closedWhileRunning = false;
    int pointsMaximum = 0;
    bool finishedByItself = false;
};
Seen gSeen;
bool gPressStart = true;

// Plays the user in front of the download panel: press Start, try the close box while the
// download runs, then wait for the panel to close by itself.
int user(QDialog &dlg)
{
    if (dlg.objectName() != QStringLiteral("RecordDownload")) return QDialog::Rejected;
    gSeen.panel = true;
    auto *start = dlg.findChild<QPushButton *>(QStringLiteral("StartButton"));
    auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("CancelButton"));
    auto *points = dlg.findChild<QProgressBar *>(QStringLiteral("PointsProgress"));
    bool finished = false;
    QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
    gSeen.startEnabled = start && start->isEnabled();
    gSeen.pointsMaximum = points ? points->maximum() : 0;
    if (!gPressStart) {
        dlg.close();  // idle: the close box closes the panel
        EXPECT_TRUE(processUntil([&] { return finished; }, 2000));
        return dlg.result();
    }
    if (start) start->click();
    gSeen.cancelEnabledWhileRunning = cancel && cancel->isEnabled();
    dlg.close();  // ignored while the download runs
    QApplication::processEvents();
    gSeen.closedWhileRunning = finished;
    gSeen.finishedByItself = processUntil([&] { return finished; }, 30000);
    return dlg.result();
}

class NeritEndToEnd : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        gSeen = Seen{};
        gPressStart = true;
        ASSERT_TRUE(gauge.open());
        auto family = std::make_unique<emu::NeritFamily>(GetParam());
        nerit = family.get();
        gauge.setFamily(std::move(family));
        gauge.start();
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), gauge.devicePath().c_str(), 1);
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        platform::PLATFORM_SetDialogHook(user);
        GaugeFileTimings t = GAUGEFILES_GetTimings();
        savedTimings = t;
        t.downloadInactivity = 1.0;  // the silent gauge need not take 5 s
        GAUGEFILES_SetTimings(t);
        APPSETTINGS_SetConnectionSettings(kComPort, 9600, GetParam());
        MAINMENU_Connect_UpdateMenuItemsByGaugeType(GetParam());
        ghMainPanel->menuItem(23)->trigger();
        ASSERT_TRUE(processUntil([] { return PANELDATA_GetConnected() == CONNSTATE_CONNECTED; }));
        // The live stream: plain statuses, each answered with a request for an A-scan.
        ASSERT_TRUE(processUntil([this] { return nerit->ascanStatusesSent() >= 2; }));
        ASSERT_TRUE(processUntil([] { return PANELDATA_Get(nullptr)->sMeasurement.nSamples == 320; }));
    }
    void TearDown() override
    {
        platform::PLATFORM_SetDialogHook({});
        GAUGEFILES_SetTimings(savedTimings);
        APP_ShutDown();
        gauge.stop();
    }
    bool timeoutShown() const
    {
        for (const auto &p : popups->seen)
            if (p.kind == "message" && p.title == "Record Transfer" &&
                p.text == "Timed-out waiting for data from gauge.\rTransfer has been aborted.")
                return true;
        return false;
    }

    emu::GaugeEmulator gauge;
    emu::NeritFamily *nerit = nullptr;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    GaugeFileTimings savedTimings;
};

} // namespace

TEST_P(NeritEndToEnd, EveryStoredReadingIsDownloadedIntoTheSurveyAndSavedBack)
{
    const auto records = nerit->records();
    ASSERT_EQ(records.size(), 3u);
    std::size_t stored = 0;
    for (const auto &r : records) stored += r.points.size();

    ghMainPanel->menuItem(42)->trigger();  // transfer records
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    EXPECT_TRUE(gSeen.panel);
    EXPECT_TRUE(gSeen.startEnabled);
    EXPECT_EQ(gSeen.pointsMaximum, static_cast<int>(stored)) << "the gauge's count of stored readings";
    EXPECT_FALSE(gSeen.cancelEnabledWhileRunning) << "these gauges have no abort";
    EXPECT_FALSE(gSeen.closedWhileRunning);
    EXPECT_TRUE(gSeen.finishedByItself);
    EXPECT_FALSE(timeoutShown());
    EXPECT_EQ(nerit->downloadsStarted(), 1);
    EXPECT_EQ(nerit->refusedGuards(), 0);

    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SurveyGroup &g = s->groups[i];
        SCOPED_TRACE(g.name);
        EXPECT_EQ(std::string(g.name), "Record-" + std::to_string(records[i].number));
        ASSERT_TRUE(g.mpoints);
        ASSERT_EQ(g.mpoints->size(), records[i].points.size());
        // In the order the gauge sent them, named from P1.
        for (std::size_t k = 0; k < g.mpoints->size(); ++k) {
            EXPECT_EQ(std::string((*g.mpoints)[k].name), "P" + std::to_string(k + 1));
            EXPECT_EQ((*g.mpoints)[k].measurement.echoTime, records[i].points[k].echoTime);
        }
        EXPECT_EQ(g.gaugeInfo.gaugeType, GetParam());
    }

    const std::string path = testsupport::TempHome() + "/nerit.dat";
    ASSERT_EQ(SURVEYFILE_SaveToFile(SURVEY_Get(), path.c_str()), 0);
    ASSERT_EQ(SURVEYFILE_ReadFromFile(path.c_str()), 0);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), static_cast<int>(records.size()));
    EXPECT_EQ(static_cast<std::size_t>(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get())), stored);
}

TEST_P(NeritEndToEnd, AGaugeFallingSilentEndsInTheInactivityTimeOutNotAHang)
{
    nerit->setPointsPerTick(1);
    nerit->goSilentAfterPoints(5);  // all three of record 3 and two of record 4
    ghMainPanel->menuItem(42)->trigger();
    EXPECT_TRUE(gSeen.finishedByItself);
    EXPECT_TRUE(timeoutShown());
    ASSERT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty(); }));
    // What arrived before the gauge went quiet stays in the survey.
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 2u);
    EXPECT_EQ(s->groups[0].mpoints->size(), 3u);
    EXPECT_EQ(s->groups[1].mpoints->size(), 2u);
}

TEST_P(NeritEndToEnd, TheIdlePanelClosesAndSendsNothing)
{
    gPressStart = false;
    ghMainPanel->menuItem(42)->trigger();
    EXPECT_TRUE(gSeen.panel);
    EXPECT_EQ(nerit->downloadsStarted(), 0);
    EXPECT_EQ(SURVEY_GetNumberOfGroups(), 0);
}

// The gauge streams its stored readings with no download open, after the user logged one reading
// into Record-1: they land in Record-1 (the survey's last record) and show in the point list, and
// a download afterwards works as ever.
TEST_P(NeritEndToEnd, ReadingsStreamedWithNoDownloadOpenLandInTheLastRecord)
{
    ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
    ASSERT_EQ(SURVEY_GetNumberOfGroups(), 1);
    ASSERT_STREQ(SURVEY_Get()->groups[0].name, "Record-1");
    nerit->setRecords({{7, {{3300, 5920, false}, {3310, 5920, false}, {3320, 5920, false}, {3330, 5920, false},
                            {3340, 5920, false}}}});
    nerit->streamStoredReadings();
    const Survey *s = SURVEY_Get();
    ASSERT_TRUE(processUntil([&] { return s->groups[0].mpoints->size() == 6; }));
    EXPECT_EQ(s->groups.size(), 1u);
    ASSERT_TRUE(processUntil([] { return ghMainPanel->pointTree->topLevelItemCount() == 6; }));

    ghMainPanel->menuItem(42)->trigger();  // a download of the same readings
    EXPECT_TRUE(gSeen.finishedByItself);
    // On a loaded machine the panel may give up waiting (after 1 s here) before the readings come;
    // they land all the same, in a record of their own.
    ASSERT_TRUE(processUntil([&] {
        return SURVEYINSERT_GetIsReady() && SURVEYINSERT_GetIsQueueEmpty() && s->groups.size() == 2 &&
               s->groups[1].mpoints->size() == 5;
    }, 10000)) << s->groups.size() << " records, the first with " << s->groups[0].mpoints->size() << " points";
    EXPECT_STREQ(s->groups[1].name, "Record-7");
    EXPECT_EQ(s->groups[0].mpoints->size(), 6u);
}

// The gauge stops longer than the panel waits: the panel times out and says so, and the readings
// the gauge sends afterwards, with the record they open, still reach the survey.
TEST_P(NeritEndToEnd, ReadingsAfterTheDownloadTimedOutStillLand)
{
    std::size_t stored = 0;
    for (const auto &r : nerit->records()) stored += r.points.size();
    nerit->setPointsPerTick(1);
    nerit->pauseAfterPoints(2, std::chrono::milliseconds(2500));  // the panel gives up after 1 s
    ghMainPanel->menuItem(42)->trigger();
    EXPECT_TRUE(gSeen.finishedByItself);
    EXPECT_TRUE(timeoutShown());
    const Survey *s = SURVEY_Get();
    ASSERT_TRUE(processUntil([&] {
        return static_cast<std::size_t>(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get())) == stored;
    }, 10000));
    EXPECT_EQ(s->groups.size(), nerit->records().size());
    for (std::size_t i = 0; i < s->groups.size(); ++i)
        EXPECT_EQ(s->groups[i].mpoints->size(), nerit->records()[i].points.size()) << s->groups[i].name;
}

INSTANTIATE_TEST_SUITE_P(Types, NeritEndToEnd, ::testing::Values(1, 9));

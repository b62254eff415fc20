// Readings a gauge sends while the user does other things land in the record and the survey they
// belong to: the whole program against an emulated gauge.
//
// 1. A gauge's record whose points come in two parts, with a sort of the records by date in
//    between (a transfer ended by its watchdog or time-out while the gauge goes on, or a record
//    sent unasked with a long pause in it): every point follows its own record, whether the
//    user's own record is newer or older, and the user's record keeps its own points.
// 2. A gauge streaming its stored readings while the user saves, opens, starts a new survey or
//    exits, with readings arriving while each question and file dialog is up: every reading is
//    in exactly one of the file written and the survey shown afterwards, or the user chose to
//    drop it when asked.

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyFile.h"
#include "data/SurveyFileMenu.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/PanelData.h"
#include "mainwindow/AppMain.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainPanel.h"
#include "panels/MainPanelUI.h"
#include "platform/CalTime.h"
#include "platform/Dialogs.h"
#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/gaugefiles/TransferUser.h"
#include "tests/support/ScriptedPopups.h"
#include "tests/support/TestMain.h"
#include "workspace/SurveyLogging.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kComPort = 11;
using namespace std::chrono_literals;
using transferuser::processUntil;

// 05-Mar-24 15:30 as the ZELNOR gauges count (seconds from 2000).
constexpr std::uint32_t kGauge20240305_1530 = 762967800u;
// 01-Jan-2020 as the program stores times (seconds from 1900).
constexpr std::uint32_t kStored20200101 = 3786825600u;

// Runs `fn` from a main loop, as a menu command runs: its dialogs are nested loops, not the
// main thread at rest.
void fromMainLoop(const std::function<void()> &fn)
{
    QEventLoop main;
    QTimer::singleShot(0, &main, [&] {
        fn();
        main.quit();
    });
    main.exec();
}

// A popup or dialog up on the screen until `done` (at most 15 s) and a little longer: its own
// event loop runs meanwhile, as a real one's does.
void upUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!met && (done() || t.elapsed() > 15000)) {
            met = true;
            // Long enough for what arrived to be decoded and kept.
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
        }
    });
    poll.start(5);
    loop.exec();
}

int pointsIn(const Survey *s, const char *record)
{
    for (const SurveyGroup &g : s->groups)
        if (std::strcmp(g.name, record) == 0) return g.mpoints ? static_cast<int>(g.mpoints->size()) : 0;
    return -1;
}

class Program {
public:
    void start(std::unique_ptr<emu::Family> family, int gaugeType, int baud)
    {
        ASSERT_TRUE(transferuser::plugIn(gauge, std::move(family), kComPort));
        ASSERT_EQ(APP_StartUp(), 0);
        popups = testsupport::InstallScriptedPopups();
        // The user plays the file lists and transfer panels; the survey details offered after
        // New are left as they are.
        platform::PLATFORM_SetDialogHook([](QDialog &d) {
            if (d.objectName() == QLatin1String("SurveyInfoEdit")) return int(QDialog::Rejected);
            if (d.objectName() == QLatin1String("RecordDownload"))
                if (auto *start = d.findChild<QPushButton *>(QStringLiteral("StartButton"))) start->click();
            return transferuser::user(d);
        });
        saved = GAUGEFILES_GetTimings();
        GaugeFileTimings t = saved;
        t.transferWatchdog = 1.5;
        t.downloadInactivity = 1.0;
        GAUGEFILES_SetTimings(t);
        ASSERT_TRUE(transferuser::connectThroughMenu(kComPort, baud, gaugeType));
    }
    void stop()
    {
        platform::PLATFORM_SetDialogHook({});
        GAUGEFILES_SetTimings(saved);
        APP_ShutDown();
        gauge.stop();
    }
    // The user logs the live reading into a record of their own, dated `createTime`.
    void logUsersRecord(std::uint32_t createTime)
    {
        ASSERT_TRUE(processUntil([] { return PANELDATA_Get(nullptr)->sMeasurement.valid == 1; }));
        ASSERT_EQ(SURVEYLOGGING_LogThicknessMeasurement(), 0);
        SurveyGroup mine{};
        ASSERT_EQ(SURVEY_GetLastGroup(&mine), 0);
        mine.createTime = createTime;
        ASSERT_EQ(SURVEY_ReplaceGroupByIndex(&mine, 1), 0);
        usersRecord = mine.name;
    }

    emu::GaugeEmulator gauge;
    std::shared_ptr<testsupport::ScriptedPopups> popups;
    GaugeFileTimings saved;
    std::string usersRecord;
};

// --- 1. every point in its own record ------------------------------------------------------------

enum class Way { TransferGivenUp, Unasked };
struct FilingCase {
    const char *name;
    bool zelnor;
    Way way;
    bool usersNewer;
};

// Shown by its name in test output.
void PrintTo(const FilingCase &c, std::ostream *os) { *os << c.name; }

class PointsInTheirRecord : public ::testing::TestWithParam<FilingCase> {
protected:
    void TearDown() override { program.stop(); }
    Program program;
};

} // namespace

TEST_P(PointsInTheirRecord, EveryPointGoesIntoItsOwnRecord)
{
    const FilingCase &c = GetParam();
    if (c.zelnor) {
        auto family = std::make_unique<emu::ZelnorFamily>(6);
        emu::ZelnorFamily *zelnor = family.get();
        emu::ZelnorRecord rec;
        rec.name = "REC1";
        rec.dim1 = 6;
        rec.stamp = kGauge20240305_1530;
        rec.userFields = {{"Tank", "T-4"}};
        for (int i = 0; i < 6; ++i) {
            emu::ZelnorPoint p;
            p.name = "P" + std::to_string(i + 1);
            p.pointIndex = p.axis1 = static_cast<std::int16_t>(i);
            rec.points.push_back(p);
        }
        zelnor->setRecords({rec});
        program.start(std::move(family), 6, 115200);
        // The user's record: today, or older than the gauge's.
        program.logUsersRecord(c.usersNewer ? platform::CALTIME_Now() : kStored20200101);
        // The header, the user fields and three points; then nothing for longer than the
        // transfer waits, or than an unasked run was once taken to last.
        zelnor->pauseStreamAfterMessages(5, c.way == Way::Unasked ? 5500ms : 3000ms);
        if (c.way == Way::TransferGivenUp) {
            program.popups->answers.push_back(testsupport::PopupAnswer{1});
            ghMainPanel->menuItem(42)->trigger();  // list, tick, transfer; the watchdog ends it
        } else {
            ASSERT_TRUE(zelnor->sendRecordUnasked("REC1"));
        }
        // Every message of the record sent and acknowledged (after the list, for a transfer).
        ASSERT_TRUE(processUntil([&] { return zelnor->streamMessagesSent() >= 8 && !zelnor->streaming(); }, 20000))
            << zelnor->acknowledgements() << " of " << zelnor->streamMessagesSent() << " acknowledged\n"
            << testsupport::ReadFile(APPLOG_GetFilenameIncPath());
    } else {
        auto family = std::make_unique<emu::NeritFamily>(9);
        emu::NeritFamily *nerit = family.get();
        program.start(std::move(family), 9, 9600);
        // NERIT records are made when they come: the user's is dated after it, or long before.
        program.logUsersRecord(c.usersNewer ? platform::CALTIME_Now() + 86400 : kStored20200101);
        nerit->setPointsPerTick(1);
        if (c.way == Way::TransferGivenUp) {
            nerit->setRecords({{7, {{4000, 5920, false}, {4010, 5920, false}, {4020, 5920, false},
                                    {4030, 5920, false}, {4040, 5920, false}, {4050, 5920, false}}}});
            nerit->pauseAfterPoints(3, 2500ms);  // the download panel gives up after 1 s
            ghMainPanel->menuItem(42)->trigger();
        } else {
            // Record 7 has no record before it (it goes into the survey's last); record 8 is
            // opened by its change of number and pauses after two of its points.
            nerit->setRecords({{7, {{4000, 5920, false}, {4010, 5920, false}}},
                               {8, {{4100, 5920, false}, {4110, 5920, false}, {4120, 5920, false},
                                    {4130, 5920, false}}}});
            nerit->pauseAfterPoints(4, 5500ms);
            nerit->streamStoredReadings();
        }
        ASSERT_TRUE(processUntil([&] { return !nerit->streaming(); }, 20000));
    }
    const Survey *s = SURVEY_Get();
    ASSERT_TRUE(processUntil([&] { return SURVEYINSERT_GetIsReady() && SURVEY_GetTotalMPointsInSurvey(s) == 7; },
                             10000))
        << SURVEY_GetTotalMPointsInSurvey(s) << " points";
    ASSERT_EQ(s->groups.size(), 2u);
    const bool neritUnasked = !c.zelnor && c.way == Way::Unasked;
    const char *gauges = c.zelnor ? "REC1" : (neritUnasked ? "Record-8" : "Record-7");
    EXPECT_EQ(pointsIn(s, gauges), c.zelnor || !neritUnasked ? 6 : 4);
    // The user's record keeps its one point; only a NERIT run's first record, which has no
    // record before it, goes into the survey's last record (the user's, the only one then).
    EXPECT_EQ(pointsIn(s, program.usersRecord.c_str()), neritUnasked ? 3 : 1);
    for (const SurveyGroup &g : s->groups)
        EXPECT_EQ(g.userFields ? g.userFields->size() : 0u, c.zelnor && std::strcmp(g.name, "REC1") == 0 ? 1u : 0u)
            << g.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PointsInTheirRecord,
    ::testing::Values(FilingCase{"ZelnorTransferGivenUpUsersNewer", true, Way::TransferGivenUp, true},
                      FilingCase{"ZelnorTransferGivenUpUsersOlder", true, Way::TransferGivenUp, false},
                      FilingCase{"ZelnorUnaskedUsersNewer", true, Way::Unasked, true},
                      FilingCase{"ZelnorUnaskedUsersOlder", true, Way::Unasked, false},
                      FilingCase{"NeritDownloadGivenUpUsersNewer", false, Way::TransferGivenUp, true},
                      FilingCase{"NeritDownloadGivenUpUsersOlder", false, Way::TransferGivenUp, false},
                      FilingCase{"NeritUnaskedUsersNewer", false, Way::Unasked, true},
                      FilingCase{"NeritUnaskedUsersOlder", false, Way::Unasked, false}),
    [](const ::testing::TestParamInfo<FilingCase> &i) { return std::string(i.param.name); });

// --- 2. every reading in the survey it came to -----------------------------------------------------

namespace {

// A NERIT-B gauge streams 8 stored readings of its record 41 (echo times 4000, 4010, ... 4070)
// unasked, a few at a time as the test lets them go; the user has logged one reading.
class ReadingsWhileTheUserAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto family = std::make_unique<emu::NeritFamily>(9);
        nerit = family.get();
        program.start(std::move(family), 9, 9600);
        program.logUsersRecord(platform::CALTIME_Now());
        std::vector<emu::NeritStoredPoint> points;
        for (int i = 0; i < 8; ++i) points.push_back({4000 + 10 * i, 5920, false});
        nerit->setRecords({{41, points}});
        nerit->setPointsPerTick(1);
        nerit->allowPoints(2);
        nerit->streamStoredReadings();
        // The first two land while the user is doing nothing.
        ASSERT_TRUE(processUntil([] { return SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) == 3; }));
        // Another survey on disk, to be opened.
        SurveyInfo info{};
        std::strcpy(info.title, "Other");
        auto other = std::make_unique<Survey>();
        other->info = info;
        SurveyGroup lin{};
        lin.lSize = SURVEYGROUP_LSIZE;
        std::strcpy(lin.name, "LIN-001");
        lin.recordType = 1;
        lin.mpoints = std::make_shared<std::vector<SurveyMPoint>>(2, SurveyMPoint{});
        for (SurveyMPoint &p : *lin.mpoints) p.lSize = SURVEYMPOINT_LSIZE;
        lin.userFields = std::make_shared<std::vector<SurveyUserField>>();
        other->groups.push_back(lin);
        ASSERT_EQ(SURVEYFILE_SaveToFile(other.get(), otherFile.c_str()), 0);
    }
    void TearDown() override { program.stop(); }

    // While a popup is up, `n` more readings arrive.
    std::function<void()> arrive(int n)
    {
        return [this, n] {
            const int target = nerit->pointsSent() + n;
            nerit->allowPoints(n);
            upUntil([this, target] { return nerit->pointsSent() >= target; });
        };
    }
    testsupport::PopupAnswer button(int b, std::function<void()> meanwhile = {})
    {
        testsupport::PopupAnswer a;
        a.button = b;
        a.whileShown = std::move(meanwhile);
        return a;
    }
    testsupport::PopupAnswer file(const std::string &path, std::function<void()> meanwhile = {})
    {
        testsupport::PopupAnswer a;
        a.text = path;
        a.fileResult = platform::FILE_NEW_SELECTED;
        a.whileShown = std::move(meanwhile);
        return a;
    }
    int asked(const char *title) const
    {
        return static_cast<int>(std::count_if(program.popups->seen.begin(), program.popups->seen.end(),
                                              [title](const auto &p) { return p.kind == "generic" && p.title == title; }));
    }
    // The gauge's readings (by echo time) in a survey, counted.
    static std::map<std::int32_t, int> gaugeReadings(const Survey *s)
    {
        std::map<std::int32_t, int> seen;
        for (const SurveyGroup &g : s->groups)
            for (const SurveyMPoint &p : *g.mpoints)
                if (p.measurement.echoTime >= 4000 && p.measurement.echoTime < 4080) ++seen[p.measurement.echoTime];
        return seen;
    }
    static std::map<std::int32_t, int> gaugeReadingsInFile(const std::string &path)
    {
        if (SURVEYFILE_ReadFromFile(path.c_str()) != 0) return {};
        return gaugeReadings(SURVEY_Get());
    }
    // Every one of the 8 exactly once across the two.
    static void expectEachOnce(const std::map<std::int32_t, int> &a, const std::map<std::int32_t, int> &b)
    {
        for (int i = 0; i < 8; ++i) {
            const std::int32_t e = 4000 + 10 * i;
            const int n = (a.count(e) ? a.at(e) : 0) + (b.count(e) ? b.at(e) : 0);
            EXPECT_EQ(n, 1) << "reading " << i + 1;
        }
    }

    Program program;
    emu::NeritFamily *nerit = nullptr;
    const std::string savedFile = testsupport::TempHome() + "/streamed.dat";
    const std::string otherFile = testsupport::TempHome() + "/other.dat";
};

} // namespace

// Open: readings come while "Save Survey" is up, while the Save As dialog is up and while the
// Open dialog is up. Those of the first two are in the file written; those of the third bring
// the question back, the second Save puts them in the file too, and the survey opened holds
// none of them.
TEST_F(ReadingsWhileTheUserAnswers, OpenSavedTwice)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(1, arrive(2)));           // "Save Survey": Save
    answers.push_back(file(savedFile, arrive(1)));     // Save As
    answers.push_back(file(otherFile, arrive(1)));     // Open
    answers.push_back(button(1));                       // "Save Survey" again: Save
    int result = -1;
    fromMainLoop([&] { result = SURVEY_OpenSurvey(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked("Save Survey"), 2);
    EXPECT_EQ(pointsIn(SURVEY_Get(), "LIN-001"), 2) << "a reading went into the survey opened after it";
    // The last two come now, into the survey now open.
    nerit->allowPoints(2);
    ASSERT_TRUE(processUntil([] { return SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) == 4; }));
    const auto shown = gaugeReadings(SURVEY_Get());
    const auto written = gaugeReadingsInFile(savedFile);
    EXPECT_EQ(written.size(), 6u);
    expectEachOnce(shown, written);
}

// Open, answered Discard: readings that come while the Open dialog is up bring the question
// back; a second Discard drops them, and only them, as the user said.
TEST_F(ReadingsWhileTheUserAnswers, OpenDiscardedTwice)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(2, arrive(2)));           // Discard
    answers.push_back(file(otherFile, arrive(2)));     // Open
    answers.push_back(button(2));                       // Discard again
    fromMainLoop([] { SURVEY_OpenSurvey(); });
    EXPECT_EQ(asked("Save Survey"), 2);
    EXPECT_EQ(pointsIn(SURVEY_Get(), "LIN-001"), 2);
    EXPECT_TRUE(gaugeReadings(SURVEY_Get()).empty());
}

// Open, cancelled at the second question: nothing is replaced and every reading is in the survey.
TEST_F(ReadingsWhileTheUserAnswers, OpenCancelledWhenAskedAgain)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(2));                       // Discard
    answers.push_back(file(otherFile, arrive(2)));     // Open
    answers.push_back(button(3));                       // Cancel
    int result = -1;
    fromMainLoop([&] { result = SURVEY_OpenSurvey(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pointsIn(SURVEY_Get(), program.usersRecord.c_str()), 5);
    EXPECT_EQ(gaugeReadings(SURVEY_Get()).size(), 4u);
}

// New: readings come while the question and the Save As dialog are up; they are in the file,
// and those after it in the new survey.
TEST_F(ReadingsWhileTheUserAnswers, NewSaved)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(1, arrive(2)));           // Save
    answers.push_back(file(savedFile, arrive(2)));     // Save As
    fromMainLoop([] { SURVEY_NewSurvey(); });
    EXPECT_EQ(SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()), 0);
    nerit->allowPoints(-1);
    ASSERT_TRUE(processUntil([] { return SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) == 2; }));
    const auto shown = gaugeReadings(SURVEY_Get());
    expectEachOnce(shown, gaugeReadingsInFile(savedFile));
}

// Exit, answered Save: what came while the question and the Save As dialog were up is in the
// file; the program has let the gauge go, and nothing is left waiting to be added.
TEST_F(ReadingsWhileTheUserAnswers, ExitSaved)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(1, arrive(2)));           // "The Survey has not been saved!": Save
    answers.push_back(file(savedFile, arrive(2)));     // Save As
    giExitApp = 0;
    fromMainLoop([] { MAINPANEL_ExitApp(); });
    EXPECT_EQ(giExitApp.load(), 1);
    EXPECT_EQ(PANELDATA_GetConnected(), CONNSTATE_DISCONNECTED);
    EXPECT_EQ(SURVEYINSERT_PlaceWaitingNow(), 0) << "readings left out of the question";
    EXPECT_EQ(SURVEY_GetNotSaved(), 0);
    EXPECT_EQ(gaugeReadingsInFile(savedFile).size(), 6u);
    giExitApp = 0;
}

// Exit, answered Don't Save while readings came: they were not part of what the user was asked
// about, so the question comes again before the program ends.
TEST_F(ReadingsWhileTheUserAnswers, ExitNotSavedIsAskedAgain)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(2, arrive(2)));           // Don't Save
    answers.push_back(button(2));                       // Don't Save again
    giExitApp = 0;
    fromMainLoop([] { MAINPANEL_ExitApp(); });
    EXPECT_EQ(asked("Exit Tessara"), 2);
    EXPECT_EQ(giExitApp.load(), 1);
    giExitApp = 0;
}

// Exit, cancelled: the program goes on, connected, and the readings land in the survey.
TEST_F(ReadingsWhileTheUserAnswers, ExitCancelled)
{
    auto &answers = program.popups->answers;
    answers.push_back(button(3, arrive(2)));           // Cancel
    giExitApp = 0;
    fromMainLoop([] { MAINPANEL_ExitApp(); });
    EXPECT_EQ(giExitApp.load(), 0);
    EXPECT_NE(PANELDATA_GetConnected(), CONNSTATE_DISCONNECTED);
    ASSERT_TRUE(processUntil([] { return SURVEY_GetTotalMPointsInSurvey(SURVEY_Get()) == 5; }));
}

#include "gaugefiles/BScanTransferPanel.h"
#include "gaugefiles/RecordTransferPanel_ZELNOR.h"
#include "gaugefiles/RecordTransferPanel_ZELTAMO.h"
#include "data/TsrError.h"
#include "tests/gaugefiles/GaugeFilesTestSupport.h"

#include <QApplication>
#include <QTimer>

using namespace gftest;

namespace {

constexpr const char *kRecordTimeout = "Failed to get the Record File(s) from the gauge!\rThe gauge did not respond.";
constexpr const char *kBScanTimeout = "Failed to get the B-Scan File from the gauge!\rThe gauge did not respond.";

class TransferPanel : public GaugeFilesTest {
protected:
    // Three ticked files of 3, 2 and 4 points, as the file list hands them over.
    static std::vector<GaugeFileEntry> ThreeFiles()
    {
        return {Entry("R1", 3, GAUGEFILE_SELECTED), Entry("R2", 2, GAUGEFILE_SELECTED),
                Entry("R3", 4, GAUGEFILE_SELECTED)};
    }
    static void Points(GaugeSide &g, const std::vector<GaugeFileEntry> &list)
    {
        for (const GaugeFileEntry &e : list) g.points[e.acFileName] = e.lPoints;
    }
    static bool InsertIdle()
    {
        return WaitFor([] { return SURVEYINSERT_GetIsQueueEmpty() && SURVEYINSERT_GetIsReady(); });
    }
};

} // namespace

// The streamed record transfer from start to end: the survey is told before and after, each file
// is asked for once and only after the previous one ended, the progress bars follow, and the
// insert thread sorts the records and refreshes the views at the end.
TEST_F(TransferPanel, StreamedRecordsArriveOneFileAfterAnother)
{
    const auto list = ThreeFiles();
    GaugeSide gauge(GaugeSide::STREAMED_RECORDS);
    Points(gauge, list);
    DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });

    std::vector<GaugeFileEntry> inSurvey;
    EXPECT_EQ(RecordTransferZELFOR_DisplayPanel(list, &inSurvey), 0);

    EXPECT_EQ(gauge.requests, (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_FALSE(gauge.requestedEarly);
    EXPECT_EQ(gauge.insertStateWhenFirstAsked, SURVEYINSERT_MSG_RECORD_STARTED);
    EXPECT_EQ(gauge.filesBarAtEnd, 3);
    EXPECT_EQ(gauge.fileBarAtEnd, 4);  // the last file's points
    EXPECT_EQ(Names(inSurvey), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_TRUE(popups->seen.empty());

    // The stop message ended the insert transfer: records sorted oldest first, views refreshed.
    ASSERT_TRUE(InsertIdle());
    const Survey *s = SURVEY_Get();
    ASSERT_EQ(s->groups.size(), 3u);
    EXPECT_STREQ(s->groups[0].name, "R3");
    EXPECT_STREQ(s->groups[2].name, "R1");
    EXPECT_EQ(s->groups[0].mpoints->size(), 4u);
    EXPECT_GE(refreshes.load(), 1);
    const RecXferEvent late{RECXFER_ENDED, 1, 0, 0, 0};
    EXPECT_EQ(RecXferEventTSQ_WriteMessage(&late), TSR_ERR_QUEUE_FULL);  // the panel's queue is gone
}

// Only files that arrived whole, with nothing refused on their way into the survey, count as in
// the survey; the transfer itself still ends as done.
TEST_F(TransferPanel, StreamedFilesCountOnlyWhenWholeAndNothingLost)
{
    struct Case {
        const char *what;
        GaugeSide::Reply r2;
        std::vector<std::string> inSurvey;
    };
    const std::vector<Case> cases = {
        {"all whole", GaugeSide::WHOLE, {"R1", "R2", "R3"}},
        {"second one point short", GaugeSide::SHORT, {"R1", "R3"}},
        {"second refused by the insert queue", GaugeSide::LOSES_OBJECTS, {"R1", "R3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = ThreeFiles();
        GaugeSide gauge(GaugeSide::STREAMED_RECORDS);
        Points(gauge, list);
        gauge.replies["R2"] = c.r2;
        DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });
        std::vector<GaugeFileEntry> inSurvey;
        EXPECT_EQ(RecordTransferZELFOR_DisplayPanel(list, &inSurvey), 0);
        EXPECT_EQ(Names(inSurvey), c.inSurvey);
        ASSERT_TRUE(InsertIdle());
    }
    EXPECT_NE(Log().find("Record Transfer Incomplete [R2] 1 of 2 points"), std::string::npos);
}

// The watchdog: a gauge that goes silent on the second file ends the transfer with the time-out
// code and the panel's message; nothing more is asked. For the streamed records the survey is
// still told that the transfer stopped.
TEST_F(TransferPanel, WatchdogFiresWhenTheGaugeFallsSilent)
{
    struct Case {
        const char *what;
        std::int32_t gaugeType;
        GaugeSide::Mode mode;
        std::function<int(const std::vector<GaugeFileEntry> &)> run;
        int result;
        const char *title;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"streamed records", GAUGE_TYPE_ZEL_QUAT, GaugeSide::STREAMED_RECORDS,
         [](const auto &l) { return RecordTransferZELFOR_DisplayPanel(l); }, TSR_ERR_RECORD_TIMEOUT,
         "Record Transfer", kRecordTimeout},
        {"copied records", GAUGE_TYPE_ZELMO, GaugeSide::COPIED_FILES,
         [](const auto &l) { return RecordTransferZELTAMO_DisplayPanel(l); }, TSR_ERR_RECORD_TIMEOUT,
         "Record Transfer", kRecordTimeout},
        {"streamed B-scans", GAUGE_TYPE_ZEL_ORBI, GaugeSide::STREAMED_BSCANS,
         [](const auto &l) { return BScanTransfer_DisplayPanel(l); }, TSR_ERR_BSCAN_TIMEOUT, "B-Scan Transfer",
         kBScanTimeout},
    };
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    SetTiming(&GaugeFileTimings::transferWatchdog, 0.15);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGauge(c.gaugeType);
        popups->seen.clear();
        CopiedFiles::imported.clear();
        const auto list = ThreeFiles();
        GaugeSide gauge(c.mode);
        Points(gauge, list);
        gauge.replies["R2"] = GaugeSide::SILENT;
        DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });

        EXPECT_EQ(c.run(list), c.result);
        EXPECT_EQ(gauge.requests, (std::vector<std::string>{"R1", "R2"}));
        ASSERT_EQ(popups->seen.size(), 1u);  // one message, from the open panel only
        EXPECT_EQ(popups->seen[0].title, c.title);
        EXPECT_EQ(popups->seen[0].text, c.text);
        EXPECT_TRUE(CopiedFiles::imported.empty());  // a timed-out transfer imports nothing
        ASSERT_TRUE(InsertIdle());
    }
    EXPECT_NE(Log().find("Record Survey Insert Ended"), std::string::npos);
}

// Abort during the second of three files, by the button or the close box: the gauge is told, the
// panel ends with 1, and even when the gauge then ends that file nothing more is asked for.
TEST_F(TransferPanel, AbortInTheMiddleAsksForNothingMore)
{
    struct Case {
        const char *what;
        std::int32_t gaugeType;
        GaugeSide::Mode mode;
        bool closeBox;
        int (*run)(const std::vector<GaugeFileEntry> &, std::vector<GaugeFileEntry> *);
    };
    const std::vector<Case> cases = {
        {"records, Abort", GAUGE_TYPE_ZEL_ORBI, GaugeSide::STREAMED_RECORDS, false, RecordTransferZELFOR_DisplayPanel},
        {"records, close box", GAUGE_TYPE_ZEL_ORBI, GaugeSide::STREAMED_RECORDS, true, RecordTransferZELFOR_DisplayPanel},
        {"copied records, Abort", GAUGE_TYPE_ZELTA, GaugeSide::COPIED_FILES, false, RecordTransferZELTAMO_DisplayPanel},
        {"B-scans, close box", GAUGE_TYPE_ZEL_ORBI, GaugeSide::STREAMED_BSCANS, true, BScanTransfer_DisplayPanel},
    };
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGauge(c.gaugeType);
        CopiedFiles::imported.clear();
        const auto list = ThreeFiles();
        GaugeSide gauge(c.mode);
        Points(gauge, list);
        gauge.afterStart = [&](GaugeSide &g, QDialog &dlg, int index) {
            if (index != 1) return;
            if (c.closeBox)
                dlg.close();
            else
                Click(dlg, "AbortButton");
            g.endFile();
            platform::PLATFORM_DelayProcessingEvents(0.02);
        };
        DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });

        std::vector<GaugeFileEntry> inSurvey;
        EXPECT_EQ(c.run(list, &inSurvey), TSR_ERR_FAILED);
        EXPECT_EQ(gauge.requests, (std::vector<std::string>{"R1", "R2"}));
        EXPECT_EQ(Requests(gauge.commands, "AbortRecordTransfer").size(), 1u);
        EXPECT_TRUE(inSurvey.empty());
        EXPECT_TRUE(CopiedFiles::imported.empty());
        ASSERT_TRUE(InsertIdle());  // the stop message was sent
    }
}

// The streamed record transfer waits for the survey insert thread to finish an earlier transfer,
// but not for ever: when it stays busy the user is told and nothing is asked of the gauge.
TEST_F(TransferPanel, BusyInsertThreadIsWaitedForAWhileOnly)
{
    SetTiming(&GaugeFileTimings::insertReadyLimit, 0.1);
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);  // an earlier, unfinished transfer
    ASSERT_TRUE(WaitFor([] { return SURVEYINSERT_GetState() == SURVEYINSERT_MSG_RECORD_STARTED; }));
    int dialogs = 0;
    DialogHook hook([&](QDialog &) { return ++dialogs, 0; });

    EXPECT_EQ(RecordTransferZELFOR_DisplayPanel(ThreeFiles()), TSR_ERR_FAILED);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(fakefamily::take().empty());
    ASSERT_EQ(popups->seen.size(), 1u);
    EXPECT_EQ(popups->seen[0].title, "Record Transfer");
    EXPECT_EQ(SURVEYINSERT_GetState(), SURVEYINSERT_MSG_RECORD_STARTED);  // no stop message of ours

    // Imports of copied files wait the same way, and give up the same way.
    UseGauge(GAUGE_TYPE_ZELMO);
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    popups->seen.clear();
    GaugeSide gauge(GaugeSide::COPIED_FILES);
    DialogHook copyHook([&](QDialog &dlg) { return gauge.run(dlg); });
    std::vector<GaugeFileEntry> inSurvey;
    EXPECT_EQ(RecordTransferZELTAMO_DisplayPanel(ThreeFiles(), &inSurvey), 0);
    EXPECT_EQ(gauge.requests.size(), 3u);
    EXPECT_TRUE(CopiedFiles::imported.empty());
    EXPECT_TRUE(inSurvey.empty());
    EXPECT_EQ(popups->seen.size(), 1u);
}

// Copied files: each is fetched whole, then imported after the last one; a file whose copy was
// cut short or whose import failed is not in the survey. The files bar counts the imports and the
// per-file bar ends at 99.
TEST_F(TransferPanel, CopiedFilesAreImportedAfterTheLastOne)
{
    UseGauge(GAUGE_TYPE_ZELMO);
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    struct Case {
        const char *what;
        GaugeSide::Reply r2;
        int importR3;
        std::vector<std::string> imported, inSurvey;
        std::vector<std::string> messages;  // shown once the panel has closed
    };
    const std::vector<Case> cases = {
        {"all whole", GaugeSide::WHOLE, 0, {"R1", "R2", "R3"}, {"R1", "R2", "R3"}, {}},
        {"second copy refused part way", GaugeSide::SHORT, 0, {"R1", "R2", "R3"}, {"R1", "R3"},
         {"1 of the 3 Record Files did not arrive whole and are not in the survey:\rR2"}},
        {"third import failed", GaugeSide::WHOLE, 23, {"R1", "R2", "R3"}, {"R1", "R2"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CopiedFiles::reset();
        popups->seen.clear();
        CopiedFiles::importStatus["R3"] = c.importR3;
        auto list = ThreeFiles();
        for (auto &e : list) e.eGaugeType = GAUGE_TYPE_ZELMO;
        GaugeSide gauge(GaugeSide::COPIED_FILES);
        gauge.replies["R2"] = c.r2;
        // The bars as each import starts, and once the last one has ended.
        std::vector<std::pair<int, int>> bars;
        auto readBars = [&bars] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("RecordTransfer"))
                    bars.emplace_back(w->findChild<QWidget *>(QStringLiteral("FileProgress"))->property("value").toInt(),
                                      w->findChild<QWidget *>(QStringLiteral("FilesProgress"))->property("value").toInt());
        };
        CopiedFiles::onImport = [&] {
            readBars();
            QTimer::singleShot(0, readBars);
        };
        DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });
        std::vector<GaugeFileEntry> inSurvey;
        EXPECT_EQ(RecordTransferZELTAMO_DisplayPanel(list, &inSurvey), 0);
        EXPECT_EQ(gauge.requests, (std::vector<std::string>{"R1", "R2", "R3"}));
        EXPECT_FALSE(gauge.requestedEarly);
        EXPECT_EQ(CopiedFiles::imported, c.imported);
        EXPECT_EQ(Names(inSurvey), c.inSurvey);
        const std::vector<std::pair<int, int>> expected = {{10, 0}, {99, 1}, {10, 1}, {99, 2}, {10, 2}, {99, 3}};
        EXPECT_EQ(bars, expected);
        std::vector<std::string> messages;
        for (const auto &p : popups->seen) messages.push_back(p.text);
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_NE(Log().find("Record Transfer Get [R1]"), std::string::npos);
}

// A copied file reports its 100 percent after its end; that late report must not wake the
// watchdog during the imports that follow, however long they take.
TEST_F(TransferPanel, LateProgressDoesNotTimeOutTheImports)
{
    UseGauge(GAUGE_TYPE_ZELTA);
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    SetTiming(&GaugeFileTimings::transferWatchdog, 0.1);
    CopiedFiles::importSeconds = 0.15;
    auto list = ThreeFiles();
    for (auto &e : list) e.eGaugeType = GAUGE_TYPE_ZELTA;
    GaugeSide gauge(GaugeSide::COPIED_FILES);
    DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });

    EXPECT_EQ(RecordTransferZELTAMO_DisplayPanel(list), 0);
    EXPECT_EQ(CopiedFiles::imported.size(), 3u);
    EXPECT_TRUE(popups->seen.empty());
}

// Until the block file transfer and the gauge-file import are in the program, the copied-file
// transfers say so and ask nothing of the gauge.
TEST_F(TransferPanel, CopiedFileTransferWithoutItsPartsSaysSo)
{
    struct Case {
        const char *what;
        std::int32_t gaugeType;
        std::function<int()> run;
        const char *title;
    };
    const std::vector<Case> cases = {
        {"ZELTA records", GAUGE_TYPE_ZELTA, [] { return RecordTransferZELTAMO_DisplayPanel({Entry("R1", 1, 1)}); },
         "Record Transfer"},
        {"ZELMO records", GAUGE_TYPE_ZELMO, [] { return RecordTransferZELTAMO_DisplayPanel({Entry("R1", 1, 1)}); },
         "Record Transfer"},
        {"ZELTA B-scans", GAUGE_TYPE_ZELTA, [] { return BScanTransfer_DisplayPanel({Entry("B1", 1, 1)}); },
         "B-Scan Transfer"},
    };
    int dialogs = 0;
    DialogHook hook([&](QDialog &) { return ++dialogs, 0; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGauge(c.gaugeType);
        popups->seen.clear();
        EXPECT_EQ(c.run(), TSR_ERR_FAILED);
        EXPECT_TRUE(fakefamily::take().empty());
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].title, c.title);
        EXPECT_NE(popups->seen[0].text.find("not available"), std::string::npos);
    }
    EXPECT_EQ(dialogs, 0);
}

// Streamed B-scans (ZELNOR) arrive through the decoder: nothing is imported afterwards, and the
// survey is told that the B-scan transfer stopped.
TEST_F(TransferPanel, StreamedBScansNeedNoImport)
{
    GAUGEFILES_SetHooks(CopiedFiles::hooks());
    const std::vector<GaugeFileEntry> list = {Entry("B1", 5, GAUGEFILE_SELECTED), Entry("B2", 3, GAUGEFILE_SELECTED)};
    GaugeSide gauge(GaugeSide::STREAMED_BSCANS);
    Points(gauge, list);
    DialogHook hook([&](QDialog &dlg) { return gauge.run(dlg); });

    std::vector<GaugeFileEntry> inSurvey;
    EXPECT_EQ(BScanTransfer_DisplayPanel(list, &inSurvey), 0);
    EXPECT_EQ(Requests(gauge.commands, "GetBScanFile"), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(Names(inSurvey), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_TRUE(CopiedFiles::imported.empty());
    ASSERT_TRUE(InsertIdle());
    ASSERT_EQ(SURVEY_Get()->bscans.size(), 2u);
    EXPECT_EQ(SURVEY_Get()->bscans[0].points->size(), 5u);
}

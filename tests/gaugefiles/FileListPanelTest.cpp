#include "gaugefiles/BScanDelete.h"
#include "gaugefiles/BScanFileListPanel.h"
#include "gaugefiles/RecordDelete.h"
#include "gaugefiles/RecordFileListPanel.h"
#include "data/TsrError.h"
#include "platform/CalTime.h"
#include "tests/gaugefiles/GaugeFilesTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>

using namespace gftest;
using testsupport::PopupAnswer;

namespace {

PopupAnswer Button(int button)
{
    PopupAnswer a;
    a.button = button;
    return a;
}

constexpr const char *kRecordListTimeout = "Failed to get the Record List from the gauge!\rThe gauge did not respond.";

class FileList : public GaugeFilesTest {
protected:
    static void SendList(std::int32_t kind, std::vector<GaugeFileEntry> entries)
    {
        FileListTransferMessage msg;
        msg.eListKind = kind;
        msg.hList = std::make_shared<std::vector<GaugeFileEntry>>(std::move(entries));
        ASSERT_EQ(FileListTransferTSQ_WriteMessage(std::move(msg)), 0);
    }
    static QTreeWidget *Tree(QDialog &dlg) { return Widget<QTreeWidget>(dlg, "FileTree"); }
    static bool Rows(QDialog &dlg, int n)
    {
        return WaitFor([&] { return Tree(dlg)->topLevelItemCount() == n; });
    }
    static void ClickCell(QDialog &dlg, int row, int column)
    {
        QTreeWidget *tree = Tree(dlg);
        emit tree->itemClicked(tree->topLevelItem(row), column);
    }
    static bool Ticked(QDialog &dlg, int row)
    {
        return Tree(dlg)->topLevelItem(row)->checkState(1) == Qt::Checked;
    }
    static std::vector<std::string> Row(QDialog &dlg, int row)
    {
        std::vector<std::string> out;
        for (int c = 0; c < 6; ++c) out.push_back(Tree(dlg)->topLevelItem(row)->text(c).toStdString());
        return out;
    }
    // Leaves the dialog's delete-after-transfer tick as asked (it is kept for the whole run).
    static void SetDelete(QDialog &dlg, bool on)
    {
        auto *box = Widget<QCheckBox>(dlg, "DeleteAfterTransferBox");
        if (box->isChecked() != on) box->click();
        EXPECT_EQ(box->isChecked(), on);
    }
};

} // namespace

// The record list as it arrives: one row per file with its tick box, the count and the Transfer
// button. A click in the Select column flips the tick, a click elsewhere only selects the row;
// Select All ticks everything and turns into Clear All.
TEST_F(FileList, RecordListIsShownWithTickBoxes)
{
    DialogHook hook([&](QDialog &dlg) {
        auto *transfer = Widget<QPushButton>(dlg, "TransferButton");
        auto *count = Widget<QLabel>(dlg, "FileCountText");
        EXPECT_FALSE(transfer->isEnabled());
        EXPECT_EQ(count->text().toStdString(), "0 Record Files");
        QTreeWidget *tree = Tree(dlg);
        EXPECT_EQ(tree->headerItem()->text(2).toStdString(), "Name");
        EXPECT_EQ(tree->columnWidth(3), 80);
        EXPECT_EQ(tree->toolTip().toStdString(), "Select the Record Files to transfer,\nthen click the [Transfer..] button");

        SendList(FILELIST_RECORD_FILES, {Entry("GRID-A", 12, 0, 2, 0), Entry("LINE-B", 7, 0, 1)});
        EXPECT_TRUE(Rows(dlg, 2));
        EXPECT_EQ(count->text().toStdString(), "2 Record Files");
        EXPECT_TRUE(transfer->isEnabled());
        const std::vector<std::string> first = {"1", "", "GRID-A", apcTEXT_RecordType[2], "-", "12"};
        EXPECT_EQ(Row(dlg, 0), first);
        EXPECT_EQ(Row(dlg, 1)[4], platform::CALTIME_Format(3900000000u, "%d-%b-%Y %H:%M"));

        ClickCell(dlg, 1, 2);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
        EXPECT_FALSE(Ticked(dlg, 1));
        ClickCell(dlg, 1, 1);
        EXPECT_TRUE(Ticked(dlg, 1));
        EXPECT_FALSE(Ticked(dlg, 0));
        ClickCell(dlg, 1, 1);
        EXPECT_FALSE(Ticked(dlg, 1));

        auto *selectAll = Widget<QPushButton>(dlg, "SelectAllButton");
        selectAll->click();
        EXPECT_TRUE(Ticked(dlg, 0) && Ticked(dlg, 1));
        EXPECT_EQ(selectAll->text().toStdString(), "Clear All");
        selectAll->click();
        EXPECT_FALSE(Ticked(dlg, 0) || Ticked(dlg, 1));
        EXPECT_EQ(selectAll->text().toStdString(), "Select All");
        Click(dlg, "CloseButton");
        return dlg.result();
    });
    EXPECT_EQ(RecordFileList_DisplayPanel(), TSR_ERR_FAILED);
    EXPECT_EQ(Requests(fakefamily::take(), "GetRecordList").size(), 1u);
    EXPECT_TRUE(popups->seen.empty());
}

// The B-scan list shows each file's label where the record list shows the record type, and has
// no Select All.
TEST_F(FileList, BScanListShowsLabels)
{
    DialogHook hook([&](QDialog &dlg) {
        EXPECT_EQ(dlg.findChild<QPushButton *>(QStringLiteral("SelectAllButton")), nullptr);
        SendList(FILELIST_BSCAN_FILES, {Entry("SCAN1", 40, 0, 0, 0, "Pipe 4 north")});
        EXPECT_TRUE(Rows(dlg, 1));
        const std::vector<std::string> row = {"1", "", "SCAN1", "Pipe 4 north", "-", "40"};
        EXPECT_EQ(Row(dlg, 0), row);
        EXPECT_EQ(Widget<QLabel>(dlg, "FileCountText")->text().toStdString(), "1 B-Scan Files");
        dlg.close();
        return dlg.result();
    });
    EXPECT_EQ(BScanFileList_DisplayPanel(), TSR_ERR_FAILED);
    EXPECT_EQ(Requests(fakefamily::take(), "GetBScanFileList").size(), 1u);
}

// A file the gauge listed without a date shows "-", also when the decoder gave its entry the time
// the list arrived; only a real date is shown.
TEST_F(FileList, UndatedFilesShowNoDate)
{
    const std::uint32_t now = platform::CALTIME_Now();
    const struct {
        GaugeFileEntry entry;
        std::string date;
    } cases[] = {
        {Entry("ZERO", 1, 0, 1, 0), "-"},
        {Entry("ARRIVAL", 1, GAUGEFILE_NO_TIME, 1, now), "-"},
        {Entry("DATED", 1, 0, 1, 3900000000u), platform::CALTIME_Format(3900000000u, "%d-%b-%Y %H:%M")},
    };
    std::vector<GaugeFileEntry> list;
    for (const auto &c : cases) list.push_back(c.entry);
    DialogHook hook([&](QDialog &dlg) {
        SendList(FILELIST_RECORD_FILES, list);
        EXPECT_TRUE(Rows(dlg, 3));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(dlg, i)[4], cases[i].date) << cases[i].entry.acFileName;
        dlg.close();
        return dlg.result();
    });
    EXPECT_EQ(RecordFileList_DisplayPanel(), TSR_ERR_FAILED);
    fakefamily::take();
}

// No list within the time-out: the message, and the dialog stays open; a list of the other kind
// does not stop the time-out; Refresh asks again and the list that then arrives is shown.
TEST_F(FileList, ListTimesOutEvenAfterAListOfTheOtherKind)
{
    SetTiming(&GaugeFileTimings::listTimeout, 0.1);
    for (bool otherKindFirst : {false, true}) {
        SCOPED_TRACE(otherKindFirst ? "B-scan list arrives first" : "nothing arrives");
        popups->seen.clear();
        fakefamily::take();
        DialogHook hook([&](QDialog &dlg) {
            if (otherKindFirst) {
                SendList(FILELIST_BSCAN_FILES, {Entry("SCAN1", 40)});
                platform::PLATFORM_DelayProcessingEvents(0.01);
            }
            EXPECT_TRUE(WaitFor([&] { return !popups->seen.empty(); }, 3.0));
            EXPECT_EQ(Tree(dlg)->topLevelItemCount(), 0);
            EXPECT_FALSE(Widget<QPushButton>(dlg, "TransferButton")->isEnabled());

            Click(dlg, "RefreshButton");
            SendList(FILELIST_RECORD_FILES, {Entry("R1", 3)});
            EXPECT_TRUE(Rows(dlg, 1));
            platform::PLATFORM_DelayProcessingEvents(0.2);  // the timer was stopped by the list
            dlg.close();
            return dlg.result();
        });
        EXPECT_EQ(RecordFileList_DisplayPanel(), TSR_ERR_FAILED);
        ASSERT_EQ(popups->seen.size(), 1u);
        EXPECT_EQ(popups->seen[0].title, "Record List");
        EXPECT_EQ(popups->seen[0].text, kRecordListTimeout);
        EXPECT_EQ(Requests(fakefamily::take(), "GetRecordList").size(), 2u);
    }
}

// How the dialog ends: Transfer closes it with 0 even with nothing ticked or the confirmation
// cancelled; the close box gives 1; the delete-after-transfer tick carries over to the next
// opening.
TEST_F(FileList, TransferClosesTheDialogWhateverTheOutcome)
{
    struct Case {
        const char *what;
        bool tick;
        std::vector<PopupAnswer> answers;
        bool pressTransfer;
        int result;
        const char *popupTitle;
        const char *popupText;
    };
    const std::vector<Case> cases = {
        {"nothing ticked", false, {}, true, 0, "Record File List", "No Records Selected!"},
        {"confirmation cancelled", true, {Button(2)}, true, 0, "Record Transfer",
         "Confirm Transfer of 1 Record Files from Gauge."},
        {"close box", true, {}, false, 1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        popups->seen.clear();
        popups->answers.assign(c.answers.begin(), c.answers.end());
        int transferPanels = 0;
        DialogHook hook([&](QDialog &dlg) {
            if (dlg.objectName() != QStringLiteral("RecordFileList")) return ++transferPanels, 1;
            SendList(FILELIST_RECORD_FILES, {Entry("R1", 3), Entry("R2", 3)});
            EXPECT_TRUE(Rows(dlg, 2));
            if (c.tick) ClickCell(dlg, 0, 1);
            SetDelete(dlg, true);
            if (c.pressTransfer)
                Click(dlg, "TransferButton");
            else
                dlg.close();
            return dlg.result();
        });
        EXPECT_EQ(RecordFileList_DisplayPanel(), c.result);
        EXPECT_EQ(transferPanels, 0);
        if (c.popupTitle) {
            ASSERT_EQ(popups->seen.size(), 1u);
            EXPECT_EQ(popups->seen[0].title, c.popupTitle);
            EXPECT_EQ(popups->seen[0].text, c.popupText);
        } else {
            EXPECT_TRUE(popups->seen.empty());
        }
        EXPECT_TRUE(Requests(fakefamily::take(), "DeleteRecord").empty());
    }
    // The tick set in the first opening was still set in the later ones.
    DialogHook hook([&](QDialog &dlg) {
        EXPECT_TRUE(Widget<QCheckBox>(dlg, "DeleteAfterTransferBox")->isChecked());
        SetDelete(dlg, false);
        dlg.close();
        return dlg.result();
    });
    EXPECT_EQ(RecordFileList_DisplayPanel(), TSR_ERR_FAILED);
}

// From the list to the gauge's memory: the ticked files are transferred one at a time and then,
// with delete-after-transfer ticked, exactly those that reached the survey whole are deleted on
// the gauge, in list order. A transfer that does not end with every file done deletes nothing.
TEST_F(FileList, DeleteAfterTransferDeletesOnlyWhatIsInTheSurvey)
{
    struct Case {
        const char *what;
        std::int32_t gaugeType;
        std::int32_t listKind;
        GaugeSide::Mode mode;
        std::map<std::string, GaugeSide::Reply> replies;
        std::vector<std::string> deleted;
        const char *fourth = "D";
    };
    const std::vector<Case> cases = {
        {"records, all whole", GAUGE_TYPE_ZEL_ORBI, FILELIST_RECORD_FILES, GaugeSide::STREAMED_RECORDS, {},
         {"A", "C", "D"}},
        {"records, one short", GAUGE_TYPE_ZEL_QUAT, FILELIST_RECORD_FILES, GaugeSide::STREAMED_RECORDS,
         {{"C", GaugeSide::SHORT}}, {"A", "D"}},
        {"records, one lost on its way in", GAUGE_TYPE_ZEL_ORBI, FILELIST_RECORD_FILES,
         GaugeSide::STREAMED_RECORDS, {{"A", GaugeSide::LOSES_OBJECTS}}, {"C", "D"}},
        {"records, silent gauge", GAUGE_TYPE_ZEL_ORBI, FILELIST_RECORD_FILES, GaugeSide::STREAMED_RECORDS,
         {{"D", GaugeSide::SILENT}}, {}},
        {"B-scans, one short", GAUGE_TYPE_ZEL_ORBI, FILELIST_BSCAN_FILES, GaugeSide::STREAMED_BSCANS,
         {{"A", GaugeSide::SHORT}}, {"C", "D"}},
        {"records, a gauge file named delete_all", GAUGE_TYPE_ZEL_ORBI, FILELIST_RECORD_FILES,
         GaugeSide::STREAMED_RECORDS, {}, {"A", "C"}, "delete_all"},
    };
    SetTiming(&GaugeFileTimings::transferWatchdog, 0.2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGauge(c.gaugeType);
        fakefamily::take();
        popups->answers.assign({Button(1)});
        const std::vector<GaugeFileEntry> list = {Entry("A", 2), Entry("B", 3), Entry("C", 3), Entry(c.fourth, 1)};
        GaugeSide gauge(c.mode);
        for (const GaugeFileEntry &e : list) gauge.points[e.acFileName] = e.lPoints;
        gauge.replies = c.replies;
        std::vector<Sent> listCommands;
        DialogHook hook([&](QDialog &dlg) {
            if (dlg.objectName().endsWith(QStringLiteral("Transfer"))) return gauge.run(dlg);
            SendList(c.listKind, list);
            EXPECT_TRUE(Rows(dlg, 4));
            for (int row : {0, 2, 3}) ClickCell(dlg, row, 1);  // B stays on the gauge
            SetDelete(dlg, true);
            Click(dlg, "TransferButton");
            listCommands = fakefamily::take();
            return dlg.result();
        });
        const bool records = c.listKind == FILELIST_RECORD_FILES;
        EXPECT_EQ(records ? RecordFileList_DisplayPanel() : BScanFileList_DisplayPanel(), 0);
        EXPECT_EQ(gauge.requests, (std::vector<std::string>{"A", "C", c.fourth}));
        EXPECT_FALSE(gauge.requestedEarly);
        EXPECT_EQ(Requests(listCommands, records ? "DeleteRecord" : "DeleteBScanFile"), c.deleted);
        EXPECT_TRUE(Requests(gauge.commands, records ? "DeleteRecord" : "DeleteBScanFile").empty());
        ASSERT_TRUE(WaitFor([] { return SURVEYINSERT_GetIsQueueEmpty() && SURVEYINSERT_GetIsReady(); }));
    }
}

// The name "delete_all" stands for every file on the gauge: a gauge file that carries it (in any
// case) is never sent as a delete request of its own; the other ticked files are, in order.
TEST_F(FileList, DeleteNeverSendsTheNameThatDeletesEverything)
{
    const std::vector<GaugeFileEntry> list = {
        Entry("R1", 1, GAUGEFILE_SELECTED), Entry("delete_all", 1, GAUGEFILE_SELECTED), Entry("R2", 1, 0),
        Entry("DELETE_ALL", 1, GAUGEFILE_SELECTED), Entry("R3", 1, GAUGEFILE_SELECTED)};
    struct Case {
        const char *what;
        std::int32_t gaugeType;
        int (*remove)(const std::vector<GaugeFileEntry> &);
        const char *command;
        const char *logLine;
    };
    const std::vector<Case> cases = {
        {"records", GAUGE_TYPE_ZEL_ORBI, RecordDelete_DeleteFromGauge, "DeleteRecord",
         "Record Delete [delete_all] skipped"},
        {"B-scans", GAUGE_TYPE_ZELTA, BScanDelete_DeleteFromGauge, "DeleteBScanFile",
         "B-Scan Delete [DELETE_ALL] skipped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseGauge(c.gaugeType);
        fakefamily::take();
        EXPECT_EQ(c.remove(list), 0);
        const std::vector<Sent> sent = fakefamily::take();
        EXPECT_EQ(Requests(sent, c.command), (std::vector<std::string>{"R1", "R3"}));
        EXPECT_EQ(sent.size(), 2u);  // nothing else, in particular no delete-everything command
        EXPECT_NE(Log().find(c.logLine), std::string::npos);
    }
}

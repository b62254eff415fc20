// The gauge-driven record download panel against a stand-in gauge family: Start, progress from
// the record-transfer events, the end reported by the gauge, Cancel on a gauge that can abort,
// the close box during a download, gauge types that cannot download, and an insert thread still
// busy with an earlier transfer.

#include "gaugefiles/RecordTransferPanel_NERIT.h"

#include "link/PanelData.h"
#include "panels/MainPanelUI.h"
#include "tests/gaugefiles/GaugeFilesTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>

using namespace gftest;

namespace {

// Pumps Qt events in slices of at most 10 ms until `done` holds, giving false once `ms` has
// passed. `done` is checked first, so a condition already true returns at once, even with `ms` at
// 0.
bool processUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Keeps only the names of what was sent to the gauge, so the order of commands can be compared as
// a plain vector.
std::vector<std::string> names(const std::vector<Sent> &sent)
{
    std::vector<std::string> out;
    for (const Sent &s : sent) out.push_back(s.name);
    return out;
}

// Sends one Escape press to the focused widget, or to the dialog if nothing has focus, as the
// keyboard would. `sendEvent` delivers it before returning.
void escape(QDialog &dlg)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg.focusWidget() ? dlg.focusWidget() : &dlg, &press);
}

// `\r` is the line break inside the popup text, so `Popups` must be given the whole string to
// count time-out messages.
const char *const kTimedOut = "Timed-out waiting for data from gauge.\rTransfer has been aborted.";

class RecordDownloadPanel : public GaugeFilesTest {
protected:
    void SetUp() override
    {
        GaugeFilesTest::SetUp();
        row = fakefamily::FullRow();
        // Registers the full row of fake encoders for types 1, 3 and 9, so the panel's commands
        // reach the fake family and can be read back with `fakefamily::take`. TearDown clears the
        // same three types.
        for (std::int32_t type : {1, 3, 9}) SENDTOGAUGE_RegisterEncoders(type, &row);
        UseGauge(GAUGE_TYPE_NERIT_B);
        // A short inactivity time-out, so a test whose gauge goes quiet ends half a second after
        // the last event.
        SetTiming(&GaugeFileTimings::downloadInactivity, 0.5);
        // One start followed by one end leaves the record-transfer handler as it is after a
        // finished transfer, before each test.
        RXMSGHANDLER_RecordTransfer_Start();
        RXMSGHANDLER_RecordTransfer_Ended();
    }
    void TearDown() override
    {
        for (std::int32_t type : {1, 3, 9}) SENDTOGAUGE_RegisterEncoders(type, nullptr);
        GaugeFilesTest::TearDown();
    }
    SendToGaugeEncoders row;
};

} // namespace

TEST_F(RecordDownloadPanel, ProgressFollowsTheStreamAndTheGaugesEndClosesThePanel)
{
    bool cancelEnabled = true, closedWhileRunning = false, finished = false;
    int records = 0, points = 0;
    // Runs inside the panel's own dialog loop. It presses Start, tries the close box and Escape
    // while the download runs, then feeds the events a family decoder would raise.
    testsupport::DialogHook hook([&](QDialog &dlg) {
        auto *ui = static_cast<RecordDownloadUI *>(&dlg);
        QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
        ui->startButton->click();
        cancelEnabled = ui->cancelButton->isEnabled();
        dlg.close();
        escape(dlg);  // Cancel, which this gauge cannot offer while it sends
        QApplication::processEvents();
        closedWhileRunning = finished;
        // What the family decoder reports for two records of 1 and 2 points.
        RXMSGHANDLER_RecordTransfer_AddedHeader();
        RXMSGHANDLER_RecordTransfer_AddedMPoint();
        RXMSGHANDLER_RecordTransfer_AddedHeader();
        RXMSGHANDLER_RecordTransfer_AddedMPoint();
        RXMSGHANDLER_RecordTransfer_AddedMPoint();
        // Waits for the events to reach the bars, then reads both bars once.
        EXPECT_TRUE(processUntil([&] { return ui->value(RecordDownloadUI::CTRL_POINTS_PROGRESS) == 1; }));
        records = ui->value(RecordDownloadUI::CTRL_RECORDS_PROGRESS);
        points = ui->value(RecordDownloadUI::CTRL_POINTS_PROGRESS);
        RXMSGHANDLER_CheckForEndOfRecordTransfer();  // the gauge is back to its statuses
        EXPECT_TRUE(processUntil([&] { return finished; }));
        // Cancel is enabled again once the gauge has ended the transfer.
        EXPECT_TRUE(ui->cancelButton->isEnabled());
        return dlg.result();
    });
    EXPECT_EQ(RecordTransferNERIT_DisplayPanel(), 0);
    EXPECT_EQ(hook.runs, 1);
    // Only Start reached the gauge: the close box and Escape sent no abort.
    EXPECT_EQ(names(fakefamily::take()), std::vector<std::string>{"StartRecordTransfer"});
    EXPECT_FALSE(cancelEnabled) << "type 9 cannot abort";
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_EQ(records, 2);
    EXPECT_EQ(points, 1) << "the points bar counts the points of the current record";
    // The gauge's own end closed the panel, not the inactivity time-out, so no time-out popup
    // came.
    EXPECT_EQ(Popups(kTimedOut), 0);
    EXPECT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() == 1; }));
}

TEST_F(RecordDownloadPanel, CancelOnAGaugeThatCanAbortEndsTheInsertAtOnceAndWaitsForTheGauge)
{
    // With this option set, type 9 offers Cancel while it sends.
    gAppSettings.ulGaugeOptions |= GO_ABORT_AND_ACK;
    // At 1.5 s, the panel is still open after the 400 ms wait for the insert thread. So
    // `openAfterCancel` shows that Cancel itself does not close the panel.
    SetTiming(&GaugeFileTimings::downloadInactivity, 1.5);
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        // Popups are counted across both passes, so each pass compares against the count taken
        // before it.
        const int timeOutsBefore = Popups(kTimedOut);
        bool finished = false, readyAfterCancel = false, openAfterCancel = false;
        testsupport::DialogHook hook([&](QDialog &dlg) {
            auto *ui = static_cast<RecordDownloadUI *>(&dlg);
            QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
            ui->startButton->click();
            EXPECT_TRUE(ui->cancelButton->isEnabled());
            RXMSGHANDLER_RecordTransfer_AddedHeader();
            if (byEscape)
                escape(dlg);
            else
                ui->cancelButton->click();
            // The insert thread finishes what it has at once; the panel waits for the gauge.
            readyAfterCancel = processUntil([] { return SURVEYINSERT_GetIsReady() == 1; }, 400);
            openAfterCancel = !finished;
            EXPECT_TRUE(processUntil([&] { return finished; }));
            return dlg.result();
        });
        RecordTransferNERIT_DisplayPanel();
        // Cancel, whether by button or by Escape, adds exactly one abort after the start.
        EXPECT_EQ(names(fakefamily::take()), (std::vector<std::string>{"StartRecordTransfer", "AbortRecordTransfer"}));
        EXPECT_TRUE(readyAfterCancel);
        EXPECT_TRUE(openAfterCancel);
        // Nothing more came: the inactivity time-out closed it.
        EXPECT_EQ(Popups(kTimedOut), timeOutsBefore + 1);
    }
}

TEST_F(RecordDownloadPanel, AGaugeThatSendsNothingEndsInTheTimeOut)
{
    // Nothing is fed after Start, so only the 0.5 s inactivity time-out can finish the dialog.
    testsupport::DialogHook hook([&](QDialog &dlg) {
        bool finished = false;
        QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
        static_cast<RecordDownloadUI *>(&dlg)->startButton->click();
        EXPECT_TRUE(processUntil([&] { return finished; }));
        return dlg.result();
    });
    RecordTransferNERIT_DisplayPanel();
    EXPECT_EQ(Popups(kTimedOut), 1);
    for (const auto &p : popups->seen)
        if (p.text == kTimedOut) EXPECT_EQ(p.title, "Record Transfer");
    EXPECT_TRUE(processUntil([] { return SURVEYINSERT_GetIsReady() == 1; }));
    // The time-out also leaves this line in the log.
    EXPECT_NE(Log().find("Record Transfer: no data from the gauge"), std::string::npos);
}

TEST_F(RecordDownloadPanel, GaugeTypesThatCannotDownloadOnlyClose)
{
    // Types 3, 7 and 15 are all tried. Encoders are registered only for 3, yet none of the three
    // may send anything.
    for (const std::int32_t type : {3, 7, 15}) {
        SCOPED_TRACE(type);
        UseGauge(type);
        gAppSettings.sConnection.eGaugeType = type;
        bool startEnabled = true;
        testsupport::DialogHook hook([&](QDialog &dlg) {
            auto *ui = static_cast<RecordDownloadUI *>(&dlg);
            startEnabled = ui->startButton->isEnabled();
            bool finished = false;
            QObject::connect(&dlg, &QDialog::finished, &dlg, [&] { finished = true; });
            ui->cancelButton->click();
            // Cancel on these types finishes the dialog within the click itself, with no events
            // pumped.
            EXPECT_TRUE(finished);
            return dlg.result();
        });
        RecordTransferNERIT_DisplayPanel();
        EXPECT_FALSE(startEnabled);
        EXPECT_TRUE(fakefamily::take().empty());
    }
}

TEST_F(RecordDownloadPanel, ABusyInsertThreadKeepsThePanelShutWithAMessage)
{
    // The panel waits at most 0.3 s for the insert thread to become ready before refusing.
    SetTiming(&GaugeFileTimings::insertReadyLimit, 0.3);
    // A record marked as started keeps the insert thread busy, so the dialog never opens and only
    // the message shows.
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED), 0);
    testsupport::DialogHook hook([](QDialog &dlg) { return dlg.result(); });
    EXPECT_EQ(RecordTransferNERIT_DisplayPanel(), 0);
    EXPECT_EQ(hook.runs, 0);
    EXPECT_EQ(Popups("The survey is still busy with an earlier transfer.\rPlease try again."), 1);
    // Stopping the record leaves the insert thread ready for the tests that follow.
    ASSERT_EQ(SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED), 0);
}

/*
 * Runs the record download for gauges that stream every stored reading without a file list.
 * `RecordTransferNERIT_DisplayPanel` creates the transfer event queue and the modal panel, then
 * runs it once the survey insert thread is ready. The Start button sends the started message and
 * the start command and arms the inactivity timer. Queued events move the two progress bars, and
 * the end event, a Cancel while idle or a timer expiry accepts the panel. `gPanel` and `gRunning`
 * are shared by every callback and reset when the panel closes.
 */
#include "gaugefiles/RecordTransferPanel_NERIT.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/PanelData.h"
#include "link/SendToGauge.h"
#include "link/TransferQueues.h"
#include "panels/MainPanelUI.h"
#include "platform/DebugOut.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// The records bar's maximum until the gauge announces its header count.
constexpr int kRecordsBarMaximum = 100;
constexpr const char *kTitle = "Record Transfer";

// Null whenever no panel is open; every callback tests it or runs only while the dialog is shown.
std::unique_ptr<RecordDownloadUI> gPanel;
bool gDone = false;
// True from Start until the end event or the inactivity timeout. While it is set, Cancel aborts
// instead of closing, and the close box is ignored.
bool gRunning = false;

// The gauge types whose download this panel can start.
bool canDownload(std::int32_t gaugeType)
{
    switch (gaugeType) {
    case 1: case 5: case 6: case 9: case 10: case 11: case 12: case 14: return true;
    default: return false;
    }
}

// Seconds to milliseconds, truncated by the cast: 5.0 gives 5000 and 2.5004 gives 2500.
int inactivityMs() { return static_cast<int>(GAUGEFILES_GetTimings().downloadInactivity * 1000.0); }

// Tells the insert thread that the transfer has ended; a refusal is only logged.
void stopped()
{
    const int rc = SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED);
    if (rc != TSR_ERR_NONE) LogPrintf("Record Transfer: the survey insert did not take the end of the transfer [%d]", rc);
}

// `accept()` ends the modal run in `RecordTransferNERIT_DisplayPanel`.
void finish()
{
    gDone = true;
    if (gPanel) gPanel->accept();
}

void RecordTransferNERIT_SetupPanel()
{
    const bool startable = canDownload(APPSETTINGS_GetCommsGaugeType());
    gPanel->startButton->setEnabled(startable);
    gPanel->pointsProgress->setEnabled(startable);
    gPanel->recordsProgress->setEnabled(startable);
    PanelData pd;
    PANELDATA_Get(&pd);
    // The points bar starts at the count of stored readings in the panel data, until the gauge
    // sends its own count.
    gPanel->setMaximum(RecordDownloadUI::CTRL_POINTS_PROGRESS, pd.sStoredReadings);
    gPanel->setMaximum(RecordDownloadUI::CTRL_RECORDS_PROGRESS, kRecordsBarMaximum);
    gPanel->setValue(RecordDownloadUI::CTRL_POINTS_PROGRESS, 0);
    gPanel->setValue(RecordDownloadUI::CTRL_RECORDS_PROGRESS, 0);
}

void start()
{
    // The started message goes to the insert thread before the start command goes to the gauge. A
    // failed send is only printed, and the panel still counts as running.
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED);
    const int rc = SENDTOGAUGE_StartRecordTransfer();
    if (rc != TSR_ERR_NONE) platform::PLATFORM_DebugPrintf("RecordTransferNERIT Start not sent [%d]\r\n", rc);
    gPanel->startButton->setEnabled(false);
    // Without an abort command the gauge cannot be stopped: the download runs to its end.
    if (!(*APPSETTINGS_GetGaugeOptions() & GO_ABORT_AND_ACK)) gPanel->cancelButton->setEnabled(false);
    gPanel->inactivityTimer->start(inactivityMs());
    gRunning = true;
}

} // namespace

// Drains every queued event in one call and updates the bars from the counts each event carries.
void cbRecordTransferEventNERIT()
{
    if (!gPanel) return;
    RecXferEvent e;
    bool any = false;
    while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE) {
        any = true;
        switch (e.eType) {
        case RECXFER_SET_NUM_HEADERS:
            gPanel->setMaximum(RecordDownloadUI::CTRL_RECORDS_PROGRESS, e.lHeaderCount);
            break;
        case RECXFER_SET_NUM_MPOINTS:
            gPanel->setMaximum(RecordDownloadUI::CTRL_POINTS_PROGRESS, e.lPointCount);
            break;
        case RECXFER_ADDED_HEADER:
            gPanel->setValue(RecordDownloadUI::CTRL_RECORDS_PROGRESS, e.lHeaderCount);
            gPanel->setValue(RecordDownloadUI::CTRL_POINTS_PROGRESS, e.lPointCount);
            break;
        case RECXFER_ADDED_MPOINT:
            gPanel->setValue(RecordDownloadUI::CTRL_POINTS_PROGRESS, e.lPointCount);
            break;
        // Returns at once, because the panel is accepted and its timer stopped, so the restart
        // below must not run. Cancel is enabled again here after Start may have disabled it.
        case RECXFER_ENDED:
            stopped();
            gPanel->cancelButton->setEnabled(true);
            gRunning = false;
            gPanel->inactivityTimer->stop();
            finish();
            return;
        default:
            break;
        }
    }
    // Data arrived: the inactivity count starts anew.
    if (any && gPanel->inactivityTimer->isActive()) gPanel->inactivityTimer->start(inactivityMs());
}

int cbRecordTransferControlsNERIT(int control, int event)
{
    if (!gPanel) return 0;
    if (control == RecordDownloadUI::CTRL_START && event == RecordDownloadUI::EVENT_COMMIT) {
        if (!gRunning) start();
    } else if (control == RecordDownloadUI::CTRL_CANCEL && event == RecordDownloadUI::EVENT_COMMIT) {
        // Cancel while running sends the abort and the stopped message but leaves `gRunning` set.
        // The panel then waits for the end event or the inactivity timer.
        if (gRunning) {
            // The panel stays until the gauge reports the end or goes quiet.
            SENDTOGAUGE_AbortRecordTransfer();
            stopped();
        } else {
            finish();
        }
    }
    return 0;
}

int cbRecordTransferPanelNERIT(int event)
{
    // The close box closes the panel only when no download is running.
    if (event == RecordDownloadUI::EVENT_CLOSE && !gRunning) finish();
    return 0;
}

// Inactivity expiry: the timer is stopped, the insert thread is told the transfer ended, and the
// user is told. The panel then closes as though the transfer had ended.
int cbRecordTransferTimerNERIT(int event)
{
    if (!gPanel || event != RecordDownloadUI::EVENT_TIMER_TICK) return 0;
    gPanel->inactivityTimer->stop();
    stopped();
    LogPrintf("Record Transfer: no data from the gauge for %.1f s; transfer aborted",
              GAUGEFILES_GetTimings().downloadInactivity);
    gRunning = false;
    platform::MessagePopup(kTitle, "Timed-out waiting for data from gauge.\rTransfer has been aborted.");
    finish();
    return 0;
}

int RecordTransferNERIT_DisplayPanel()
{
    // A second opening while one is shown does nothing.
    if (gPanel) return 0;  // already open
    // The queue is created with its callback before the panel exists. If creation fails, nothing
    // is shown.
    if (RecXferEventTSQ_Create(cbRecordTransferEventNERIT) != TSR_ERR_NONE) {
        LogPrintf("Record Transfer: the transfer event queue could not be created");
        return 0;
    }
    gPanel = std::make_unique<RecordDownloadUI>(QApplication::activeWindow());
    // The inactivity timer reports through the control callback, so its events are split off to
    // the timer handler here.
    gPanel->controlCallback = [](int control, int event) {
        if (control == RecordDownloadUI::CTRL_INACTIVITY_TIMER)
            cbRecordTransferTimerNERIT(event);
        else
            cbRecordTransferControlsNERIT(control, event);
    };
    gPanel->panelCallback = [](int event) { cbRecordTransferPanelNERIT(event); };
    RecordTransferNERIT_SetupPanel();

    // An earlier transfer must be all in the survey before this one starts; a thread that
    // never gets ready must not hold the program here for ever.
    if (!SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit)) {
        LogPrintf("Record Transfer: the survey insert is still busy; transfer not started");
        platform::MessagePopup(kTitle, "The survey is still busy with an earlier transfer.\rPlease try again.");
    } else {
        // The flags are cleared before the modal run, so each opening starts idle.
        gDone = false;
        gRunning = false;
        platform::PLATFORM_ExecDialog(*gPanel);
        // A panel that ended some other way ends its transfer too (a second stop is harmless).
        if (gRunning) stopped();
        // The survey is the main thread's again only once the insert thread has ended the
        // transfer.
        if (!SURVEYINSERT_WaitUntilReady(GAUGEFILES_GetTimings().insertReadyLimit))
            LogPrintf("Record Transfer: the survey insert did not end the transfer in time");
    }
    // Both branches end here: the queue is discarded and the panel destroyed, so later callbacks
    // see no panel.
    RecXferEventTSQ_Discard();
    gPanel.reset();
    gDone = false;
    gRunning = false;
    return 0;
}

#include "gaugefiles/BScanTransferPanel.h"

#include "data/AppSettings.h"
#include "data/SurveyInsertThread.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/RecordTransferPanel_ZELNOR.h"
#include "gaugefiles/RecordTransferPanel_ZELTAMO.h"
#include "gaugefiles/TransferPanelCore.h"
#include "link/SendToGauge.h"
#include "panels/BScanUI.h"

#include <QApplication>

namespace {

xferpanel::Panel gPanel;

void cbBScanTransferEvent() { xferpanel::OnEvents(gPanel); }

} // namespace

int BScanTransfer_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                               std::vector<GaugeFileEntry> *filesInSurvey)
{
    xferpanel::Variant v;
    v.record = false;
    v.bscan = true;
    v.handlesPoints = true;
    v.handlesPercent = true;
    v.marksReceived = true;
    v.gaugeType = APPSETTINGS_GetCommsGaugeType();
    // The ZELTA gauge keeps B-scans as files; the others stream them. A stream is a transfer of
    // its own for the insert thread, which takes no B-scan from the gauge outside one; each
    // imported file is one too.
    v.copiesFiles = v.gaugeType == GAUGE_TYPE_ZELTA;
    v.announcesTransfer = !v.copiesFiles;
    v.stopMessageAfter = v.copiesFiles ? SURVEYINSERT_MSG_BSCAN_STOPPED : 0;
    v.perFilePercent = v.copiesFiles;
    v.timeoutCode = TSR_ERR_BSCAN_TIMEOUT;
    v.title = "B-Scan Transfer";
    v.timeoutText = "Failed to get the B-Scan File from the gauge!\rThe gauge did not respond.";
    v.request = SENDTOGAUGE_GetBScanFile;
    v.makeUI = [] { return std::unique_ptr<GaugeTransferUI>(new BScanTransferUI(QApplication::activeWindow())); };
    v.cbEvent = cbBScanTransferEvent;
    v.cbControls = cbBScanTransferControls;
    v.cbPanel = cbBScanTransferPanel;
    v.cbTimer = cbBScanTransferTimer;
    if (v.copiesFiles) {
        // As for the ZELTA records: a stalled read ends, and files that did not arrive are named.
        v.onWatchdog = [] { SENDTOGAUGE_AbortRecordTransfer(); };
        v.reportNotWhole = ZELTAMO_ReportFilesNotWhole;
    } else {
        v.reportNotWhole = ZELFOR_ReportFilesNotWhole;
    }
    return xferpanel::Run(gPanel, v, list, filesInSurvey);
}

int cbBScanTransferControls(int control, int event)
{
    if (control == GaugeTransferUI::CTRL_ABORT && event == GaugeTransferUI::EVENT_COMMIT) {
        xferpanel::ClosePanel(gPanel);
        SENDTOGAUGE_AbortRecordTransfer();
    }
    return 0;
}

int cbBScanTransferPanel(int event)
{
    if (event == GaugeTransferUI::EVENT_CLOSE) {
        xferpanel::ClosePanel(gPanel);
        SENDTOGAUGE_AbortRecordTransfer();
    }
    return 0;
}

int cbBScanTransferTimer(int event)
{
    if (event == GaugeTransferUI::EVENT_TIMER_TICK) xferpanel::Timeout(gPanel);
    return 0;
}

/*
 * Runs the record transfer for the gauges whose files are copied whole into the application-data
 * folder. It fills an `xferpanel::Variant` with the percent, received-mark and copy settings, the
 * gauge type, the shared abort and watchdog callbacks, a watchdog action and the not-whole report,
 * then hands it to the core with this file's `gPanel`.
 */
#include "gaugefiles/RecordTransferPanel_ZELTAMO.h"

#include "data/AppSettings.h"
#include "data/TsrError.h"
#include "gaugefiles/RecordTransferPanelCallbacks.h"
#include "gaugefiles/TransferPanelCore.h"
#include "link/SendToGauge.h"
#include "panels/RecordXferUI.h"
#include "platform/Popups.h"

#include <QApplication>

#include <cstdio>
#include <string>

namespace {

// The one panel state used by the run, the event callback, `RecordTransferZELTAMO_ClosePanel` and
// `RecordTransferZELTAMO_Timeout`.
xferpanel::Panel gPanel;

void cbRecordTransferEventZELTAMO() { xferpanel::OnEvents(gPanel); }

// The gauge has stopped answering: its read ends (and a ZELTA gauge is told to stop), so nothing
// it might still send can take the place of the next transfer's first file.
void stopGaugeTransfer() { SENDTOGAUGE_AbortRecordTransfer(); }

} // namespace

// Files that failed here are not in the survey at all, so a name is annotated only when it could
// not be requested.
void ZELTAMO_ReportFilesNotWhole(const xferpanel::Variant &v, const std::vector<xferpanel::FileNotWhole> &files,
                                 std::size_t total)
{
    xferpanel::ShowFilesNotWhole(v.title, v.bscan, files, total, " and are not in the survey:",
                                 [](const xferpanel::FileNotWhole &f) {
                                     return f.notRequested ? f.name + " (its name cannot be sent to the gauge)" : f.name;
                                 });
}

int RecordTransferZELTAMO_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                                       std::vector<GaugeFileEntry> *filesInSurvey)
{
    xferpanel::Variant v;
    v.record = true;
    // Progress is shown as a percentage per file. A file is marked once received, and all done
    // requires every file received.
    v.handlesPercent = true;
    v.marksReceived = true;
    v.allDoneNeedsReceived = true;
    v.logsRequest = true;
    v.copiesFiles = true;
    v.perFilePercent = true;
    // The gauge type is read once, when the panel opens.
    v.gaugeType = APPSETTINGS_GetCommsGaugeType();
    v.timeoutCode = TSR_ERR_RECORD_TIMEOUT;
    v.title = "Record Transfer";
    v.timeoutText = "Failed to get the Record File(s) from the gauge!\rThe gauge did not respond.";
    v.request = SENDTOGAUGE_GetRecordFile;
    v.makeUI = [] { return std::unique_ptr<GaugeTransferUI>(new RecordTransferUI(QApplication::activeWindow())); };
    v.cbEvent = cbRecordTransferEventZELTAMO;
    v.cbControls = cbRecordTransferControls;
    v.cbPanel = cbRecordTransferPanel;
    v.cbTimer = cbRecordTransferTimer;
    // Only this variant sets a watchdog action: when the gauge goes quiet, its record transfer is
    // aborted.
    v.onWatchdog = stopGaugeTransfer;
    v.reportNotWhole = ZELTAMO_ReportFilesNotWhole;
    // The result and `filesInSurvey` come straight from the core run; the file list then uses only
    // those entries for deletion.
    return xferpanel::Run(gPanel, v, list, filesInSurvey);
}

void RecordTransferZELTAMO_ClosePanel() { xferpanel::ClosePanel(gPanel); }
void RecordTransferZELTAMO_Timeout() { xferpanel::Timeout(gPanel); }

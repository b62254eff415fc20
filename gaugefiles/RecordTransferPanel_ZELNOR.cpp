/*
 * Runs the record transfer for the gauges that stream each requested file as messages. It fills an
 * `xferpanel::Variant` with the record settings, the shared abort and watchdog callbacks and the
 * not-whole report, then hands it to the core with this file's `gPanel`. Queued transfer events,
 * close and timeout requests all go to that same panel.
 */
#include "gaugefiles/RecordTransferPanel_ZELNOR.h"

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

// The one panel state used by the run, the event callback, `RecordTransferZELFOR_ClosePanel` and
// `RecordTransferZELFOR_Timeout`.
xferpanel::Panel gPanel;

void cbRecordTransferEvent() { xferpanel::OnEvents(gPanel); }

} // namespace

// Builds one line per file, giving the first reason that applies: a name that could not be
// requested, then missing points, then lost objects, and otherwise more than one header.
void ZELFOR_ReportFilesNotWhole(const xferpanel::Variant &v, const std::vector<xferpanel::FileNotWhole> &files,
                                std::size_t total)
{
    // `v.bscan` is passed on, so the same report serves the B-scan transfers.
    xferpanel::ShowFilesNotWhole(v.title, v.bscan, files, total, "; what did arrive is in the survey:",
                                 [](const xferpanel::FileNotWhole &f) {
                                     char why[80];
                                     if (f.notRequested)
                                         return f.name + " (its name cannot be sent to the gauge)";
                                     // For example, 12 points arrived of 40 listed gives "name (12
                                     // of 40 points)"; the 80-byte buffer holds the parenthesised
                                     // count.
                                     if (f.pointsArrived < f.pointsListed) {
                                         std::snprintf(why, sizeof why, " (%d of %d points)", f.pointsArrived, f.pointsListed);
                                         return f.name + why;
                                     }
                                     if (f.objectsLost) return f.name + " (not every point reached the survey)";
                                     return f.name + " (not as the gauge listed it)";  // more than one header
                                 });
}

int RecordTransferZELFOR_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                                      std::vector<GaugeFileEntry> *filesInSurvey)
{
    xferpanel::Variant v;
    v.record = true;
    // This variant counts points and announces the transfer; unlike the ZELTA and ZELMO variant,
    // it sets no percent, received or copy flags.
    v.handlesPoints = true;
    v.announcesTransfer = true;
    v.timeoutCode = TSR_ERR_RECORD_TIMEOUT;
    v.title = "Record Transfer";
    v.timeoutText = "Failed to get the Record File(s) from the gauge!\rThe gauge did not respond.";
    v.request = SENDTOGAUGE_GetRecordFile;
    v.makeUI = [] { return std::unique_ptr<GaugeTransferUI>(new RecordTransferUI(QApplication::activeWindow())); };
    v.cbEvent = cbRecordTransferEvent;
    v.cbControls = cbRecordTransferControls;
    v.cbPanel = cbRecordTransferPanel;
    v.cbTimer = cbRecordTransferTimer;
    v.reportNotWhole = ZELFOR_ReportFilesNotWhole;
    // The list is taken by reference here; the header states that the run works over its own copy.
    return xferpanel::Run(gPanel, v, list, filesInSurvey);
}

void RecordTransferZELFOR_ClosePanel() { xferpanel::ClosePanel(gPanel); }
void RecordTransferZELFOR_Timeout() { xferpanel::Timeout(gPanel); }

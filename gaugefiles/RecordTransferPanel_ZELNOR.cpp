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

xferpanel::Panel gPanel;

void cbRecordTransferEvent() { xferpanel::OnEvents(gPanel); }

constexpr std::size_t kNamesShown = 10;

} // namespace

void ZELFOR_ReportFilesNotWhole(const xferpanel::Variant &v, const std::vector<xferpanel::FileNotWhole> &files,
                                std::size_t total)
{
    if (files.empty()) return;
    const char *kind = v.bscan ? "B-Scan" : "Record";
    char line[200];
    std::snprintf(line, sizeof line, "%zu of the %zu %s Files did not arrive whole; what did arrive is in the survey:",
                  files.size(), total, kind);
    std::string text = line;
    for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
        const xferpanel::FileNotWhole &f = files[i];
        if (f.notRequested)
            std::snprintf(line, sizeof line, "\r%s (its name cannot be sent to the gauge)", f.name.c_str());
        else if (f.pointsArrived < f.pointsListed)
            std::snprintf(line, sizeof line, "\r%s (%d of %d points)", f.name.c_str(), f.pointsArrived, f.pointsListed);
        else if (f.objectsLost)
            std::snprintf(line, sizeof line, "\r%s (not every point reached the survey)", f.name.c_str());
        else  // more than one header for the one file
            std::snprintf(line, sizeof line, "\r%s (not as the gauge listed it)", f.name.c_str());
        text += line;
    }
    if (files.size() > kNamesShown) {
        std::snprintf(line, sizeof line, "\rand %zu more (see the log)", files.size() - kNamesShown);
        text += line;
    }
    platform::MessagePopup(v.title, text);
}

int RecordTransferZELFOR_DisplayPanel(const std::vector<GaugeFileEntry> &list,
                                      std::vector<GaugeFileEntry> *filesInSurvey)
{
    xferpanel::Variant v;
    v.record = true;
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
    return xferpanel::Run(gPanel, v, list, filesInSurvey);
}

void RecordTransferZELFOR_ClosePanel() { xferpanel::ClosePanel(gPanel); }
void RecordTransferZELFOR_Timeout() { xferpanel::Timeout(gPanel); }

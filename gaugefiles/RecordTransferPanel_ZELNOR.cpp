#include "gaugefiles/RecordTransferPanel_ZELNOR.h"

#include "data/TsrError.h"
#include "gaugefiles/RecordTransferPanelCallbacks.h"
#include "gaugefiles/TransferPanelCore.h"
#include "link/SendToGauge.h"
#include "panels/RecordXferUI.h"

#include <QApplication>

namespace {

xferpanel::Panel gPanel;

void cbRecordTransferEvent() { xferpanel::OnEvents(gPanel); }

} // namespace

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
    return xferpanel::Run(gPanel, v, list, filesInSurvey);
}

void RecordTransferZELFOR_ClosePanel() { xferpanel::ClosePanel(gPanel); }
void RecordTransferZELFOR_Timeout() { xferpanel::Timeout(gPanel); }

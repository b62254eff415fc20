/*
 * Forwards the record transfer panel's Abort button, close box and watchdog tick to both transfer
 * panels. Each panel acts only while its own panel is open, so calling both is enough.
 */
#include "gaugefiles/RecordTransferPanelCallbacks.h"

#include "gaugefiles/RecordTransferPanel_ZELNOR.h"
#include "gaugefiles/RecordTransferPanel_ZELTAMO.h"
#include "link/SendToGauge.h"
#include "panels/RecordXferUI.h"

namespace {
// Both panels are closed before the gauge is told to abort the record transfer.
void abortTransfer()
{
    RecordTransferZELTAMO_ClosePanel();
    RecordTransferZELFOR_ClosePanel();
    SENDTOGAUGE_AbortRecordTransfer();
}
} // namespace

int cbRecordTransferControls(int control, int event)
{
    // Only a commit of the Abort control aborts; every other control event is ignored.
    if (control == GaugeTransferUI::CTRL_ABORT && event == GaugeTransferUI::EVENT_COMMIT) abortTransfer();
    return 0;
}

int cbRecordTransferPanel(int event)
{
    if (event == GaugeTransferUI::EVENT_CLOSE) abortTransfer();
    return 0;
}

int cbRecordTransferTimer(int event)
{
    // Only a tick of the timer reaches the panels' timeouts.
    if (event != GaugeTransferUI::EVENT_TIMER_TICK) return 0;
    RecordTransferZELTAMO_Timeout();
    RecordTransferZELFOR_Timeout();
    return 0;
}

#include "mainwindow/ProbeProcedures.h"

#include "data/Probe.h"
#include "link/PanelData.h"
#include "link/SendToGauge.h"
#include "mainwindow/AScanGraph.h"
#include "platform/Popups.h"

int PROBE_DoProbeZero(int skipConfirm)
{
    if (!skipConfirm &&
        platform::GenericMessagePopup("Probe Zero", "Start a Probe Zero measurement?\r", {"Start", "Cancel"}, 1, 2) != 1)
        return 0;
    SENDTOGAUGE_StartProbeZero();
    ASCAN_Live_ClearGraph();
    return 1;
}

int PROBE_StartSetProbeGain(int skipConfirm)
{
    if (!skipConfirm) {
        const bool singleElement =
            PROBE_GetProbeConfiguration(PANELDATA_GetProbeType()) == PROBE_CONFIG_SINGLE_ELEMENT;
        const char *text =
            singleElement
                ? "Start Set Probe Gain measurement?\r\rThe probe must be in air or open water and NOT\ron a "
                  "surface of any kind.\r\rDuring the set gain process, the gauge determine\rthe maximum measurement "
                  "gain for the probe.\r\rThe set gain process will take about 1-4 seconds."
                : "Start Set Probe Gain measurement?\r\rThe probe must be placed firmly on a\r15mm (or 0.5 Inch) steel "
                  "test block and\rheld during the set gain process.\r\rDuring the set gain process, the gauge will "
                  "measure\rthe ultrasound signals from the test block to set\ran optimum gain value for the "
                  "probe.\r\rThe set gain process will take about 1-4 seconds.";
        if (platform::GenericMessagePopup("Set Probe Gain", text, {"Start", "Cancel"}, 1, 2) != 1) return 0;
        if (platform::ConfirmPopup("Set Probe Gain", "Confirm Start Set Probe Gain!") != 1) return 0;
    }
    SENDTOGAUGE_StartSetProbeGain();
    ASCAN_Live_ClearGraph();
    return 1;
}

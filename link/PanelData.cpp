/*
 * Keeps the single PanelData record and the UI update queue that feeds it. A decoder posts a
 * GaugeStatus copy with UIUpdateTSQ_WriteMessage; the queue's callback runs in the thread that
 * created the queue, marks the link connected, merges each status with PANELDATA_UpdateFromStatus
 * and then calls the main window's hooks. The user setters store a value at once and, when the
 * send succeeds while connected, arm that setting's hold-off counter. PANELDATA_UpdateFromStatus
 * counts the counter down, restoring the program's value meanwhile. Leaving the connected states
 * clears the record except units and velocity.
 */
#include "link/PanelData.h"

#include "data/AppSettings.h"
#include "data/Probe.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/LinkQueue.h"
#include "link/LinkUiHooks.h"
#include "link/SendToGauge.h"
#include "platform/DebugOut.h"

#include <cmath>

using platform::PLATFORM_DebugPrintf;

namespace {

// Main thread only.
PanelData gPanelData;

// Written from the decoders' thread and drained by UIUpdateTSQ_cbRead; LinkQueue's lock covers
// only the queue pointer, not gPanelData.
linkq::LinkQueue<GaugeStatus> gUIUpdateQueue;

// Sends a user setting while connected; the hold-off starts only when the command left.
template <typename Send> void sendWithHoldOff(PanelDataHoldOff holdOff, Send send)
{
    // While not connected the value is only stored and no hold-off is armed, so the first status
    // after connecting is taken as it comes.
    if (gPanelData.eConnectionState != CONNSTATE_CONNECTED) return;
    // A failed send leaves the counter as it was; a successful one resets any running count to 4
    // rather than adding to it.
    if (send() == TSR_ERR_NONE) gPanelData.asHoldOff[holdOff] = PANELDATA_HOLDOFF_STATUSES;
}

// Counts a hold-off down; true while the program's value is to be kept.
bool holdOffActive(PanelDataHoldOff holdOff)
{
    // Each merged status uses one count, so after a send the counter goes 4, 3, 2, 1, 0: four
    // statuses keep the program's value and the fifth takes the gauge's.
    std::int16_t &n = gPanelData.asHoldOff[holdOff];
    if (n <= 0) return false;
    --n;
    return true;
}

// Typed velocities: imperial in in/us, stored as 0.0001 in/us; metric in m/s. The small bias
// keeps a value such as 0.2040 from landing one below (0.2040 * 10000 is 2039.9999...).
std::uint16_t velocityFromDouble(double v, std::int32_t units)
{
    // Imperial 0.2340 becomes 2340.000001 and truncates to 2340; metric 5920.7 m/s truncates to
    // 5920.
    double scaled = units == UNITS_IMPERIAL ? v * 10000.0 + 1e-6 : v;
    scaled = std::trunc(scaled);
    // Zero and negative input give 0, and so does NaN, because every comparison with NaN is false.
    if (!(scaled > 0.0)) return 0;  // also NaN
    // Clamped rather than wrapped: imperial 7.0 gives 70000, stored as 65535.
    if (scaled > 65535.0) return 65535;
    return static_cast<std::uint16_t>(scaled);
}

} // namespace

void PANELDATA_Init(std::int32_t units, std::uint16_t velocity)
{
    // Resets hold-offs, flags and the thickness value; connection state and UI mode start at 0.
    gPanelData = PanelData{};
    gPanelData.sMeasurement.units = units;
    gPanelData.sMeasurement.velocity = velocity;
    gPanelData.sManualGain.ucManual = 0;
    gPanelData.sManualGain.sGain = 20;
    gPanelData.eViewMode = VIEW_MODE_MAIN;
}

void PANELDATA_ClearThicknessMeasurementData()
{
    // PanelData{} also resets the view mode to main and the manual gain to automatic at 0 dB,
    // unlike the 20 dB set by PANELDATA_Init.
    const std::int32_t units = gPanelData.sMeasurement.units;
    const std::uint16_t velocity = gPanelData.sMeasurement.velocity;
    gPanelData = PanelData{};
    gPanelData.sMeasurement.units = units;
    gPanelData.sMeasurement.velocity = velocity;
}

void PANELDATA_UpdateFromStatus(const GaugeStatus *status)
{
    if (!status) return;
    PanelData &p = gPanelData;
    // Snapshots taken before the overwrite, so that an active hold-off can put the program's value
    // back.
    const Measurement prevMeasurement = p.sMeasurement;
    const ProbeBlock prevProbe = p.sProbe;
    const ManualGainSetting prevManualGain = p.sManualGain;
    const std::int32_t prevAScanRange = p.eAScanRange;

    // The gauge's values replace everything first; the held settings are restored afterwards.
    p.sGaugeInfo = status->sGaugeInfo;
    p.sMeasurement = status->sMeasurement;
    p.sProbe = status->sProbe;
    p.sManualGain = status->sManualGain;
    p.usGaugeWord1 = status->usGaugeWord1;
    p.usGaugeWord2 = status->usGaugeWord2;
    p.eAScanRange = status->eAScanRange;
    p.sHumidity = status->sHumidity;
    p.sTemperature = status->sTemperature;
    p.lOperatingTime = status->lOperatingTime;
    p.lDepth = status->lDepth;

    if (holdOffActive(HOLDOFF_MEASURE_MODE)) p.sMeasurement.mode = prevMeasurement.mode;
    if (holdOffActive(HOLDOFF_LAYERPASS)) p.sMeasurement.layerpassMode = prevMeasurement.layerpassMode;

    // Gauges that take units and velocity from the PC never override them.
    const bool pcUnitsVelocity = (gAppSettings.ulGaugeOptions & GO_PC_UNITS_VELOCITY) != 0;
    // With GO_PC_UNITS_VELOCITY set the || skips holdOffActive, so the units and velocity counters
    // keep their count instead of running down.
    if (pcUnitsVelocity || holdOffActive(HOLDOFF_UNITS)) p.sMeasurement.units = prevMeasurement.units;
    if (pcUnitsVelocity || holdOffActive(HOLDOFF_VELOCITY))
        p.sMeasurement.velocity = prevMeasurement.velocity;

    // Called with the gauge's reported probe type, before the hold-off below may restore the
    // program's type.
    PROBE_GetProbeNameFromTessaraProbeType(p.sMeasurement.probeCode, p.sProbe.eProbeType);

    if (holdOffActive(HOLDOFF_PROBE_TYPE)) {
        p.sProbe.eProbeType = prevProbe.eProbeType;
        // Only the autodetect bit follows the held type; the present, zero-needed and fault bits
        // stay as the gauge sent them.
        p.sProbe.ulProbeFlags = (p.sProbe.ulProbeFlags & ~std::uint32_t{PROBE_FLAG_AUTODETECT}) |
                                (prevProbe.ulProbeFlags & PROBE_FLAG_AUTODETECT);
    }
    if (holdOffActive(HOLDOFF_PROBE_GAINS)) {
        p.sProbe.sGainA = prevProbe.sGainA;
        p.sProbe.sGainB = prevProbe.sGainB;
    }
    if (holdOffActive(HOLDOFF_MANUAL_GAIN)) p.sManualGain = prevManualGain;
    if (holdOffActive(HOLDOFF_ASCAN_RANGE)) p.eAScanRange = prevAScanRange;

    // Runs after the hold-offs, so it uses the held gain values: a reported gain of 0 with manual
    // gain at 30 dB becomes 30; with automatic gain it becomes probe gain A.
    if (p.sMeasurement.gain == 0)
        p.sMeasurement.gain = static_cast<std::uint16_t>(p.sManualGain.ucManual ? p.sManualGain.sGain
                                                                               : p.sProbe.sGainA);

    // These have no hold-off and always take the gauge's values.
    p.sStoredReadings = status->sStoredReadings;
    p.lMessageCount = status->lMessageCount;

    // An invalid reading keeps the last thickness on display.
    if (p.sMeasurement.valid == MEASUREMENT_VALID)
        CONVERT_MeasurementToThicknessValueObj(&p.sMeasurement, &p.sThicknessValue);

    // Each merged status counts as a new reading: the logged flag is cleared and the Log button is
    // shown undimmed again.
    p.ucFlags &= static_cast<std::uint8_t>(~PANELDATA_FLAG_LOGGED);
    if (const auto &hook = LINKHOOKS_Get().panelSetLogButtonDimmedState) hook(0);
}

// The returned pointer is the record itself and stays valid; a copy is a snapshot that later
// statuses do not change.
PanelData *PANELDATA_Get(PanelData *copy)
{
    if (copy) *copy = gPanelData;
    return &gPanelData;
}

GaugeInfo *PANELDATA_GetGaugeInfo(GaugeInfo *copy)
{
    if (copy) *copy = gPanelData.sGaugeInfo;
    return &gPanelData.sGaugeInfo;
}

Measurement *PANELDATA_GetMeasurement(Measurement *copy)
{
    if (copy) *copy = gPanelData.sMeasurement;
    return &gPanelData.sMeasurement;
}

void PANELDATA_SetUIMode(std::int32_t mode) { gPanelData.eUIMode = mode; }
std::int32_t PANELDATA_GetUIMode() { return gPanelData.eUIMode; }

void PANELDATA_SetConnected(std::int32_t state)
{
    // An unchanged state calls no hooks, so the callback can set CONNECTED on every status at
    // little cost.
    if (state == gPanelData.eConnectionState) return;
    gPanelData.eConnectionState = state;
    // These three states switch the UI to live mode, ending a held mode, but only when the state
    // actually changes.
    if (state == CONNSTATE_PORT_OPEN || state == CONNSTATE_CONNECTED || state == CONNSTATE_LOST) {
        gPanelData.eUIMode = UI_MODE_LIVE;
    } else {
        // Disconnected (any other value counts as that): the clear leaves state and UI mode 0.
        PANELDATA_ClearThicknessMeasurementData();
    }
    // Read back after the clear: a disconnect, or any unknown value such as 7, reports 0 to the
    // hooks.
    const std::int32_t now = gPanelData.eConnectionState;
    const LinkUiHooks &hooks = LINKHOOKS_Get();
    if (hooks.menuConnectUpdateConnectionState) hooks.menuConnectUpdateConnectionState(now);
    // The menus get the gauge type from the saved settings, not from the connected gauge.
    if (hooks.menuSetItemVisibility)
        hooks.menuSetItemVisibility(gAppSettings.sConnection.eGaugeType, now);
    if (hooks.panelUpdateConnectionState) hooks.panelUpdateConnectionState(now);
}

std::int32_t PANELDATA_GetConnected() { return gPanelData.eConnectionState; }

// Any nonzero argument is stored as 1; the same holds for the two setters below.
void PANELDATA_SetAScanFreeze(std::int32_t on) { gPanelData.lAScanFreeze = on ? 1 : 0; }
std::int32_t PANELDATA_GetAScanFreeze() { return gPanelData.lAScanFreeze; }
void PANELDATA_SetLoggedAScanActive(std::int32_t on) { gPanelData.lLoggedAScanActive = on ? 1 : 0; }
std::int32_t PANELDATA_GetLoggedAScanActive() { return gPanelData.lLoggedAScanActive; }
void PANELDATA_SetBScanActive(std::int32_t on) { gPanelData.lBScanActive = on ? 1 : 0; }
std::int32_t PANELDATA_GetBScanActive() { return gPanelData.lBScanActive; }

void PANELDATA_SetFirmwareUpdateMessageAcknowledged(std::int32_t on)
{
    if (on)
        gPanelData.ucFlags |= PANELDATA_FLAG_FIRMWARE_MSG_SHOWN;
    else
        gPanelData.ucFlags &= static_cast<std::uint8_t>(~PANELDATA_FLAG_FIRMWARE_MSG_SHOWN);
}

void PANELDATA_SetMeasurementHasBeenLogged(std::int32_t on)
{
    if (on)
        gPanelData.ucFlags |= PANELDATA_FLAG_LOGGED;
    else
        gPanelData.ucFlags &= static_cast<std::uint8_t>(~PANELDATA_FLAG_LOGGED);
}

std::int32_t PANELDATA_GetMeasurementHasBeenLogged()
{
    return (gPanelData.ucFlags & PANELDATA_FLAG_LOGGED) ? 1 : 0;
}

void PANELDATA_SetViewMode(std::int32_t mode) { gPanelData.eViewMode = mode; }
std::int32_t PANELDATA_GetViewMode() { return gPanelData.eViewMode; }
std::int32_t PANELDATA_GetUnits() { return gPanelData.sMeasurement.units; }
std::int32_t PANELDATA_GetProbeType() { return gPanelData.sProbe.eProbeType; }

void PANELDATA_SetUnits(std::int32_t units)
{
    gPanelData.sMeasurement.units = units;
    sendWithHoldOff(HOLDOFF_UNITS, [&] { return SENDTOGAUGE_SetUnits(units); });
}

void PANELDATA_SetMeasureMode(std::int32_t mode)
{
    gPanelData.sMeasurement.mode = mode;
    sendWithHoldOff(HOLDOFF_MEASURE_MODE, [&] { return SENDTOGAUGE_SetMeasureMode(mode); });
}

void PANELDATA_SetVelocity(std::uint16_t velocity)
{
    gPanelData.sMeasurement.velocity = velocity;
    sendWithHoldOff(HOLDOFF_VELOCITY, [&] { return SENDTOGAUGE_SetVelocity(velocity); });
}

void PANELDATA_SetVelocityDouble(double velocity)
{
    // Converted with the units stored now, so a units change has to be made before the velocity
    // that depends on it.
    PANELDATA_SetVelocity(velocityFromDouble(velocity, gPanelData.sMeasurement.units));
}

void PANELDATA_SetLayerpass(std::int32_t mode)
{
    gPanelData.sMeasurement.layerpassMode = mode;
    sendWithHoldOff(HOLDOFF_LAYERPASS, [&] { return SENDTOGAUGE_SetLayerpass(mode); });
}

void PANELDATA_SetAScanXRange(std::int32_t range)
{
    gPanelData.eAScanRange = range;
    sendWithHoldOff(HOLDOFF_ASCAN_RANGE, [&] { return SENDTOGAUGE_SetAScanRange(range); });
}

void PANELDATA_SetProbeType(std::int32_t probeType, std::int32_t autoDetect)
{
    gPanelData.sProbe.eProbeType = probeType;
    // The hold-off keeps this bit with the type, so it is the user's choice until then.
    if (autoDetect)
        gPanelData.sProbe.ulProbeFlags |= PROBE_FLAG_AUTODETECT;
    else
        gPanelData.sProbe.ulProbeFlags &= ~std::uint32_t{PROBE_FLAG_AUTODETECT};
    // Called with the chosen type right away, so the reading's probe code follows the selection
    // before the gauge confirms it.
    PROBE_GetProbeNameFromTessaraProbeType(gPanelData.sMeasurement.probeCode, probeType);
    sendWithHoldOff(HOLDOFF_PROBE_TYPE,
                    [&] { return SENDTOGAUGE_SetProbeType(probeType, autoDetect); });
}

void PANELDATA_SetProbeGain(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                            std::uint16_t gainB)
{
    // Values above 32767 become negative in the signed fields; the unsigned originals are what is
    // sent.
    gPanelData.sProbe.sGainA = static_cast<std::int16_t>(gainA);
    gPanelData.sProbe.sGainB = static_cast<std::int16_t>(gainB);
    sendWithHoldOff(HOLDOFF_PROBE_GAINS,
                    [&] { return SENDTOGAUGE_SetProbeGains(value1, value2, gainA, gainB); });
}

void PANELDATA_SetManualGainMode(const ManualGainSetting *setting)
{
    // A null setting changes nothing and sends nothing.
    if (!setting) return;
    // Copied once, so the stored value and the value sent are the same even if the caller's struct
    // changes.
    const ManualGainSetting s = *setting;
    gPanelData.sManualGain = s;
    sendWithHoldOff(HOLDOFF_MANUAL_GAIN, [&] {
        return SENDTOGAUGE_SetManualGain(s.ucManual, static_cast<std::uint16_t>(s.sGain));
    });
}

// --- UI update queue ------------------------------------------------------------------------------

int UIUpdateTSQ_Create()
{
    PLATFORM_DebugPrintf("UIUpdateTSQ_Create\r\n");
    // Any existing queue is discarded first and its waiting statuses are lost; a Discarding queue
    // is used.
    const int rc = gUIUpdateQueue.create(UIUPDATE_QUEUE_ITEMS, platform::TSQBehaviour::Discarding,
                                         UIUpdateTSQ_cbRead);
    if (rc != TSR_ERR_NONE) PLATFORM_DebugPrintf("UIUpdateTSQ_Create Error\r\n");
    return rc;
}

int UIUpdateTSQ_Discard()
{
    PLATFORM_DebugPrintf("UIUpdateTSQ_Discard\r\n");
    gUIUpdateQueue.discard();
    // Always reports success, including when there was no queue.
    return TSR_ERR_NONE;
}

int UIUpdateTSQ_WriteMessage(const GaugeStatus *status)
{
    // The local reference keeps the queue alive for this write even if it is discarded at the same
    // time.
    auto q = gUIUpdateQueue.get();
    if (!q) {
        PLATFORM_DebugPrintf("UIUpdateTSQ_WriteMessage No Queue\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    // A full queue gives up everything waiting: the main thread is behind, and only the newest
    // status matters to it.
    if (q->count() >= UIUPDATE_QUEUE_ITEMS) q->flush();
    // A null status is reported as TSR_ERR_QUEUE_FULL, like a failed write.
    if (!status || !q->write(*status)) {
        PLATFORM_DebugPrintf("UIUpdateTSQ_WriteMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

void UIUpdateTSQ_cbRead()
{
    auto q = gUIUpdateQueue.get();
    if (!q) return;
    GaugeStatus status;
    // Drains everything waiting; statuses read while the UI is not live are consumed and dropped,
    // not kept for later.
    while (q->tryRead(status)) {
        if (gPanelData.eUIMode != UI_MODE_LIVE) continue;
        // The first status after the port opens, or after the link was lost, moves the state to
        // CONNECTED.
        PANELDATA_SetConnected(CONNSTATE_CONNECTED);
        PANELDATA_UpdateFromStatus(&status);
        // The hooks get the live record, so they see this status already merged.
        PanelData *live = PANELDATA_Get(nullptr);
        const LinkUiHooks &hooks = LINKHOOKS_Get();
        if (hooks.panelUpdateThicknessMeasurementControls) hooks.panelUpdateThicknessMeasurementControls(live);
        if (hooks.panelUpdateStatusBar) hooks.panelUpdateStatusBar(live);
        if (hooks.panelCheckForFirmwareUpdateRequired) hooks.panelCheckForFirmwareUpdateRequired(live);
        if (hooks.ascanLiveUpdateGraph) hooks.ascanLiveUpdateGraph(live);
    }
}

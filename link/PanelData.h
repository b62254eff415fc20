#pragma once
// PanelData: the user interface's one record of the connected gauge (UI mode, connection state,
// the current reading, identity and environment values, probe and gain state, view flags). It
// lives on the main thread. Each family decoder turns a status message into a GaugeStatus and
// posts a copy to the UI update queue; the queue's callback merges it into PanelData and
// refreshes the main window.
//
// Settings the user changes on the PC are stored at once and sent to the gauge; for the next 4
// statuses the gauge's own (older) value of such a setting is ignored, so the display does not
// jump back while the gauge catches up (the hold-offs).

#include "data/Measurement.h"
#include "data/convert.h"

#include <cstdint>

enum ConnectionState : std::int32_t {
    CONNSTATE_DISCONNECTED = 0,
    CONNSTATE_PORT_OPEN = 1,   // the connect succeeded
    CONNSTATE_CONNECTED = 2,   // status messages arrive
    CONNSTATE_LOST = 3,        // the link fell silent for 5 s
};

enum UIModeEnum : std::int32_t {
    UI_MODE_OFF = 0,   // disconnected
    UI_MODE_LIVE = 1,  // statuses update PanelData
    UI_MODE_HELD = 2,  // statuses are dropped (a settings dialog is open, a reading is being logged)
};

enum ViewModeEnum : std::int32_t {
    VIEW_MODE_MAIN = 0,
    VIEW_MODE_COMPACT = 1,
};

// The settings with a hold-off, as indexes into PanelData::asHoldOff.
enum PanelDataHoldOff : int {
    HOLDOFF_UNITS = 0,
    HOLDOFF_MEASURE_MODE,
    HOLDOFF_VELOCITY,
    HOLDOFF_LAYERPASS,
    HOLDOFF_ASCAN_RANGE,
    HOLDOFF_PROBE_TYPE,
    HOLDOFF_PROBE_GAINS,
    HOLDOFF_MANUAL_GAIN,
    HOLDOFF_COUNT
};
// Statuses that keep the program's value after the user changed a setting.
constexpr std::int16_t PANELDATA_HOLDOFF_STATUSES = 4;

// ProbeBlock::ulProbeFlags.
enum ProbeFlags : std::uint32_t {
    PROBE_FLAG_PRESENT = 0x1,
    PROBE_FLAG_AUTODETECT = 0x2,
    PROBE_FLAG_ZERO_NEEDED = 0x4,
    PROBE_FLAG_FAULT = 0x8,
};

// PanelData::ucFlags.
enum PanelDataFlags : std::uint8_t {
    PANELDATA_FLAG_FIRMWARE_MSG_SHOWN = 0x1,  // the firmware-update message was shown this connection
    PANELDATA_FLAG_LOGGED = 0x2,              // the current reading has been logged
};

struct ManualGainSetting {
    std::uint8_t ucManual = 0;  // 0 automatic gain, else manual
    std::int16_t sGain = 0;     // dB
};

struct ProbeBlock {
    std::uint32_t ulProbeWord = 0;  // carried and shown only
    std::int16_t sGainA = 0;        // dB
    std::int16_t sGainB = 0;        // dB
    std::uint8_t ucGainMode = 0;    // bit 0: manual gain
    std::int32_t eProbeType = 0;    // ProbeTypeEnum
    std::uint32_t ulProbeFlags = 0; // ProbeFlags
};

// One decoded status message.
struct GaugeStatus {
    GaugeInfo sGaugeInfo;
    std::int16_t sHumidity = 0;       // %RH
    std::int16_t sTemperature = 0;    // degrees C
    std::int32_t lOperatingTime = 0;  // minutes
    std::int32_t lDepth = 0;          // cm
    Measurement sMeasurement;
    ProbeBlock sProbe;
    std::int16_t sStoredReadings = 0;
    std::int32_t lMessageCount = 0;   // receive sequence number of the carrying message
    std::uint16_t usGaugeWord1 = 0;   // shown in hexadecimal
    std::uint16_t usGaugeWord2 = 0;   // shown in decimal
    std::int32_t eAScanRange = 0;     // AScanRangeEnum
    ManualGainSetting sManualGain;
};

struct PanelData {
    std::int32_t eUIMode = UI_MODE_OFF;
    std::int32_t eConnectionState = CONNSTATE_DISCONNECTED;
    ThicknessValueObj sThicknessValue;
    std::int32_t lAScanFreeze = 0;
    std::int32_t lLoggedAScanActive = 0;
    std::int32_t lBScanActive = 0;
    std::int32_t eAScanRange = 0;
    std::int16_t asHoldOff[HOLDOFF_COUNT] = {};
    GaugeInfo sGaugeInfo;
    std::int16_t sHumidity = 0;
    std::int16_t sTemperature = 0;
    std::int32_t lOperatingTime = 0;
    std::int32_t lDepth = 0;
    Measurement sMeasurement;
    ManualGainSetting sManualGain;
    ProbeBlock sProbe;
    std::uint16_t usGaugeWord1 = 0;
    std::uint16_t usGaugeWord2 = 0;
    std::int32_t eViewMode = VIEW_MODE_MAIN;
    std::int16_t sStoredReadings = 0;
    std::int32_t lMessageCount = 0;
    std::uint8_t ucFlags = 0;  // PanelDataFlags
};

// Clears PanelData and starts it with the saved units and velocity; automatic gain at 20 dB.
void PANELDATA_Init(std::int32_t units, std::uint16_t velocity);
void PANELDATA_UpdateFromStatus(const GaugeStatus *status);
// Clears everything but the measurement's units and velocity.
void PANELDATA_ClearThicknessMeasurementData();
// Copies the record when `copy` is given; returns the live record.
PanelData *PANELDATA_Get(PanelData *copy);
GaugeInfo *PANELDATA_GetGaugeInfo(GaugeInfo *copy);
Measurement *PANELDATA_GetMeasurement(Measurement *copy);

void PANELDATA_SetUIMode(std::int32_t mode);
std::int32_t PANELDATA_GetUIMode();
void PANELDATA_SetConnected(std::int32_t state);
std::int32_t PANELDATA_GetConnected();
void PANELDATA_SetAScanFreeze(std::int32_t on);
std::int32_t PANELDATA_GetAScanFreeze();
void PANELDATA_SetLoggedAScanActive(std::int32_t on);
std::int32_t PANELDATA_GetLoggedAScanActive();
void PANELDATA_SetBScanActive(std::int32_t on);
std::int32_t PANELDATA_GetBScanActive();
void PANELDATA_SetFirmwareUpdateMessageAcknowledged(std::int32_t on);
void PANELDATA_SetMeasurementHasBeenLogged(std::int32_t on);
std::int32_t PANELDATA_GetMeasurementHasBeenLogged();
void PANELDATA_SetViewMode(std::int32_t mode);
std::int32_t PANELDATA_GetViewMode();
std::int32_t PANELDATA_GetUnits();
std::int32_t PANELDATA_GetProbeType();

// User settings: stored at once; while connected also sent to the gauge, and when the command was
// handed over the setting's hold-off starts.
void PANELDATA_SetUnits(std::int32_t units);
void PANELDATA_SetMeasureMode(std::int32_t mode);
void PANELDATA_SetVelocity(std::uint16_t velocity);
// A typed velocity: in inches/us (imperial units) stored in 0.0001 in/us, else in m/s; truncated.
void PANELDATA_SetVelocityDouble(double velocity);
void PANELDATA_SetLayerpass(std::int32_t mode);
void PANELDATA_SetAScanXRange(std::int32_t range);
void PANELDATA_SetProbeType(std::int32_t probeType, std::int32_t autoDetect);
void PANELDATA_SetProbeGain(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                            std::uint16_t gainB);
void PANELDATA_SetManualGainMode(const ManualGainSetting *setting);

// The UI update queue: 2 statuses; a write into a full queue first drops every waiting status,
// so the decoder never blocks and the main thread always finds the newest.
constexpr std::size_t UIUPDATE_QUEUE_ITEMS = 2;
// Creates the queue with UIUpdateTSQ_cbRead running in the calling (main) thread: 0, or
// TSR_ERR_QUEUE_CREATE.
int UIUpdateTSQ_Create();
int UIUpdateTSQ_Discard();
// From the decoders (receive-dispatch thread): 0, or TSR_ERR_QUEUE_FULL when the queue is missing
// or the write fails.
int UIUpdateTSQ_WriteMessage(const GaugeStatus *status);
// The queue's callback: merges each waiting status while the UI mode is live.
void UIUpdateTSQ_cbRead();

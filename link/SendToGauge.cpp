#include "link/SendToGauge.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"

#include <array>
#include <atomic>
#include <cstring>

namespace {

// Rows are registered at start-up and read by whichever thread sends a command.
std::array<std::atomic<const SendToGaugeEncoders *>, GAUGE_TYPE_COUNT> gEncoders{};

// The row of the configured gauge type, read at the moment of the call.
const SendToGaugeEncoders *encoders()
{
    const std::int32_t type = gAppSettings.sConnection.eGaugeType;
    if (type <= GAUGE_TYPE_NONE || type >= GAUGE_TYPE_COUNT) return nullptr;
    return gEncoders[static_cast<std::size_t>(type)].load();
}

bool optionSet(GaugeOptions bit) { return (gAppSettings.ulGaugeOptions & bit) != 0; }

// Hands the command to its encoder. Without a connection there is no queue to take the frames:
// say so, rather than let the caller start a hold-off or a wait for a command that never left.
template <typename... Params, typename... Args>
int handOver(int (*encoder)(Params...), Args... args)
{
    if (!encoder) return TSR_ERR_NOT_SUPPORTED;
    if (!COMMANDCTRL_GetIsCreated()) return TSR_ERR_NOT_RUNNING;
    return encoder(args...);
}

// A command with a capability bit and no further condition.
template <typename... Params, typename... Args>
int sendCommand(GaugeOptions bit, int (*SendToGaugeEncoders::*slot)(Params...), Args... args)
{
    if (!optionSet(bit)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    return e ? handOver(e->*slot, args...) : TSR_ERR_NOT_SUPPORTED;
}

bool isDeleteAll(const char *name) { return std::strcmp(name, SENDTOGAUGE_DELETE_ALL) == 0; }

// A measurement setting: its own encoder when the family has one, else the set-up message with
// this one change bit.
template <typename Value>
int sendSetting(GaugeOptions bit, int (*SendToGaugeEncoders::*direct)(Value), Value value,
                std::uint8_t changeBit, const MSetup &setup)
{
    if (!optionSet(bit)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    if (!e) return TSR_ERR_NOT_SUPPORTED;
    if (e->*direct) return handOver(e->*direct, value);
    if (!e->SetMSetup || !(e->ucMSetupSettings & changeBit)) return TSR_ERR_NOT_SUPPORTED;
    MSetup m = setup;
    m.ucChangeMask = changeBit;
    return handOver(e->SetMSetup, static_cast<const MSetup *>(&m));
}

} // namespace

int SENDTOGAUGE_RegisterEncoders(std::int32_t gaugeType, const SendToGaugeEncoders *row)
{
    if (gaugeType <= GAUGE_TYPE_NONE || gaugeType >= GAUGE_TYPE_COUNT) return TSR_ERR_GAUGE_TYPE;
    gEncoders[static_cast<std::size_t>(gaugeType)].store(row);
    return TSR_ERR_NONE;
}

int SENDTOGAUGE_SetSendAScan(std::int32_t on)
{
    return sendCommand(GO_SETTINGS_COMMANDS, &SendToGaugeEncoders::SetSendAScan, on);
}

int SENDTOGAUGE_SetUnits(std::int32_t units)
{
    MSetup m;
    m.eUnits = units;
    return sendSetting(GO_SETTINGS_COMMANDS, &SendToGaugeEncoders::SetUnits, units, MSETUP_UNITS, m);
}

int SENDTOGAUGE_SetMeasureMode(std::int32_t mode)
{
    MSetup m;
    m.eMeasureMode = mode;
    return sendSetting(GO_SETTINGS_COMMANDS, &SendToGaugeEncoders::SetMeasureMode, mode,
                       MSETUP_MEASURE_MODE, m);
}

int SENDTOGAUGE_SetVelocity(std::uint16_t velocity)
{
    MSetup m;
    m.usVelocity = velocity;
    // Some gauges read a velocity in the units it is given in.
    if (const SendToGaugeEncoders *e = encoders(); e && e->bMSetupVelocityWithUnits)
        m.eUnits = PANELDATA_GetUnits();
    return sendSetting(GO_SETTINGS_COMMANDS, &SendToGaugeEncoders::SetVelocity, velocity,
                       MSETUP_VELOCITY, m);
}

int SENDTOGAUGE_SetLayerpass(std::int32_t mode)
{
    MSetup m;
    m.eLayerpassMode = mode;
    return sendSetting(GO_SETTINGS_COMMANDS, &SendToGaugeEncoders::SetLayerpass, mode,
                       MSETUP_LAYERPASS, m);
}

int SENDTOGAUGE_SetAScanRange(std::int32_t range)
{
    MSetup m;
    m.eAScanRange = range;
    return sendSetting(GO_ASCAN_RANGE_COMMAND, &SendToGaugeEncoders::SetAScanRange, range,
                       MSETUP_ASCAN_RANGE, m);
}

int SENDTOGAUGE_SetProbeType(std::int32_t probeType, std::int32_t autoDetect)
{
    if (!optionSet(GO_PROBE_TYPE)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    if (!e || (e->bProbeTypeNeedsProbe && probeType == PROBE_TYPE_NONE)) return TSR_ERR_NOT_SUPPORTED;
    // Only gauges that detect their probe understand the flag.
    const std::int32_t flag = optionSet(GO_PROBE_AUTODETECT) ? autoDetect : 0;
    return handOver(e->SetProbeType, probeType, flag);
}

int SENDTOGAUGE_SetPowerMode(std::int8_t powerMode)
{
    if (powerMode < 0 || powerMode > 2) return TSR_ERR_NOT_SUPPORTED;
    return sendCommand(GO_POWER_MODE, &SendToGaugeEncoders::SetPowerMode,
                static_cast<std::uint8_t>(powerMode));
}

int SENDTOGAUGE_SetManualGain(std::uint8_t manual, std::uint16_t gainDb)
{
    return sendCommand(GO_MANUAL_GAIN, &SendToGaugeEncoders::SetManualGain, manual, gainDb);
}

int SENDTOGAUGE_SetProbeGains(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                              std::uint16_t gainB)
{
    // No capability bit: only the families that have the command register it.
    const SendToGaugeEncoders *e = encoders();
    return e ? handOver(e->SetProbeGains, value1, value2, gainA, gainB) : TSR_ERR_NOT_SUPPORTED;
}

// --- data logger ----------------------------------------------------------------------------------

int SENDTOGAUGE_StartRecordTransfer()
{
    const int rc = sendCommand(GO_RECORD_TRANSFER, &SendToGaugeEncoders::StartRecordTransfer);
    if (rc == TSR_ERR_NONE) RXMSGHANDLER_RecordTransfer_Start();
    return rc;
}

int SENDTOGAUGE_GetRecordList()
{
    return sendCommand(GO_RECORD_TRANSFER, &SendToGaugeEncoders::GetRecordList);
}

int SENDTOGAUGE_GetRecordFile(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    return sendCommand(GO_RECORD_TRANSFER, &SendToGaugeEncoders::GetRecordFile, fileName);
}

int SENDTOGAUGE_AbortRecordTransfer()
{
    return sendCommand(GO_ABORT_AND_ACK, &SendToGaugeEncoders::AbortRecordTransfer);
}

int SENDTOGAUGE_SetMessageAck(std::uint8_t letter, std::uint8_t value1, std::uint8_t value2)
{
    return sendCommand(GO_ABORT_AND_ACK, &SendToGaugeEncoders::SetMessageAck, letter, value1, value2);
}

int SENDTOGAUGE_DeleteAllRecords()
{
    if (!optionSet(GO_RECORD_TRANSFER)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    if (!e) return TSR_ERR_NOT_SUPPORTED;
    if (e->DeleteAllRecords) return handOver(e->DeleteAllRecords);
    return handOver(e->DeleteRecord, SENDTOGAUGE_DELETE_ALL);
}

int SENDTOGAUGE_DeleteRecord(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    return sendCommand(GO_RECORD_TRANSFER, &SendToGaugeEncoders::DeleteRecord, fileName);
}

int SENDTOGAUGE_DeleteAllTemplates()
{
    if (!optionSet(GO_TEMPLATES)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    if (!e) return TSR_ERR_NOT_SUPPORTED;
    if (e->DeleteAllTemplates) return handOver(e->DeleteAllTemplates);
    return handOver(e->DeleteTemplates, SENDTOGAUGE_DELETE_ALL);
}

int SENDTOGAUGE_DataLoggerTemplate(const TemplateData *templateData)
{
    if (!templateData) return TSR_ERR_INVALID_ARG;
    return sendCommand(GO_TEMPLATES, &SendToGaugeEncoders::DataLoggerTemplate, templateData);
}

int SENDTOGAUGE_GetBScanFileList()
{
    return sendCommand(GO_BSCAN_FILES, &SendToGaugeEncoders::GetBScanFileList);
}

int SENDTOGAUGE_GetBScanFile(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    return sendCommand(GO_BSCAN_FILES, &SendToGaugeEncoders::GetBScanFile, fileName);
}

int SENDTOGAUGE_DeleteBScanFile(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    if (!optionSet(GO_BSCAN_FILES)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    if (!e) return TSR_ERR_NOT_SUPPORTED;
    if (isDeleteAll(fileName) && e->DeleteAllBScanFiles) return handOver(e->DeleteAllBScanFiles);
    return handOver(e->DeleteBScanFile, fileName);
}

// --- lists and clock --------------------------------------------------------------------------

int SENDTOGAUGE_SetMaterialVelocityTable()
{
    return sendCommand(GO_MATERIAL_TABLE, &SendToGaugeEncoders::SetMaterialVelocityTable);
}

int SENDTOGAUGE_SetCommentList()
{
    return sendCommand(GO_COMMENT_LIST, &SendToGaugeEncoders::SetCommentList);
}

int SENDTOGAUGE_SetDateTime() { return sendCommand(GO_DATE_TIME, &SendToGaugeEncoders::SetDateTime); }

// --- probe ----------------------------------------------------------------------------------------

int SENDTOGAUGE_StartProbeZero()
{
    return sendCommand(GO_PROBE_ZERO, &SendToGaugeEncoders::StartProbeZero);
}

int SENDTOGAUGE_StartSetProbeGain()
{
    return sendCommand(GO_SET_PROBE_GAIN, &SendToGaugeEncoders::StartSetProbeGain);
}

#include "link/SendToGauge.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/PanelData.h"

#include <array>
#include <atomic>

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

// Hands the command to its encoder.
template <typename... Params, typename... Args>
int handOver(int (*encoder)(Params...), Args... args)
{
    if (!encoder) return TSR_ERR_NOT_SUPPORTED;
    return encoder(args...);
}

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
    if (!optionSet(GO_SETTINGS_COMMANDS)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    return e ? handOver(e->SetSendAScan, on) : TSR_ERR_NOT_SUPPORTED;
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

int SENDTOGAUGE_SetManualGain(std::uint8_t manual, std::uint16_t gainDb)
{
    if (!optionSet(GO_MANUAL_GAIN)) return TSR_ERR_NOT_SUPPORTED;
    const SendToGaugeEncoders *e = encoders();
    return e ? handOver(e->SetManualGain, manual, gainDb) : TSR_ERR_NOT_SUPPORTED;
}

int SENDTOGAUGE_SetProbeGains(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                              std::uint16_t gainB)
{
    // No capability bit: only the families that have the command register it.
    const SendToGaugeEncoders *e = encoders();
    return e ? handOver(e->SetProbeGains, value1, value2, gainA, gainB) : TSR_ERR_NOT_SUPPORTED;
}

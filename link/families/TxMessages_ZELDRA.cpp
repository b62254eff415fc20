/*
 * Encodes the ZELDRA commands as FixedFrames under the ZELDRA message ids and debug tag. Velocity,
 * layerpass, units, measure mode and probe zero go through SendWord or SendByte, with values
 * narrowed unchecked. The A-scan range is validated and mapped as for NERIT. Probe type, gain mode
 * and probe gain build their frames field by field, 16-bit fields low byte first.
 */
#include "link/families/TxMessages_ZELDRA.h"

#include "data/TextStrings.h"
#include "link/families/FamilyFrame.h"

using familyframe::FixedFrame;
using familyframe::kPayload;
using familyframe::SendByte;
using familyframe::SendWord;

constexpr const char *kFamily = "ZELDRA";

int TXMESSAGE_ZELDRA_SetVelocity(std::uint16_t velocity)
{
    return SendWord(kFamily, ZELDRA_CMD_SET_VELOCITY, velocity);
}

int TXMESSAGE_ZELDRA_SetLayerpass(std::int32_t mode)
{
    return SendByte(kFamily, ZELDRA_CMD_SET_LAYERPASS, static_cast<std::uint8_t>(mode));
}

int TXMESSAGE_ZELDRA_SetUnits(std::int32_t units)
{
    return SendByte(kFamily, ZELDRA_CMD_SET_UNITS, static_cast<std::uint8_t>(units));
}

int TXMESSAGE_ZELDRA_SetAScanRange(std::int32_t range)
{
    if (range < ASCAN_RANGE_15MM || range > ASCAN_RANGE_AUTO) return TSR_ERR_INVALID_ARG;
    // Ranges 0 to 5 go as they are and Auto as 0x80. For example, ASCAN_RANGE_AUTO is sent as
    // 0x80.
    return SendByte(kFamily, ZELDRA_CMD_SET_ASCAN_RANGE, static_cast<std::uint8_t>(range == ASCAN_RANGE_AUTO ? 0x80 : range));
}

int TXMESSAGE_ZELDRA_SetMeasureMode(std::int32_t mode)
{
    return SendByte(kFamily, ZELDRA_CMD_SET_MEASURE_MODE, static_cast<std::uint8_t>(mode));
}

int TXMESSAGE_ZELDRA_SetProbeZero() { return SendByte(kFamily, ZELDRA_CMD_PROBE_ZERO, 1); }

int TXMESSAGE_ZELDRA_SetProbeType(std::int32_t probeType, std::int32_t /*autoDetect*/)
{
    FixedFrame f(ZELDRA_CMD_SET_PROBE_TYPE, 11);
    // The frame starts zeroed, so this write keeps the flag at 0. The layout matches
    // TXMESSAGE_NERIT_SetProbeType.
    f.put8(kPayload, 0);
    f.put8(kPayload + 1, static_cast<std::uint8_t>(probeType));
    return f.queue(kFamily);
}

int TXMESSAGE_ZELDRA_SetGainMode(std::uint8_t manual, std::uint16_t gainDb)
{
    // 12 bytes: the manual byte, then the gain in dB, low byte first.
    FixedFrame f(ZELDRA_CMD_SET_GAIN_MODE, 12);
    f.put8(kPayload, manual);
    f.put16(kPayload + 1, gainDb);
    return f.queue(kFamily);
}

int TXMESSAGE_ZELDRA_SetProbeGain(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                                  std::uint16_t gainB)
{
    // 15 bytes: two single bytes, then gainA and gainB as words, each low byte first. No value is
    // checked.
    FixedFrame f(ZELDRA_CMD_SET_PROBE_GAIN, 15);
    f.put8(kPayload, value1);
    f.put8(kPayload + 1, value2);
    f.put16(kPayload + 2, gainA);
    f.put16(kPayload + 4, gainB);
    return f.queue(kFamily);
}

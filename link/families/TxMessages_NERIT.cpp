/*
 * Encodes each NERIT command as a FixedFrame of fixed total length. SendByte sends a one-byte
 * payload (10 bytes) and SendWord a 16-bit one (11 bytes). The three commands with more fields
 * build their frame by hand. Values are narrowed to the field's width without any range check,
 * except the A-scan range, which is refused outside ASCAN_RANGE_15MM to ASCAN_RANGE_AUTO.
 */
#include "link/families/TxMessages_NERIT.h"

#include "data/TextStrings.h"
#include "link/families/FamilyFrame.h"

using familyframe::FixedFrame;
using familyframe::kPayload;
using familyframe::SendByte;
using familyframe::SendWord;

// Tag that FixedFrame::queue puts in its debug line when the queue refuses a frame.
constexpr const char *kFamily = "NERIT";

int TXMESSAGE_NERIT_SetSendAScan(std::int32_t value)
{
    // 12 bytes is two more than a one-byte command, room for the 16-bit sample count and the value
    // byte.
    FixedFrame f(NERIT_CMD_SEND_ASCAN, 12);
    f.put16(kPayload, NERIT_ASCAN_SAMPLES);
    // Only the low byte of value is sent.
    f.put8(kPayload + 2, static_cast<std::uint8_t>(value));
    return f.queue(kFamily);
}

int TXMESSAGE_NERIT_SetVelocity(std::uint16_t velocity) { return SendWord(kFamily, NERIT_CMD_SET_VELOCITY, velocity); }

int TXMESSAGE_NERIT_SetLayerpass(std::int32_t mode)
{
    return SendByte(kFamily, NERIT_CMD_SET_LAYERPASS, static_cast<std::uint8_t>(mode));
}

int TXMESSAGE_NERIT_SetUnits(std::int32_t units)
{
    return SendByte(kFamily, NERIT_CMD_SET_UNITS, static_cast<std::uint8_t>(units));
}

int TXMESSAGE_NERIT_SetAScanRange(std::int32_t range)
{
    // The refusal comes before any frame is allocated, so nothing is queued.
    if (range < ASCAN_RANGE_15MM || range > ASCAN_RANGE_AUTO) return TSR_ERR_INVALID_ARG;
    // Auto becomes bit 7 alone, the bit rangecodes::ToRangeEnum reads back as Auto. For example,
    // code 3 is sent as 3.
    const auto code = static_cast<std::uint8_t>(range == ASCAN_RANGE_AUTO ? 0x80 : range);
    return SendByte(kFamily, NERIT_CMD_SET_ASCAN_RANGE, code);
}

int TXMESSAGE_NERIT_StartRecordTransfer()
{
    return SendWord(kFamily, NERIT_CMD_START_RECORD_TRANSFER, NERIT_RECORD_TRANSFER_GUARD);
}

int TXMESSAGE_NERIT_DeleteAllRecords() { return SendWord(kFamily, NERIT_CMD_DELETE_ALL_RECORDS, NERIT_DELETE_GUARD); }

int TXMESSAGE_NERIT_SetMeasureMode(std::int32_t mode)
{
    return SendByte(kFamily, NERIT_CMD_SET_MEASURE_MODE, static_cast<std::uint8_t>(mode));
}

int TXMESSAGE_NERIT_StartProbeZero() { return SendByte(kFamily, NERIT_CMD_PROBE_ZERO, 1); }

int TXMESSAGE_NERIT_SetPowerMode(std::uint8_t mode) { return SendByte(kFamily, NERIT_CMD_SET_POWER_MODE, mode); }

int TXMESSAGE_NERIT_SetProbeType(std::int32_t probeType, std::int32_t flag)
{
    // 11 bytes: the flag byte first, any nonzero flag sent as 1, then the low byte of the probe
    // type.
    FixedFrame f(NERIT_CMD_SET_PROBE_TYPE, 11);
    f.put8(kPayload, flag ? 1 : 0);
    f.put8(kPayload + 1, static_cast<std::uint8_t>(probeType));
    return f.queue(kFamily);
}

int TXMESSAGE_NERIT_SetManualGainCtrl(std::uint8_t mode, std::uint16_t gain)
{
    // 12 bytes: the mode byte, then the gain, low byte first, as put16 writes it.
    FixedFrame f(NERIT_CMD_SET_MANUAL_GAIN, 12);
    f.put8(kPayload, mode);
    f.put16(kPayload + 1, gain);
    return f.queue(kFamily);
}

// The payload byte 1 is the same one TXMESSAGE_NERIT_StartProbeZero sends, under a different
// message id.
int TXMESSAGE_NERIT_StartSetProbeGain() { return SendByte(kFamily, NERIT_CMD_SET_PROBE_GAIN, 1); }

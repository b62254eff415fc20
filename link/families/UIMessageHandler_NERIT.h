#pragma once
// Decoders of what the NERIT gauges send: the live status, with and without an A-scan, and the
// readings stored in the gauge's logger, streamed one point at a time, each tagged with the
// number of its record. Statuses go to the UI update queue; each point of a new record number
// opens a new record; records and points go to the survey insert queue and progress to the
// record-transfer counters.
//
// Gauge type 1 has its own message ids and flag layout (decoder A); gauge types 3, 9 and 11 share
// the other set (decoder B). Each decoder keeps its own state, which starts afresh with each
// connection (recognised by the receive sequence starting again).

#include <cstdint>

struct RxMessage;

enum NeritMessageId : std::uint16_t {
    NERITA_MSG_STATUS = 0x0001,
    NERITA_MSG_STATUS_ASCAN = 0x0002,
    NERITA_MSG_RECORD_POINT = 0x0003,
    NERITB_MSG_STATUS = 0x0005,
    NERITB_MSG_STATUS_ASCAN = 0x0006,
    NERITB_MSG_RECORD_POINT = 0x0007,
};

// Whole frames, header and CRC included. The A-scan status adds its samples and the CRC to the
// fixed part.
constexpr std::int32_t NERITA_STATUS_FRAME = 33;
constexpr std::int32_t NERITB_STATUS_FRAME = 34;
constexpr std::int32_t NERIT_STATUS_ASCAN_FIXED = 46;
constexpr std::int32_t NERIT_RECORD_POINT_FRAME = 680;
constexpr std::int32_t NERIT_POINT_SAMPLES = 640;

// Gauge type 1. Messages of other ids are ignored; a message too short for its layout, or
// whose sample count does not fit its bytes, is rejected with a log line (once per id and
// connection) and changes nothing.
void UIMH_NERITA_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);
// Gauge types 3, 9 and 11; as above.
void UIMH_NERITB_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);

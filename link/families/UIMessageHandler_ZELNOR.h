#pragma once
// Decoder of what the ZELNOR gauges (gauge types 6 and 10) send: the live status (and the old
// status of firmware that needs updating), command acknowledgements, the record and B-scan file
// lists, and the record and B-scan streams. Statuses go to the UI update queue, lists to the
// file-list queue, streamed records, user fields, points and B-scans to the survey insert queue,
// progress to the record-transfer counters. Every streamed message and every list is
// acknowledged, since the gauge sends its next message only after that.

#include <cstdint>

struct RxMessage;

// Message ids from the gauge (family 2); 0x0203 and 0x0204 carry nothing the program uses.
enum ZelnorMessageId : std::uint16_t {
    ZELNOR_MSG_CMDACK = 0x0201,
    ZELNOR_MSG_OLD_STATUS = 0x0202,
    ZELNOR_MSG_BSCAN_LIST = 0x0205,
    ZELNOR_MSG_BSCAN_HEADER = 0x0206,
    ZELNOR_MSG_BSCAN_POINTS = 0x0207,
    ZELNOR_MSG_RECORD_HEADER = 0x0208,
    ZELNOR_MSG_RECORD_POINT = 0x0209,
    ZELNOR_MSG_STATUS = 0x020A,
    ZELNOR_MSG_USER_FIELDS = 0x020B,
    ZELNOR_MSG_RECORD_LIST = 0x020C,
};

// Whole frames (header and CRC included) of the fixed-size messages; a shorter one is rejected.
constexpr std::int32_t ZELNOR_CMDACK_FRAME = 14;
constexpr std::int32_t ZELNOR_OLD_STATUS_FRAME = 19;  // the fields read; the gauge sends more
constexpr std::int32_t ZELNOR_STATUS_FRAME = 729;
constexpr std::int32_t ZELNOR_RECORD_HEADER_FRAME = 466;
constexpr std::int32_t ZELNOR_RECORD_POINT_FRAME = 414;
constexpr std::int32_t ZELNOR_BSCAN_HEADER_FRAME = 113;
// Entries of the variable-size messages.
constexpr std::int32_t ZELNOR_RECORD_LIST_ENTRY = 37;
constexpr std::int32_t ZELNOR_BSCAN_LIST_ENTRY = 66;
constexpr std::int32_t ZELNOR_USER_FIELD_ENTRY = 33;
constexpr std::int32_t ZELNOR_BSCAN_POINT_ENTRY = 345;
constexpr std::int32_t ZELNOR_STATUS_SAMPLES = 640;
constexpr std::int32_t ZELNOR_POINT_SAMPLES = 320;

// Decodes one received frame (receive-dispatch thread). The frame stays the caller's. A frame
// that is too short for its message, or whose counts do not fit its bytes, is rejected whole
// with a log line (once per message id and connection); a rejected streamed message is still
// acknowledged, so the transfer goes on, and its objects are reported lost.
//
// The decoder's state (the gauge status, the record and B-scan being streamed) starts afresh
// with each connection, recognised by the receive sequence starting again.
void UIMH_ZELNOR_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);

#pragma once
// Decoders of what the file-based gauges send: ZELTA (gauge type 5) and ZELMO (gauge type 14).
// Statuses go to the UI update queue, record and B-scan file lists to the file-list queue
// (oldest file first), file data blocks and write acknowledgements to the block file transfer.
// A frame shorter than its layout, or a list whose count runs past its frame, is rejected with a
// log line (once per message id and connection); nothing is read beyond a frame.

#include <cstdint>

struct RxMessage;
struct GaugeStatus;
struct GaugeFileEntry;

enum ZeltaMessageId : std::uint16_t {
    ZELTA_MSG_WRITE_ACK = 0x0401,
    ZELTA_MSG_STATUS = 0x0402,
    ZELTA_MSG_FILE_BLOCK = 0x0403,
    ZELTA_MSG_RECORD_LIST = 0x0405,
    ZELTA_MSG_BSCAN_LIST = 0x0407,
};
enum ZelmoMessageId : std::uint16_t {
    ZELMO_MSG_STATUS = 0x0502,
    ZELMO_MSG_FILE_BLOCK = 0x0503,
    ZELMO_MSG_RECORD_LIST = 0x0505,
};

// Whole frames (header and CRC included).
constexpr std::int32_t ZELTA_STATUS_FRAME = 59;
constexpr std::int32_t ZELMO_STATUS_FRAME = 408;
constexpr std::int32_t ZELTA_WRITE_ACK_FRAME = 17;
constexpr std::int32_t ZELTA_LIST_ENTRY = 78;
constexpr std::int32_t ZELMO_LIST_ENTRY = 40;
constexpr std::int32_t ZELMO_STATUS_SAMPLES = 320;

void UIMH_ZELTA_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);
void UIMH_ZELMO_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);

// Copies the decoder's latest status into dst (when given).
void UIMH_ZELTA_GetGaugeStatus(GaugeStatus *dst);
void UIMH_ZELMO_GetGaugeStatus(GaugeStatus *dst);

// -1, 0 or 1 by calendar time.
int UIMH_ZELTA_CompareGaugeFileEntryTime(const GaugeFileEntry &a, const GaugeFileEntry &b);
int UIMH_ZELMO_CompareGaugeFileEntryTime(const GaugeFileEntry &a, const GaugeFileEntry &b);

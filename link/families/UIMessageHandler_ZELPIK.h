#pragma once
// Decoder of the ZELPIK gauge (gauge type 15): its status 0x0601, with the reading, the probe
// state and the A-scan, goes to the UI update queue. The gauge keeps no records the program
// transfers.

#include <cstdint>

struct GaugeStatus;
struct RxMessage;

constexpr std::uint16_t ZELPIK_MSG_STATUS = 0x0601;
constexpr std::int32_t ZELPIK_STATUS_FRAME = 393;
constexpr std::int32_t ZELPIK_STATUS_SAMPLES = 320;

// Other ids are ignored; a status shorter than its layout is rejected with a log line (once per
// connection) and changes nothing.
void UIMH_ZELPIK_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);
// Copies the decoder's status into `out` when given; returns the decoder's own record.
GaugeStatus *UIMH_ZELPIK_GetGaugeStatus(GaugeStatus *out);

#pragma once
// Decoder of the ZELDRA gauge (gauge type 12): its status 0x0401, with the reading and the
// A-scan, goes to the UI update queue. The gauge keeps no records the program transfers.

#include <cstdint>

struct RxMessage;

constexpr std::uint16_t ZELDRA_MSG_STATUS = 0x0401;
// The fixed part of the status; the samples and the CRC follow.
constexpr std::int32_t ZELDRA_STATUS_FIXED = 52;

// Other ids are ignored; a status too short for its layout, or whose sample count does not fit
// its bytes, is rejected with a log line (once per connection) and changes nothing.
void UIMH_ZELDRA_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);

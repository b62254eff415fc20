#pragma once
// Decoder of the version-3 gauges (gauge types 7 and 8), which only send: a 3-byte record
// {0x01, B, 0x17} without a reading and a 7-byte record {0x01, B, four characters, 0x17} with
// one. Each record becomes a fresh status for the UI update queue.

#include <cstdint>

struct RxMessage;

// Records of any other length are ignored.
void UIMH_TRV3_ProcessRxMessage(const RxMessage *message, std::int32_t gaugeType);

#pragma once
// Commands to the ZELDRA gauge (gauge type 12). Each is one fixed frame, queued without waiting
// for an answer: 0, TSR_ERR_MALLOC, TSR_ERR_INVALID_ARG for a value the gauge has no code for,
// or the queue's refusal (the frame is then dropped).

#include "link/TxCommandControl.h"

#include <cstdint>

constexpr std::uint16_t ZELDRA_CMD_SET_VELOCITY = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x01);
constexpr std::uint16_t ZELDRA_CMD_SET_LAYERPASS = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x02);
constexpr std::uint16_t ZELDRA_CMD_SET_UNITS = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x03);
constexpr std::uint16_t ZELDRA_CMD_SET_ASCAN_RANGE = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x04);
constexpr std::uint16_t ZELDRA_CMD_SET_MEASURE_MODE = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x05);
constexpr std::uint16_t ZELDRA_CMD_PROBE_ZERO = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x06);
constexpr std::uint16_t ZELDRA_CMD_SET_PROBE_TYPE = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x07);
constexpr std::uint16_t ZELDRA_CMD_SET_GAIN_MODE = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x08);
constexpr std::uint16_t ZELDRA_CMD_SET_PROBE_GAIN = MESSAGEID_Command(MSGFAMILY_ZELTA_ZELDRA, 0x09);

int TXMESSAGE_ZELDRA_SetVelocity(std::uint16_t velocity);
int TXMESSAGE_ZELDRA_SetLayerpass(std::int32_t mode);
int TXMESSAGE_ZELDRA_SetUnits(std::int32_t units);
// AScanRangeEnum 0 to 5 as they are, Auto (6) as 0x80; anything else is refused.
int TXMESSAGE_ZELDRA_SetAScanRange(std::int32_t range);
int TXMESSAGE_ZELDRA_SetMeasureMode(std::int32_t mode);
int TXMESSAGE_ZELDRA_SetProbeZero();
// The gauge detects no probe: the flag byte is always 0.
int TXMESSAGE_ZELDRA_SetProbeType(std::int32_t probeType, std::int32_t autoDetect);
int TXMESSAGE_ZELDRA_SetGainMode(std::uint8_t manual, std::uint16_t gainDb);
int TXMESSAGE_ZELDRA_SetProbeGain(std::uint8_t value1, std::uint8_t value2, std::uint16_t gainA,
                                  std::uint16_t gainB);

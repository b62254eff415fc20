#pragma once
// Commands to the NERIT gauges (gauge types 1, 3, 9 and 11). Each is one fixed frame, queued on
// the connection's command queue without waiting for an answer. Each returns 0, TSR_ERR_MALLOC,
// TSR_ERR_INVALID_ARG for a value the gauge has no code for, or the queue's refusal (the frame
// is then dropped).

#include "link/TxCommandControl.h"

#include <cstdint>

constexpr std::uint16_t NERIT_CMD_SEND_ASCAN = MESSAGEID_Command(MSGFAMILY_NERIT, 0x01);
constexpr std::uint16_t NERIT_CMD_SET_VELOCITY = MESSAGEID_Command(MSGFAMILY_NERIT, 0x02);
constexpr std::uint16_t NERIT_CMD_SET_LAYERPASS = MESSAGEID_Command(MSGFAMILY_NERIT, 0x03);
constexpr std::uint16_t NERIT_CMD_SET_UNITS = MESSAGEID_Command(MSGFAMILY_NERIT, 0x04);
constexpr std::uint16_t NERIT_CMD_SET_ASCAN_RANGE = MESSAGEID_Command(MSGFAMILY_NERIT, 0x05);
constexpr std::uint16_t NERIT_CMD_START_RECORD_TRANSFER = MESSAGEID_Command(MSGFAMILY_NERIT, 0x08);
constexpr std::uint16_t NERIT_CMD_DELETE_ALL_RECORDS = MESSAGEID_Command(MSGFAMILY_NERIT, 0x09);
constexpr std::uint16_t NERIT_CMD_SET_MEASURE_MODE = MESSAGEID_Command(MSGFAMILY_NERIT, 0x0E);
constexpr std::uint16_t NERIT_CMD_PROBE_ZERO = MESSAGEID_Command(MSGFAMILY_NERIT, 0x10);
constexpr std::uint16_t NERIT_CMD_SET_POWER_MODE = MESSAGEID_Command(MSGFAMILY_NERIT, 0x11);
constexpr std::uint16_t NERIT_CMD_SET_PROBE_TYPE = MESSAGEID_Command(MSGFAMILY_NERIT, 0x12);
constexpr std::uint16_t NERIT_CMD_SET_MANUAL_GAIN = MESSAGEID_Command(MSGFAMILY_NERIT, 0x13);
constexpr std::uint16_t NERIT_CMD_SET_PROBE_GAIN = MESSAGEID_Command(MSGFAMILY_NERIT, 0x14);

// The gauge starts its record stream, or deletes its records, only when the command carries its
// guard word; the delete word is the one the ZELNOR gauges want in front of a delete.
constexpr std::uint16_t NERIT_RECORD_TRANSFER_GUARD = 0xA55A;
constexpr std::uint16_t NERIT_DELETE_GUARD = 0x55AA;

// Samples asked for with each A-scan.
constexpr std::uint16_t NERIT_ASCAN_SAMPLES = 320;

int TXMESSAGE_NERIT_SetSendAScan(std::int32_t value);
int TXMESSAGE_NERIT_SetVelocity(std::uint16_t velocity);
int TXMESSAGE_NERIT_SetLayerpass(std::int32_t mode);
int TXMESSAGE_NERIT_SetUnits(std::int32_t units);
// AScanRangeEnum 0 to 5 as they are, Auto (6) as 0x80; anything else is refused.
int TXMESSAGE_NERIT_SetAScanRange(std::int32_t range);
int TXMESSAGE_NERIT_StartRecordTransfer();
int TXMESSAGE_NERIT_DeleteAllRecords();
int TXMESSAGE_NERIT_SetMeasureMode(std::int32_t mode);
int TXMESSAGE_NERIT_StartProbeZero();
int TXMESSAGE_NERIT_SetPowerMode(std::uint8_t mode);
int TXMESSAGE_NERIT_SetProbeType(std::int32_t probeType, std::int32_t flag);
int TXMESSAGE_NERIT_SetManualGainCtrl(std::uint8_t mode, std::uint16_t gain);
int TXMESSAGE_NERIT_StartSetProbeGain();

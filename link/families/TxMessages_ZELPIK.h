#pragma once
// Commands to the ZELPIK gauge (gauge type 15). Each is one fixed frame, queued without waiting
// for an answer: 0, TSR_ERR_MALLOC, TSR_ERR_INVALID_ARG, or the queue's refusal (the frame is
// then dropped).

#include "link/SendToGauge.h"
#include "link/TxCommandControl.h"

#include <cstdint>

constexpr std::uint16_t ZELPIK_CMD_MSETUP = MESSAGEID_Command(MSGFAMILY_ZELPIK, 0x01);
constexpr std::uint16_t ZELPIK_CMD_PROBE_ZERO = MESSAGEID_Command(MSGFAMILY_ZELPIK, 0x02);
constexpr std::uint16_t ZELPIK_CMD_SET_GAIN_MODE = MESSAGEID_Command(MSGFAMILY_ZELPIK, 0x06);
constexpr std::uint16_t ZELPIK_CMD_SET_PROBE_GAIN = MESSAGEID_Command(MSGFAMILY_ZELPIK, 0x07);
constexpr std::uint16_t ZELPIK_CMD_SET_PROBE_TYPE = MESSAGEID_Command(MSGFAMILY_ZELPIK, 0x08);

// The measurement set-up: the gauge takes the settings named in the change mask. The gauge
// counts velocities in m/s only, so an imperial velocity is converted.
int TXMESSAGE_ZELPIK_SetMSetup(const MSetup *setup);
int TXMESSAGE_ZELPIK_SetProbeZero();
int TXMESSAGE_ZELPIK_SetGainMode(std::uint8_t manual, std::uint16_t gainDb);
int TXMESSAGE_ZELPIK_StartSetProbeGain();
int TXMESSAGE_ZELPIK_SetProbeType(std::int32_t probeType, std::int32_t autoDetect);

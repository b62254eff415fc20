#pragma once
// Small pieces the status decoders of the live-reading families share.

#include "data/AppLog.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/FrameFormat.h"
#include "link/SerBufIF.h"
#include "platform/DebugOut.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace familydecode {

inline std::uint8_t u8(SerBufIF *c) { return static_cast<std::uint8_t>(SERBUFIF_GetINT8(c)); }
inline std::uint16_t u16(SerBufIF *c) { return static_cast<std::uint16_t>(SERBUFIF_GetINT16(c)); }
inline std::uint32_t u32(SerBufIF *c) { return static_cast<std::uint32_t>(SERBUFIF_GetINT32(c)); }

// A cursor over the frame's header and payload, never its CRC, at the payload's first byte.
inline SerBufIFPtr PayloadCursor(const RxMessage *m)
{
    SerBufIFPtr c(SERBUFIF_Create(m->pucFrame.get(), m->lLength - 2));
    if (c) SERBUFIF_MoveForward(c.get(), TESSARAV4_HEADER_LENGTH);
    return c;
}

// The message id of a TessaraV4 frame; 0 for a frame too short to have one.
inline std::uint16_t MessageId(const RxMessage *m)
{
    if (!m || !m->pucFrame || m->lLength < static_cast<std::int32_t>(TESSARAV4_MIN_FRAME_LENGTH)) return 0;
    const std::uint8_t *f = m->pucFrame.get();
    return static_cast<std::uint16_t>(f[TESSARAV4_OFFSET_MESSAGE_ID] | f[TESSARAV4_OFFSET_MESSAGE_ID + 1] << 8);
}

// A broken message repeats many times a second: the log gets it once per id and connection.
struct RejectLog {
    std::uint16_t logged = 0;  // message ids (low 4 bits) already logged

    void reject(const char *decoder, std::uint16_t id, const RxMessage *m, const char *why)
    {
        platform::PLATFORM_DebugPrintf("%s %04X rejected: %s (%d bytes)\r\n", decoder, id, why, m->lLength);
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (id & 0x0F));
        if (logged & bit) return;
        logged |= bit;
        LogPrintf("Gauge message %04X rejected: %s (%d bytes)", id, why, m->lLength);
    }
};

// No gauge shows a thickness of a metre or more; a text beyond that is not a reading.
constexpr double kLargestThickness = 100000.0;

// The reading as the gauge shows it, a 6-character text: the echo time of that thickness, or 0
// when the text is no number (dashes while there is no reading).
inline std::int32_t EchoTimeFromText(SerBufIF *c, std::int32_t units, std::uint16_t velocity)
{
    char text[7] = {};
    SERBUFIF_GetBYTEARRAY(c, reinterpret_cast<std::uint8_t *>(text), 6);
    float value = 0;
    if (std::sscanf(text, "%f", &value) != 1) return 0;
    if (!std::isfinite(value) || value < 0 || value >= kLargestThickness) return 0;
    return CONVERT_ThicknesstoNsTime(value, units, velocity);
}

// Gauge counts (30 or 60 per us) to ns.
inline std::int32_t CountsToNs(std::int32_t counts, std::uint8_t timeBase)
{
    return timeBase ? counts * 1000 / timeBase : 0;
}

} // namespace familydecode

#pragma once
// The fixed-size command frames of the families whose commands are all fixed frames: zeroed at
// their exact length, header written, payload filled field by field, checksummed and handed to
// the connection's command queue.

#include "data/TsrError.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/TxCommandControl.h"
#include "platform/DebugOut.h"

#include <cstdint>
#include <memory>
#include <new>

namespace familyframe {

constexpr std::size_t kPayload = TESSARAV4_HEADER_LENGTH;

class FixedFrame {
public:
    // `totalBytes` counts the whole frame, header and CRC included.
    FixedFrame(std::uint16_t id, std::uint16_t totalBytes)
        : m_id(id), m_length(totalBytes), m_bytes(new (std::nothrow) std::uint8_t[totalBytes]())
    {
        if (!m_bytes) return;
        m_bytes[0] = TESSARAV4_START_BYTE;
        m_bytes[1] = TESSARAV4_SYNC_BYTE;
        m_bytes[2] = TESSARAV4_SYNC_BYTE;
        put16(TESSARAV4_OFFSET_MESSAGE_ID, id);
        put16(TESSARAV4_OFFSET_LENGTH, totalBytes);
    }

    // Writes past the payload (into the CRC or beyond) are ignored.
    void put8(std::size_t at, std::uint8_t v)
    {
        if (m_bytes && at + 2 < m_length) m_bytes[at] = v;
    }
    void put16(std::size_t at, std::uint16_t v)
    {
        put8(at, static_cast<std::uint8_t>(v));
        put8(at + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }

    // Checksums the frame and queues it (no acknowledgement expected). 0, TSR_ERR_MALLOC, or
    // the queue's refusal, in which case the frame is dropped.
    int queue(const char *family)
    {
        if (!m_bytes) return TSR_ERR_MALLOC;
        const auto body = static_cast<std::uint16_t>(m_length - 2);
        const std::uint16_t crc = CRC16_ComputeChecksum(m_bytes.get(), body);
        m_bytes[body] = static_cast<std::uint8_t>(crc);
        m_bytes[body + 1] = static_cast<std::uint8_t>(crc >> 8);
        const int rc = COMMANDCTRL_WriteCommandToQueue(std::move(m_bytes), m_length, 0);
        if (rc != TSR_ERR_NONE)
            platform::PLATFORM_DebugPrintf("TXMESSAGE_%s %04X not queued [%d]\r\n", family,
                                           static_cast<unsigned>(m_id), rc);
        return rc;
    }

private:
    std::uint16_t m_id;
    std::uint16_t m_length;
    std::unique_ptr<std::uint8_t[]> m_bytes;
};

// A command whose payload is one byte (a 10-byte frame) or one 16-bit word (11 bytes), queued as
// FixedFrame::queue does.
inline int SendByte(const char *family, std::uint16_t id, std::uint8_t value)
{
    FixedFrame f(id, 10);
    f.put8(kPayload, value);
    return f.queue(family);
}
inline int SendWord(const char *family, std::uint16_t id, std::uint16_t value)
{
    FixedFrame f(id, 11);
    f.put16(kPayload, value);
    return f.queue(family);
}

} // namespace familyframe

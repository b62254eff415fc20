#include "link/FrameAssembler.h"

#include "link/Crc16.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

const char *FRAMEASSEMBLER_ErrorText(FrameError error)
{
    switch (error) {
    case FrameError::BadHeader: return "Bad Header";
    case FrameError::BadLength: return "Bad Length";
    case FrameError::BadCrc: return "Bad CRC";
    case FrameError::BadRecord: return "Bad Record";
    case FrameError::Timeout: return "Frame Timeout";
    }
    return "Unknown";
}

void FrameAssembler::setGeneration(LinkGeneration generation)
{
    m_generation = generation;
    reset();
}

void FrameAssembler::reset()
{
    m_fill = 0;
    m_resyncing = false;
}

void FrameAssembler::setBaudRate(int baudRate)
{
    m_byteSeconds = baudRate > 0 ? kBitsPerByte / baudRate : 0.0;
}

void FrameAssembler::feed(std::span<const std::uint8_t> bytes, Sink &sink, double now)
{
    while (!bytes.empty()) {
        if (m_fill == 0) {
            // Nothing held: parse straight from the caller's bytes and keep only the unfinished
            // tail, which is always shorter than the largest frame.
            const std::size_t used = parse(bytes.data(), bytes.size(), sink);
            const std::size_t rest = bytes.size() - used;
            assert(rest < kCapacity);
            std::memcpy(m_buffer.data(), bytes.data() + used, rest);
            m_fill = rest;
            m_heldSince = now;
            return;
        }
        const std::size_t n = std::min(kCapacity - m_fill, bytes.size());
        std::memcpy(m_buffer.data() + m_fill, bytes.data(), n);
        m_fill += n;
        bytes = bytes.subspan(n);
        parseHeld(0, sink, now);
    }
}

void FrameAssembler::parseHeld(std::size_t from, Sink &sink, double now)
{
    const std::size_t used = from + parse(m_buffer.data() + from, m_fill - from, sink);
    if (used == 0) return;  // still the same unfinished frame: its deadline stands
    std::memmove(m_buffer.data(), m_buffer.data() + used, m_fill - used);
    m_fill -= used;
    m_heldSince = now;
    assert(m_fill < kCapacity);
}

double FrameAssembler::deadline() const
{
    if (m_fill == 0 || m_byteSeconds <= 0.0) return std::numeric_limits<double>::infinity();
    std::size_t frameBytes = TESSARAV3_LONG_RECORD_LENGTH;
    if (m_generation == LinkGeneration::TessaraV4) {
        frameBytes = TESSARAV4_HEADER_LENGTH;
        if (m_fill >= TESSARAV4_HEADER_LENGTH)  // held only with a length in range
            frameBytes = static_cast<std::size_t>(m_buffer[TESSARAV4_OFFSET_LENGTH]) |
                         static_cast<std::size_t>(m_buffer[TESSARAV4_OFFSET_LENGTH + 1]) << 8;
    }
    const double wait = kDeadlineSlackSeconds +
                        kDeadlineFrameTimes * static_cast<double>(frameBytes) * m_byteSeconds;
    return m_heldSince + std::min(wait, kDeadlineMaxSeconds);
}

bool FrameAssembler::expire(double now, Sink &sink)
{
    if (m_fill == 0 || !(now >= deadline())) return false;
    // Rescan from the byte behind the start byte: the frame's claimed payload may hold the good
    // frames that followed a damaged length field.
    m_resyncing = true;
    ++m_counts.errors;
    sink.error(FrameError::Timeout);
    const std::size_t skipped = skipToNextStart(m_buffer.data(), m_fill);
    parseHeld(skipped, sink, now);
    return true;
}

std::size_t FrameAssembler::parse(const std::uint8_t *data, std::size_t size, Sink &sink)
{
    return m_generation == LinkGeneration::TessaraV4 ? parseV4(data, size, sink)
                                                     : parseV3(data, size, sink);
}

std::size_t FrameAssembler::skipToNextStart(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t start = m_generation == LinkGeneration::TessaraV4 ? TESSARAV4_START_BYTE
                                                                         : TESSARAV3_START_BYTE;
    const void *next = size > 1 ? std::memchr(data + 1, start, size - 1) : nullptr;
    const std::size_t skipped =
        next ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(next) - data) : size;
    m_counts.discardedBytes += skipped;
    return skipped;
}

std::size_t FrameAssembler::skipGarbage(const std::uint8_t *data, std::size_t size, Sink &sink)
{
    if (!m_resyncing) {
        m_resyncing = true;
        ++m_counts.errors;
        sink.error(FrameError::BadHeader);
    }
    return skipToNextStart(data, size);
}

std::size_t FrameAssembler::rejectCandidate(const std::uint8_t *data, std::size_t size,
                                            FrameError error, Sink &sink)
{
    // The candidate's own bytes may hide the start of the next frame (a corrupted length makes
    // a short frame look long), so the search starts again right behind its start byte.
    m_resyncing = true;
    ++m_counts.errors;
    sink.error(error);
    return skipToNextStart(data, size);
}

std::size_t FrameAssembler::parseV4(const std::uint8_t *data, std::size_t size, Sink &sink)
{
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t *f = data + pos;
        const std::size_t avail = size - pos;
        if (f[0] != TESSARAV4_START_BYTE || (avail > 1 && f[1] != TESSARAV4_SYNC_BYTE) ||
            (avail > 2 && f[2] != TESSARAV4_SYNC_BYTE)) {
            pos += skipGarbage(f, avail, sink);
            continue;
        }
        if (avail < TESSARAV4_HEADER_LENGTH) break;
        const std::size_t length = static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH]) |
                                   static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH + 1]) << 8;
        if (length < TESSARAV4_MIN_FRAME_LENGTH || length > TESSARAV4_MAX_FRAME_LENGTH) {
            pos += rejectCandidate(f, avail, FrameError::BadLength, sink);
            continue;
        }
        if (avail < length) break;
        if (CRC16_ComputeChecksum(f, static_cast<std::uint16_t>(length)) != 0) {
            pos += rejectCandidate(f, avail, FrameError::BadCrc, sink);
            continue;
        }
        m_resyncing = false;
        ++m_counts.frames;
        sink.frame({f, length});
        pos += length;
    }
    return pos;
}

std::size_t FrameAssembler::parseV3(const std::uint8_t *data, std::size_t size, Sink &sink)
{
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t *f = data + pos;
        const std::size_t avail = size - pos;
        if (f[0] != TESSARAV3_START_BYTE) {
            pos += skipGarbage(f, avail, sink);
            continue;
        }
        if (avail < TESSARAV3_SHORT_RECORD_LENGTH) break;
        std::size_t length = 0;
        if (f[TESSARAV3_SHORT_RECORD_LENGTH - 1] == TESSARAV3_END_BYTE) {
            length = TESSARAV3_SHORT_RECORD_LENGTH;
        } else {
            if (avail < TESSARAV3_LONG_RECORD_LENGTH) break;
            if (f[TESSARAV3_LONG_RECORD_LENGTH - 1] != TESSARAV3_END_BYTE) {
                pos += rejectCandidate(f, avail, FrameError::BadRecord, sink);
                continue;
            }
            length = TESSARAV3_LONG_RECORD_LENGTH;
        }
        m_resyncing = false;
        ++m_counts.frames;
        sink.frame({f, length});
        pos += length;
    }
    return pos;
}

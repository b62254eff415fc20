#include "link/FrameAssembler.h"

#include "link/Crc16.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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
    m_headerAt = std::numeric_limits<double>::quiet_NaN();
    m_resyncing = false;
    forgetInner();
    m_setAside.clear();
}

void FrameAssembler::feed(std::span<const std::uint8_t> bytes, Sink &sink, double now)
{
    if (bytes.empty()) return;
    m_lastBytesAt = now;
    while (!bytes.empty()) {
        if (m_fill == 0) {
            if (!m_setAside.empty()) feedSetAside(bytes, sink);
            // Nothing held: parse straight from the caller's bytes and keep only the unfinished
            // tail, which is always shorter than the largest frame.
            forgetInner();
            const std::size_t used = parse(bytes.data(), bytes.size(), sink);
            const std::size_t rest = bytes.size() - used;
            assert(rest < kCapacity);
            std::memcpy(m_buffer.data(), bytes.data() + used, rest);
            m_fill = rest;
            m_headerAt = std::numeric_limits<double>::quiet_NaN();  // another frame, if any
            noteHeader(now);
            return;
        }
        const std::size_t n = std::min(kCapacity - m_fill, bytes.size());
        if (!m_setAside.empty()) feedSetAside(bytes.first(n), sink);
        std::memcpy(m_buffer.data() + m_fill, bytes.data(), n);
        m_fill += n;
        bytes = bytes.subspan(n);
        parseHeld(0, sink);
        noteHeader(now);
    }
}

void FrameAssembler::parseHeld(std::size_t from, Sink &sink)
{
    if (from > 0) forgetInner();  // another candidate from here on
    const std::size_t used = from + parse(m_buffer.data() + from, m_fill - from, sink);
    if (used == 0) return;  // still the same unfinished frame
    std::memmove(m_buffer.data(), m_buffer.data() + used, m_fill - used);
    m_fill -= used;
    m_headerAt = std::numeric_limits<double>::quiet_NaN();
    assert(m_fill < kCapacity);
}

void FrameAssembler::noteHeader(double now)
{
    // What is held is always a candidate that passed every check its bytes allow: with a whole
    // header in, its start bytes and length are good.
    if (m_generation == LinkGeneration::TessaraV4 && m_fill >= TESSARAV4_HEADER_LENGTH && std::isnan(m_headerAt))
        m_headerAt = now;
}

double FrameAssembler::deadline() const
{
    if (m_fill == 0 && m_setAside.empty()) return std::numeric_limits<double>::infinity();
    return m_lastBytesAt + kQuietSeconds;
}

double FrameAssembler::frameArrivingSince(double now) const
{
    constexpr double none = -std::numeric_limits<double>::infinity();
    if (m_generation != LinkGeneration::TessaraV4 || m_fill < TESSARAV4_HEADER_LENGTH || std::isnan(m_headerAt))
        return none;
    if (now - m_lastBytesAt > kQuietSeconds) return none;
    const std::size_t length = static_cast<std::size_t>(m_buffer[TESSARAV4_OFFSET_LENGTH]) |
                               static_cast<std::size_t>(m_buffer[TESSARAV4_OFFSET_LENGTH + 1]) << 8;
    if (now > m_headerAt + static_cast<double>(length) / kSlowestBytesPerSecond + kQuietSeconds) return none;
    return m_lastBytesAt;
}

bool FrameAssembler::expire(double now, Sink &sink)
{
    if (!(now >= deadline())) return false;
    // Nothing more of them is coming: the frames set aside were reported when they were.
    m_setAside.clear();
    if (m_fill == 0) return false;
    // Rescan from the byte behind the start byte: the frame's claimed payload may hold the
    // start of a frame that a damaged length field swallowed.
    m_resyncing = true;
    ++m_counts.errors;
    sink.error(FrameError::Timeout);
    const std::size_t skipped = skipToNextStart(m_buffer.data(), m_fill);
    parseHeld(skipped, sink);
    return true;
}

void FrameAssembler::forgetInner()
{
    m_innerScanFrom = 1;
    m_innerPending.clear();
}

bool FrameAssembler::holdsWholeFrame(const std::uint8_t *data, std::size_t avail)
{
    // Frames inside that were not complete at the last look, in the order they end.
    bool found = false;
    std::size_t kept = 0;
    for (const InnerFrame &in : m_innerPending) {
        if (found || in.start + in.length > avail)
            m_innerPending[kept++] = in;
        else
            found = CRC16_ComputeChecksum(data + in.start, static_cast<std::uint16_t>(in.length)) == 0;
    }
    m_innerPending.resize(kept);
    if (found) return true;
    // Starts not looked at yet: those with room for a whole header and its CRC behind it.
    std::size_t p = m_innerScanFrom;
    while (p + TESSARAV4_MIN_FRAME_LENGTH <= avail) {
        const void *next = std::memchr(data + p, TESSARAV4_START_BYTE, avail - TESSARAV4_MIN_FRAME_LENGTH + 1 - p);
        if (!next) {
            p = avail - TESSARAV4_MIN_FRAME_LENGTH + 1;
            break;
        }
        p = static_cast<std::size_t>(static_cast<const std::uint8_t *>(next) - data);
        const std::uint8_t *f = data + p++;
        if (f[1] != TESSARAV4_SYNC_BYTE || f[2] != TESSARAV4_SYNC_BYTE) continue;
        const std::size_t length = static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH]) |
                                   static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH + 1]) << 8;
        if (length < TESSARAV4_MIN_FRAME_LENGTH || length > TESSARAV4_MAX_FRAME_LENGTH) continue;
        if (p - 1 + length > avail) {
            m_innerPending.push_back({p - 1, length});
            continue;
        }
        if (CRC16_ComputeChecksum(f, static_cast<std::uint16_t>(length)) == 0) {
            found = true;
            break;
        }
    }
    m_innerScanFrom = std::max(m_innerScanFrom, p);
    return found;
}

void FrameAssembler::setAside(const std::uint8_t *data, std::size_t avail, std::size_t length)
{
    if (m_setAside.size() >= kMaxSetAside) {
        // The oldest: they are kept in the order their ends come, not the order they came.
        m_setAside.erase(std::min_element(m_setAside.begin(), m_setAside.end(),
                                          [](const SetAside &a, const SetAside &b) { return a.order < b.order; }));
        ++m_counts.setAsideDropped;
    }
    SetAside s;
    s.order = m_setAsideOrder++;
    s.bytes.reserve(length);
    s.bytes.assign(data, data + avail);
    s.length = length;
    m_setAside.push_back(std::move(s));
    ++m_counts.setAside;
}

void FrameAssembler::feedSetAside(std::span<const std::uint8_t> bytes, Sink &sink)
{
    // The one that needs fewest bytes completes first in the stream.
    std::stable_sort(m_setAside.begin(), m_setAside.end(), [](const SetAside &a, const SetAside &b) {
        return a.length - a.bytes.size() < b.length - b.bytes.size();
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_setAside.size(); ++i) {
        SetAside &s = m_setAside[i];
        const std::size_t n = std::min(s.length - s.bytes.size(), bytes.size());
        s.bytes.insert(s.bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (s.bytes.size() < s.length) {
            if (kept != i) m_setAside[kept] = std::move(s);
            ++kept;
            continue;
        }
        // Complete: a whole frame after all, or the damaged one it was taken for (its error was
        // reported when it was set aside).
        if (CRC16_ComputeChecksum(s.bytes.data(), static_cast<std::uint16_t>(s.length)) == 0) {
            ++m_counts.frames;
            ++m_counts.setAsideDelivered;
            sink.frame(s.bytes);
        }
    }
    m_setAside.resize(kept);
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
        if (avail < TESSARAV4_HEADER_LENGTH) {
            if (pos > 0) forgetInner();  // another candidate is held from here on
            break;
        }
        const std::size_t length = static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH]) |
                                   static_cast<std::size_t>(f[TESSARAV4_OFFSET_LENGTH + 1]) << 8;
        if (length < TESSARAV4_MIN_FRAME_LENGTH || length > TESSARAV4_MAX_FRAME_LENGTH) {
            pos += rejectCandidate(f, avail, FrameError::BadLength, sink);
            continue;
        }
        if (avail < length) {
            // Unfinished. A good frame already whole inside its span was swallowed by a damaged
            // length field: that one goes ahead, and this one is set aside.
            if (pos > 0) forgetInner();  // a candidate not looked at before
            if (!holdsWholeFrame(f, avail)) break;
            setAside(f, avail, length);
            pos += rejectCandidate(f, avail, FrameError::BadCrc, sink);
            continue;
        }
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

/*
 * Builds and parses the emulator's link frames: a three-byte start marker, a 16-bit id, a 16-bit
 * total length, the payload and a CRC, all low byte first. encode appends a CRC computed over
 * everything before it. FrameReader collects bytes fed in any pieces, checks each frame's length
 * and CRC, and queues whole frames, which next hands out in arrival order. Payload builds the
 * bytes that go between header and CRC.
 */
#include "tests/emulator/EmuFrame.h"

namespace emu {

std::uint16_t crc16(const std::uint8_t *data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::uint8_t> encode(std::uint16_t id, const std::vector<std::uint8_t> &payload)
{
    // Seven header bytes plus two CRC bytes: a 3-byte payload gives a total of 12, written as 0x0C
    // 0x00.
    const std::size_t total = payload.size() + 9;
    std::vector<std::uint8_t> out = {0x02, 0x55, 0x55, static_cast<std::uint8_t>(id & 0xFF),
                                     static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(total & 0xFF),
                                     static_cast<std::uint8_t>(total >> 8)};
    out.insert(out.end(), payload.begin(), payload.end());
    const std::uint16_t crc = crc16(out.data(), out.size());
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

std::vector<std::uint8_t> encode(const Frame &f) { return encode(f.id, f.payload); }

void FrameReader::feed(const std::uint8_t *data, std::size_t n)
{
    m_buf.insert(m_buf.end(), data, data + n);
    std::size_t pos = 0;
    while (m_buf.size() - pos >= 7) {
        const std::uint8_t *p = m_buf.data() + pos;
        if (p[0] != 0x02 || p[1] != 0x55 || p[2] != 0x55) {
            ++pos;
            continue;
        }
        // A length below 9 cannot hold header and CRC. A bad length costs only one byte, so a real
        // marker right after it is still found.
        const std::size_t total = p[5] | (p[6] << 8);
        if (total < 9 || total > 8192) {
            ++m_bad;
            ++pos;
            continue;
        }
        // An incomplete frame stops the scan and keeps its bytes for the next feed.
        if (m_buf.size() - pos < total) break;
        // Running the CRC over the whole frame, including its own CRC bytes sent low byte first,
        // gives 0 when they match.
        if (crc16(p, total) != 0) {
            ++m_bad;
            ++pos;
            continue;
        }
        Frame f;
        f.id = static_cast<std::uint16_t>(p[3] | (p[4] << 8));
        f.payload.assign(p + 7, p + total - 2);
        m_ready.push_back(std::move(f));
        pos += total;
    }
    // Drops only what was consumed or skipped; a partial frame or fewer than 7 trailing bytes stay
    // buffered.
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<long>(pos));
}

bool FrameReader::next(Frame &out)
{
    if (m_ready.empty()) return false;
    out = std::move(m_ready.front());
    m_ready.erase(m_ready.begin());
    return true;
}

Payload &Payload::u8(std::uint8_t v)
{
    bytes.push_back(v);
    return *this;
}
Payload &Payload::u16(std::uint16_t v)
{
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}
Payload &Payload::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}
Payload &Payload::text(const std::string &s, std::size_t width)
{
    // Pads with zero bytes or cuts to exactly width: "ab" at width 4 gives 'a', 'b', 0, 0.
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    return *this;
}
Payload &Payload::raw(const std::vector<std::uint8_t> &b)
{
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

} // namespace emu

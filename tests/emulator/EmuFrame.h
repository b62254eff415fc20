#pragma once
// The emulator's own frame codec: written from the wire format alone and sharing no code with
// the program's link layer, so a fault on one side is not mirrored on the other.

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct Frame {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> payload;
};

// CRC-16/MODBUS, computed bit by bit (the program uses a table).
std::uint16_t crc16(const std::uint8_t *data, std::size_t n);
// 0x02 0x55 0x55, id, total length, payload, CRC low byte first.
std::vector<std::uint8_t> encode(const Frame &f);
std::vector<std::uint8_t> encode(std::uint16_t id, const std::vector<std::uint8_t> &payload);

// Finds frames in a byte stream fed in any pieces; bytes that cannot start a frame are skipped.
class FrameReader {
public:
    void feed(const std::uint8_t *data, std::size_t n);
    bool next(Frame &out);
    int badFrames() const { return m_bad; }

private:
    std::vector<std::uint8_t> m_buf;
    std::vector<Frame> m_ready;
    int m_bad = 0;
};

// Little-endian payload building.
struct Payload {
    std::vector<std::uint8_t> bytes;
    Payload &u8(std::uint8_t v);
    Payload &u16(std::uint16_t v);
    Payload &u32(std::uint32_t v);
    Payload &i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Payload &text(const std::string &s, std::size_t width);
    Payload &raw(const std::vector<std::uint8_t> &b);
};

} // namespace emu

#pragma once
// Frames for the link tests, built here from the byte layout with a bit-by-bit CRC, so a fault
// in the program's table-driven CRC or frame builder is not mirrored by the tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t referenceCrc(const std::uint8_t *data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// A frame with `payloadSize` payload bytes (a pattern seeded by the id); the length field can be
// forced to a wrong value.
inline Bytes frame(std::uint16_t id, std::size_t payloadSize, long lengthField = -1)
{
    const std::size_t n = payloadSize + 9;
    const auto len = static_cast<std::uint16_t>(lengthField < 0 ? n : lengthField);
    Bytes f = {0x02, 0x55, 0x55, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
               static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8)};
    for (std::size_t i = 0; i < payloadSize; ++i)
        f.push_back(static_cast<std::uint8_t>(id * 31 + i * 7));
    const std::uint16_t crc = referenceCrc(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

inline Bytes withBadCrc(Bytes f)
{
    f.back() ^= 0x5A;
    return f;
}

inline void append(Bytes &to, const Bytes &what) { to.insert(to.end(), what.begin(), what.end()); }

} // namespace linktest

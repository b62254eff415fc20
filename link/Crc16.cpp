#include "link/Crc16.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::uint16_t kPolynomial = 0xA001;

// kTables[0] is the usual 256-entry table of the reflected polynomial; kTables[k] advances an
// entry by k more zero bytes, so eight bytes can be folded in with eight independent look-ups
// instead of a chain of eight dependent ones (the per-byte chain alone is too slow for a link
// running flat out).
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            c = static_cast<std::uint16_t>((c & 1) ? (c >> 1) ^ kPolynomial : c >> 1);
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
        }
    return t;
}

constexpr Tables kTables = makeTables();
static_assert(kTables[0][1] == 0xC0C1 && kTables[0][255] == 0x4040);

} // namespace

std::uint16_t CRC16_Update(const std::uint8_t *data, std::uint16_t length, int continueCrc,
                           std::uint16_t crc)
{
    std::uint32_t c = continueCrc ? crc : 0xFFFF;
    if (!data) return static_cast<std::uint16_t>(c);
    const std::uint8_t *p = data;
    std::size_t n = length;
    while (n >= 8) {
        c ^= static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
        c = kTables[7][c & 0xFF] ^ kTables[6][c >> 8] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^
            kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) c = (c >> 8) ^ kTables[0][(*p++ ^ c) & 0xFF];
    return static_cast<std::uint16_t>(c);
}

std::uint16_t CRC16_ComputeChecksum(const std::uint8_t *data, std::uint16_t length)
{
    return CRC16_Update(data, length, 0, 0xFFFF);
}

std::uint16_t CRC16_UpdateChecksum(const std::uint8_t *data, std::uint16_t length,
                                   std::uint16_t crc)
{
    return CRC16_Update(data, length, 1, crc);
}

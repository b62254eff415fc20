/*
 * Checks the link layer's CRC-16 three ways: against fixed values, against a bitwise reference
 * over random data, and against itself when one checksum is computed over a first part of a buffer
 * and carried on over the rest, which must equal the checksum of the whole buffer.
 */
#include "link/Crc16.h"
#include "tests/link/LinkTestFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using linktest::Bytes;

TEST(Crc16, KnownValues)
{
    const char *digits = "123456789";
    EXPECT_EQ(CRC16_ComputeChecksum(reinterpret_cast<const std::uint8_t *>(digits), 9), 0x4B37);
    // With zero length the start value 0xFFFF comes back unchanged, and a null pointer is
    // accepted.
    EXPECT_EQ(CRC16_ComputeChecksum(nullptr, 0), 0xFFFF);
    const std::uint8_t zero = 0;
    EXPECT_EQ(CRC16_ComputeChecksum(&zero, 1), 0x40BF);
    // A frame with its CRC stored low byte first checks to 0.
    const Bytes f = linktest::frame(0x0201, 20);
    EXPECT_EQ(CRC16_ComputeChecksum(f.data(), static_cast<std::uint16_t>(f.size())), 0);
}

TEST(Crc16, MatchesBitwiseReferenceForEveryLengthAndSplit)
{
    // The fixed seed gives the same random data on every run, so any failure repeats.
    std::mt19937 rng(7);
    Bytes data(8192);
    for (auto &b : data) b = static_cast<std::uint8_t>(rng());
    // Every length up to 40 exercises the eight-byte steps and every tail length.
    for (std::size_t n = 0; n <= 40; ++n)
        ASSERT_EQ(CRC16_ComputeChecksum(data.data(), static_cast<std::uint16_t>(n)),
                  linktest::referenceCrc(data.data(), n)) << "length " << n;
    const std::uint16_t whole = CRC16_ComputeChecksum(data.data(), 8192);
    EXPECT_EQ(whole, linktest::referenceCrc(data.data(), data.size()));
    // Cuts at 1, 7, 8 and 9 fall around the eight-byte step; 4095 and 8191 fall near the middle
    // and the end.
    for (std::uint16_t split : {1, 7, 8, 9, 4095, 8191}) {
        const std::uint16_t first = CRC16_ComputeChecksum(data.data(), split);
        EXPECT_EQ(CRC16_UpdateChecksum(data.data() + split, static_cast<std::uint16_t>(8192 - split),
                                       first), whole) << "split " << split;
        EXPECT_EQ(CRC16_Update(data.data() + split, static_cast<std::uint16_t>(8192 - split), 1,
                               first), whole);
    }
    // Without the continue flag the running value is ignored.
    EXPECT_EQ(CRC16_Update(data.data(), 100, 0, 0x1234), CRC16_ComputeChecksum(data.data(), 100));
}

/*
 * Tests the transmit buffer module. A module-wide buffer is adopted with CreateNewBuffer, and each
 * Add function returns the bytes it wrote, or 0 when the value does not fit. A running CRC-16
 * follows the written bytes and is compared with linktest::referenceCrc. The fixture initialises
 * and frees the module around every test, and adopt() fills the buffer with 0xCC first so
 * untouched bytes can be spotted. Collector is a FrameAssembler sink that keeps complete frames
 * and counts errors, used to show that a built frame parses back.
 */
#include "link/FrameAssembler.h"
#include "link/SerBufIF.h"
#include "link/TxBuffer.h"
#include "tests/link/LinkTestFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using linktest::Bytes;

namespace {

class TxBufferTest : public ::testing::Test {
protected:
    void SetUp() override { TXBUFFER_Init(); }
    // Freeing after each test keeps an adopted buffer from leaking into the next one.
    void TearDown() override { TXBUFFER_FreeBuffer(); }

    // Ownership of the buffer moves to the module, and CreateNewBuffer reports success as 0;
    // adopting again replaces the buffer and starts the byte count at zero, which the
    // FixedLengthStrings loop relies on.
    void adopt(std::uint16_t capacity)
    {
        auto buf = std::make_unique<std::uint8_t[]>(capacity);
        std::memset(buf.get(), 0xCC, capacity);
        ASSERT_EQ(TXBUFFER_CreateNewBuffer(std::move(buf), capacity), 0);
    }
    Bytes written() const
    {
        const std::uint8_t *b = TXBUFFER_GetBuffer();
        // Only the bytes up to the current count, not the whole capacity.
        return Bytes(b, b + TXBUFFER_GetBytesInBuffer());
    }
    void expectRunningCrcMatches() const
    {
        const Bytes w = written();
        // The module's CRC must equal a reference CRC over exactly the bytes written so far.
        EXPECT_EQ(TXBUFFER_GetCRC16(), linktest::referenceCrc(w.data(), w.size()));
    }
};

class Collector final : public FrameAssembler::Sink {
public:
    std::vector<Bytes> frames;
    int errors = 0;
    void frame(std::span<const std::uint8_t> f) override { frames.emplace_back(f.begin(), f.end()); }
    void error(FrameError) override { ++errors; }
};

} // namespace

TEST_F(TxBufferTest, BuiltFrameRoundTripsThroughAssemblerAndCursor)
{
    // Layout: 1 + 2 + 2 + 2 (length at offset 5) + 4 + 2 + 8 + 3 = 24 bytes before the CRC.
    adopt(64);
    EXPECT_EQ(TXBUFFER_Add_UINT8(0x02), 1);
    EXPECT_EQ(TXBUFFER_Add_UINT16(0x5555), 2);
    EXPECT_EQ(TXBUFFER_Add_UINT16(0x8207), 2);
    EXPECT_EQ(TXBUFFER_Add_UINT16(0), 2);  // length, patched below
    EXPECT_EQ(TXBUFFER_Add_UINT32(0xDEADBEEF), 4);
    EXPECT_EQ(TXBUFFER_Add_UINT16(0xFFFE), 2);
    EXPECT_EQ(TXBUFFER_AddFixedLengthString("Steel", 8, 0), 8);
    const std::uint8_t raw[3] = {9, 8, 7};
    EXPECT_EQ(TXBUFFER_AddByteArray(raw, 3), 3);
    expectRunningCrcMatches();

    const std::uint16_t count = TXBUFFER_GetBytesInBuffer();
    // The length is the count plus the 2 CRC bytes still to come, so 24 + 2 = 26, written in place
    // at offset 5.
    EXPECT_EQ(TXBUFFER_AddAt_UINT16(5, static_cast<std::uint16_t>(count + 2)), 2);
    EXPECT_EQ(TXBUFFER_GetBytesInBuffer(), count) << "patching moves nothing";
    // The running CRC covered the zero placeholder, so it is rebuilt over the first count bytes
    // after the patch, and the module's CRC then equals the result.
    const std::uint16_t crc = TXBUFFER_ReComputeCRC16(count);
    EXPECT_EQ(TXBUFFER_GetCRC16(), crc);
    EXPECT_EQ(TXBUFFER_Add_UINT16(crc), 2);

    const std::uint16_t total = TXBUFFER_GetBytesInBuffer();
    // Release hands ownership back to the caller; the module has no buffer left, so any further
    // Add writes nothing.
    std::unique_ptr<std::uint8_t[]> frame = TXBUFFER_ReleaseBuffer();
    ASSERT_TRUE(frame);
    EXPECT_EQ(TXBUFFER_GetBuffer(), nullptr);
    EXPECT_EQ(TXBUFFER_Add_UINT8(1), 0) << "nothing adopted after the release";

    FrameAssembler assembler;
    Collector sink;
    // The assembler must see the 26 bytes as exactly one frame with no errors.
    assembler.feed({frame.get(), total}, sink);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.errors, 0);

    SerBufIFPtr c(SERBUFIF_Create(frame.get(), total));
    // Skips the 0x02 byte and the 0x5555 word.
    SERBUFIF_MoveForward(c.get(), 3);
    EXPECT_EQ(static_cast<std::uint16_t>(SERBUFIF_GetINT16(c.get())), 0x8207);
    // The patched length reads back as 26, the whole frame.
    EXPECT_EQ(SERBUFIF_GetINT16(c.get()), total);
    EXPECT_EQ(static_cast<std::uint32_t>(SERBUFIF_GetINT32(c.get())), 0xDEADBEEFu);
    // 0xFFFE read as a signed 16-bit value is -2.
    EXPECT_EQ(SERBUFIF_GetINT16(c.get()), -2);
    char name[8];
    // Returns the 5 characters; the cursor moves past them and the terminator, 6 of the field's 8
    // bytes.
    EXPECT_EQ(SERBUFIF_GetVariableLengthNTString(c.get(), name, sizeof name), 5);
    EXPECT_STREQ(name, "Steel");
    SERBUFIF_MoveForward(c.get(), 2);  // the rest of the 8-byte field
    std::uint8_t back[3];
    SERBUFIF_GetBYTEARRAY(c.get(), back, 3);
    EXPECT_EQ(std::memcmp(back, raw, 3), 0);
    // The two bytes left are the CRC.
    EXPECT_EQ(SERBUFIF_GetBytesLeft(c.get()), 2);
    EXPECT_FALSE(SERBUFIF_HasOverrun(c.get()));
}

TEST_F(TxBufferTest, FixedLengthStrings)
{
    struct Case {
        const char *text;
        std::uint16_t width, flags;
        Bytes expected;
    };
    // Shorter text is zero-padded to the width. TXBUFFER_FLAG_TERMINATE keeps the last byte for a
    // zero, cutting "ABCDE" to "ABCD". Without the flag, text as long as the width gets no
    // terminator, and longer text is cut to the width. In every case the call returns the full
    // width.
    const Case cases[] = {
        {"ABC", 5, 0, {'A', 'B', 'C', 0, 0}},
        {"ABCDE", 5, TXBUFFER_FLAG_TERMINATE, {'A', 'B', 'C', 'D', 0}},
        {"ABCDE", 5, 0, {'A', 'B', 'C', 'D', 'E'}},
        {"ABCDEFGH", 3, 0, {'A', 'B', 'C'}},
        {"", 2, 0, {0, 0}},
    };
    for (const Case &c : cases) {
        adopt(16);
        EXPECT_EQ(TXBUFFER_AddFixedLengthString(c.text, c.width, c.flags), c.width) << c.text;
        EXPECT_EQ(written(), c.expected) << c.text;
        expectRunningCrcMatches();
    }
}

TEST_F(TxBufferTest, NothingIsWrittenPastTheCapacity)
{
    // Capacity 10 with 9 bytes written leaves room for exactly one more byte.
    adopt(10);
    const std::uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(TXBUFFER_AddByteArray(nine, 9), 9);
    const std::uint16_t crc = TXBUFFER_GetCRC16();

    // Each of these needs at least two bytes and is refused whole, with no partial write; the
    // AddAt at offset 9 would run past the end.
    EXPECT_EQ(TXBUFFER_Add_UINT16(0xABCD), 0);
    EXPECT_EQ(TXBUFFER_Add_UINT32(1), 0);
    EXPECT_EQ(TXBUFFER_AddByteArray(nine, 2), 0);
    EXPECT_EQ(TXBUFFER_AddFixedLengthString("AB", 2, 0), 0);
    EXPECT_EQ(TXBUFFER_AddAt_UINT16(9, 0xABCD), 0);
    // MovePosition returns the resulting count and refuses a move that would reach the capacity or
    // go below zero, whereas an Add may fill the last byte.
    EXPECT_EQ(TXBUFFER_MovePosition(1), 9) << "the count must stay below the capacity";
    EXPECT_EQ(TXBUFFER_MovePosition(-10), 9) << "nor go below the start";
    EXPECT_EQ(TXBUFFER_GetBytesInBuffer(), 9);
    EXPECT_EQ(TXBUFFER_GetCRC16(), crc);
    EXPECT_EQ(TXBUFFER_GetBuffer()[9], 0xCC) << "the last byte was never touched";

    EXPECT_EQ(TXBUFFER_Add_UINT8(10), 1) << "the last byte still fits";
    // Offsets 8 and 9 are both inside the buffer, so patching the last two bytes is allowed.
    EXPECT_EQ(TXBUFFER_AddAt_UINT16(8, 0x0B0A), 2);
    EXPECT_EQ(TXBUFFER_ReComputeCRC16(60000), linktest::referenceCrc(TXBUFFER_GetBuffer(), 10))
        << "a count beyond the buffer is cut to it";

    // Reset returns the buffer's start, empties it and puts the CRC back to its 0xFFFF starting
    // value.
    EXPECT_EQ(TXBUFFER_ResetBuffer(), TXBUFFER_GetBuffer());
    EXPECT_EQ(TXBUFFER_GetBytesInBuffer(), 0);
    EXPECT_EQ(TXBUFFER_GetCRC16(), 0xFFFF);
    // Moving forward counts the four bytes passed over (now 1, 2, 3, 4) into the running CRC, as
    // the check below shows.
    EXPECT_EQ(TXBUFFER_MovePosition(4), 4);
    expectRunningCrcMatches();
    // A null buffer is rejected with -1.
    EXPECT_EQ(TXBUFFER_CreateNewBuffer(nullptr, 10), -1);
}

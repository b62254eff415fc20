/*
 * Tests a little-endian ByteWriter that appends to a vector and a ByteReader that reads it back:
 * values round-trip exactly, an overrun fails for good and yields zeros without moving the
 * position, and fixed-width text fields keep room for a terminator.
 */
#include "platform/ByteIO.h"

#include <gtest/gtest.h>

using platform::ByteReader;
using platform::ByteWriter;

TEST(ByteIO, RoundTripsLittleEndianValues)
{
    std::vector<std::uint8_t> buf;
    ByteWriter w(buf);
    w.u8(0xAB);
    w.i16(-2);
    w.u32(0x11223344);
    w.i32(-5);
    w.f64(12.5);
    w.f32(-0.25f);
    w.text("abc", 6);
    // The text field takes its whole width of 6 bytes, not just the 3 letters: 1+2+4+4+8+4+6 = 29.
    ASSERT_EQ(buf.size(), 1u + 2 + 4 + 4 + 8 + 4 + 6);
    EXPECT_EQ(buf[3], 0x44);  // low byte first
    EXPECT_EQ(buf[6], 0x11);

    ByteReader r(buf);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.u32(), 0x11223344u);
    EXPECT_EQ(r.i32(), -5);
    EXPECT_EQ(r.f64(), 12.5);
    EXPECT_EQ(r.f32(), -0.25f);
    char text[6];
    EXPECT_TRUE(r.text(text));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteIO, OverrunFailsStickyAndYieldsZeros)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.u16(), 0x0201);
    // After u16 the position is 2; u32 needs 4 bytes with only 1 left, so it returns 0 and the
    // position stays at 2.
    EXPECT_EQ(r.u32(), 0u);  // only one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);    // stays failed although a byte remains
    EXPECT_EQ(r.pos(), 2u);
}

TEST(ByteIO, TextFieldWithoutZeroIsTerminatedAtItsWidth)
{
    const std::uint8_t bytes[] = {'A', 'B', 'C', 'D', 'E'};
    ByteReader r(bytes, sizeof bytes);
    char field[4];
    EXPECT_TRUE(r.text(field, sizeof field, 4));
    EXPECT_STREQ(field, "ABC");  // last byte of the field gives way to the terminator
    EXPECT_EQ(r.pos(), 4u);
    char more[4];
    EXPECT_FALSE(r.text(more, sizeof more, 4));  // only one byte left
    EXPECT_STREQ(more, "");
}

TEST(ByteIO, CopyTextIsBoundedAndTerminated)
{
    char dst[4];
    platform::copyText(dst, "longer");
    EXPECT_STREQ(dst, "lon");
    platform::copyText(dst, nullptr);
    EXPECT_STREQ(dst, "");
}

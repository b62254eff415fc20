/*
 * Tests the SerBufIF cursor, which reads little-endian integers, byte arrays and zero-terminated
 * strings from a frame in order. The tests cover four things: reads in sequence, reads past the
 * frame end, string bounding and termination, and null or negative-length frames. Each test builds
 * a Frame, takes a cursor over its bytes and reads through the SERBUFIF_ calls. It then checks the
 * bytes left, the buffer position and the overrun flag.
 */
#include "link/SerBufIF.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The frame sits in a heap block of exactly its size, so AddressSanitizer catches any read
// past its end.
struct Frame {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int32_t length;
    explicit Frame(std::vector<std::uint8_t> v)
        : bytes(std::make_unique<std::uint8_t[]>(v.size())),
          length(static_cast<std::int32_t>(v.size()))
    {
        std::memcpy(bytes.get(), v.data(), v.size());
    }
    // Each call makes a fresh cursor at the frame start over the same bytes, so the Frame must
    // outlive every cursor it hands out.
    SerBufIFPtr cursor() const { return SerBufIFPtr(SERBUFIF_Create(bytes.get(), length)); }
};

} // namespace

TEST(SerBufIF, ReadsLittleEndianInOrder)
{
    // Traced: 0xFE read as INT8 is -2, bytes 34 12 give 0x1234, and 78 56 34 12 give 0x12345678.
    // Then come AA BB and "hi" with its zero, which is 12 of the 13 bytes, leaving only 'x'.
    const Frame f({0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 'h', 'i', 0, 'x'});
    auto c = f.cursor();
    EXPECT_EQ(SERBUFIF_GetINT8(c.get()), -2);
    EXPECT_EQ(SERBUFIF_GetINT16(c.get()), 0x1234);
    EXPECT_EQ(SERBUFIF_GetINT32(c.get()), 0x12345678);
    std::uint8_t two[2];
    SERBUFIF_GetBYTEARRAY(c.get(), two, 2);
    EXPECT_EQ(two[0], 0xAA);
    EXPECT_EQ(two[1], 0xBB);
    char text[8];
    // The result counts characters before the terminator, yet the zero itself is consumed too,
    // which is why the next byte is 'x'.
    EXPECT_EQ(SERBUFIF_GetVariableLengthNTString(c.get(), text, sizeof text), 2);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(*SERBUFIF_GetBuff(c.get()), 'x');
    EXPECT_EQ(SERBUFIF_GetBytesLeft(c.get()), 1);
    EXPECT_FALSE(SERBUFIF_HasOverrun(c.get()));
}

TEST(SerBufIF, ReadsPastTheEndStayInsideAndYieldZeros)
{
    // Each read starts with `left` bytes of the frame unread and wants more than that.
    struct Case {
        const char *name;
        int left;
        // Cases with no value of their own store 0 on success, so the shared check of 0 covers
        // them.
        void (*read)(SerBufIF *, std::int64_t *value);
    };
    const Case cases[] = {
        {"INT8 at the end", 0, [](SerBufIF *c, std::int64_t *v) { *v = SERBUFIF_GetINT8(c); }},
        {"INT16 with one byte", 1, [](SerBufIF *c, std::int64_t *v) { *v = SERBUFIF_GetINT16(c); }},
        {"INT32 with three bytes", 3,
         [](SerBufIF *c, std::int64_t *v) { *v = SERBUFIF_GetINT32(c); }},
        {"skip past the end", 2, [](SerBufIF *c, std::int64_t *v) {
             SERBUFIF_MoveForward(c, 60000);
             *v = 0;
         }},
        {"byte array longer than the rest", 2, [](SerBufIF *c, std::int64_t *v) {
             std::uint8_t dst[6];
             std::memset(dst, 0xEE, sizeof dst);
             SERBUFIF_GetBYTEARRAY(c, dst, 6);
             // The two bytes present, then zeros, never the 0xEE left behind.
             *v = dst[0] == 0x11 && dst[1] == 0x11 && dst[2] == 0 && dst[5] == 0 ? 0 : -1;
         }},
    };
    for (const Case &tc : cases) {
        const Frame f(std::vector<std::uint8_t>(8, 0x11));
        auto c = f.cursor();
        // Leaves exactly tc.left bytes unread; for example, left 3 skips 5 of the 8 bytes.
        SERBUFIF_MoveForward(c.get(), static_cast<std::uint16_t>(8 - tc.left));
        ASSERT_FALSE(SERBUFIF_HasOverrun(c.get())) << tc.name;
        std::int64_t value = -1;
        tc.read(c.get(), &value);
        EXPECT_EQ(value, 0) << tc.name;
        EXPECT_TRUE(SERBUFIF_HasOverrun(c.get())) << tc.name;
        EXPECT_EQ(SERBUFIF_GetBytesLeft(c.get()), 0) << tc.name;
        // After an overrun the position rests one past the last byte, never further.
        EXPECT_EQ(SERBUFIF_GetBuff(c.get()), f.bytes.get() + f.length) << tc.name;
        EXPECT_EQ(SERBUFIF_GetINT32(c.get()), 0) << tc.name << ": later reads stay at the end";
    }
}

TEST(SerBufIF, StringsAlwaysEndTerminated)
{
    struct Case {
        const char *name;
        std::vector<std::uint8_t> frame;
        std::int32_t max;
        const char *text;      // what dst holds
        std::int32_t result;   // characters before the terminator
        std::int32_t consumed; // bytes the cursor moved
        bool overrun;
    };
    const Case cases[] = {
        {"zero inside max", {'a', 'b', 0, 'c'}, 8, "ab", 2, 3, false},
        {"empty text", {0, 'c'}, 8, "", 0, 1, false},
        {"zero is the last byte allowed", {'a', 'b', 'c', 0, 'd'}, 4, "abc", 3, 4, false},
        {"no zero within max", {'a', 'b', 'c', 'd', 'e', 'f'}, 4, "abc", 3, 4, false},
        {"frame ends inside the text", {'a', 'b'}, 8, "ab", 2, 2, true},
        {"room for the zero only", {'a', 'b'}, 1, "", 0, 1, false},
    };
    for (const Case &tc : cases) {
        const Frame f(tc.frame);
        auto c = f.cursor();
        char dst[16];
        std::memset(dst, 'Z', sizeof dst);
        EXPECT_EQ(SERBUFIF_GetVariableLengthNTString(c.get(), dst, tc.max), tc.result) << tc.name;
        EXPECT_STREQ(dst, tc.text) << tc.name;
        EXPECT_EQ(dst[tc.max], 'Z') << tc.name << ": nothing written past max";
        EXPECT_EQ(f.length - SERBUFIF_GetBytesLeft(c.get()), tc.consumed) << tc.name;
        EXPECT_EQ(SERBUFIF_HasOverrun(c.get()) != 0, tc.overrun) << tc.name;
    }
}

TEST(SerBufIF, EmptyAndMissingFramesReadNothing)
{
    // A null buffer reads as empty even with a positive length, while a negative length flags
    // overrun on the first read.
    SerBufIFPtr none(SERBUFIF_Create(nullptr, 10));
    EXPECT_EQ(SERBUFIF_GetBytesLeft(none.get()), 0);
    EXPECT_EQ(SERBUFIF_GetINT16(none.get()), 0);
    const std::uint8_t one = 7;
    SerBufIFPtr negative(SERBUFIF_Create(&one, -5));
    EXPECT_EQ(SERBUFIF_GetINT8(negative.get()), 0);
    EXPECT_TRUE(SERBUFIF_HasOverrun(negative.get()));
    char dst[4] = "xyz";
    // Even with a null cursor, dst gets an empty terminated string and the call returns 0.
    EXPECT_EQ(SERBUFIF_GetVariableLengthNTString(nullptr, dst, 4), 0);
    EXPECT_STREQ(dst, "");
}

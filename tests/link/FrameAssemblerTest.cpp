#include "link/FrameAssembler.h"
#include "tests/link/LinkTestFrames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using linktest::Bytes;

namespace {

// What came out of an assembler, in stream order: a frame's bytes or an error's name.
struct Outcome {
    Bytes frame;
    std::string error;
    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Outcome &o)
{
    if (!o.error.empty()) return os << "error " << o.error;
    return os << "frame of " << o.frame.size() << " bytes";
}

class Collector final : public FrameAssembler::Sink {
public:
    std::vector<Outcome> out;
    void frame(std::span<const std::uint8_t> f) override
    {
        out.push_back({Bytes(f.begin(), f.end()), {}});
    }
    void error(FrameError e) override { out.push_back({{}, FRAMEASSEMBLER_ErrorText(e)}); }
};

Outcome good(const Bytes &f) { return {f, {}}; }
Outcome bad(FrameError e) { return {{}, FRAMEASSEMBLER_ErrorText(e)}; }

// Feeds `stream` cut at the given positions (ascending) through a fresh assembler.
std::vector<Outcome> feedSplit(LinkGeneration gen, const Bytes &stream,
                               const std::vector<std::size_t> &cuts, std::size_t *held = nullptr)
{
    FrameAssembler a(gen);
    Collector c;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        a.feed(std::span(stream).subspan(from, cut - from), c);
        from = cut;
    }
    a.feed(std::span(stream).subspan(from), c);
    if (held) *held = a.held();
    return c.out;
}

std::vector<std::size_t> everyByte(std::size_t n)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < n; ++i) cuts.push_back(i);
    return cuts;
}

// The outcome must not depend on how the port happened to split the stream: all at once, byte
// by byte, at every single cut and at random cuts.
void expectSameForEverySplit(LinkGeneration gen, const Bytes &stream,
                             const std::vector<Outcome> &expected, bool everySingleCut)
{
    EXPECT_EQ(feedSplit(gen, stream, {}), expected) << "all in one";
    EXPECT_EQ(feedSplit(gen, stream, everyByte(stream.size())), expected) << "byte by byte";
    if (everySingleCut) {
        for (std::size_t cut = 1; cut < stream.size(); ++cut)
            ASSERT_EQ(feedSplit(gen, stream, {cut}), expected) << "cut at " << cut;
    }
    std::mt19937 rng(1234);
    for (int run = 0; run < 50; ++run) {
        std::vector<std::size_t> cuts;
        std::size_t pos = 0;
        for (;;) {
            pos += 1 + rng() % 3000;
            if (pos >= stream.size()) break;
            cuts.push_back(pos);
        }
        ASSERT_EQ(feedSplit(gen, stream, cuts), expected) << "random run " << run;
    }
}

} // namespace

TEST(FrameAssembler, FramesBackToBackComeOutWholeHoweverSplit)
{
    // Sizes from the smallest to the largest frame; a frame directly behind another must never
    // be lost, whichever read it arrives in.
    const std::vector<Bytes> frames = {linktest::frame(0x0001, 0), linktest::frame(0x0202, 1),
                                       linktest::frame(0x0403, 8183), linktest::frame(0x0504, 300),
                                       linktest::frame(0x0605, 0)};
    Bytes stream;
    std::vector<Outcome> expected;
    for (const Bytes &f : frames) {
        linktest::append(stream, f);
        expected.push_back(good(f));
    }
    expectSameForEverySplit(LinkGeneration::TessaraV4, stream, expected, false);

    // Without the largest frame, short enough to cut at every position.
    Bytes small;
    std::vector<Outcome> smallExpected;
    for (const Bytes &f : {frames[0], frames[1], frames[3], frames[4]}) {
        linktest::append(small, f);
        smallExpected.push_back(good(f));
    }
    expectSameForEverySplit(LinkGeneration::TessaraV4, small, smallExpected, true);
}

TEST(FrameAssembler, BadInputCostsOneErrorAndNoGoodFrame)
{
    const Bytes a = linktest::frame(0x0201, 12);
    const Bytes b = linktest::frame(0x0202, 40);
    const Bytes c = linktest::frame(0x0203, 0);
    Bytes truncated = linktest::frame(0x0204, 60);
    truncated.resize(30);

    Bytes stream;
    linktest::append(stream, {0x13, 0x02, 0x55, 0x00, 0xFF});  // garbage, one near-miss start
    linktest::append(stream, a);
    linktest::append(stream, linktest::withBadCrc(linktest::frame(0x0205, 30)));
    linktest::append(stream, b);
    linktest::append(stream, linktest::frame(0x0206, 0, 8));     // length field 8
    linktest::append(stream, linktest::frame(0x0207, 0, 8193));  // length field 8193
    linktest::append(stream, c);
    linktest::append(stream, truncated);  // its length reaches into the frames behind it
    linktest::append(stream, a);
    linktest::append(stream, b);
    linktest::append(stream, {0x02, 0x55});  // the start of a frame still to come

    const std::vector<Outcome> expected = {
        bad(FrameError::BadHeader), good(a),
        bad(FrameError::BadCrc),    good(b),
        bad(FrameError::BadLength), bad(FrameError::BadLength),
        good(c),                    bad(FrameError::BadCrc),
        good(a),                    good(b),
    };
    expectSameForEverySplit(LinkGeneration::TessaraV4, stream, expected, true);

    std::size_t held = 0;
    feedSplit(LinkGeneration::TessaraV4, stream, {}, &held);
    EXPECT_EQ(held, 2u) << "the unfinished frame waits for its rest";
}

TEST(FrameAssembler, LengthLimitsAndErrorCounts)
{
    struct Case {
        const char *name;
        Bytes stream;
        std::uint64_t frames, errors;
    };
    const Bytes ok = linktest::frame(0x0001, 5);
    Bytes fourBad, threeBadThenGood, garbageRun(500, 0xAA);
    for (int i = 0; i < 4; ++i) linktest::append(fourBad, linktest::withBadCrc(ok));
    for (int i = 0; i < 3; ++i) linktest::append(threeBadThenGood, linktest::withBadCrc(ok));
    linktest::append(threeBadThenGood, ok);
    const Case cases[] = {
        {"length 9", linktest::frame(1, 0), 1, 0},
        {"length 8192", linktest::frame(1, 8183), 1, 0},
        {"length 8", linktest::frame(1, 0, 8), 0, 1},
        {"length 8193", linktest::frame(1, 8184, 8193), 0, 1},
        {"four bad frames in a row", fourBad, 0, 4},
        {"three bad frames and a good one", threeBadThenGood, 1, 3},
        {"a long run of garbage", garbageRun, 0, 1},
        {"last CRC byte wrong", linktest::withBadCrc(ok), 0, 1},
    };
    for (const Case &c : cases) {
        FrameAssembler a;
        Collector sink;
        a.feed(c.stream, sink);
        EXPECT_EQ(a.counts().frames, c.frames) << c.name;
        EXPECT_EQ(a.counts().errors, c.errors) << c.name;
        EXPECT_EQ(a.held(), 0u) << c.name;
    }
}

TEST(FrameAssembler, ResetDropsOnlyTheUnfinishedFrame)
{
    const Bytes f = linktest::frame(0x0301, 50);
    FrameAssembler a;
    Collector c;
    a.feed(std::span(f).first(30), c);
    EXPECT_EQ(a.held(), 30u);
    a.reset();
    a.feed(f, c);
    ASSERT_EQ(c.out.size(), 1u);
    EXPECT_EQ(c.out[0], good(f));
}

TEST(FrameAssembler, Version3Records)
{
    const Bytes shortRec = {0x01, 0x42, 0x17};
    const Bytes longRec = {0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x17};
    Bytes stream = shortRec;
    linktest::append(stream, longRec);
    linktest::append(stream, {0x55});  // stray byte
    linktest::append(stream, shortRec);
    linktest::append(stream, {0x01, 0x33, 0x16, 0x05, 0x02, 0x03, 0x04});  // no 0x17 at 3 or 7
    linktest::append(stream, longRec);
    const std::vector<Outcome> expected = {good(shortRec), good(longRec),
                                           bad(FrameError::BadHeader), good(shortRec),
                                           bad(FrameError::BadRecord), good(longRec)};
    expectSameForEverySplit(LinkGeneration::TessaraV3, stream, expected, true);
}

namespace {

// A gauge sends one 49-byte frame every 0.25 s; one of them arrives damaged. The serial thread
// feeds each write as it comes and checks the deadline every 10 ms.
struct Delivered {
    std::vector<Bytes> frames;
    std::vector<std::string> errors;
    double longestWait = 0.0;  // from a good frame's write to its delivery
};

Delivered runTimeline(int baud, const std::vector<Bytes> &writes)
{
    constexpr double kInterval = 0.25, kStep = 0.01;
    FrameAssembler a;
    a.setBaudRate(baud);
    struct Timed : FrameAssembler::Sink {
        Delivered d;
        std::vector<double> sentAt;  // of the good frames not yet delivered
        double now = 0.0;
        void frame(std::span<const std::uint8_t> f) override
        {
            d.frames.emplace_back(f.begin(), f.end());
            if (!sentAt.empty()) {
                d.longestWait = std::max(d.longestWait, now - sentAt.front());
                sentAt.erase(sentAt.begin());
            }
        }
        void error(FrameError e) override { d.errors.push_back(FRAMEASSEMBLER_ErrorText(e)); }
    } sink;
    std::size_t next = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        sink.now = tick * kStep;
        a.expire(sink.now, sink);
        if (next < writes.size() && tick == static_cast<int>(next * kInterval / kStep)) {
            const Bytes &w = writes[next++];
            if (w.size() > 3 && w[0] == 0x02 && (w[5] | w[6] << 8) == static_cast<int>(w.size()))
                sink.sentAt.push_back(sink.now);
            a.feed(w, sink, sink.now);
        }
    }
    EXPECT_EQ(a.held(), 0u);
    return sink.d;
}

} // namespace

TEST(FrameAssembler, DamagedLengthNeverStallsTheFramesBehindIt)
{
    const Bytes status = linktest::frame(0x0101, 40);  // 49 bytes
    auto flipped = [&](int mask) {
        Bytes f = status;
        f[5] ^= static_cast<std::uint8_t>(mask);
        f[6] ^= static_cast<std::uint8_t>(mask >> 8);
        return f;
    };
    Bytes truncated = status;
    truncated.resize(20);
    struct Case {
        const char *name;
        int baud;
        Bytes damaged;
        FrameError error;
        double longestWait;  // 2 line times of the claimed length + 0.25 s, at most 4 s
        int quietAfter = 0;  // writes left out behind the damaged one
    };
    const Case cases[] = {
        {"bit 0: 48, short", 115200, flipped(0x0001), FrameError::BadCrc, 0.0},
        {"bit 3: 57", 115200, flipped(0x0008), FrameError::BadCrc, 0.0},
        {"bit 5: 17, short", 115200, flipped(0x0020), FrameError::BadCrc, 0.0},
        {"bit 8: 305", 115200, flipped(0x0100), FrameError::Timeout, 0.31},
        {"bit 12: 4145", 115200, flipped(0x1000), FrameError::Timeout, 0.98},
        {"bit 12: 4145 at 460800 baud", 460800, flipped(0x1000), FrameError::Timeout, 0.44},
        {"bit 13: 8241, out of range", 115200, flipped(0x2000), FrameError::BadLength, 0.0},
        {"bit 15: 32817, out of range", 115200, flipped(0x8000), FrameError::BadLength, 0.0},
        {"length 8000", 115200, flipped(49 ^ 8000), FrameError::Timeout, 1.65},
        {"length 8000 at 2400 baud", 2400, flipped(49 ^ 8000), FrameError::Timeout, 4.01},
        {"truncated, good frames behind", 115200, truncated, FrameError::BadCrc, 0.0},
        {"truncated, then quiet", 115200, truncated, FrameError::Timeout, 0.0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> writes, good;
        for (int i = 0; i < 24; ++i) {
            Bytes f = linktest::frame(static_cast<std::uint16_t>(0x0100 + i), 40);
            if (i == 2) {
                writes.push_back(c.damaged);
            } else if (i > 2 && i <= 2 + c.quietAfter) {
                writes.push_back({});
            } else {
                writes.push_back(f);
                good.push_back(f);
            }
        }
        const Delivered d = runTimeline(c.baud, writes);
        EXPECT_EQ(d.frames, good) << "every good frame, once, in order";
        EXPECT_EQ(d.errors, std::vector<std::string>{FRAMEASSEMBLER_ErrorText(c.error)});
        EXPECT_LE(d.longestWait, c.longestWait + 1e-9);
    }
}

TEST(FrameAssembler, FrameArrivingAtTheLinesPaceIsNeverCutOff)
{
    struct Case {
        int baud;
        std::size_t payload;
    };
    // 8192 bytes last 0.71 s at 115200 baud; 900 bytes 3.75 s at 2400 baud.
    for (const Case c : {Case{115200, 8183}, Case{460800, 8183}, Case{2400, 891}}) {
        SCOPED_TRACE(c.baud);
        const Bytes f = linktest::frame(0x0707, c.payload);
        FrameAssembler a;
        a.setBaudRate(c.baud);
        Collector sink;
        const double byteTime = 10.0 / c.baud;
        for (std::size_t at = 0; at < f.size(); at += 16) {
            const double now = static_cast<double>(at + 16) * byteTime;  // when the chunk is in
            a.expire(now, sink);
            a.feed(std::span(f).subspan(at, std::min<std::size_t>(16, f.size() - at)), sink, now);
        }
        ASSERT_EQ(sink.out, std::vector<Outcome>{good(f)});
    }
}

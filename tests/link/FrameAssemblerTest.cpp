#include "link/FrameAssembler.h"
#include "tests/link/LinkTestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// How a line delivers a frame's bytes: when each piece of it arrives, from the moment the gauge
// starts writing it (seconds).
struct Pacing {
    const char *name;
    std::size_t pieceBytes;     // 0: the whole frame in one piece
    double pieceSeconds;        // between pieces
    double pauseMidFrame = 0.0; // once, after the first half of the frame
};

// Gauge frames of the sizes that cross real lines, delivered at a pacing, some of them with a
// damaged length field. The serial thread feeds each piece as it comes and looks at the
// assembler at least every 10 ms.
struct Timeline {
    struct Piece {
        double at;
        Bytes bytes;
    };
    std::vector<Piece> pieces;
    std::vector<Bytes> good;         // every whole frame sent, in order
    std::vector<double> goodEnds;    // when the last byte of each arrived
    double end = 0.0;

    // Returns when the frame's last byte arrives.
    double send(const Bytes &f, const Pacing &p, bool whole = true, double gapAfter = 0.01)
    {
        const std::size_t piece = p.pieceBytes ? p.pieceBytes : f.size();
        const std::size_t half = f.size() / 2;
        for (std::size_t at = 0; at < f.size();) {
            std::size_t n = std::min(piece, f.size() - at);
            if (p.pauseMidFrame > 0 && at < half && at + n > half) n = half - at;
            pieces.push_back({end, Bytes(f.begin() + at, f.begin() + at + n)});
            at += n;
            if (at == half && p.pauseMidFrame > 0) end += p.pauseMidFrame;
            if (at < f.size()) end += p.pieceSeconds;
        }
        if (whole) {
            good.push_back(f);
            goodEnds.push_back(end);
        }
        const double last = end;
        end += gapAfter;
        return last;
    }
    void quiet(double seconds) { end += seconds; }
};

struct Delivered {
    std::vector<Bytes> frames;
    std::vector<double> at;
    std::vector<std::string> errors;
    std::vector<double> errorAt;
};

Delivered run(const Timeline &t)
{
    constexpr double kStep = 0.01;
    FrameAssembler a;
    struct Timed final : FrameAssembler::Sink {
        Delivered d;
        double now = 0.0;
        void frame(std::span<const std::uint8_t> f) override
        {
            d.frames.emplace_back(f.begin(), f.end());
            d.at.push_back(now);
        }
        void error(FrameError e) override
        {
            d.errors.push_back(FRAMEASSEMBLER_ErrorText(e));
            d.errorAt.push_back(now);
        }
    } sink;
    double nextLook = 0.0;
    for (const Timeline::Piece &piece : t.pieces) {
        for (; nextLook < piece.at; nextLook += kStep) {
            sink.now = nextLook;
            a.expire(sink.now, sink);
        }
        sink.now = piece.at;
        a.expire(sink.now, sink);
        a.feed(piece.bytes, sink, sink.now);
    }
    for (int i = 0; i < 400; ++i, nextLook += kStep) {
        sink.now = nextLook;
        a.expire(sink.now, sink);
    }
    EXPECT_EQ(a.held(), 0u);
    return sink.d;
}

const Pacing kPacings[] = {
    {"in one write", 0, 0.0},
    {"5-byte pieces 4 ms apart", 5, 0.004},
    {"a 2400-baud line", 1, 10.0 / 2400},
    {"a pause of 1 s mid-frame", 0, 0.0, 1.0},
};

struct Size {
    const char *name;
    std::size_t length;
};
const Size kSizes[] = {
    {"short status", 34},
    {"record header", 466},
    {"status with A-scan", 729},
    {"file block", 2048},
};

} // namespace

// Whole frames arrive whole however their bytes are paced, each as soon as its last byte is in.
TEST(FrameAssembler, WholeFramesArriveHoweverPaced)
{
    for (const Pacing &p : kPacings) {
        Timeline t;
        for (const Size &z : kSizes)
            for (int i = 0; i < 2; ++i) t.send(linktest::frame(static_cast<std::uint16_t>(0x0100 + i), z.length - 9), p);
        t.send(linktest::frame(0x0777, 8192 - 9), p);  // the largest frame there is
        SCOPED_TRACE(p.name);
        const Delivered d = run(t);
        EXPECT_EQ(d.frames, t.good);
        EXPECT_EQ(d.at, t.goodEnds);
        EXPECT_TRUE(d.errors.empty()) << d.errors.front();
    }
}

// A damaged length field costs its own frame and one error, never a frame behind it: each good
// frame still comes out the moment its last byte is in.
TEST(FrameAssembler, DamagedLengthHoldsUpNoFrameBehindIt)
{
    struct Damage {
        const char *name;
        std::uint16_t mask;
    };
    // 0x1000 makes every size here claim thousands of bytes more; 0x0001 one byte more or less.
    for (const Damage dmg : {Damage{"claims 4096 bytes more", 0x1000}, Damage{"one bit off", 0x0001}}) {
        for (const Pacing &p : kPacings) {
            for (const Size &z : kSizes) {
                SCOPED_TRACE(std::string(dmg.name) + ", " + p.name + ", " + z.name);
                Timeline t;
                t.send(linktest::frame(0x0101, z.length - 9), p);
                Bytes damaged = linktest::frame(0x0102, z.length - 9);
                damaged[5] ^= static_cast<std::uint8_t>(dmg.mask);
                damaged[6] ^= static_cast<std::uint8_t>(dmg.mask >> 8);
                t.send(damaged, p, false);
                for (int i = 0; i < 3; ++i) t.send(linktest::frame(static_cast<std::uint16_t>(0x0103 + i), z.length - 9), p);
                const Delivered d = run(t);
                EXPECT_EQ(d.frames, t.good) << "every good frame, once, in order";
                EXPECT_EQ(d.at, t.goodEnds) << "each as soon as it is whole";
                EXPECT_EQ(d.errors.size(), 1u);
            }
        }
    }
}

// A gauge that sent a damaged frame and waits for an answer sends nothing more: the frame is
// given up once the line has been quiet for a while, not before, and the next frames arrive.
// A pause that long in the middle of a frame is the one thing that loses it.
TEST(FrameAssembler, QuietLineEndsAnUnfinishedFrame)
{
    const Pacing pieces = kPacings[1];
    for (const Size &z : kSizes) {
        SCOPED_TRACE(z.name);
        Timeline t;
        Bytes damaged = linktest::frame(0x0201, z.length - 9);
        damaged[6] ^= 0x10;
        const double lastByte = t.send(damaged, pieces, false);
        t.quiet(3.0);
        t.send(linktest::frame(0x0202, z.length - 9), pieces);
        const Delivered d = run(t);
        EXPECT_EQ(d.frames, t.good);
        ASSERT_EQ(d.errors, std::vector<std::string>{"Frame Timeout"});
        EXPECT_GE(d.errorAt[0], lastByte + FrameAssembler::kQuietSeconds - 1e-9);
        EXPECT_LE(d.errorAt[0], lastByte + FrameAssembler::kQuietSeconds + 0.011);
    }
    const Pacing longPause{"a pause of 2.5 s mid-frame", 0, 0.0, 2.5};
    Timeline t;
    t.send(linktest::frame(0x0301, 720), longPause, false);
    t.send(linktest::frame(0x0302, 720), kPacings[0]);
    const Delivered d = run(t);
    EXPECT_EQ(d.frames, t.good);
    EXPECT_EQ(d.errors, std::vector<std::string>{"Frame Timeout"}) << "its second half is part of its error";
}

// A frame whose payload happens to hold a whole frame: the one inside goes ahead while the outer
// one is still arriving, and the outer one still arrives whole.
TEST(FrameAssembler, FrameHoldingAWholeFrameStillArrives)
{
    const Bytes inner = linktest::frame(0x0401, 20);
    Bytes outer = {0x02, 0x55, 0x55, 0x03, 0x04, 0, 0};
    for (int i = 0; i < 100; ++i) outer.push_back(static_cast<std::uint8_t>(i * 3 + 1));
    linktest::append(outer, inner);
    for (int i = 0; i < 100; ++i) outer.push_back(static_cast<std::uint8_t>(i * 5 + 1));
    const auto n = static_cast<std::uint16_t>(outer.size() + 2);
    outer[5] = static_cast<std::uint8_t>(n);
    outer[6] = static_cast<std::uint8_t>(n >> 8);
    const std::uint16_t crc = linktest::referenceCrc(outer.data(), outer.size());
    outer.push_back(static_cast<std::uint8_t>(crc));
    outer.push_back(static_cast<std::uint8_t>(crc >> 8));
    const Bytes next = linktest::frame(0x0402, 30);

    Timeline t;
    t.send(outer, kPacings[1]);
    t.send(next, kPacings[1]);
    const Delivered d = run(t);
    EXPECT_EQ(d.frames, (std::vector<Bytes>{inner, outer, next}));
    // In one write nothing is taken for a frame inside another.
    EXPECT_EQ(feedSplit(LinkGeneration::TessaraV4, outer, {}), std::vector<Outcome>{good(outer)});
}

// Two damaged frames, each swallowing a good one, with a candidate of a bad length between them:
// however the stream is cut, both good frames come out, and the same errors.
TEST(FrameAssembler, EachDamagedFrameLetsItsGoodFrameGoAheadHoweverCut)
{
    const Bytes b = linktest::frame(0x0001, 1), d = linktest::frame(0x0002, 1);
    auto damaged = [](std::uint16_t id, const Bytes &inside) {
        Bytes f = linktest::frame(id, 0, 6000);  // claims 6000 bytes
        f.resize(7);
        linktest::append(f, Bytes(20, 0x09));
        linktest::append(f, inside);
        linktest::append(f, Bytes(12, 0x09));
        return f;
    };
    Bytes stream = {0x13, 0xFF};
    linktest::append(stream, damaged(0x5A01, b));
    linktest::append(stream, {0x02, 0x55, 0x55, 0x00, 0x00, 0x01, 0x20});  // length 8193
    linktest::append(stream, damaged(0x5A02, d));
    const std::vector<Outcome> whole = feedSplit(LinkGeneration::TessaraV4, stream, {});
    ASSERT_NE(std::find(whole.begin(), whole.end(), good(b)), whole.end());
    ASSERT_NE(std::find(whole.begin(), whole.end(), good(d)), whole.end());
    expectSameForEverySplit(LinkGeneration::TessaraV4, stream, whole, true);
}

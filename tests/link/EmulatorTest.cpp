// The emulator's own line behaviour, seen from the program's end of the pseudo-terminal.

#include "tests/emulator/GaugeEmulator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Answers every frame with a frame of id + 1 carrying the same payload.
class EchoFamily : public emu::Family {
public:
    const char *name() const override { return "echo"; }
    void tick(emu::GaugeEmulator &, std::chrono::steady_clock::time_point) override {}
    void onFrame(emu::GaugeEmulator &e, const emu::Frame &f) override
    {
        // The answer's id is one more than the request's, so a test can tell the answer from its
        // own frame: a request of 0x10 comes back as 0x11.
        e.send(static_cast<std::uint16_t>(f.id + 1), f.payload);
    }
};

// Before each test the emulator is started with the echo family, and fd is opened as the program's
// end of the pseudo-terminal in raw mode, so the line discipline neither echoes nor edits frame
// bytes.
class EmulatorLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.open());
        emulator.setFamily(std::make_unique<EchoFamily>());
        emulator.start();
        // O_NOCTTY stops the test process from taking the pseudo-terminal as its controlling
        // terminal.
        fd = ::open(emulator.devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    void TearDown() override
    {
        // fd stays -1 when the open failed, so only a descriptor that was really opened gets
        // closed.
        if (fd >= 0) ::close(fd);
    }

    // Everything that arrives within `wait`, as separate read() results.
    std::vector<std::vector<std::uint8_t>> readChunks(std::chrono::milliseconds wait)
    {
        std::vector<std::vector<std::uint8_t>> chunks;
        const auto until = std::chrono::steady_clock::now() + wait;
        // The loop runs to the deadline even after data has come in, so every write within the
        // wait is caught, and an empty result means that nothing arrived.
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms poll timeout lets the loop recheck the deadline, and each read is kept as
            // its own chunk so that tests can count writes.
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                std::uint8_t buf[4096];
                ssize_t n = ::read(fd, buf, sizeof buf);
                // A read of zero or an error, as after a hang-up, ends the collection early.
                if (n <= 0) break;
                chunks.emplace_back(buf, buf + n);
            }
        }
        return chunks;
    }

    std::vector<emu::Frame> framesIn(const std::vector<std::vector<std::uint8_t>> &chunks, int *bad = nullptr)
    {
        emu::FrameReader r;
        // A fresh reader is fed the chunks in order, so a frame split across reads is put back
        // together; bad receives the count of rejected frames.
        for (const auto &c : chunks) r.feed(c.data(), c.size());
        std::vector<emu::Frame> out;
        emu::Frame f;
        while (r.next(f)) out.push_back(f);
        if (bad) *bad = r.badFrames();
        return out;
    }

    void writeFrame(std::uint16_t id, const std::vector<std::uint8_t> &payload)
    {
        auto bytes = emu::encode(id, payload);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    emu::GaugeEmulator emulator;
    int fd = -1;
};

} // namespace

TEST(EmulatorCodec, CrcCheckValueAndFrameLayout)
{
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(emu::crc16(digits, 9), 0x4B37);
    const auto f = emu::encode(0x0203, {0xAA});
    // One payload byte gives ten bytes, so a frame has nine bytes around its payload.
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], 0x02);
    EXPECT_EQ(f[3], 0x03);  // id low byte first
    EXPECT_EQ(f[5], 10);    // total length
    EXPECT_EQ(emu::crc16(f.data(), f.size()), 0);  // a whole frame checks to zero
}

TEST_F(EmulatorLine, ReceivesFramesAndAnswersThroughItsFamily)
{
    writeFrame(0x10, {1, 2, 3});
    // The wait confirms that the emulator received the frame before the 300 ms read window opens.
    ASSERT_TRUE(emulator.waitForFrame(0x10, 2000ms));
    auto frames = framesIn(readChunks(300ms));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x11);
    EXPECT_EQ(frames[0].payload, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(EmulatorLine, FaultKnobs)
{
    // Only the first frame sent is damaged, so 0x20 fails its CRC and 0x22 gets through.
    emulator.corruptNextFrames(1);
    emulator.send(0x20, {9});
    emulator.send(0x22, {9});
    int bad = 0;
    auto frames = framesIn(readChunks(300ms), &bad);
    ASSERT_EQ(frames.size(), 1u);  // the first had a bad CRC
    EXPECT_EQ(frames[0].id, 0x22);
    EXPECT_EQ(bad, 1);

    // With mergeWrites(3), three frames arrive in a single read. The value is set back to 0 before
    // the later checks.
    emulator.mergeWrites(3);
    for (std::uint16_t id = 1; id <= 3; ++id) emulator.send(id, {});
    auto chunks = readChunks(300ms);
    ASSERT_EQ(chunks.size(), 1u);  // three frames in one write
    EXPECT_EQ(framesIn(chunks).size(), 3u);
    emulator.mergeWrites(0);

    emulator.setSilent(true);
    emulator.send(0x30, {});
    // While silent, a sent frame never shows up within 200 ms.
    EXPECT_TRUE(readChunks(200ms).empty());
    emulator.setSilent(false);

    // Split writes deliver the frame in pieces, which the reader joins, so the wait is longer.
    emulator.splitWrites(true);
    emulator.send(0x40, {1, 2, 3, 4});
    EXPECT_EQ(framesIn(readChunks(500ms)).size(), 1u);
}

TEST_F(EmulatorLine, HangUpEndsTheLine)
{
    emulator.hangUp();
    pollfd p{fd, POLLIN, 0};
    // After hangUp, poll must return within a second and report a hang-up or an error, not data.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
}

// The serial thread against a pseudo-terminal: the test holds the far (gauge) side.

#include "data/AppSettings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/SerialComsThread.h"
#include "platform/EventLoop.h"
#include "tests/link/LinkTestFrames.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <thread>
#include <vector>

using linktest::Bytes;

namespace {

constexpr int kComPort = 9;

std::atomic<double> gFakeNow{1000.0};
double fakeClock() { return gFakeNow.load(); }

bool waitFor(const std::function<bool()> &done, double seconds = 5.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        platform::PLATFORM_DelayProcessingEvents(0.01);
    }
    return true;
}

// The settings a user's choice of gauge type, port and baud rate gives.
ConnectionSettings settingsFor(int gaugeType, int comPort = kComPort, int baud = 115200)
{
    APPSETTINGS_SetConnectionSettings(comPort, baud, gaugeType);
    return gAppSettings.sConnection;
}

class SerialComsThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &slave, name, nullptr, nullptr), 0);
        // Only the program may hold the slave side, so its close shows as a hang-up here.
        ::close(slave);
        setenv(("TESSARA_COM" + std::to_string(kComPort)).c_str(), name, 1);
        gFakeNow = 1000.0;
        SERIALCOMSTHREAD_SetClock(fakeClock);
        SERIALCOMSTHREAD_SetPassInterval(0.1);
        ASSERT_EQ(Connection_CreateRxQueue(nullptr, {}), TSR_ERR_NONE);
        ASSERT_EQ(Connection_CreateEventQueue(&m_mainThread, [this] {
                      ConnectionEvent ev;
                      while (Connection_EventQueue_ReadMessage(&ev) == TSR_ERR_NONE)
                          m_events.push_back(ev);
                  }),
                  TSR_ERR_NONE);
    }
    void TearDown() override
    {
        SERIALCOMSTHREAD_CloseConnection();
        Connection_DiscardEventQueue();
        Connection_DiscardRxQueue();
        SERIALCOMSTHREAD_SetClock(nullptr);
        SERIALCOMSTHREAD_SetPassInterval(0.1);
        if (m_master >= 0) ::close(m_master);
    }

    void connect(int gaugeType = 1)
    {
        const ConnectionSettings s = settingsFor(gaugeType);
        ASSERT_EQ(SERIALCOMSTHREAD_CreateNewConnection(&s), TSR_ERR_NONE);
        ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_OPENED) == 1; }));
        EXPECT_EQ(m_events.back().lPortState, SERIAL_PORT_OPEN);
        EXPECT_EQ(m_events.back().lLinkStatus, SERIAL_LINK_OPENED);
    }
    void send(const Bytes &bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::vector<RxMessage> receive(std::size_t n)
    {
        std::vector<RxMessage> got;
        waitFor([&] {
            RxMessage m;
            while (Connection_RxMessageQueue_ReadMessage(&m) == TSR_ERR_NONE)
                got.push_back(std::move(m));
            return got.size() >= n;
        });
        return got;
    }
    // Frame-received events wake nobody (the main thread acts on none): they wait in the queue
    // for the next event that runs the callback, or for a reader like this one.
    void drainEvents()
    {
        ConnectionEvent ev;
        while (Connection_EventQueue_ReadMessage(&ev) == TSR_ERR_NONE) m_events.push_back(ev);
    }
    int count(int type)
    {
        drainEvents();
        int n = 0;
        for (const ConnectionEvent &e : m_events) n += e.eEventType == type;
        return n;
    }
    // Lets a few supervision passes run.
    void passes(int n = 3) { platform::PLATFORM_DelayProcessingEvents(0.1 * n + 0.05); }
    bool farSideSeesHangUp(double seconds = 2.0)
    {
        return waitFor([&] {
            pollfd p{m_master, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
        }, seconds);
    }

    int m_master = -1;
    QObject m_mainThread;
    std::vector<ConnectionEvent> m_events;
};

} // namespace

TEST_F(SerialComsThreadTest, ReceivesFramesFromTheFarSideAndWritesOut)
{
    connect();
    EXPECT_NE(SERIALCOMSTHREAD_GetThreadID(nullptr), 0);
    EXPECT_EQ(SERIALCOMSTHREAD_GetEnableTxToGauge(), 1);

    const Bytes a = linktest::frame(0x0001, 30), b = linktest::frame(0x0002, 0),
                c = linktest::frame(0x0003, 2000);
    Bytes burst = a;  // two whole frames and the head of a third in one write
    linktest::append(burst, b);
    burst.insert(burst.end(), c.begin(), c.begin() + 100);
    send(burst);
    send(Bytes(c.begin() + 100, c.end()));

    const std::vector<RxMessage> got = receive(3);
    ASSERT_EQ(got.size(), 3u);
    const Bytes *expected[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bytes(got[i].pucFrame.get(), got[i].pucFrame.get() + got[i].lLength),
                  *expected[i]) << i;
        EXPECT_EQ(got[i].lSequence, i);
    }
    EXPECT_EQ(SERIALCOMSTHREAD_GetLinkStatus(), SERIAL_LINK_RECEIVING);
    ASSERT_TRUE(waitFor([&] {
        drainEvents();
        return m_events.back().lTotalBytes == 2 * 9 + 30 + 2000 + 9;
    }));
    EXPECT_EQ(m_events.back().eEventType, CONNEVENT_FRAME_RECEIVED);

    const Bytes out = linktest::frame(0x8001, 12);
    EXPECT_EQ(SERIALCOMSTHREAD_SendCommand(out.data(), static_cast<std::uint16_t>(out.size())), 0);
    Bytes seen(out.size());
    std::size_t have = 0;
    ASSERT_TRUE(waitFor([&] {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, seen.data() + have, seen.size() - have);
            if (n > 0) have += static_cast<std::size_t>(n);
        }
        return have == out.size();
    }));
    EXPECT_EQ(seen, out);
}

TEST_F(SerialComsThreadTest, VersionThreeRecordsArrive)
{
    connect(7);
    EXPECT_EQ(SERIALCOMSTHREAD_GetEnableTxToGauge(), 0);
    send({0x01, 0x42, 0x17, 0x01, 1, 2, 3, 4, 5, 0x17});
    const std::vector<RxMessage> got = receive(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lLength, 3);
    EXPECT_EQ(got[1].lLength, 7);
    EXPECT_EQ(got[1].pucFrame[5], 5);
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_FRAME_RECEIVED) > 0; }));
    EXPECT_EQ(m_events.back().lTotalBytes, 0) << "bytes are counted on the framed link only";
}

TEST_F(SerialComsThreadTest, PortSettingsFollowTheGaugeType)
{
    struct Case {
        int gaugeType, baud;
        bool handshake;
        speed_t speed;
    };
    for (const Case c : {Case{1, 9600, false, B9600}, Case{6, 115200, true, B115200}}) {
        const ConnectionSettings s = settingsFor(c.gaugeType, kComPort, c.baud);
        ASSERT_EQ(SERIALCOMSTHREAD_CreateNewConnection(&s), TSR_ERR_NONE);
        // On Linux the master's termios calls reach the slave side the program opened.
        termios t{};
        ASSERT_EQ(tcgetattr(m_master, &t), 0);
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.gaugeType;
        EXPECT_EQ((t.c_cflag & CSIZE), static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.handshake) << c.gaugeType;
        SERIALCOMSTHREAD_CloseConnection();
    }
}

TEST_F(SerialComsThreadTest, SilenceMarksTheLinkLostThenClosesThePort)
{
    connect();
    gFakeNow = 1004.9;
    passes();
    EXPECT_EQ(count(CONNEVENT_LINK_SILENT), 0);

    gFakeNow = 1005.1;
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_LINK_SILENT) == 1; }));
    EXPECT_EQ(SERIALCOMSTHREAD_GetLinkStatus(), SERIAL_LINK_SILENT);
    passes();
    EXPECT_EQ(count(CONNEVENT_LINK_SILENT), 1) << "one lost event per silence";

    // A good frame between 5 s and 10 s brings the link back.
    send(linktest::frame(0x0001, 4));
    ASSERT_EQ(receive(1).size(), 1u);
    EXPECT_EQ(SERIALCOMSTHREAD_GetLinkStatus(), SERIAL_LINK_RECEIVING);
    gFakeNow = 1009.0;
    passes();
    EXPECT_EQ(count(CONNEVENT_PORT_CLOSED), 0);

    gFakeNow = 1010.2;  // silent again: 5.1 s after the frame
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_LINK_SILENT) == 2; }));
    gFakeNow = 1019.1;  // 10.1 s after the frame
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_CLOSED) == 1; }));
    EXPECT_EQ(m_events.back().lPortState, SERIAL_PORT_IDLE);
    EXPECT_TRUE(farSideSeesHangUp());
    EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 0);
}

TEST_F(SerialComsThreadTest, FourConsecutiveBadFramesCloseThePort)
{
    connect();
    const Bytes good = linktest::frame(0x0001, 10);
    for (int i = 0; i < 3; ++i) send(linktest::withBadCrc(good));
    send(good);
    ASSERT_EQ(receive(1).size(), 1u) << "a good frame behind bad ones is kept";
    passes();
    EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 0) << "three errors and a good frame do not close";

    for (int i = 0; i < 4; ++i) send(linktest::withBadCrc(good));
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_CLOSED) == 1; }));
    ASSERT_EQ(count(CONNEVENT_LINK_ERROR), 1);
    std::size_t error = 0, closed = 0;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].eEventType == CONNEVENT_LINK_ERROR) error = i;
        if (m_events[i].eEventType == CONNEVENT_PORT_CLOSED) closed = i;
    }
    EXPECT_LT(error, closed);
    EXPECT_EQ(m_events[error].lPortState, SERIAL_PORT_OPEN);
    EXPECT_TRUE(farSideSeesHangUp());
}

TEST_F(SerialComsThreadTest, WritesThatCannotLeaveCountAsErrors)
{
    EXPECT_EQ(SERIALCOMSTHREAD_SendCommand(linktest::frame(0x8001, 0).data(), 9),
              TSR_ERR_NOT_RUNNING) << "no port open";
    connect();
    // The far side reads nothing: once the line and the 8192-byte output queue are full, each
    // write waits the 50 ms time-out and fails, and four failures in a row close the port.
    const Bytes big = linktest::frame(0x8002, 8183);
    for (int i = 0; i < 64 && count(CONNEVENT_LINK_ERROR) == 0; ++i) {
        SERIALCOMSTHREAD_SendCommand(big.data(), static_cast<std::uint16_t>(big.size()));
        platform::PLATFORM_DelayProcessingEvents(0.02);
    }
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_CLOSED) == 1; }));
    EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 1);
}

TEST_F(SerialComsThreadTest, FarSideHangUpClosesThePort)
{
    connect();
    ::close(m_master);
    m_master = -1;
    ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_CLOSED) == 1; }));
    EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 1);
}

TEST_F(SerialComsThreadTest, StoppingAlwaysClosesThePort)
{
    struct Case {
        const char *name;
        double passInterval;  // a long pass lets the stop overtake the close request
    };
    for (const Case c : {Case{"close pass in time", 0.1}, Case{"stop first", 3.0}}) {
        m_events.clear();
        connect();
        SERIALCOMSTHREAD_SetPassInterval(c.passInterval);
        passes(2);  // the thread is now inside its (long) wait
        SERIALCOMSTHREAD_CloseConnection();
        EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), 0) << c.name;
        EXPECT_EQ(SERIALCOMSTHREAD_GetEnableTxToGauge(), 0) << c.name;
        EXPECT_TRUE(farSideSeesHangUp()) << c.name;
        ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_PORT_CLOSED) == 1; })) << c.name;
        SERIALCOMSTHREAD_SetPassInterval(0.1);
    }
}

TEST_F(SerialComsThreadTest, CreateReportsAPortThatCannotOpen)
{
    APPSETTINGS_CreateAppDataFolderPath();
    APPSETTINGS_CheckAppDataFolder();
    setenv("TESSARA_COM11", "/dev/does-not-exist", 1);
    struct Case {
        const char *name;
        ConnectionSettings settings;
        int status;
    };
    const Case cases[] = {
        {"missing device", settingsFor(1, 11), TSR_ERR_COM_OPEN},
        {"gauge type without a link", settingsFor(13), TSR_ERR_GAUGE_TYPE},
        {"no gauge type", settingsFor(0), TSR_ERR_GAUGE_TYPE},
    };
    for (const Case &c : cases) {
        m_events.clear();
        EXPECT_EQ(SERIALCOMSTHREAD_CreateNewConnection(&c.settings), c.status) << c.name;
        EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), 0) << c.name << ": nothing left running";
        ASSERT_TRUE(waitFor([&] { return count(CONNEVENT_LINK_ERROR) == 1; })) << c.name;
        EXPECT_EQ(m_events.back().lPortState, SERIAL_PORT_OPEN_FAILED) << c.name;
        EXPECT_EQ(m_events.back().lOpenError, c.status) << c.name;
        const std::string line = "SERIALCOMSTHREAD_OpenPort " +
                                 std::to_string(c.settings.lComPort) + " Failed Err " +
                                 std::to_string(c.status);
        EXPECT_NE(testsupport::ReadFile(testsupport::AppDataFolder() + "/logfile.txt").find(line),
                  std::string::npos) << c.name;
    }
    EXPECT_EQ(SERIALCOMSTHREAD_CreateNewConnection(nullptr), TSR_ERR_INVALID_ARG);
}

TEST_F(SerialComsThreadTest, ASecondConnectionIsRefusedWhileOneRuns)
{
    connect();
    const std::int32_t id = SERIALCOMSTHREAD_GetThreadID(nullptr);
    const ConnectionSettings s = settingsFor(1);
    EXPECT_EQ(SERIALCOMSTHREAD_CreateNewConnection(&s), TSR_ERR_NOT_RUNNING);
    EXPECT_EQ(SERIALCOMSTHREAD_GetThreadID(nullptr), id);
    send(linktest::frame(0x0001, 3));
    EXPECT_EQ(receive(1).size(), 1u) << "the running connection is untouched";
}

// Through a real pseudo-terminal, on the real clock: frames of the sizes gauges send, written as
// slow and converted lines deliver them, each followed by a frame whose length field is damaged.
// Every whole frame arrives, in order, the damaged ones cost one error each, the port stays open
// and the link never counts as silent, not even while a 2048-byte block takes 8.5 s at 2400 baud.
TEST_F(SerialComsThreadTest, FramesArriveWholeHoweverTheLinePacesThem)
{
    SERIALCOMSTHREAD_SetClock(nullptr);
    struct Pacing {
        const char *name;
        std::size_t piece;      // bytes a write (0: the whole frame)
        double gapSeconds;      // between writes
        double pauseMidFrame;   // once in every frame, after its first half
    };
    const Pacing pacings[] = {
        {"in one write", 0, 0.0, 0.0},
        {"5-byte pieces 4 ms apart", 5, 0.004, 0.0},
        {"a 2400-baud line", 2, 20.0 / 2400, 0.0},
        {"a pause of 1 s mid-frame", 0, 0.0, 1.0},
    };
    for (const Pacing &p : pacings) {
        SCOPED_TRACE(p.name);
        connect();
        std::vector<Bytes> good;
        std::vector<Bytes> stream;
        std::uint16_t id = 0x0100;
        for (const std::size_t size : {34u, 466u, 729u, 2048u}) {
            good.push_back(linktest::frame(id++, size - 9));
            stream.push_back(good.back());
            Bytes damaged = linktest::frame(id++, size - 9);
            damaged[6] ^= 0x10;  // claims 4096 bytes more
            stream.push_back(damaged);
        }
        good.push_back(linktest::frame(id++, 20));
        stream.push_back(good.back());
        std::thread gauge([&] {
            for (const Bytes &f : stream) {
                const std::size_t piece = p.piece ? p.piece : f.size();
                for (std::size_t at = 0; at < f.size();) {
                    std::size_t n = std::min(piece, f.size() - at);
                    if (p.pauseMidFrame > 0 && at < f.size() / 2 && at + n > f.size() / 2) n = f.size() / 2 - at;
                    ASSERT_EQ(::write(m_master, f.data() + at, n), static_cast<ssize_t>(n));
                    at += n;
                    if (p.pauseMidFrame > 0 && at == f.size() / 2)
                        std::this_thread::sleep_for(std::chrono::duration<double>(p.pauseMidFrame));
                    else if (p.gapSeconds > 0)
                        std::this_thread::sleep_for(std::chrono::duration<double>(p.gapSeconds));
                }
            }
        });
        std::vector<Bytes> got;
        waitFor([&] {
            RxMessage m;
            while (Connection_RxMessageQueue_ReadMessage(&m) == TSR_ERR_NONE)
                got.emplace_back(m.pucFrame.get(), m.pucFrame.get() + m.lLength);
            return got.size() >= good.size();
        }, 60.0);
        gauge.join();
        EXPECT_EQ(got, good);
        EXPECT_EQ(count(CONNEVENT_LINK_SILENT), 0);
        EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 0);
        EXPECT_EQ(count(CONNEVENT_PORT_CLOSED), 0);
        SERIALCOMSTHREAD_CloseConnection();
        m_events.clear();
    }
}

// What the far side keeps sending, on the real clock: a dead device's bytes keep the link neither
// alive nor open (shown lost 5 s after the last good frame, closed after 10 s), while a frame
// plausibly on its way (whole header in, its bytes coming, no slower than a 2400-baud line
// carries it) keeps the link up however it is paced; one dripped far slower is not.
namespace {

struct LineCase {
    const char *name;
    // Writes to the far side, after one good frame, until told to stop.
    void (*send)(int fd, const std::atomic<bool> &stop);
    bool frameArrives;  // a second good frame comes whole
    bool lost;          // the link is shown lost 5 s after the good frame
    bool closed;        // the port closes 10 s after it
};

void writeSome(int fd, const std::uint8_t *p, std::size_t n)
{
    // The far side of a closed port refuses: nothing more to do then.
    if (::write(fd, p, n) < 0) return;
}

void drip(int fd, const std::atomic<bool> &stop, const std::function<Bytes(int)> &bytesAt)
{
    for (int tick = 0; !stop.load() && tick < 200; ++tick) {
        const Bytes b = bytesAt(tick);
        writeSome(fd, b.data(), b.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A frame written `piece` bytes at a time, `gap` seconds apart (on a schedule, so the line's
// rate does not drift with the sleeps).
void paced(int fd, const std::atomic<bool> &stop, const Bytes &f, std::size_t piece, double gap)
{
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < f.size() && !stop.load(); at += piece) {
        std::this_thread::sleep_until(due);
        writeSome(fd, f.data() + at, std::min(piece, f.size() - at));
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(gap));
    }
}

const LineCase kLineCases[] = {
    {"Drip0x02", [](int fd, const std::atomic<bool> &stop) { drip(fd, stop, [](int) { return Bytes(20, 0x02); }); },
     false, true, true},
    {"Drip0255Pairs",
     [](int fd, const std::atomic<bool> &stop) {
         drip(fd, stop, [](int) {
             Bytes b;
             for (int i = 0; i < 10; ++i) linktest::append(b, {0x02, 0x55});
             return b;
         });
     },
     false, true, true},
    {"DripRandomEndingIn0x02",
     [](int fd, const std::atomic<bool> &stop) {
         drip(fd, stop, [](int tick) {
             Bytes b(20);
             std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(tick) * 7919u;
             for (std::uint8_t &c : b) {
                 x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                 c = static_cast<std::uint8_t>(x);
             }
             b.back() = 0x02;
             return b;
         });
     },
     false, true, true},
    {"Block2048At2400Baud",
     [](int fd, const std::atomic<bool> &stop) { paced(fd, stop, linktest::frame(0x0503, 2039), 2, 2.0 / 240); },
     true, false, false},
    {"Block2048InPieces1sApart",
     [](int fd, const std::atomic<bool> &stop) { paced(fd, stop, linktest::frame(0x0503, 2039), 256, 1.0); },
     true, false, false},
    {"FrameDrippedAt10BytesASecond",
     [](int fd, const std::atomic<bool> &stop) { paced(fd, stop, linktest::frame(0x0503, 71), 1, 0.1); },
     true, true, false},
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class SerialLineOnTheRealClock : public SerialComsThreadTest, public ::testing::WithParamInterface<LineCase> {};

} // namespace

TEST_P(SerialLineOnTheRealClock, ShowsTheLinkLostOnlyWhenNoFrameIsOnItsWay)
{
    const LineCase &c = GetParam();
    SERIALCOMSTHREAD_SetClock(nullptr);
    connect();
    using clock = std::chrono::steady_clock;
    send(linktest::frame(0x0001, 4));
    const auto goodFrameAt = clock::now();
    ASSERT_EQ(receive(1).size(), 1u);
    std::atomic<bool> stop{false};
    std::thread gauge([&] { c.send(m_master, stop); });
    const auto secondsSinceFrame = [&] { return std::chrono::duration<double>(clock::now() - goodFrameAt).count(); };
    double lostAt = -1, closedAt = -1;
    std::size_t frames = 0;
    // Long enough for the port to close after 10 s, or for the slowest frame to arrive.
    waitFor([&] {
        RxMessage m;
        while (Connection_RxMessageQueue_ReadMessage(&m) == TSR_ERR_NONE) ++frames;
        if (lostAt < 0 && count(CONNEVENT_LINK_SILENT) > 0) lostAt = secondsSinceFrame();
        if (closedAt < 0 && count(CONNEVENT_PORT_CLOSED) > 0) closedAt = secondsSinceFrame();
        return closedAt >= 0 || (!c.closed && frames == 1 && secondsSinceFrame() > 9.0);
    }, 14.0);
    stop = true;
    gauge.join();
    EXPECT_EQ(frames, c.frameArrives ? 1u : 0u);
    if (c.lost) {
        EXPECT_GE(lostAt, 5.0);
        EXPECT_LT(lostAt, 7.0);
    } else {
        EXPECT_LT(lostAt, 0) << "shown lost " << lostAt << " s after the good frame";
    }
    if (c.closed) {
        EXPECT_GE(closedAt, 10.0);
        EXPECT_LT(closedAt, 12.0);
    } else {
        EXPECT_LT(closedAt, 0) << "closed " << closedAt << " s after the good frame";
    }
    EXPECT_EQ(count(CONNEVENT_LINK_ERROR), 0) << "one error for a run of bytes, not four";
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialLineOnTheRealClock, ::testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

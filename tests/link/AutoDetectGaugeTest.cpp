// The gauge scan against scripted ports and a scripted clock.

#include "link/AutoDetectGauge.h"

#include "data/AppSettings.h"
#include "tests/link/LinkTestFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

double gNow = 0.0;
double fakeClock() { return gNow; }

// Ports that exist (open) and, on some of them, a gauge that repeats its message at one rate.
class ScriptedPorts final : public AutoDetectPortIO {
public:
    std::set<int> existing;
    struct Gauge {
        int baud;
        Bytes message;
        double bytesPerSecond = 0;  // 0: plenty waiting at every look
        std::size_t joinAt = 0;     // where in its message the gauge is when the port opens
    };
    std::map<int, Gauge> gauges;
    std::vector<std::pair<int, int>> opens;  // (port, baud) of every open

    bool open(int port, int baud) override
    {
        if (!existing.count(port)) return false;
        opens.emplace_back(port, baud);
        m_port = port;
        m_baud = baud;
        auto g = gauges.find(port);
        m_pos = g != gauges.end() ? g->second.joinAt : 0;
        m_read = 0;
        m_openedAt = gNow;
        return true;
    }
    void close() override { m_port = -1; }
    int waiting() override
    {
        if (m_port < 0) return -1;
        auto g = gauges.find(m_port);
        if (g == gauges.end() || g->second.baud != m_baud) return 0;
        if (g->second.bytesPerSecond <= 0) return 4096;
        return static_cast<int>((gNow - m_openedAt) * g->second.bytesPerSecond) - static_cast<int>(m_read);
    }
    int read(std::uint8_t *buf, int n) override
    {
        const int w = waiting();
        if (w <= 0) return 0;
        if (n > w) n = w;
        const Bytes &msg = gauges[m_port].message;
        for (int i = 0; i < n; ++i) buf[i] = msg[m_pos++ % msg.size()];
        m_read += static_cast<std::size_t>(n);
        return n;
    }
    void flushInput() override {}

private:
    int m_port = -1, m_baud = 0;
    std::size_t m_pos = 0, m_read = 0;
    double m_openedAt = 0;
};

struct Result {
    int state, type, port, baud;
    std::string text;
};

// Runs a scan to its end, 10 ms of the scripted clock a step.
Result scan(const std::shared_ptr<ScriptedPorts> &ports)
{
    std::string text;
    AUTODETECT_Begin(ports,
                     {[&](const std::string &t) { text = t; }, [&](const std::string &t) { text += t; }, {}},
                     fakeClock);
    for (int i = 0; i < 200000 && !AUTODETECT_GetDone(); ++i) {
        AutoDetectGaugeTask();
        gNow += 0.01;
    }
    return {AUTODETECT_GetState(), AutoDetectGauge_GetGaugeType(), AutoDetectGauge_GetComPort(),
            AutoDetectGauge_GetBaudRate(), text};
}

// A whole frame, its CRC included; `payload` bytes, when given, are placed from byte 12 on.
Bytes frame(std::uint16_t id, std::uint8_t byte8, std::uint8_t byte11, std::size_t length = 40, const Bytes &payload = {})
{
    Bytes f(length, 0);
    f[0] = 0x02;
    f[1] = f[2] = 0x55;
    f[3] = static_cast<std::uint8_t>(id & 0xFF);
    f[4] = static_cast<std::uint8_t>(id >> 8);
    f[5] = static_cast<std::uint8_t>(length);
    f[6] = static_cast<std::uint8_t>(length >> 8);
    f[8] = byte8;
    f[11] = byte11;
    std::copy(payload.begin(), payload.end(), f.begin() + 12);
    const std::uint16_t crc = linktest::referenceCrc(f.data(), length - 2);
    f[length - 2] = static_cast<std::uint8_t>(crc);
    f[length - 1] = static_cast<std::uint8_t>(crc >> 8);
    return f;
}

class AutoDetect : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 0.0;
        APPSETTINGS_GetResultsOutputSetup()->lEnabled = 0;
    }
};

} // namespace

TEST(AutoDetectFrames, MessageIdTellsTheGaugeType)
{
    struct Case {
        std::uint16_t id;
        std::uint8_t byte8, byte11;
        int type;
    };
    const Case cases[] = {
        {0x0001, 0, 0, 1},     {0x0002, 0, 0, 1},     {0x0005, 0x30, 0, 3},  {0x0006, 0x90, 0, 9},
        {0x0005, 0xB0, 0, 11}, {0x0005, 0x70, 0, 9},  {0x0202, 0, 6, 6},     {0x020A, 0, 10, 10},
        {0x0202, 0, 7, 0},     {0x0401, 0, 0, 12},    {0x0402, 0, 0, 5},     {0x0502, 0, 0, 14},
        {0x0601, 0, 0, 15},    {0x0777, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const Bytes f = frame(c.id, c.byte8, c.byte11);
        EXPECT_EQ(AUTODETECT_GaugeTypeFromFrame(f.data(), static_cast<int>(f.size())), c.type)
            << std::hex << c.id << " " << int(c.byte8) << " " << int(c.byte11);
    }
    EXPECT_EQ(AUTODETECT_GaugeTypeFromFrame(frame(0x0202, 0, 6).data(), 11), 0) << "too short";
}

TEST_F(AutoDetect, FindsGaugesAtTheirRates)
{
    struct Case {
        const char *name;
        int port, baud;
        Bytes message;
        int type;
    };
    const Case cases[] = {
        {"version-3 status at 9600", 5, 9600, {0x01, 0x00, 0x17}, 7},
        {"version-3 reading, bit 1 set", 4, 2400, {0x01, 0x02, 1, 2, 3, 4, 0x17}, 8},
        {"frames at 230400", 3, 230400, frame(0x0202, 0, 6), 6},
        {"frames at 460800", 7, 460800, frame(0x0502, 0, 0), 14},
    };
    for (const Case &c : cases) {
        auto ports = std::make_shared<ScriptedPorts>();
        ports->existing = {3, 4, 5, 7};
        ports->gauges[c.port] = {c.baud, c.message};
        const Result r = scan(ports);
        EXPECT_EQ(r.state, AUTODETECT_FOUND) << c.name;
        EXPECT_EQ(r.type, c.type) << c.name;
        EXPECT_EQ(r.port, c.port) << c.name;
        EXPECT_EQ(r.baud, c.baud) << c.name;
        EXPECT_NE(r.text.find("Listening on COM" + std::to_string(c.port)), std::string::npos) << c.name;
    }
}

TEST_F(AutoDetect, GarbageAtOneRateMovesOnToTheNext)
{
    auto ports = std::make_shared<ScriptedPorts>();
    ports->existing = {3};
    // Noise at 115200 is refused five times; then 230400 is tried, where nothing is sent either.
    ports->gauges[3] = {115200, Bytes(64, 0xA5)};
    const Result r = scan(ports);
    EXPECT_EQ(r.state, AUTODETECT_DONE);
    EXPECT_EQ(r.type, 0);
    EXPECT_NE(r.text.find("No Gauge Detected"), std::string::npos);
    std::vector<int> rates;
    for (const auto &[port, baud] : ports->opens) rates.push_back(baud);
    EXPECT_EQ(rates, (std::vector<int>{2400, 2400, 9600, 115200, 230400, 460800}));
}

TEST_F(AutoDetect, EndsWithTheRightTextWhenNothingIsFound)
{
    auto none = std::make_shared<ScriptedPorts>();
    Result r = scan(none);
    EXPECT_EQ(r.state, AUTODETECT_DONE);
    EXPECT_EQ(r.type, 0);
    EXPECT_NE(r.text.find("No COM Port Found"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.rfind("Searching Ports..", 0), 0u);
}

TEST_F(AutoDetect, TheResultsOutputPortIsNeverOpened)
{
    ResultsOutputSetup *out = APPSETTINGS_GetResultsOutputSetup();
    for (int resultsPort : {3, 6}) {
        out->lEnabled = 1;
        out->lComPort = resultsPort;
        auto ports = std::make_shared<ScriptedPorts>();
        ports->existing = {3, 4, 6, 7};
        ports->gauges[resultsPort] = {2400, {0x01, 0x00, 0x17}};
        ports->gauges[7] = {2400, {0x01, 0x00, 0x17}};
        const Result r = scan(ports);
        EXPECT_EQ(r.port, 7) << resultsPort;
        for (const auto &[port, baud] : ports->opens) EXPECT_NE(port, resultsPort);
    }
    out->lEnabled = 0;
}

// The port opens in the middle of what the gauge sends, and its frames come in pieces (a
// converter on the line): the first frame that shows whole, its CRC checked, tells the gauge. An
// A-scan holds any bytes, a frame start with a plausible length among them: such a start is
// looked past, wherever it lies and however far it claims to reach.
TEST_F(AutoDetect, FindsAGaugeJoinedMidFrameWhoseFramesComeInPieces)
{
    // A ZELNOR status (type 6) whose A-scan, from byte 40 on, holds a start of a ZELTA status
    // (type 5) or of a message that tells no gauge, claiming this many bytes.
    const auto withStartInside = [](std::uint16_t innerId, std::uint16_t innerLength) {
        Bytes ascan(600, 0x30);
        const Bytes inner = {0x02, 0x55, 0x55, static_cast<std::uint8_t>(innerId), static_cast<std::uint8_t>(innerId >> 8),
                             static_cast<std::uint8_t>(innerLength), static_cast<std::uint8_t>(innerLength >> 8)};
        std::copy(inner.begin(), inner.end(), ascan.begin() + 28);
        return frame(0x020A, 0, 6, 729, ascan);
    };
    struct Case {
        const char *name;
        Bytes message;
        std::size_t joinAt;
        double bytesPerSecond;
        int type;
    };
    // 5-byte pieces 4 ms apart: 1250 bytes a second.
    const Case cases[] = {
        {"ZELNOR status, joined in its A-scan", frame(0x020A, 0, 6, 729), 300, 1250, 6},
        {"ZELNOR status, joined one byte in", frame(0x020A, 0, 10, 729), 1, 1250, 10},
        {"NERIT-B status with A-scan", frame(0x0006, 0x90, 0, 368), 200, 1250, 9},
        {"ZELTA status at full speed", frame(0x0402, 0, 0, 300), 150, 0, 5},
        {"a ZELTA start whose frame ends inside the A-scan", withStartInside(0x0402, 60), 20, 0, 6},
        {"a ZELTA start whose frame would end in the next status", withStartInside(0x0402, 900), 20, 0, 6},
        {"a start of a message that tells no gauge", withStartInside(0x0777, 300), 30, 0, 6},
        {"a ZELTA start, in pieces", withStartInside(0x0402, 200), 35, 1250, 6},
        {"a ZELTA start claiming the longest frame, in pieces", withStartInside(0x0402, 8192), 1, 1250, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ports = std::make_shared<ScriptedPorts>();
        ports->existing = {3};
        ports->gauges[3] = {230400, c.message, c.bytesPerSecond, c.joinAt};
        const Result r = scan(ports);
        EXPECT_EQ(r.state, AUTODETECT_FOUND);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.baud, 230400);
    }
}

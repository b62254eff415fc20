#include "link/AutoDetectGauge.h"

#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "link/Crc16.h"
#include "platform/DebugOut.h"
#include "platform/SerialPortMap.h"

#include <QSerialPort>

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kFirstPort = 3;
constexpr int kEndPort = 100;
constexpr double kListenSeconds = 1.0;
constexpr int kMaxHeaderErrors = 5;
// A frame start tells the gauge type by its first 12 bytes.
constexpr int kFrameStartBytes = 12;
constexpr int kMinFrameBytes = 9;
constexpr int kMaxFrameBytes = 8192;
// A gauge whose frames come in pieces, joined in the middle of one, shows a frame start within
// one frame: the longest is 8192 bytes. More than that without one is not a gauge at this rate.
constexpr int kMaxBytesWithoutFrameStart = 8192 + kFrameStartBytes;
// While bytes keep coming and no frame start has shown, the listening goes on until the line has
// been quiet this long, and for at most kMaxListenSeconds.
constexpr double kQuietSeconds = 1.0;
constexpr double kMaxListenSeconds = 4.0;

struct Scan {
    int state = AUTODETECT_INIT;
    int port = kFirstPort;
    int baud = 2400;
    int gaugeType = 0;
    bool reopen = false;
    double deadline = 0.0;
    double openedAt = 0.0;
    int headerErrors = 0;
    int held = 0;            // version-4 bytes kept in the buffer for the next look
    int withoutStart = 0;    // version-4 bytes looked through at this rate with no frame start
    int received = 0;        // version-4 bytes read at this rate
    bool portOpened = false;
    // Room for the longest frame, so that the CRC of any frame can be checked once it is in.
    std::array<std::uint8_t, kMaxFrameBytes> buffer{};
    bool done = false;
};

Scan gScan;
std::shared_ptr<AutoDetectPortIO> gIO;
AutoDetectView gView;
double (*gClock)() = nullptr;

double now()
{
    if (gClock) return gClock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void append(const std::string &t)
{
    if (gView.appendText) gView.appendText(t);
}

// The results output's port is never listened to.
int resultsOutputPort()
{
    const ResultsOutputSetup *r = APPSETTINGS_GetResultsOutputSetup();
    return r->lEnabled ? r->lComPort : -1;
}

void nextPort()
{
    gIO->close();
    ++gScan.port;
    if (gScan.port == resultsOutputPort()) ++gScan.port;
    if (gScan.port < kEndPort) {
        if (gView.showPort) gView.showPort(gScan.port, false);
        gScan.baud = 2400;
        gScan.state = AUTODETECT_TRY_PORT;
        return;
    }
    append(gScan.portOpened ? "\rNo Gauge Detected" : "\rNo COM Port Found");
    gScan.gaugeType = 0;
    gScan.state = AUTODETECT_DONE;
    gScan.done = true;
}

void found(int gaugeType)
{
    gScan.gaugeType = gaugeType;
    gScan.state = AUTODETECT_FOUND;
}

// Opens the port at the current rate for listening; false (and on to the next port) when it
// cannot be opened.
bool reopenPort()
{
    gScan.reopen = false;
    if (!gIO->open(gScan.port, gScan.baud)) {
        nextPort();
        return false;
    }
    gScan.openedAt = now();
    gScan.deadline = gScan.openedAt + kListenSeconds;
    gScan.headerErrors = 0;
    gScan.held = 0;
    gScan.withoutStart = 0;
    gScan.received = 0;
    return true;
}

void giveUpVersion3()
{
    gIO->close();
    gScan.baud = 115200;
    gScan.reopen = true;
    gScan.state = AUTODETECT_LISTEN_FOR_ZELXX_GAUGE;
}

void giveUpVersion4Rate()
{
    gIO->close();
    if (gScan.baud == 115200 || gScan.baud == 230400) {
        gScan.baud = gScan.baud == 115200 ? 230400 : 460800;
        gScan.reopen = true;
        return;
    }
    nextPort();
}

void listenVersion3()
{
    if (gScan.reopen) {
        reopenPort();
        return;
    }
    const int waiting = gIO->waiting();
    if (waiting < 0) {
        nextPort();
        return;
    }
    if (waiting < 3) {
        if (now() > gScan.deadline) {
            if (gScan.baud == 2400) {
                gIO->close();
                gScan.baud = 9600;
                gScan.reopen = true;
            } else {
                giveUpVersion3();
            }
        }
        return;
    }
    std::uint8_t *b = gScan.buffer.data();
    if (gIO->read(b, 3) < 0) {
        nextPort();
        return;
    }
    platform::PLATFORM_DebugPrintf("AutoDetectGaugeTask V3 %02X %02X %02X\r\n", b[0], b[1], b[2]);
    if (b[0] == 0x01 && b[2] == 0x17) {
        found((b[1] & 0x02) ? 8 : 7);
        return;
    }
    const int more = gIO->read(b + 3, 4);
    if (more < 0) {
        nextPort();
        return;
    }
    if (more == 4 && b[0] == 0x01 && b[6] == 0x17) {
        found((b[1] & 0x02) ? 8 : 7);
        return;
    }
    if (++gScan.headerErrors >= kMaxHeaderErrors) {
        giveUpVersion3();
        return;
    }
    gIO->flushInput();
}

// What a look through the bytes held found.
struct Look {
    int frame = -1;    // offset of the first whole frame whose CRC checks
    int pending = -1;  // offset of the first frame start whose frame is not all in yet
};

// Frame starts (first 12 bytes in, a length in range) in the bytes. A start whose whole frame is
// in counts only when its CRC checks: an A-scan or a file block can hold the start bytes and a
// plausible length anywhere in its payload, and the search goes on past such a start.
Look lookForFrames(const std::uint8_t *b, int n)
{
    Look look;
    for (int p = 0; p + kFrameStartBytes <= n; ++p) {
        if (b[p] != 0x02 || b[p + 1] != 0x55 || b[p + 2] != 0x55) continue;
        const int length = b[p + 5] | (b[p + 6] << 8);
        if (length < kMinFrameBytes || length > kMaxFrameBytes) continue;
        if (p + length > n) {
            if (look.pending < 0) look.pending = p;
            continue;
        }
        if (CRC16_ComputeChecksum(b + p, static_cast<std::uint16_t>(length)) == 0) {
            look.frame = p;
            return look;
        }
    }
    return look;
}

// Frames are looked for anywhere in what arrives, not only at its start: the port is opened in
// the middle of whatever the gauge is sending, and a gauge on a converter sends its frames in
// pieces, so the first bytes read are seldom the start of one. A frame start is taken once its
// whole frame is in and checks.
void listenVersion4()
{
    if (gScan.reopen) {
        reopenPort();
        return;
    }
    const int waiting = gIO->waiting();
    if (waiting < 0) {
        giveUpVersion4Rate();
        return;
    }
    std::uint8_t *b = gScan.buffer.data();
    if (waiting > 0) {
        const int room = static_cast<int>(gScan.buffer.size()) - gScan.held;
        const int n = gIO->read(b + gScan.held, waiting < room ? waiting : room);
        if (n < 0) {
            giveUpVersion4Rate();
            return;
        }
        if (n > 0) {
            // Still talking: listen on while no frame has shown.
            gScan.deadline = std::min(std::max(gScan.deadline, now() + kQuietSeconds),
                                      gScan.openedAt + kMaxListenSeconds);
            gScan.received += n;
        }
        const int total = gScan.held + n;
        const Look look = lookForFrames(b, total);
        if (look.frame >= 0) {
            found(AUTODETECT_GaugeTypeFromFrame(b + look.frame, total - look.frame));
            return;
        }
        // Keep a frame still coming, or else the bytes that may be the beginning of a frame start.
        const int keepFrom = look.pending >= 0 ? look.pending
                                               : (total < kFrameStartBytes - 1 ? 0 : total - (kFrameStartBytes - 1));
        std::memmove(b, b + keepFrom, static_cast<std::size_t>(total - keepFrom));
        gScan.held = total - keepFrom;
        gScan.withoutStart += keepFrom;
        if (gScan.withoutStart > kMaxBytesWithoutFrameStart) {
            giveUpVersion4Rate();
            return;
        }
    }
    if (now() > gScan.deadline) {
        // The line fell quiet (or the listening ran out) in the middle of a frame: its start is
        // taken by its header alone, as nothing more of it can be checked.
        if (lookForFrames(b, gScan.held).pending == 0) {
            found(AUTODETECT_GaugeTypeFromFrame(b, gScan.held));
            return;
        }
        if (gScan.received == 0) append(" - Silent");
        giveUpVersion4Rate();
    }
}

class ComPortIO final : public AutoDetectPortIO {
public:
    bool open(int comPort, int baud) override
    {
        close();
        const std::string device = platform::PLATFORM_ComPortDevice(comPort);
        if (device.empty()) return false;
        m_port.setPortName(QString::fromStdString(device));
        m_port.setBaudRate(baud);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        if (!m_port.open(QIODevice::ReadOnly)) return false;
        m_port.clear(QSerialPort::Input);
        return true;
    }
    void close() override
    {
        if (m_port.isOpen()) m_port.close();
    }
    // The scan runs while the popup's event loop runs, and that loop lets QSerialPort move
    // arriving bytes into its own buffer: count and read those first, then the descriptor's.
    int waiting() override
    {
        if (!m_port.isOpen()) return -1;
        int n = 0;
        if (::ioctl(static_cast<int>(m_port.handle()), FIONREAD, &n) < 0) return -1;
        return n + static_cast<int>(m_port.bytesAvailable());
    }
    int read(std::uint8_t *buf, int n) override
    {
        if (!m_port.isOpen()) return -1;
        const int fd = static_cast<int>(m_port.handle());
        const qint64 buffered = m_port.read(reinterpret_cast<char *>(buf), n);
        if (buffered < 0) return -1;
        int got = static_cast<int>(buffered);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (got < n) {
            const ssize_t k = ::read(fd, buf + got, static_cast<std::size_t>(n - got));
            if (k > 0) {
                got += static_cast<int>(k);
                continue;
            }
            if (k < 0 && errno != EAGAIN && errno != EINTR) return -1;
            if (std::chrono::steady_clock::now() >= until) break;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return got;
    }
    void flushInput() override
    {
        if (m_port.isOpen()) m_port.clear(QSerialPort::Input);
    }

private:
    QSerialPort m_port;
};

} // namespace

int AUTODETECT_GaugeTypeFromFrame(const std::uint8_t *b, int length)
{
    if (!b || length < 12) return 0;
    const int id = b[3] | (b[4] << 8);
    switch (id) {
    case 0x0001:
    case 0x0002: return 1;
    case 0x0005:
    case 0x0006: {
        const int family = b[8] >> 4;
        return family == 3 || family == 9 || family == 11 ? family : 9;
    }
    case 0x0202:
    case 0x020A: return b[11] == 10 || b[11] == 6 ? b[11] : 0;
    case 0x0401: return 12;
    case 0x0402: return 5;
    case 0x0502: return 14;
    case 0x0601: return 15;
    default: return 0;
    }
}

void AUTODETECT_Begin(std::shared_ptr<AutoDetectPortIO> io, AutoDetectView view, double (*clock)())
{
    if (gIO) gIO->close();
    gIO = io ? std::move(io) : AUTODETECT_CreateComPortIO();
    gView = std::move(view);
    gClock = clock;
    gScan = Scan{};
}

void AutoDetectGaugeTask()
{
    if (!gIO) return;
    switch (gScan.state) {
    case AUTODETECT_INIT:
        gScan = Scan{};
        gScan.state = AUTODETECT_INIT;
        if (resultsOutputPort() == kFirstPort) gScan.port = kFirstPort + 1;
        if (gView.resetText) gView.resetText("Searching Ports..");
        if (gView.showPort) gView.showPort(gScan.port, false);
        gScan.state = AUTODETECT_TRY_PORT;
        break;
    case AUTODETECT_TRY_PORT:
        if (!gIO->open(gScan.port, gScan.baud)) {
            nextPort();
            break;
        }
        gScan.portOpened = true;
        append("\rListening on COM" + std::to_string(gScan.port));
        if (gView.showPort) gView.showPort(gScan.port, true);
        gIO->close();
        gScan.baud = 2400;
        gScan.reopen = true;
        gScan.state = AUTODETECT_LISTEN_FOR_KORVA_GAUGE;
        break;
    case AUTODETECT_LISTEN_FOR_KORVA_GAUGE:
        listenVersion3();
        break;
    case AUTODETECT_LISTEN_FOR_ZELXX_GAUGE:
        listenVersion4();
        break;
    case AUTODETECT_FOUND:
        // The port is let go at once: the connection made next opens it for itself, and a port
        // still held here would refuse it.
        gIO->close();
        append(std::string(" - ") + TEXT_Get(apcTEXT_GaugeType, gScan.gaugeType));
        gScan.done = true;
        break;
    default:
        gScan.done = true;
        break;
    }
}

void AUTODETECT_End()
{
    if (gIO) gIO->close();
}

int AUTODETECT_GetState() { return gScan.state; }
bool AUTODETECT_GetDone() { return gScan.done; }
void AUTODETECT_SetDone(bool done) { gScan.done = done; }
int AutoDetectGauge_GetGaugeType() { return gScan.gaugeType; }
int AutoDetectGauge_GetComPort() { return gScan.port; }
int AutoDetectGauge_GetBaudRate() { return gScan.baud; }

std::shared_ptr<AutoDetectPortIO> AUTODETECT_CreateComPortIO() { return std::make_shared<ComPortIO>(); }

#include "link/SerialComsThread.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/FrameAssembler.h"
#include "platform/DebugOut.h"
#include "platform/EventLoop.h"
#include "platform/SerialPortMap.h"
#include "platform/ThreadHints.h"

#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr double kSilentAfterSeconds = 5.0;
constexpr double kCloseAfterSeconds = 10.0;
constexpr int kMaxConsecutiveErrors = 4;
// A dead device reports failed reads in a tight loop until the next pass closes it; the count
// stops here instead of running over.
constexpr int kErrorCountCeiling = 1000;
constexpr int kPortTimeoutMs = 50;
constexpr qint64 kPortQueueBytes = 8192;
constexpr double kCloseWaitSeconds = 0.2;
constexpr auto kOpenWait = std::chrono::seconds(2);

enum Request : int { REQUEST_NONE = 0, REQUEST_OPEN = 1, REQUEST_CLOSE = 2 };

// What a receive callback is told. Qt reports no parity or framing errors on Linux, so the
// "line error" of the port is a failed read.
enum SerialEventMask : int {
    SERIAL_EVENT_RXCHAR = 0x1,
    SERIAL_EVENT_READ_ERROR = 0x2,
};

struct PortSettings {
    int comPort = 0;
    int baudRate = 0;
    int handshake = 0;
};

// Set by SERIALCOMSTHREAD_CreateNewConnection before the thread starts.
PortSettings gPortSettings;
std::atomic<int> gGaugeType{0};

// Shared between the serial thread, the main thread and the receive-dispatch thread.
std::atomic<int> gTransmitEnable{0};
std::atomic<int> gRequest{REQUEST_NONE};
std::atomic<int> gStop{0};
std::atomic<int> gPortState{SERIAL_PORT_IDLE};
std::atomic<int> gLinkStatus{SERIAL_LINK_NONE};
std::atomic<int> gConsecutiveErrors{0};
std::atomic<double (*)()> gClock{nullptr};
std::atomic<double> gPassInterval{0.1};

// The port lives in the serial thread, which reads it. Writes go straight to its descriptor
// from the calling thread (the receive-dispatch thread, for acknowledgements): a hop through the
// serial thread's event loop would cost two wake-ups per frame. The lock orders the writes and
// keeps the descriptor from being closed under one.
std::mutex gPortMutex;
QSerialPort *gPort = nullptr;
int gPortFd = -1;

// Serial thread only.
std::uint64_t gTotalBytes = 0;
double gLastFrameTime = 0.0;
FrameAssembler gAssembler;
std::array<std::uint8_t, kPortQueueBytes> gReadChunk;

// Main thread (the owner of the connection).
std::unique_ptr<QThread> gThread;
std::int32_t gThreadId = 0;
std::int32_t gLastThreadId = 0;

double now()
{
    if (auto clock = gClock.load()) return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void raiseErrorCount()
{
    int n = gConsecutiveErrors.load();
    while (n < kErrorCountCeiling && !gConsecutiveErrors.compare_exchange_weak(n, n + 1)) {
    }
}

void postEvent(ConnectionEventType type, int openError)
{
    ConnectionEvent ev;
    ev.eEventType = type;
    ev.lPortState = gPortState.load();
    ev.lLinkStatus = gLinkStatus.load();
    ev.lReserved = 0;
    ev.lTotalBytes = gTotalBytes > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(gTotalBytes);
    ev.lOpenError = openError;
    Connection_EventQueue_WriteMessage(&ev);
}

// The link generation of each gauge type 0 to 15; types without one (and any other) have no link.
constexpr std::optional<LinkGeneration> V4 = LinkGeneration::TessaraV4;
constexpr std::optional<LinkGeneration> V3 = LinkGeneration::TessaraV3;
constexpr std::optional<LinkGeneration> kLinkByGaugeType[16] = {
    std::nullopt, V4, std::nullopt, V4, std::nullopt, V4, V4, V3,
    V3,           V4, V4,           V4, V4,           std::nullopt, V4, V4,
};

std::optional<LinkGeneration> generationForGaugeType(int gaugeType)
{
    if (gaugeType < 0 || gaugeType >= 16) return std::nullopt;
    return kLinkByGaugeType[gaugeType];
}

// Hands accepted frames to the receive queue and counts rejected ones.
class RxSink final : public FrameAssembler::Sink {
public:
    void frame(std::span<const std::uint8_t> f) override
    {
        std::unique_ptr<std::uint8_t[]> block;
        try {
            block = std::make_unique_for_overwrite<std::uint8_t[]>(f.size());
        } catch (const std::bad_alloc &) {
            platform::PLATFORM_DebugPrintf("SERIALCOMSTHREAD_CommsCallback Out Of Memory\r\n");
        }
        if (block) {
            std::memcpy(block.get(), f.data(), f.size());
            // A missing or full receive queue drops the frame (and frees it); the link stays up.
            Connection_RxMessageQueue_WriteMessage(std::move(block),
                                                   static_cast<std::int32_t>(f.size()));
        }
        gLinkStatus = SERIAL_LINK_RECEIVING;
        gLastFrameTime = now();
        postEvent(CONNEVENT_FRAME_RECEIVED, 0);
        gConsecutiveErrors = 0;
    }
    void error(FrameError e) override
    {
        raiseErrorCount();
        platform::PLATFORM_DebugPrintf("SERIALCOMSTHREAD_CommsCallback %s (%d in a row)\r\n",
                                       FRAMEASSEMBLER_ErrorText(e), gConsecutiveErrors.load());
    }
};

RxSink gSink;

void failedRead()
{
    if (gConsecutiveErrors.load() == 0)
        platform::PLATFORM_DebugPrintf("SERIALCOMSTHREAD_CommsCallback Read Failed\r\n");
    raiseErrorCount();
    gAssembler.reset();  // the stream has a gap: an unfinished frame cannot be completed
}

// Reads what the port holds. A failed read (a device gone, a hang-up) returns false.
bool receive(int fd, int eventMask, bool countBytes)
{
    if (fd < 0) return false;
    if (eventMask & SERIAL_EVENT_READ_ERROR) {
        failedRead();
        return false;
    }
    if (!(eventMask & SERIAL_EVENT_RXCHAR)) return true;
    // Everything waiting is taken now; the assembler keeps an unfinished frame for the next call.
    for (;;) {
        const ssize_t n = ::read(fd, gReadChunk.data(), gReadChunk.size());
        if (n > 0) {
            if (countBytes) gTotalBytes += static_cast<std::uint64_t>(n);
            gAssembler.feed({gReadChunk.data(), static_cast<std::size_t>(n)}, gSink, now());
            if (static_cast<std::size_t>(n) < gReadChunk.size()) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // 0 (end of file) on a port that polled readable, or an error: the device is gone.
        failedRead();
        return false;
    }
}

// Receive callbacks, run in the serial thread when the port is readable; callbackData points to
// the port's descriptor. They return false after a failed read.
bool SERIALCOMSTHREAD_CommsCallback_TessaraV4(int, int eventMask, void *callbackData)
{
    return receive(*static_cast<const int *>(callbackData), eventMask, true);
}

bool SERIALCOMSTHREAD_CommsCallback_TessaraV3(int, int eventMask, void *callbackData)
{
    // The byte total is kept for the framed link only.
    return receive(*static_cast<const int *>(callbackData), eventMask, false);
}

using CommsCallback = bool (*)(int, int, void *);
CommsCallback gCallback = nullptr;  // serial thread only
int gReadFd = -1;                   // serial thread only: the open port's descriptor

// Writes a frame to the (non-blocking) port descriptor. When the line's output queue is full the
// write waits for room, at most the port time-out for the whole frame; false after that or on an
// error. A frame cut off by the time-out leaves the line as a bad frame, which the gauge drops.
bool writeWhole(int fd, const std::uint8_t *data, std::size_t length)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(kPortTimeoutMs);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

void closePort()
{
    {
        std::lock_guard lock(gPortMutex);
        gPortFd = -1;
    }
    gReadFd = -1;
    gCallback = nullptr;
    gPort->close();
    gAssembler.reset();
}

// Serial thread only.
int SERIALCOMSTHREAD_OpenPort(std::int32_t *error)
{
    const int comPort = gPortSettings.comPort;
    int status = TSR_ERR_NONE;
    const std::optional<LinkGeneration> generation = generationForGaugeType(gGaugeType.load());
    if (!generation) {
        status = TSR_ERR_GAUGE_TYPE;
        raiseErrorCount();
    } else {
        QSerialPort &port = *gPort;
        const std::string device = platform::PLATFORM_ComPortDevice(comPort);
        port.setPortName(QString::fromStdString(device));
        port.setBaudRate(gPortSettings.baudRate);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setReadBufferSize(kPortQueueBytes);
        if (device.empty() || !port.open(QIODevice::ReadWrite) ||
            !port.setFlowControl(gPortSettings.handshake ? QSerialPort::HardwareControl
                                                         : QSerialPort::NoFlowControl)) {
            status = TSR_ERR_COM_OPEN;
            port.close();
        } else {
            port.clear(QSerialPort::Input);
            gAssembler.setGeneration(*generation);
            auto callback = *generation == LinkGeneration::TessaraV4
                                ? SERIALCOMSTHREAD_CommsCallback_TessaraV4
                                : SERIALCOMSTHREAD_CommsCallback_TessaraV3;
            // The thread polls the port's descriptor itself and calls the callback when it is
            // readable: no event loop, no copy through QSerialPort's buffer, one wake-up per
            // burst of bytes.
            const int fd = static_cast<int>(port.handle());
            if (fd < 0) {
                status = TSR_ERR_COM_CALLBACK;
                closePort();
            } else {
                gCallback = callback;
                gReadFd = fd;
                std::lock_guard lock(gPortMutex);
                gPortFd = fd;
            }
        }
    }
    if (status != TSR_ERR_NONE)
        LogPrintf("SERIALCOMSTHREAD_OpenPort %d Failed Err %d", comPort, status);
    if (error) *error = status;
    return status;
}

// One supervision pass. Returns the status of the port open when this pass tried one.
std::optional<int> supervisionPass()
{
    const int state = gPortState.load();
    if (state == SERIAL_PORT_IDLE) {
        if (gRequest.load() != REQUEST_OPEN) return std::nullopt;
        std::int32_t error = 0;
        if (SERIALCOMSTHREAD_OpenPort(&error) == TSR_ERR_NONE) {
            gPortState = SERIAL_PORT_OPEN;
            gLinkStatus = SERIAL_LINK_OPENED;
            gLastFrameTime = now();
            postEvent(CONNEVENT_PORT_OPENED, 0);
        } else {
            gPortState = SERIAL_PORT_OPEN_FAILED;
            gLinkStatus = SERIAL_LINK_NONE;
            postEvent(CONNEVENT_LINK_ERROR, error);
        }
        return error;
    }
    if (state != SERIAL_PORT_OPEN) return std::nullopt;  // open failed: wait for the stop
    if (gRequest.load() == REQUEST_CLOSE) {
        closePort();
        gRequest = REQUEST_NONE;
        gPortState = SERIAL_PORT_IDLE;
        postEvent(CONNEVENT_PORT_CLOSED, 0);
        return std::nullopt;
    }
    if (gConsecutiveErrors.load() >= kMaxConsecutiveErrors) {
        gRequest = REQUEST_CLOSE;
        postEvent(CONNEVENT_LINK_ERROR, 0);
    }
    // Silence counts from the last good frame. A frame still arriving is the gauge talking (a
    // 2048-byte block lasts 8.5 s at 2400 baud), but only while it plausibly is one: bytes that
    // merely keep coming (a device stuck sending start bytes, noise) are no sign of a gauge.
    const double t = now();
    const double silence = t - std::max(gLastFrameTime, gAssembler.frameArrivingSince(t));
    if (gLinkStatus.load() != SERIAL_LINK_SILENT) {
        if (silence > kSilentAfterSeconds) {
            gLinkStatus = SERIAL_LINK_SILENT;
            postEvent(CONNEVENT_LINK_SILENT, 0);
        }
    } else if (silence > kCloseAfterSeconds) {
        gRequest = REQUEST_CLOSE;  // closes on the next pass
    }
    return std::nullopt;
}

// Waits until the port is readable or `seconds` have passed, and runs the receive callback.
// After a failed read the port is left alone for a short while: a dead device keeps reporting
// errors, and the next supervision pass closes it.
void waitForPort(double seconds)
{
    constexpr int kBackOffMs = 10;
    int ms = static_cast<int>(seconds * 1000.0 + 0.5);
    if (ms < 0) ms = 0;
    pollfd p{gReadFd, POLLIN, 0};
    const bool watch = gReadFd >= 0 && gCallback && gPortState.load() == SERIAL_PORT_OPEN;
    const int n = ::poll(&p, watch ? 1 : 0, ms);
    if (n <= 0 || !watch) return;
    const int comPort = gPortSettings.comPort;
    bool ok;
    if (p.revents & POLLIN)
        ok = gCallback(comPort, SERIAL_EVENT_RXCHAR, &gReadFd);
    else  // POLLERR, POLLHUP or POLLNVAL without data
        ok = gCallback(comPort, SERIAL_EVENT_READ_ERROR, &gReadFd);
    if (!ok) ::poll(nullptr, 0, ms < kBackOffMs ? ms : kBackOffMs);
}

// An unfinished frame is given up once the line has been quiet for a while.
void expireUnfinishedFrame()
{
    if (gPortState.load() == SERIAL_PORT_OPEN && gCallback) gAssembler.expire(now(), gSink);
}

int SERIALCOMSTHREAD_Thread(std::promise<int> &opened)
{
    using clock = std::chrono::steady_clock;
    QSerialPort port;
    {
        std::lock_guard lock(gPortMutex);
        gPort = &port;
    }
    bool reported = false;
    // One supervision pass every pass interval. A pass may come up to `slack` before or after its
    // time: while a gauge streams, passes ride on the wake-ups its frames bring instead of waking
    // the thread between them.
    auto nextPass = clock::now();
    while (!gStop.load()) {
        const auto interval =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(gPassInterval.load()));
        const auto slack = std::min<clock::duration>(interval / 2, std::chrono::milliseconds(50));
        const auto t = clock::now();
        if (t >= nextPass - slack) {
            if (std::optional<int> openStatus = supervisionPass(); openStatus && !reported) {
                opened.set_value(*openStatus);
                reported = true;
            }
            nextPass += interval;
            if (nextPass <= t) nextPass = t + interval;  // behind after a long wait
        }
        waitForPort(std::chrono::duration<double>(nextPass + slack - clock::now()).count());
        expireUnfinishedFrame();
    }
    // The stop can overtake the close request's pass; the port never outlives its thread.
    if (gPortState.load() == SERIAL_PORT_OPEN) {
        closePort();
        gRequest = REQUEST_NONE;
        gPortState = SERIAL_PORT_IDLE;
        postEvent(CONNEVENT_PORT_CLOSED, 0);
    }
    {
        std::lock_guard lock(gPortMutex);
        gPort = nullptr;
    }
    if (!reported) opened.set_value(TSR_ERR_NOT_RUNNING);
    return 0;
}

void stopThread(QThread &thread)
{
    gStop = 1;
    thread.wait();
    platform::PLATFORM_HandedOver(&thread);
}

} // namespace

int SERIALCOMSTHREAD_CreateNewConnection(const ConnectionSettings *settings)
{
    if (!settings) return TSR_ERR_INVALID_ARG;
    // One connection at a time: a running thread (and its open port) is never orphaned.
    if (gThread) return TSR_ERR_NOT_RUNNING;

    gPortSettings.comPort = settings->lComPort;
    gPortSettings.baudRate = settings->lBaudRate;
    gPortSettings.handshake = settings->lHardwareHandshake;
    gGaugeType = settings->eGaugeType;
    gTransmitEnable = settings->lTransmitEnable;
    gStop = 0;
    gRequest = REQUEST_OPEN;
    gPortState = SERIAL_PORT_IDLE;
    gLinkStatus = SERIAL_LINK_NONE;
    gConsecutiveErrors = 0;
    gTotalBytes = 0;

    auto opened = std::make_shared<std::promise<int>>();
    std::future<int> openResult = opened->get_future();
    std::unique_ptr<QThread> thread =
        platform::PLATFORM_CreateThread([opened] { SERIALCOMSTHREAD_Thread(*opened); });
    thread->setObjectName(QStringLiteral("Serial"));
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        gTransmitEnable = 0;
        return TSR_ERR_NOT_RUNNING;
    }
    if (openResult.wait_for(kOpenWait) == std::future_status::ready) {
        const int status = openResult.get();
        if (status != TSR_ERR_NONE) {
            // The failure is also on its way to the main thread as a link-error event.
            stopThread(*thread);
            gTransmitEnable = 0;
            return status;
        }
    }
    gThread = std::move(thread);
    gThreadId = ++gLastThreadId;
    return TSR_ERR_NONE;
}

int SERIALCOMSTHREAD_CloseConnection()
{
    if (gThread) {
        gRequest = REQUEST_CLOSE;
        platform::PLATFORM_DelayProcessingEvents(kCloseWaitSeconds);
    }
    gTransmitEnable = 0;
    if (gThread) {
        stopThread(*gThread);
        gThread.reset();
        gThreadId = 0;
    }
    return TSR_ERR_NONE;
}

int SERIALCOMSTHREAD_SendCommand(const std::uint8_t *frame, std::uint16_t length)
{
    if (!frame || length == 0) return TSR_ERR_NONE;
    std::lock_guard lock(gPortMutex);
    if (gPortFd < 0 || gPortState.load() != SERIAL_PORT_OPEN) {
        raiseErrorCount();
        return TSR_ERR_NOT_RUNNING;
    }
    if (!writeWhole(gPortFd, frame, length)) {
        platform::PLATFORM_DebugPrintf("SERIALCOMSTHREAD_SendCommand Write Failed\r\n");
        raiseErrorCount();
    }
    return TSR_ERR_NONE;
}

int SERIALCOMSTHREAD_GetEnableTxToGauge() { return gTransmitEnable.load(); }

int SERIALCOMSTHREAD_GetSendAckAfterStatus()
{
    return (APPSETTINGS_GaugeOptionsForType(gGaugeType.load()) & GO_BIT23) ? 1 : 0;
}

int SERIALCOMSTHREAD_GetLinkStatus() { return gLinkStatus.load(); }

std::int32_t SERIALCOMSTHREAD_GetThreadID(std::int32_t *threadId)
{
    if (threadId) *threadId = gThreadId;
    return gThreadId;
}

void SERIALCOMSTHREAD_SetClock(double (*clock)()) { gClock = clock; }

void SERIALCOMSTHREAD_SetPassInterval(double seconds)
{
    gPassInterval = seconds > 0.0 ? seconds : 0.1;
}

#include "link/ResultsOutput.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "platform/DebugOut.h"
#include "platform/SerialPortMap.h"
#include "platform/TSQ.h"

#include <QSerialPort>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using LineQueue = platform::TSQ<std::string>;

constexpr auto kIdlePoll = std::chrono::milliseconds(100);
constexpr auto kLinePace = std::chrono::milliseconds(5);
constexpr int kWriteTimeoutMs = 1000;
constexpr int kWaitSteps = 1000;  // of 10 ms

// Written only while no thread runs.
ResultsOutputSetup gSetup{};
std::shared_ptr<LineQueue> gQueue;
std::unique_ptr<std::thread> gThread;

std::atomic<int> gStop{0};
std::atomic<std::int32_t> gRunning{0};  // counts the thread's passes; 0 when not running
std::atomic<std::int32_t> gSendCount{0};
std::atomic<int> gErrorState{0};
std::atomic<bool> gThreadEnded{true};
std::mutex gOpenErrorMutex;
std::string gOpenError;  // why the last start could not open its port

void openPort(QSerialPort &port, int comPort, int baudRate)
{
    port.setPortName(QString::fromStdString(platform::PLATFORM_ComPortDevice(comPort)));
    port.setBaudRate(baudRate);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
}

void RESULTSOUTPUT_Thread(ResultsOutputSetup setup, std::shared_ptr<LineQueue> queue)
{
    gSendCount = 0;
    gErrorState = 0;
    QSerialPort port;
    openPort(port, setup.lComPort, setup.lBaudRate);
    const bool named = !port.portName().isEmpty();
    // No port runs at 0 baud (settings that were never set up); say so in plain words.
    const bool usable = named && setup.lBaudRate > 0;
    if (!usable || !port.open(QIODevice::ReadWrite)) {
        const int error = !named    ? static_cast<int>(QSerialPort::DeviceNotFoundError)
                          : !usable ? static_cast<int>(QSerialPort::UnsupportedOperationError)
                                    : static_cast<int>(port.error());
        platform::PLATFORM_DebugPrintf("RESULTSOUTPUT_Thread::OpenComConfig COM%d Error %d\r\n", setup.lComPort, error);
        LogPrintf("RESULTSOUTPUT_Thread::OpenComConfig COM%d Error %d", setup.lComPort, error);
        {
            const std::lock_guard lock(gOpenErrorMutex);
            if (!named)
                gOpenError = "no such port";
            else if (!usable)
                gOpenError = port.portName().toStdString() + ": no baud rate set";
            else
                gOpenError = port.portName().toStdString() + ": " + port.errorString().toStdString();
        }
        gErrorState = 2;
        gThreadEnded = true;
        return;
    }
    if (setup.lHardwareHandshake) port.setFlowControl(QSerialPort::HardwareControl);
    port.clear(QSerialPort::Input);

    while (!gStop.load()) {
        ++gRunning;
        std::string line;
        if (!queue->read(line, kIdlePoll)) continue;
        if (!line.empty() && line.size() < static_cast<std::size_t>(setup.lLineLength)) {
            const qint64 n = port.write(line.data(), static_cast<qint64>(line.size()));
            // Written when the port has taken every byte within the time-out.
            bool ok = n == static_cast<qint64>(line.size());
            while (ok && port.bytesToWrite() > 0) ok = port.waitForBytesWritten(kWriteTimeoutMs);
            if (!ok) {
                const int error = static_cast<int>(port.error());
                platform::PLATFORM_DebugPrintf("RESULTSOUTPUT_Thread::ComWrt Error %d\r\n", error);
                LogPrintf("RESULTSOUTPUT_Thread::ComWrt Error %d", error);
                gErrorState = 3;
                gStop = 1;
            } else {
                ++gSendCount;
            }
        }
        std::this_thread::sleep_for(kLinePace);
    }
    port.close();
    if (port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError &&
        gErrorState.load() == 0) {
        LogPrintf("RESULTSOUTPUT_Thread::CloseCom Err=%d", static_cast<int>(port.error()));
        gErrorState = 4;
    }
    gRunning = 0;
    gStop = 0;
    gThreadEnded = true;
}

void appendField(std::string &line, const char *text, std::size_t width, char separator)
{
    line.append(text, strnlen(text, width));
    line.push_back(separator);
}

} // namespace

ResultsOutputSetup *RESULTSOUTPUT_SetDefaults(ResultsOutputSetup *s)
{
    if (!s) return nullptr;
    std::memset(s, 0, sizeof *s);
    s->lEnabled = 0;
    s->lComPort = 8;
    s->lBaudRate = 115200;
    s->lHardwareHandshake = 0;
    s->cStartChar = 0;
    s->cSeparatorChar = ',';
    s->cTerminatorChar = '\n';
    s->lLineLength = 255;
    s->lQueueDepth = 10;
    s->lIncludeValidity = 1;
    s->lIncludeThickness = 1;
    s->lIncludeUnits = 1;
    s->lIncludeVelocity = 0;
    s->lIncludeMode = 0;
    s->lReserved1 = 1;
    s->lReserved2 = 5;
    return s;
}

std::string RESULTSOUTPUT_BuildLine(const ResultsOutputSetup &s, const ResultsOutputRecord &r)
{
    std::string line;
    const char sep = s.cSeparatorChar;
    if (s.cStartChar != 0) line.push_back(s.cStartChar);
    if (s.lIncludeValidity) {
        line.push_back((r.flags & 1u) ? 'V' : ' ');
        line.push_back(sep);
    }
    if (s.lIncludeThickness) appendField(line, r.thickness, sizeof r.thickness, sep);
    if (s.lIncludeUnits) appendField(line, r.units, sizeof r.units, sep);
    if (s.lIncludeVelocity) appendField(line, r.velocity, sizeof r.velocity, sep);
    if (s.lIncludeMode) appendField(line, r.mode, sizeof r.mode, sep);
    line.push_back(s.cTerminatorChar);
    return line;
}

int RESULTSOUTPUT_Initialise(const ResultsOutputSetup *setup)
{
    if (!setup) return TSR_ERR_NONE;
    if (setup->lLineLength <= 0 || setup->lQueueDepth <= 0) return TSR_ERR_FAILED;
    if (!setup->lEnabled) return TSR_ERR_NONE;
    RESULTSOUTPUT_Shutdown();

    gSetup = *setup;
    try {
        gQueue = std::make_shared<LineQueue>(static_cast<std::size_t>(setup->lQueueDepth),
                                             platform::TSQBehaviour::Discarding);
        gStop = 0;
        gRunning = 0;
        gSendCount = 0;
        gErrorState = 0;
        {
            const std::lock_guard lock(gOpenErrorMutex);
            gOpenError.clear();
        }
        gThreadEnded = false;
        gThread = std::make_unique<std::thread>(RESULTSOUTPUT_Thread, gSetup, gQueue);
    } catch (const std::exception &e) {
        platform::PLATFORM_DebugPrintf("RESULTSOUTPUT_Initialise %s\r\n", e.what());
        LogPrintf("Results output not started: %s", e.what());
        gThreadEnded = true;
        gQueue.reset();
        return TSR_ERR_MALLOC;
    }
    for (int i = 0; i < kWaitSteps && gRunning.load() == 0 && gErrorState.load() == 0 && !gThreadEnded.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TSR_ERR_NONE;
}

int RESULTSOUTPUT_Shutdown()
{
    if (gThread) {
        gStop = 1;
        for (int i = 0; i < kWaitSteps && !gThreadEnded.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A thread stuck in a port call past the wait is left to finish on its own; it holds its
        // own references to the queue and setup.
        if (gThreadEnded.load())
            gThread->join();
        else
            gThread->detach();
        gThread.reset();
    }
    gRunning = 0;
    gStop = 0;
    gQueue.reset();
    return TSR_ERR_NONE;
}

int RESULTSOUTPUT_SendResults(const ResultsOutputRecord *record)
{
    if (!record || gRunning.load() == 0 || gThreadEnded.load() || !gQueue) return TSR_ERR_NOT_RUNNING;
    if (!gSetup.lEnabled) return TSR_ERR_FAILED;
    std::string line = RESULTSOUTPUT_BuildLine(gSetup, *record);
    platform::PLATFORM_DebugPrintf("RESULTSOUTPUT_SendREZTestResults [%s]\n", line.c_str());
    if (!gQueue->write(std::move(line))) return TSR_ERR_QUEUE_CREATE;
    return TSR_ERR_NONE;
}

std::int32_t RESULTSOUTPUT_GetSendCount() { return gSendCount.load(); }
int RESULTSOUTPUT_GetErrorState() { return gErrorState.load(); }

std::string RESULTSOUTPUT_GetOpenErrorText()
{
    const std::lock_guard lock(gOpenErrorMutex);
    return gOpenError;
}

bool RESULTSOUTPUT_IsRunning() { return gRunning.load() != 0 && !gThreadEnded.load(); }

std::string RESULTSOUTPUT_TestPort(int comPort, int baudRate)
{
    if (comPort <= 0) return "Invalid Port Number";
    QSerialPort port;
    openPort(port, comPort, baudRate);
    if (port.portName().isEmpty()) return "No such port";
    if (!port.open(QIODevice::ReadWrite)) return port.errorString().toStdString();
    port.close();
    return "COM" + std::to_string(comPort) + " Opened Ok";
}

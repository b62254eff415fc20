#pragma once
// Finding a gauge by listening: the COM ports 3 to 99 are opened one after the other and
// listened to (never written to), first at the rates of the version-3 link, then at those of
// the version-4 link, until the bytes look like the start of a gauge record or frame; the kind
// of message then tells the gauge type. The scan is a state machine stepped by
// AutoDetectGaugeTask from the popup's polling loop (mainwindow/AutoDetectPanel), so the window
// stays live.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum AutoDetectState {
    AUTODETECT_INIT = 0,
    AUTODETECT_TRY_PORT = 1,
    AUTODETECT_LISTEN_FOR_KORVA_GAUGE = 2,  // version-3 rates
    AUTODETECT_LISTEN_FOR_ZELXX_GAUGE = 3,  // version-4 rates
    AUTODETECT_FOUND = 4,
    AUTODETECT_DONE = 5,  // nothing found
};

// The port the scan listens on. The real one opens COM ports through QSerialPort; tests put a
// scripted one in its place.
class AutoDetectPortIO {
public:
    virtual ~AutoDetectPortIO() = default;
    // Opens COM `comPort` at `baud`, 8N1; false when it cannot be opened.
    virtual bool open(int comPort, int baud) = 0;
    virtual void close() = 0;
    // Bytes waiting; negative on an error.
    virtual int waiting() = 0;
    // Reads up to `n` bytes, waiting briefly for them; the count read, negative on an error.
    virtual int read(std::uint8_t *buf, int n) = 0;
    virtual void flushInput() = 0;
};

// What the popup shows: the text box (reset, append) and the port indicator.
struct AutoDetectView {
    std::function<void(const std::string &)> resetText;
    std::function<void(const std::string &)> appendText;
    std::function<void(int port, bool open)> showPort;  // red while trying, green once open
};

// Starts a scan in INIT: the port to use (null: the real COM ports), what to show, and the clock
// in seconds (null: the steady clock).
void AUTODETECT_Begin(std::shared_ptr<AutoDetectPortIO> io, AutoDetectView view,
                      double (*clock)() = nullptr);
// One step of the scan.
void AutoDetectGaugeTask();
// Closes the port the scan was listening on (a scan stopped by the user).
void AUTODETECT_End();
int AUTODETECT_GetState();
bool AUTODETECT_GetDone();
void AUTODETECT_SetDone(bool done);

// The last scan's result (type 0: nothing found).
int AutoDetectGauge_GetGaugeType();
int AutoDetectGauge_GetComPort();
int AutoDetectGauge_GetBaudRate();

// The gauge type a version-4 frame start tells (at least 12 bytes, starting 0x02 0x55 0x55);
// 0 for a message id that tells none.
int AUTODETECT_GaugeTypeFromFrame(const std::uint8_t *bytes, int length);

// The real port: QSerialPort for the set-up, the descriptor for the counts and reads.
std::shared_ptr<AutoDetectPortIO> AUTODETECT_CreateComPortIO();

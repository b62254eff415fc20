#pragma once
// A gauge on the far side of a pseudo-terminal. A family object plays the gauge: it produces the
// periodic frames (the status stream) and answers the frames the program sends. The emulator
// adds the faults a real line shows: bad CRCs, damaged length fields, frames split into single
// bytes, several frames in one write, frames delivered slowly or in pieces with pauses (as
// converters and long lines deliver them), silence, and a hang-up.

#include "tests/emulator/EmuFrame.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace emu {

class GaugeEmulator;

// One gauge family's behaviour. Called on the emulator's thread.
class Family {
public:
    virtual ~Family() = default;
    virtual const char *name() const = 0;
    // Called every tick (10 ms); sends what is due (the status stream) through emu.send().
    virtual void tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now) = 0;
    // A verified frame from the program.
    virtual void onFrame(GaugeEmulator &emu, const Frame &frame) = 0;
    // Raw bytes for links without frames (version-3 records); default: frames only.
    virtual bool framed() const { return true; }
};

// Families register a factory under a name, so the emulator program can offer them.
using FamilyFactory = std::function<std::unique_ptr<Family>(int gaugeType)>;
void registerFamily(const std::string &name, FamilyFactory factory);
std::unique_ptr<Family> makeFamily(const std::string &name, int gaugeType);
std::vector<std::string> familyNames();

class GaugeEmulator {
public:
    GaugeEmulator();
    ~GaugeEmulator();
    GaugeEmulator(const GaugeEmulator &) = delete;
    GaugeEmulator &operator=(const GaugeEmulator &) = delete;

    // Opens the pseudo-terminal; false when the system has none to give.
    bool open();
    // The device the program opens (/dev/pts/N).
    const std::string &devicePath() const { return m_slavePath; }
    void setFamily(std::unique_ptr<Family> family);
    Family *family() { return m_family.get(); }
    void start();
    void stop();

    // Sends one frame (on the emulator thread or any other), with the fault knobs applied.
    void send(const Frame &frame);
    void send(std::uint16_t id, const std::vector<std::uint8_t> &payload) { send(Frame{id, payload}); }
    // Sends raw bytes as they are (version-3 records, garbage).
    void sendRaw(const std::vector<std::uint8_t> &bytes);

    // Fault knobs.
    void corruptNextFrames(int n) { m_corrupt = n; }        // the next n frames get a bad CRC
    // The next frame's length field is XORed with the mask (flipped bits on the line); its CRC
    // stays that of the frame as it was meant.
    void damageNextLength(std::uint16_t mask) { m_lengthDamage = mask; }
    void splitWrites(bool on) { m_split = on; }             // every frame written byte by byte
    void mergeWrites(int n) { m_merge = n; }                // hold frames back, n per write
    // Every frame written in pieces of `bytes`, `gapMs` milliseconds apart (0 bytes: whole).
    void pacePieces(int bytes, double gapMs)
    {
        m_pieceBytes = bytes;
        m_pieceGapMs = gapMs;
    }
    // Bytes leave no faster than a line of this speed carries them (10 bits a byte; 0: at once).
    void paceLine(int baud) { m_lineBaud = baud; }
    // The next frame stops for `seconds` after its first half.
    void pauseNextFrame(double seconds) { m_pauseNext = seconds; }
    void setSilent(bool on) { m_silent = on; }              // send nothing at all
    void hangUp();                                          // close the line for good

    // Frames the program sent, in order (copies).
    std::vector<Frame> received() const;
    std::size_t receivedCount() const;
    // Waits up to `timeout` for a received frame with this id; true when one has arrived.
    bool waitForFrame(std::uint16_t id, std::chrono::milliseconds timeout) const;
    int badFramesReceived() const;

private:
    void run(std::stop_token stop);
    void writeBytes(const std::vector<std::uint8_t> &bytes);
    void flushMerged();

    int m_master = -1;
    int m_slaveKeep = -1;  // keeps the line up while the program reopens it
    std::string m_slavePath;
    std::unique_ptr<Family> m_family;
    std::jthread m_thread;

    // What was received; never held while writing, which a paced line makes slow.
    mutable std::mutex m_mutex;
    // Writes, one frame at a time, and the frames merged into one write.
    std::mutex m_writeMutex;
    // When a line of the speed set has carried everything written (the writing thread's own).
    std::chrono::steady_clock::time_point m_lineFree{};
    FrameReader m_reader;
    std::vector<Frame> m_received;
    std::vector<std::uint8_t> m_merged;
    int m_mergedCount = 0;

    std::atomic<int> m_corrupt{0};
    std::atomic<std::uint16_t> m_lengthDamage{0};
    std::atomic<bool> m_split{false};
    std::atomic<int> m_pieceBytes{0};
    std::atomic<double> m_pieceGapMs{0.0};
    std::atomic<int> m_lineBaud{0};
    std::atomic<double> m_pauseNext{0.0};
    std::atomic<int> m_merge{0};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_hungUp{false};
    // Set while stop() waits for the thread: a write the program no longer reads gives up.
    std::atomic<bool> m_stopping{false};
};

} // namespace emu

#pragma once
// The gauges that only show live readings, as the emulator plays them:
// - ZELDRA (type 12): status 0x0401 with an A-scan; takes its settings and probe commands.
// - ZELPIK (type 15): status 0x0601 with an A-scan; takes the measurement set-up message.
// - version 3 (types 7 and 8): unframed reading records, one after another; hears nothing.
// Frames are built here from the byte layouts, sharing nothing with the program. Every control
// may be called from any thread while the emulator runs.

#include "tests/emulator/GaugeEmulator.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace emu {

// What the live-only gauges share: a status every interval and settings the program can change.
class LiveOnlyFamily : public Family {
public:
    void tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now) override;
    void setStatusInterval(std::chrono::milliseconds interval);
    // As if changed on the gauge's own keypad.
    void setVelocity(std::uint16_t velocity);

    std::uint8_t units() const;
    std::uint8_t measureMode() const;  // the gauge's own code
    std::uint16_t velocity() const;    // as the gauge holds it
    int probeZeros() const;
    int commands() const;              // frames understood

protected:
    virtual void sendStatus(GaugeEmulator &emu) = 0;

    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_interval{50};
    std::chrono::steady_clock::time_point m_last{};
    std::uint8_t m_units = 0;
    std::uint8_t m_mode = 1;
    std::uint16_t m_velocity = 5920;
    int m_zeros = 0;
    int m_commands = 0;
};

class ZeldraFamily : public LiveOnlyFamily {
public:
    const char *name() const override { return "zeldra"; }
    void onFrame(GaugeEmulator &emu, const Frame &frame) override;

protected:
    void sendStatus(GaugeEmulator &emu) override;
};

class ZelpikFamily : public LiveOnlyFamily {
public:
    ZelpikFamily() { m_mode = 0; }  // single echo in the gauge's own codes
    const char *name() const override { return "zelpik"; }
    void onFrame(GaugeEmulator &emu, const Frame &frame) override;

protected:
    void sendStatus(GaugeEmulator &emu) override;
};

class Trv3Family : public LiveOnlyFamily {
public:
    explicit Trv3Family(int gaugeType) : m_type8(gaugeType == 8) {}
    const char *name() const override { return "trv3"; }
    bool framed() const override { return false; }
    void onFrame(GaugeEmulator &, const Frame &) override {}
    // The four characters of the reading and the record's data byte (type bit added here).
    void setReading(const std::string &chars, std::uint8_t dataByte);
    // Sends a byte of line noise before every record.
    void setNoise(bool on);

protected:
    void sendStatus(GaugeEmulator &emu) override;

private:
    bool m_type8;
    std::string m_chars = "1234";
    std::uint8_t m_dataByte = 0x40;
    bool m_noise = false;
};

} // namespace emu

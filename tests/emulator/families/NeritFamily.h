#pragma once
// The NERIT gauges (types 1, 3, 9 and 11) as the emulator plays them: a status every 100 ms,
// which carries an A-scan when the program has asked for one since the last (so the program,
// asking after each plain status, gets plain statuses and A-scans in turn); the
// stored readings streamed as record points, each tagged with its record number, when the
// program starts a download with the right guard word (no statuses meanwhile); delete-all with
// its guard word; and the settings commands, recorded. Frames are built here from the byte
// layouts, sharing nothing with the program.
//
// Every control may be called from any thread while the emulator runs.

#include "tests/emulator/GaugeEmulator.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

struct NeritStoredPoint {
    std::int32_t echoTime = 3378;  // ns: 10 mm at 5920 m/s
    std::uint16_t velocity = 5920;
    bool imperial = false;
};

struct NeritStoredRecord {
    std::uint32_t number = 1;
    std::vector<NeritStoredPoint> points;
};

class NeritFamily : public Family {
public:
    explicit NeritFamily(int gaugeType);

    const char *name() const override { return "nerit"; }
    void tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now) override;
    void onFrame(GaugeEmulator &emu, const Frame &frame) override;

    // --- controls ---
    void setStatusInterval(std::chrono::milliseconds interval);
    // The 6-character text the status shows as the reading.
    void setThicknessText(const std::string &text);
    // Texts the statuses show in turn, one each (a reading that wanders); empty: the one text.
    void setThicknessTexts(std::vector<std::string> texts);
    void setRecords(std::vector<NeritStoredRecord> records);
    std::vector<NeritStoredRecord> records() const;
    // Record points sent per tick while streaming.
    void setPointsPerTick(int n);
    // After n more streamed points the gauge falls silent for good; 0 turns it off.
    void goSilentAfterPoints(int n);
    // After n more streamed points the gauge stops for `pause`, sending nothing, then goes on.
    void pauseAfterPoints(int n, std::chrono::milliseconds pause);
    // The gauge streams its stored readings now, with no download asked for (its own button).
    void streamStoredReadings();
    // While it streams, the gauge sends only n more points and then holds, sending nothing, until
    // allowed more; a negative n lifts the limit.
    void allowPoints(int n);

    // --- what the program did ---
    int ascanRequests() const;     // 0x8001 frames
    int ascanStatusesSent() const;
    int downloadsStarted() const;  // 0x8008 with the right guard
    int pointsSent() const;
    bool streaming() const;
    int deletes() const;           // 0x8009 with the right guard
    int refusedGuards() const;     // 0x8008 or 0x8009 with a wrong guard

    static constexpr std::uint16_t kTransferGuard = 0xA55A;
    static constexpr std::uint16_t kDeleteGuard = 0x55AA;

    // A status as the gauge streams it, for a caller that sends them on its own schedule.
    Frame statusFrame(bool withAScan) const;

private:
    Frame pointFrame(std::uint32_t record, const NeritStoredPoint &p) const;

    int m_gaugeType;
    bool m_typeA;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_interval{100};
    std::chrono::steady_clock::time_point m_lastStatus{};
    std::string m_thickness = " 10.00";
    std::vector<std::string> m_thicknessTexts;
    std::size_t m_nextThickness = 0;
    std::uint32_t m_serial = 91234;
    std::vector<NeritStoredRecord> m_records;
    std::vector<Frame> m_stream;
    int m_perTick = 2;
    int m_silentAfter = 0;
    int m_pauseAfter = 0;
    int m_allowed = -1;  // points the stream may still send; -1 for no limit
    std::chrono::milliseconds m_pause{0};
    std::chrono::steady_clock::time_point m_resumeAt{};
    bool m_ascanWanted = false;
    int m_ascanRequests = 0;
    int m_ascanSent = 0;
    int m_downloads = 0;
    int m_pointsSent = 0;
    int m_deletes = 0;
    int m_refused = 0;
};

} // namespace emu

#include "tests/emulator/families/NeritFamily.h"

#include <algorithm>

namespace emu {

namespace {

constexpr std::uint16_t kPcSendAScan = 0x8001;
constexpr std::uint16_t kPcStartTransfer = 0x8008;
constexpr std::uint16_t kPcDeleteAll = 0x8009;

constexpr std::uint8_t kTimeBase30 = 0x10;

// An echo at `at` on a quiet base line. A `shot` other than 0 adds the noise of a real probe:
// every A-scan of a live stream differs from the one before it in some samples.
std::vector<std::uint8_t> ascan(std::size_t n, std::size_t at, std::uint32_t shot = 0)
{
    std::vector<std::uint8_t> s(n, 6);
    std::uint32_t seed = shot * 2654435761u;
    for (std::size_t i = 0; shot != 0 && i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<std::uint8_t>(4 + (seed >> 16) % 5);
    }
    for (std::size_t i = at; i < std::min(n, at + 5); ++i) s[i] = static_cast<std::uint8_t>(220 - 35 * (i - at));
    return s;
}

std::vector<NeritStoredRecord> demoRecords()
{
    std::vector<NeritStoredRecord> out;
    for (std::uint32_t number : {3u, 4u, 7u}) {
        NeritStoredRecord r;
        r.number = number;
        for (int i = 0; i < static_cast<int>(number); ++i) r.points.push_back({3300 + 25 * i, 5920, false});
        out.push_back(r);
    }
    return out;
}

} // namespace

NeritFamily::NeritFamily(int gaugeType)
    : m_gaugeType(gaugeType == 3 || gaugeType == 9 || gaugeType == 11 ? gaugeType : 1),
      m_typeA(m_gaugeType == 1), m_records(demoRecords())
{
}

// --- controls -------------------------------------------------------------------------------------

void NeritFamily::setStatusInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    m_interval = interval;
}
void NeritFamily::setThicknessText(const std::string &text)
{
    std::lock_guard lock(m_mutex);
    m_thickness = text;
    m_thicknessTexts.clear();
}
void NeritFamily::setThicknessTexts(std::vector<std::string> texts)
{
    std::lock_guard lock(m_mutex);
    m_thicknessTexts = std::move(texts);
    m_nextThickness = 0;
}
void NeritFamily::setRecords(std::vector<NeritStoredRecord> records)
{
    std::lock_guard lock(m_mutex);
    m_records = std::move(records);
}
std::vector<NeritStoredRecord> NeritFamily::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}
void NeritFamily::setPointsPerTick(int n)
{
    std::lock_guard lock(m_mutex);
    m_perTick = std::max(1, n);
}
void NeritFamily::goSilentAfterPoints(int n)
{
    std::lock_guard lock(m_mutex);
    m_silentAfter = n > 0 ? m_pointsSent + n : 0;
}
void NeritFamily::pauseAfterPoints(int n, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    m_pauseAfter = n > 0 ? m_pointsSent + n : 0;
    m_pause = pause;
}
void NeritFamily::streamStoredReadings()
{
    std::lock_guard lock(m_mutex);
    for (const NeritStoredRecord &r : m_records)
        for (const NeritStoredPoint &pt : r.points) m_stream.push_back(pointFrame(r.number, pt));
}
void NeritFamily::allowPoints(int n)
{
    std::lock_guard lock(m_mutex);
    m_allowed = n < 0 ? -1 : n;
}
int NeritFamily::ascanRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_ascanRequests;
}
int NeritFamily::ascanStatusesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_ascanSent;
}
int NeritFamily::downloadsStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_downloads;
}
int NeritFamily::pointsSent() const
{
    std::lock_guard lock(m_mutex);
    return m_pointsSent;
}
bool NeritFamily::streaming() const
{
    std::lock_guard lock(m_mutex);
    return !m_stream.empty();
}
int NeritFamily::deletes() const
{
    std::lock_guard lock(m_mutex);
    return m_deletes;
}
int NeritFamily::refusedGuards() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

// --- frames ---------------------------------------------------------------------------------------

Frame NeritFamily::statusFrame(bool withAScan) const
{
    Payload p;
    // Metric, valid, time base 30; type 1: medium resolution, single echo; the others: resolution
    // code 1, measure mode code 1 (single echo) and their gauge type in the top bits.
    if (m_typeA) {
        p.u8(static_cast<std::uint8_t>(0x04 | kTimeBase30 | 0x40 | 0x80));
        if (withAScan) p.u8(0);
    } else {
        p.u16(static_cast<std::uint16_t>(0x04 | kTimeBase30 | (1 << 6) | (1 << 8) | (m_gaugeType << 12)));
    }
    p.u32(m_serial).u8(5).u8(180).u16(5920).u8(0);
    p.u8(0x05);  // probe code 5, no fault, zeroed
    p.u8(0);
    std::uint16_t stored = 0;
    for (const NeritStoredRecord &r : m_records) stored = static_cast<std::uint16_t>(stored + r.points.size());
    p.u16(stored).u16(0x0102).u16(0x0304);
    p.text(m_thickness, 6);
    if (withAScan) {
        constexpr std::uint16_t n = 320;
        p.u16(n).u16(90).u8(0x83);  // red line at 3 us, range 100 mm chosen by the gauge
        p.u16(300).u8(220).u16(0).u8(0).u16(0).u8(0);
        p.raw(ascan(n, 96, static_cast<std::uint32_t>(m_ascanSent) + 1));
        return {static_cast<std::uint16_t>(m_typeA ? 0x0002 : 0x0006), p.bytes};
    }
    return {static_cast<std::uint16_t>(m_typeA ? 0x0001 : 0x0005), p.bytes};
}

Frame NeritFamily::pointFrame(std::uint32_t record, const NeritStoredPoint &pt) const
{
    Payload p;
    p.u8(0).u8(0).u8(0).u32(record);
    // Layerpass off, time base 30; type 1: single echo; the others: resolution code 1 and
    // measure mode code 1.
    std::uint8_t flags = static_cast<std::uint8_t>((pt.imperial ? 0x01 : 0) | kTimeBase30);
    flags = static_cast<std::uint8_t>(flags | (m_typeA ? 0x80 : (1 << 1) | (1 << 6)));
    p.u8(flags).u8(0x05).u16(90).i32(pt.echoTime).u32(0).u16(pt.velocity).u8(3);
    p.u16(static_cast<std::uint16_t>(pt.echoTime * 30 / 1000)).u8(210).u16(0).u8(0).u16(0).u8(0);
    p.raw(ascan(640, 200));
    return {static_cast<std::uint16_t>(m_typeA ? 0x0003 : 0x0007), p.bytes};
}

// --- behaviour ------------------------------------------------------------------------------------

void NeritFamily::tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now)
{
    // Sent once the lock is let go: on a paced line a frame takes a while, and the counts stay
    // readable meanwhile.
    std::vector<Frame> out;
    bool fallSilent = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stream.empty()) {
            // The gauge sends its stored readings and nothing else until the last one.
            if (now < m_resumeAt || m_allowed == 0) return;
            for (int i = 0; i < m_perTick && !m_stream.empty() && m_allowed != 0; ++i) {
                if (m_allowed > 0) --m_allowed;
                out.push_back(std::move(m_stream.front()));
                m_stream.erase(m_stream.begin());
                ++m_pointsSent;
                if (m_pauseAfter > 0 && m_pointsSent >= m_pauseAfter) {
                    m_pauseAfter = 0;
                    m_resumeAt = now + m_pause;
                    break;
                }
                if (m_silentAfter > 0 && m_pointsSent >= m_silentAfter) {
                    fallSilent = true;
                    m_stream.clear();
                }
            }
        } else if (now - m_lastStatus >= m_interval) {
            // The gauge keeps its beat: an A-scan asked for comes with the next status, so plain
            // statuses and statuses with an A-scan alternate at the status rate.
            m_lastStatus = now;
            if (!m_thicknessTexts.empty()) m_thickness = m_thicknessTexts[m_nextThickness++ % m_thicknessTexts.size()];
            out.push_back(statusFrame(m_ascanWanted));
            if (m_ascanWanted) ++m_ascanSent;
            m_ascanWanted = false;
        }
    }
    for (const Frame &f : out) emu.send(f);
    if (fallSilent) emu.setSilent(true);
}

void NeritFamily::onFrame(GaugeEmulator &, const Frame &frame)
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t> &p = frame.payload;
    const auto word = [&p] { return p.size() >= 2 ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : 0; };
    switch (frame.id) {
    case kPcSendAScan:
        ++m_ascanRequests;
        m_ascanWanted = true;
        return;
    case kPcStartTransfer:
        if (word() != kTransferGuard) {
            ++m_refused;
            return;
        }
        if (!m_stream.empty()) return;
        ++m_downloads;
        for (const NeritStoredRecord &r : m_records)
            for (const NeritStoredPoint &pt : r.points) m_stream.push_back(pointFrame(r.number, pt));
        return;
    case kPcDeleteAll:
        if (word() != kDeleteGuard) {
            ++m_refused;
            return;
        }
        ++m_deletes;
        m_records.clear();
        return;
    default:
        return;
    }
}

} // namespace emu

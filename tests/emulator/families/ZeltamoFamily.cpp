/*
 * Plays the ZELTA and ZELMO gauges: it builds their record and B-scan files byte by byte, lists
 * them, and sends a requested file in blocks, each going only after the program has acknowledged
 * the one before. tick runs under the mutex and picks one thing per call, in this order: a queued
 * list or write acknowledgement, a held first block, a give-up check, the next file block, and
 * last the status frame. onFrame takes the same mutex, so it never overlaps tick. It changes the
 * shared send state that tick reads: reads start a file, acknowledgements move the offset on or
 * stop it, and aborts end it.
 */
#include "tests/emulator/families/ZeltamoFamily.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {

// ZELTA messages (family 4) and ZELMO messages (family 5): the low byte is the same for both.
constexpr std::uint16_t kWriteAck = 0x01;
constexpr std::uint16_t kStatus = 0x02;
constexpr std::uint16_t kBlock = 0x03;
constexpr std::uint16_t kRecordList = 0x05;
constexpr std::uint16_t kBScanList = 0x07;
constexpr std::uint16_t kPcAck = 0x01;
constexpr std::uint16_t kPcDateTime = 0x02;
constexpr std::uint16_t kPcBlock = 0x07;
constexpr std::uint16_t kPcRead = 0x08;
constexpr std::uint16_t kPcDelete = 0x09;
constexpr std::uint16_t kPcRecordList = 0x0A;
constexpr std::uint16_t kPcBScanListOrMSetup = 0x0D;
// A block payload is 2048 - 9 = 2039 bytes; a ZELTA block header takes 5 + 65 + 12 = 82 of them,
// which leaves 1957 for data, the ceiling setBlockData keeps.
constexpr std::uint16_t kBlockFrame = 2048;
constexpr std::size_t kBlockPayload = kBlockFrame - 9;

// Writes little-endian values at fixed offsets of a byte block.
struct Bytes {
    std::vector<std::uint8_t> b;
    explicit Bytes(std::size_t n) : b(n, 0) {}
    void u8(std::size_t at, std::uint8_t v) { b[at] = v; }
    void u16(std::size_t at, std::uint16_t v) { b[at] = v & 0xFF; b[at + 1] = v >> 8; }
    void u32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Nothing is written past the width and the block starts zeroed, so a shorter text stays
    // NUL-terminated, while one of the full width or longer fills the field with no terminator.
    void text(std::size_t at, const std::string &s, std::size_t width)
    {
        std::memcpy(&b[at], s.data(), std::min(s.size(), width));
    }
};

// Returns 0 when the payload is too short, so callers reading a truncated frame get zero rather
// than reading past the end.
std::uint32_t get32(const std::vector<std::uint8_t> &p, std::size_t at)
{
    if (at + 4 > p.size()) return 0;
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

// Stops at the first NUL, at the width or at the end of the payload, whichever comes first.
std::string textAt(const std::vector<std::uint8_t> &p, std::size_t at, std::size_t width)
{
    std::string s;
    for (std::size_t i = at; i < at + width && i < p.size() && p[i] != 0; ++i) s += static_cast<char>(p[i]);
    return s;
}

// Percent samples with an echo at its time within the span.
void ascanPercent(Bytes &b, std::size_t at, std::size_t n, std::int32_t echoTime, std::int32_t span)
{
    for (std::size_t i = 0; i < n; ++i) b.b[at + i] = 3;
    if (span <= 0 || echoTime <= 0 || echoTime >= span) return;
    // Example: echo 3378, n 640, span 20000 gives e = 2161920 / 20000 = 108, so samples 108 to 112
    // become 90, 75, 60, 45 and 30 over a floor of 3; the loop clips the tail at n.
    const auto e = static_cast<std::size_t>(static_cast<std::int64_t>(echoTime) * static_cast<std::int64_t>(n) / span);
    for (std::size_t i = e; i < std::min(n, e + 5); ++i) b.b[at + i] = static_cast<std::uint8_t>(90 - 15 * (i - e));
}

// "*.dld" matches any name ending in ".dld"; a lone "*" has no suffix to match, so it only equals
// the name "*".
bool matches(const std::string &pattern, const std::string &name)
{
    if (pattern.size() > 1 && pattern[0] == '*') {
        const std::string ext = pattern.substr(1);
        return name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    }
    return pattern == name;
}

// Packs a FAT date and time with the date in the high word; for example, 2024-05-02 09:30:00 gives
// date 44<<9 | 5<<5 | 2 = 22690 and time 9<<11 | 30<<5 = 19392. Seconds are halved, so odd seconds
// round down.
std::uint32_t fat(int year, int month, int day, int hour, int minute, int second)
{
    const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | month << 5 | day);
    const std::uint32_t time = static_cast<std::uint32_t>(hour << 11 | minute << 5 | second / 2);
    return date << 16 | time;
}

// Point i gets echo time 3378 + 10i and the record stamp plus i, so for example point 3 reads
// 3408.
ZeltamoRecord demoRecord(const char *name, int points)
{
    ZeltamoRecord r;
    r.name = name;
    r.recordType = 1;
    r.dim1 = static_cast<std::uint16_t>(points);
    r.stamp = 789000000;
    r.comments = {"Pitting", "Coating", "Weld", "", "", "", "", ""};
    for (int i = 1; i <= points; ++i) {
        ZeltamoPoint p;
        p.name = "P" + std::to_string(i);
        p.axis1 = static_cast<std::uint16_t>(i);
        p.echoTime = 3378 + 10 * i;
        p.stamp = 789000000 + static_cast<std::uint32_t>(i);
        r.points.push_back(p);
    }
    return r;
}

} // namespace

// --- file builders ----------------------------------------------------------------------------------

std::vector<std::uint8_t> makeZeltaRecordFile(const ZeltamoRecord &r)
{
    // The ZELTA file is a 1011-byte header followed by 765 bytes per point; five points make 1011
    // + 3825 = 4836 bytes, which go in blocks of 1957, 1957 and 922.
    Bytes h(1011);
    h.u16(0, 8); h.u16(2, 1); h.u16(4, 5); h.u16(6, 8);
    h.u16(19, static_cast<std::uint16_t>(r.points.size()));
    h.u8(77, r.recordType);
    h.u8(79, r.gridPattern);
    h.u16(82, r.dim2);
    h.u16(84, r.dim1);
    h.u8(86, r.dim3);
    h.u32(87, 12000);
    h.u32(91, 8000);
    h.u32(95, r.stamp);
    h.text(104, r.name, 65);
    h.text(231, "North yard", 17);
    h.text(248, "JD", 17);
    h.text(265, "Row", 11);
    h.text(276, "Column", 11);
    h.text(287, "Level", 11);
    for (int i = 0; i < 13; ++i) h.text(408 + 31 * static_cast<std::size_t>(i), "N" + std::to_string(i), 31);
    for (std::size_t i = 0; i < 8; ++i) h.text(811 + 25 * i, r.comments[i], 25);
    std::vector<std::uint8_t> out = h.b;
    for (const ZeltamoPoint &pt : r.points) {
        Bytes p(765);
        p.u8(2, pt.kind);
        p.u8(3, pt.flags);
        p.u16(4, pt.axis2);
        p.u16(6, pt.axis1);
        p.u8(8, pt.axis3);
        p.u32(9, pt.stamp);
        p.u8(13, pt.commentMask);
        p.text(14, pt.name, 38);
        p.u8(52, pt.valueType);
        p.u8(55, 0);
        p.u8(56, 1);
        p.u16(57, 5920);
        p.u16(64, static_cast<std::uint16_t>(pt.gainTenths));
        p.u32(74, 1500);
        p.u32(78, static_cast<std::uint32_t>(pt.echoTime));
        p.u32(91, static_cast<std::uint32_t>(pt.echoTime));
        p.u8(95, 90);
        p.u32(114, 20000);
        ascanPercent(p, 118, 640, pt.echoTime, 20000);
        out.insert(out.end(), p.b.begin(), p.b.end());
    }
    return out;
}

std::vector<std::uint8_t> makeZelmoRecordFile(const ZeltamoRecord &r)
{
    Bytes h(64);
    h.u16(0, 8); h.u16(2, 1); h.u16(4, 14); h.u16(6, 8);
    h.text(12, r.name, 20);
    h.u8(32, r.recordType);
    h.u8(33, r.gridPattern);
    // A record of type 2 carries both dimensions at 34 and 36; any other type puts dim1 at 36, and
    // each point's axis1 follows the same rule below.
    if (r.recordType == 2) {
        h.u16(34, r.dim1);
        h.u16(36, r.dim2);
    } else {
        h.u16(36, r.dim1);
    }
    h.u32(46, r.stamp);
    h.u32(54, static_cast<std::uint32_t>(r.points.size()));
    std::vector<std::uint8_t> out = h.b;
    // Each ZELMO point is 724 bytes after the 64-byte header, so five points make 3684 bytes, or
    // two full-sized blocks of 1957 and 1727.
    for (const ZeltamoPoint &pt : r.points) {
        Bytes p(724);
        p.text(0, pt.name, 12);
        p.u32(12, pt.stamp);
        p.u8(16, pt.kind);
        if (r.recordType == 2) {
            p.u16(18, pt.axis1);
            p.u16(20, pt.axis2);
        } else {
            p.u16(20, pt.axis1);
        }
        p.u8(24, pt.valueType);
        p.u8(26, 1);
        p.u8(27, 1);
        p.u16(28, 5920);
        p.u32(49, static_cast<std::uint32_t>(pt.echoTime));
        p.u32(64, 20000);
        ascanPercent(p, 68, 640, pt.echoTime, 20000);
        p.u32(709, static_cast<std::uint32_t>(pt.echoTime));
        p.u8(713, 90);
        out.insert(out.end(), p.b.begin(), p.b.end());
    }
    return out;
}

std::vector<std::uint8_t> makeZeltaBScanFile(const std::vector<std::int32_t> &echoTimes, std::uint8_t units)
{
    // The header is 645 bytes and each echo time takes a 723-byte entry; the 40-entry demo B-scan
    // comes to 645 + 28920 = 29565 bytes.
    Bytes h(645);
    h.u16(0, 13); h.u16(2, 1); h.u16(4, 5); h.u16(6, 8);
    h.u32(16, 789200000);
    h.u8(20, units);
    h.u8(21, 0);
    h.u16(24, 5920);
    h.u16(28, 105);
    h.u32(31, 3000);
    h.u32(39, static_cast<std::uint32_t>(echoTimes.size()));
    h.u32(43, 4000);
    h.u32(47, 100);
    h.u32(117, 25000);
    h.u32(121, 984);
    h.u32(125, 1500000);
    h.u32(129, 59055);
    std::vector<std::uint8_t> out = h.b;
    for (std::int32_t t : echoTimes) {
        Bytes p(723);
        p.u32(34, static_cast<std::uint32_t>(t));
        out.insert(out.end(), p.b.begin(), p.b.end());
    }
    return out;
}

// --- family ---------------------------------------------------------------------------------------

ZeltamoFamily::ZeltamoFamily(int gaugeType) : m_zelta(gaugeType != 14), m_nameWidth(m_zelta ? 65 : 23)
{
    // Any type other than 14 plays ZELTA; the name width set above decides where every name field
    // ends, in blocks, reads and deletes alike.
    const char *ext = m_zelta ? ".dld" : ".dlr";
    auto build = m_zelta ? makeZeltaRecordFile : makeZelmoRecordFile;
    const ZeltamoRecord a = demoRecord("LINE-01", 5);
    const ZeltamoRecord b = demoRecord("LINE-02", 3);
    // blockName is left empty, so blocks carry the listed name; the demo records hold 5 and 3
    // points.
    m_records = {{std::string("LINE-01") + ext, fat(2024, 5, 2, 9, 30, 0), 1, 5, build(a), {}},
                 {std::string("LINE-02") + ext, fat(2024, 5, 1, 8, 0, 0), 1, 3, build(b), {}}};
    if (m_zelta) {
        std::vector<std::int32_t> times;
        // The echo times cycle through 3300, 3315, …, 3390 and repeat every seven entries.
        for (int i = 0; i < 40; ++i) times.push_back(3300 + 15 * (i % 7));
        m_bscans = {{"BSCAN-01.bsd", fat(2024, 5, 3, 10, 0, 0), 0, 40, makeZeltaBScanFile(times), {}}};
    }
}

void ZeltamoFamily::setStatusInterval(std::chrono::milliseconds interval) { std::lock_guard l(m_mutex); m_interval = interval; }
void ZeltamoFamily::setSerialNumber(std::uint32_t serial) { std::lock_guard l(m_mutex); m_serial = serial; }
void ZeltamoFamily::setRecordFiles(std::vector<ZeltamoFile> files) { std::lock_guard l(m_mutex); m_records = std::move(files); }
void ZeltamoFamily::setBScanFiles(std::vector<ZeltamoFile> files) { std::lock_guard l(m_mutex); m_bscans = std::move(files); }
std::vector<ZeltamoFile> ZeltamoFamily::recordFiles() const { std::lock_guard l(m_mutex); return m_records; }
std::vector<ZeltamoFile> ZeltamoFamily::bscanFiles() const { std::lock_guard l(m_mutex); return m_bscans; }
// 0 becomes 1 and anything above 1957 becomes 1957, so a block never overflows its payload.
void ZeltamoFamily::setBlockData(std::uint32_t n) { std::lock_guard l(m_mutex); m_blockData = std::clamp<std::uint32_t>(n, 1, 1957); }
// Stored as an absolute count of blocks sent: with 4 already sent, n = 2 silences the gauge after
// the sixth.
void ZeltamoFamily::goSilentAfterBlocks(int n) { std::lock_guard l(m_mutex); m_silentAfter = n > 0 ? m_blocksSent + n : 0; }
void ZeltamoFamily::duplicateNextBlock() { std::lock_guard l(m_mutex); m_duplicate = true; }
void ZeltamoFamily::startNextFileAt(std::uint32_t offset) { std::lock_guard l(m_mutex); m_startAt = offset; }
void ZeltamoFamily::holdFile(const std::string &name) { std::lock_guard l(m_mutex); m_holdName = name; }
// This only has an effect while a held first block is actually waiting; called earlier, it leaves
// m_release false.
void ZeltamoFamily::releaseHeldFile() { std::lock_guard l(m_mutex); m_release = m_holding; }
int ZeltamoFamily::acksReceived() const { std::lock_guard l(m_mutex); return m_acks; }
void ZeltamoFamily::giveUpUnansweredAfter(std::chrono::milliseconds wait) { std::lock_guard l(m_mutex); m_giveUp = wait; }
int ZeltamoFamily::filesGivenUp() const { std::lock_guard l(m_mutex); return m_givenUp; }
void ZeltamoFamily::setWriteAckResult(std::uint8_t result) { std::lock_guard l(m_mutex); m_writeAckResult = result; }
int ZeltamoFamily::blocksSent() const { std::lock_guard l(m_mutex); return m_blocksSent; }
int ZeltamoFamily::blockAcks() const { std::lock_guard l(m_mutex); return m_blockAcks; }
int ZeltamoFamily::refusals() const { std::lock_guard l(m_mutex); return m_refusals; }
int ZeltamoFamily::aborts() const { std::lock_guard l(m_mutex); return m_aborts; }
bool ZeltamoFamily::sendingFile() const { std::lock_guard l(m_mutex); return m_sending; }
std::vector<std::string> ZeltamoFamily::readRequests() const { std::lock_guard l(m_mutex); return m_readRequests; }
std::vector<std::string> ZeltamoFamily::ignoredRequests() const { std::lock_guard l(m_mutex); return m_ignored; }
std::vector<std::pair<std::uint32_t, std::string>> ZeltamoFamily::deletes() const { std::lock_guard l(m_mutex); return m_deletes; }
std::map<std::string, ZeltamoWrittenFile> ZeltamoFamily::writtenFiles() const { std::lock_guard l(m_mutex); return m_written; }
int ZeltamoFamily::writeBlocksReceived() const { std::lock_guard l(m_mutex); return m_writeBlocks; }
std::optional<std::array<std::uint8_t, 6>> ZeltamoFamily::dateTime() const { std::lock_guard l(m_mutex); return m_dateTime; }
std::vector<std::uint8_t> ZeltamoFamily::lastMSetup() const { std::lock_guard l(m_mutex); return m_msetup; }

// Gauge-to-program ids only; onFrame accepts program frames under 0x84xx or 0x85xx instead.
std::uint16_t familyId(bool zelta, std::uint16_t n) { return static_cast<std::uint16_t>((zelta ? 0x0400 : 0x0500) | n); }

Frame ZeltamoFamily::statusFrame() const
{
    if (m_zelta) {
        Bytes p(50);
        p.u16(0, 12); p.u16(2, 0xABCD);
        p.u16(4, 5);
        p.u32(8, m_serial);
        p.u8(12, 3);
        p.u32(17, 1234);
        p.u8(21, 200);
        p.u32(34, 0x00010203);
        p.u32(46, 1);  // probe present
        return {familyId(true, kStatus), p.b};
    }
    // The ZELMO status is 399 bytes and carries a 320-sample A-scan from offset 74; with echo 3378
    // in 20000, the peak lands at sample 3378 × 320 / 20000 = 54.
    Bytes p(399);
    p.u16(0, 12); p.u16(2, 0xABCD);
    p.u8(4, 14);
    p.u8(5, 3);
    p.u8(6, 180);
    p.u32(8, m_serial);
    p.u32(16, 4321);
    p.u32(20, 1500);
    p.u8(32, 1); p.u8(33, 12); p.u8(34, 3);
    p.u16(38, 0);  // no probe id: none fitted
    p.u8(42, 2);   // range code 2
    p.u16(44, 5920);
    p.u32(46, 3378);
    p.u32(54, 20000);
    p.u32(58, 1500);
    p.u32(62, 3378);
    ascanPercent(p, 74, 320, 3378, 20000);
    p.u16(394, 0x0001 | 1 << 6);  // valid, medium resolution
    return {familyId(false, kStatus), p.b};
}

Frame ZeltamoFamily::listFrame(const std::vector<ZeltamoFile> &files, bool records) const
{
    // Example: two ZELTA files give 3 + 2 × 78 = 159 bytes, with the file count held in bytes 1
    // and 2.
    const std::size_t entry = m_zelta ? 78 : 40;
    const std::size_t head = m_zelta ? 3 : 7;
    Bytes p(head + entry * files.size());
    p.u16(1, static_cast<std::uint16_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ZeltamoFile &f = files[i];
        const std::size_t at = head + entry * i;
        if (m_zelta) {
            p.text(at, f.name, 65);
            p.u32(at + 69, f.fatDateTime);
            p.u8(at + 75, f.recordType);
            p.u16(at + 76, f.points);
        } else {
            p.text(at, f.name, 23);
            p.u8(at + 23, f.recordType);
            p.u32(at + 28, f.fatDateTime);
            p.u16(at + 34, f.points);
        }
    }
    return {familyId(m_zelta, records ? kRecordList : kBScanList), p.b};
}

Frame ZeltamoFamily::blockFrame() const
{
    Bytes p(kBlockPayload);
    const std::uint32_t size = static_cast<std::uint32_t>(m_sendBytes.size());
    // This relies on m_sendOffset being below the size: startRead clamps it, and onAck stops
    // sending once it reaches the end. The payload stays at its full length, zero after the data.
    const std::uint32_t count = std::min<std::uint32_t>(m_blockData, size - m_sendOffset);
    p.u32(0, m_fileId);
    p.u8(4, 2);
    p.text(5, m_sendName, m_nameWidth);
    const std::size_t at = 5 + m_nameWidth;
    p.u32(at, size);
    p.u32(at + 4, count);
    p.u32(at + 8, m_sendOffset);
    std::memcpy(&p.b[at + 12], m_sendBytes.data() + m_sendOffset, count);
    return {familyId(m_zelta, kBlock), p.b};
}

void ZeltamoFamily::startRead(const std::string &name)
{
    // Every read is logged, even for an unknown name or an empty file; such a read starts nothing,
    // and the status stream goes on.
    m_readRequests.push_back(name);
    // Records are searched before B-scans, and the first non-empty match wins.
    for (const auto *list : {&m_records, &m_bscans})
        for (const ZeltamoFile &f : *list)
            if (f.name == name && !f.bytes.empty()) {
                m_sending = true;
                m_awaitingAck = false;
                m_sendName = f.blockName.empty() ? name : f.blockName;
                m_sendBytes = f.bytes;
                // The block's bytes are copied here, so a later delete or setRecordFiles does not
                // change a file already being sent. An offset past the end is pulled back to the
                // last byte: 10000 on a 4836-byte file starts at 4835.
                m_sendOffset = std::min<std::uint32_t>(m_startAt, static_cast<std::uint32_t>(f.bytes.size()) - 1);
                m_startAt = 0;
                // m_holdName is never cleared, so every read of that name is held until it is
                // released.
                m_holding = !m_holdName.empty() && name == m_holdName;
                m_release = false;
                // A new id for each file makes onAck ignore late acknowledgements meant for the
                // file before.
                ++m_fileId;
                return;
            }
}

void ZeltamoFamily::tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Queued frames go one per tick and ahead of everything else, blocks included.
    if (!m_pending.empty()) {
        emu.send(m_pending.front());
        m_pending.erase(m_pending.begin());
        return;
    }
    if (m_holding && m_release) {
        // The held first block goes whatever the program said meanwhile.
        m_holding = m_release = false;
        emu.send(blockFrame());
        ++m_blocksSent;
        m_awaitingAck = true;
        m_blockSentAt = now;
        return;
    }
    // No give-up happens while a block is held, because m_awaitingAck is still false then. A
    // give-up counts only if the file was still being sent, and the status check below runs in
    // this same tick.
    if (m_awaitingAck && m_giveUp.count() > 0 && now - m_blockSentAt > m_giveUp) {
        if (m_sending) ++m_givenUp;
        m_sending = m_awaitingAck = false;
    }
    if (m_sending && !m_holding) {
        // A file goes one block at a time, with no status meanwhile.
        if (m_awaitingAck) return;
        const Frame f = blockFrame();
        emu.send(f);
        // The second copy carries the same offset, and it counts as a single block in
        // m_blocksSent.
        if (m_duplicate) {
            emu.send(f);
            m_duplicate = false;
        }
        m_awaitingAck = true;
        m_blockSentAt = now;
        ++m_blocksSent;
        // The threshold is cleared once reached, so setSilent(false) from the test does not
        // silence the gauge again.
        if (m_silentAfter > 0 && m_blocksSent >= m_silentAfter) {
            emu.setSilent(true);
            m_silentAfter = 0;  // the test may let it speak again
        }
        return;
    }
    if (now - m_lastStatus < m_interval) return;
    m_lastStatus = now;
    emu.send(statusFrame());
}

void ZeltamoFamily::onAck(const std::vector<std::uint8_t> &p)
{
    // Bytes 0, 4 and 8 hold the id, count and offset, and byte 12 holds the status. Each
    // well-formed acknowledgement is counted, whatever its id.
    if (p.size() < 14) return;
    const std::uint32_t id = get32(p, 0), count = get32(p, 4), offset = get32(p, 8);
    const std::uint8_t status = p[12];
    ++m_acks;
    // Recognised before the id check, so an all-zero acknowledgement stops whatever file is going.
    if (status == 0 && count == 0 && offset == 0) {
        // The abort of a read (or a block the program could not store): stop sending.
        if (m_sending) ++m_aborts;
        m_sending = false;
        m_awaitingAck = false;
        return;
    }
    if (id != m_fileId) return;  // answers no block of this file
    // The block in flight is answered (also one that went out after an abort): requests are
    // heard again.
    m_awaitingAck = false;
    if (!m_sending) return;
    // Status 2 with some other offset falls through to a resend. Example: 4836 bytes move through
    // offsets 0, 1957 and 3914 to 4836, which ends the file.
    if (status == 2 && offset == m_sendOffset) {
        ++m_blockAcks;
        m_sendOffset += count;
        if (m_sendOffset >= m_sendBytes.size()) m_sending = false;
    } else if (status == 1) {
        ++m_refusals;
        m_sending = false;
    }
    // Anything else: the same block goes again.
}

bool ZeltamoFamily::busyWithBlock(const char *what, const std::string &name)
{
    // Only a block that is out and unanswered makes the gauge busy; while the first block is held,
    // a new read simply replaces the held file.
    if (!m_awaitingAck) return false;
    // As a gauge's firmware does: one request at a time, and a block waits for its answer.
    m_ignored.push_back(name);
    std::fprintf(stderr, "%s gauge: %s [%s] ignored: waiting for the answer to the block at %u of [%s]\n",
                 m_zelta ? "ZELTA" : "ZELMO", what, name.c_str(), static_cast<unsigned>(m_sendOffset),
                 m_sendName.c_str());
    return true;
}

void ZeltamoFamily::onDelete(const std::vector<std::uint8_t> &p)
{
    // Mode sits in bytes 0 to 3 and the name from byte 5. Mode 1 treats the name as a pattern
    // ("*.dlr" removes every matching file); any other mode needs an exact name. Both lists are
    // searched.
    if (p.size() < 5 + m_nameWidth) return;
    const std::uint32_t mode = get32(p, 0);
    const std::string name = textAt(p, 5, m_nameWidth);
    m_deletes.emplace_back(mode, name);
    for (auto *list : {&m_records, &m_bscans})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const ZeltamoFile &f) { return mode == 1 ? matches(name, f.name) : f.name == name; }),
                    list->end());
}

void ZeltamoFamily::onWriteBlock(GaugeEmulator &emu, const std::vector<std::uint8_t> &p)
{
    // The payload length is not checked here; get32 and textAt turn a short payload into zero
    // sizes and an empty name.
    ++m_writeBlocks;
    const std::string name = textAt(p, 5, m_nameWidth);
    const std::size_t at = 5 + m_nameWidth;
    const std::uint32_t size = get32(p, at), count = get32(p, at + 4), offset = get32(p, at + 8);
    // An entry is made for every name written to, even when none of its data is kept.
    ZeltamoWrittenFile &w = m_written[name];
    w.name = name;
    w.size = size;
    const std::uint8_t result = m_writeAckResult;
    // Data is appended only when the result is 2 and the block starts where the stored bytes end,
    // so duplicate or skipped blocks add nothing.
    if (result == 2 && offset == w.bytes.size() && at + 12 + count <= p.size()) {
        w.bytes.insert(w.bytes.end(), p.begin() + static_cast<long>(at + 12), p.begin() + static_cast<long>(at + 12 + count));
        w.complete = w.bytes.size() >= size;
    }
    // The ZELTA acknowledgement is queued rather than sent here, so it goes out at the next tick;
    // ZELMO sends no answer.
    if (m_zelta) m_pending.push_back({familyId(true, kWriteAck), Bytes(8).b});
    if (m_zelta) m_pending.back().payload[6] = result;
    (void)emu;
}

void ZeltamoFamily::onFrame(GaugeEmulator &emu, const Frame &frame)
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t> &p = frame.payload;
    // The high byte must mark a program frame for this gauge, so a ZELMO frame reaching a ZELTA
    // emulator is dropped.
    if ((frame.id & 0xFF00) != (m_zelta ? 0x8400 : 0x8500)) return;
    switch (frame.id & 0xFF) {
    case kPcAck: return onAck(p);
    case kPcDateTime:
        if (p.size() >= 6) m_dateTime = std::array<std::uint8_t, 6>{p[0], p[1], p[2], p[3], p[4], p[5]};
        return;
    case kPcBlock: return onWriteBlock(emu, p);
    case kPcRead:
        if (p.size() >= 1 + m_nameWidth) {
            const std::string name = textAt(p, 1, m_nameWidth);
            if (!busyWithBlock("read request", name)) startRead(name);
        }
        return;
    case kPcDelete:
        // A delete too short to carry a name skips the busy check; onDelete then drops it too.
        if (p.size() >= 5 + m_nameWidth && busyWithBlock("delete request", textAt(p, 5, m_nameWidth))) return;
        return onDelete(p);
    case kPcRecordList:
        // The list is built now, so it shows the files as they stood at the request, even if they
        // change before it goes out.
        if (!busyWithBlock("list request", "records")) m_pending.push_back(listFrame(m_records, true));
        return;
    case kPcBScanListOrMSetup:
        if (m_zelta) {
            if (!busyWithBlock("list request", "B-scans")) m_pending.push_back(listFrame(m_bscans, false));
        } else {
            // On ZELMO the same low byte carries the measurement set-up, kept as raw bytes.
            m_msetup = p;
        }
        return;
    default: return;
    }
}

} // namespace emu

/*
 * Emulates a gauge of type 6 or 10. Between streams it sends a status at a set interval. On list,
 * file or unasked requests it builds a queue of frames, and tick sends them one at a time, each
 * waiting for the program's acknowledgement, with no statuses meanwhile. onFrame takes the
 * program's commands: acknowledgements and aborts advance or drop that queue, and deletes and
 * uploads are checked and answered with an acknowledgement frame. Uploads are parsed with a
 * bounds-checked cursor; a template arrives as a header, then field chunks, then point chunks, and
 * is stored only when its last point chunk lands. The controls, tick and onFrame each take the one
 * mutex, so tests may call them from any thread.
 */
#include "tests/emulator/families/ZelnorFamily.h"

#include <algorithm>

namespace emu {

namespace {

// Gauge messages (family 2) and the program's commands.
constexpr std::uint16_t kCmdAck = 0x0201;
constexpr std::uint16_t kOldStatus = 0x0202;
constexpr std::uint16_t kBScanList = 0x0205;
constexpr std::uint16_t kBScanHeader = 0x0206;
constexpr std::uint16_t kBScanPoints = 0x0207;
constexpr std::uint16_t kRecordHeader = 0x0208;
constexpr std::uint16_t kRecordPoint = 0x0209;
constexpr std::uint16_t kStatus = 0x020A;
constexpr std::uint16_t kUserFields = 0x020B;
constexpr std::uint16_t kRecordList = 0x020C;

constexpr std::uint16_t kPcAck = 0x8201;
constexpr std::uint16_t kPcDateTime = 0x8203;
constexpr std::uint16_t kPcMaterials = 0x8204;
constexpr std::uint16_t kPcTemplateHeader = 0x8207;
constexpr std::uint16_t kPcDelete = 0x820A;
constexpr std::uint16_t kPcComments = 0x820B;
constexpr std::uint16_t kPcTemplateFields = 0x8210;
constexpr std::uint16_t kPcTemplatePoints = 0x8211;
constexpr std::uint16_t kPcBScanList = 0x820C;
constexpr std::uint16_t kPcBScanFile = 0x820D;
constexpr std::uint16_t kPcDeleteBScan = 0x820E;
constexpr std::uint16_t kPcRecordList = 0x8212;
constexpr std::uint16_t kPcRecordFile = 0x8213;

// Error codes carried in an acknowledgement; onFrame and the upload parsers use 0 for acceptance.
constexpr std::uint16_t kErrNoSuchFile = 2;
constexpr std::uint16_t kErrGuard = 3;
constexpr std::uint16_t kErrMalformed = 4;
constexpr std::uint16_t kErrRefused = 5;
constexpr std::uint16_t kErrOutOfOrder = 6;

// A text field of the frame, as far as its zero or its width.
std::string textAt(const std::vector<std::uint8_t> &p, std::size_t at, std::size_t width)
{
    // Stops at the first zero, at the width or at the payload end, whichever comes first, so a
    // short frame gives a short text rather than a read past the end.
    std::string s;
    for (std::size_t i = at; i < at + width && i < p.size() && p[i] != 0; ++i) s += static_cast<char>(p[i]);
    return s;
}

// Reads a message from its payload, failing (rather than reading past the end) on short data.
struct Cursor {
    // Once ok turns false it stays false, and every later read returns 0 or an empty text, so a
    // parser can read a whole layout and check ok once at the end.
    const std::vector<std::uint8_t> &p;
    std::size_t at = 0;
    bool ok = true;

    bool have(std::size_t n)
    {
        // Fails when fewer than n bytes remain; because it returns ok rather than the bounds test,
        // any earlier failure also fails it.
        if (at + n > p.size()) ok = false;
        return ok;
    }
    std::uint8_t u8()
    {
        if (!have(1)) return 0;
        return p[at++];
    }
    std::uint16_t u16()
    {
        if (!have(2)) return 0;
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        const auto v = static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
        at += 2;
        return v;
    }
    std::uint32_t u32()
    {
        if (!have(4)) return 0;
        // The top byte is cast first so that its shift into bit 31 happens in unsigned arithmetic.
        const std::uint32_t v = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
        at += 4;
        return v;
    }
    std::string fixed(std::size_t width)
    {
        // A fixed field always consumes its full width, wherever a zero ends the text inside it.
        if (!have(width)) return {};
        std::string s = textAt(p, at, width);
        at += width;
        return s;
    }
    // A text ended by a zero byte, at most `max` characters.
    std::string terminated(std::size_t max)
    {
        // Reads through the zero, so the cursor ends just past it. A text longer than max, or one
        // that runs off the payload without a zero, fails the cursor: with max 24, 24 characters
        // pass and the 25th fails.
        std::string s;
        while (ok) {
            const std::uint8_t c = u8();
            if (!ok || c == 0) break;
            s += static_cast<char>(c);
            if (s.size() > max) ok = false;
        }
        return s;
    }
};

// An echo at its time within the span, on a quiet base line.
std::vector<std::uint8_t> ascan(std::size_t n, std::int32_t echoTime, std::int32_t span)
{
    // Samples outside the echo stay at the base value 8, as does the whole trace when the echo
    // falls outside the span.
    std::vector<std::uint8_t> s(n, 8);
    if (span > 0 && echoTime > 0 && echoTime < span) {
        // The echo's sample index scales its time to the trace length. For example, 3378 ns in a
        // 20000 ns span over 640 samples gives 3378*640/20000 = 108.
        const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(echoTime) * static_cast<std::int64_t>(n) / span);
        // Six falling samples, 200, 170, 140, 110, 80 and 50, cut short at the end of the trace.
        for (std::size_t i = at; i < std::min(n, at + 6); ++i) s[i] = static_cast<std::uint8_t>(200 - 30 * (i - at));
    }
    return s;
}

Payload &markers(Payload &p, std::int32_t echoTime)
{
    // Three marker slots of a time and a byte: the first at the echo with 200, the other two
    // zeroed.
    p.i32(echoTime).u8(200);
    p.i32(0).u8(0);
    return p.i32(0).u8(0);
}

// A five-point linear record with comments and two user fields. Echo times step by 20 ns from
// 3398, and only point 2 carries comment mask 0x03.
ZelnorRecord demoLinear()
{
    ZelnorRecord r;
    r.name = "LINE-01";
    r.title = "Tank 3 shell";
    r.recordType = 1;
    r.dim1 = 5;
    r.dim2 = 1;
    r.stamp = 789000000;
    r.location = "North yard";
    r.surveyor = "JD";
    r.comments = {"Pitting", "Coating", "Weld", "", "", "", "", ""};
    r.userFields = {{"Plate", "A4"}, {"Coat", "Epoxy"}};
    for (std::int16_t i = 1; i <= 5; ++i) {
        ZelnorPoint p;
        p.name = "P" + std::to_string(i);
        p.pointIndex = i;
        p.echoTime = 3378 + 20 * i;
        p.stamp = 789000000 + static_cast<std::uint32_t>(i);
        p.commentMask = static_cast<std::uint8_t>(i == 2 ? 0x03 : 0);
        r.points.push_back(p);
    }
    return r;
}

ZelnorRecord demoGrid()
{
    ZelnorRecord r;
    r.name = "GRID-01";
    r.recordType = 2;
    r.dim1 = 3;
    r.dim2 = 2;
    r.stamp = 789100000;
    for (std::int16_t row = 1; row <= 2; ++row)
        for (std::int16_t col = 1; col <= 3; ++col) {
            ZelnorPoint p;
            p.name = "A" + std::to_string(col) + "-" + std::to_string(row);
            // Points are numbered row by row: row 2, column 1 gives (2-1)*3+1 = 4, named A1-2.
            p.pointIndex = static_cast<std::int16_t>((row - 1) * 3 + col);
            p.axis1 = col;
            p.axis2 = row;
            p.echoTime = 3300 + 10 * p.pointIndex;
            r.points.push_back(p);
        }
    return r;
}

ZelnorBScan demoBScan()
{
    ZelnorBScan b;
    b.name = "BSCAN-01";
    b.label = "Pipe run 7";
    b.stamp = 789200000;
    // The thirty echoes cycle through seven values, 3300 to 3390 in steps of 15.
    for (int i = 0; i < 30; ++i) b.echoTimes.push_back(3300 + 15 * (i % 7));
    return b;
}

} // namespace

// Any type other than 10 is played as type 6. The gauge starts with the two demo records and the
// demo B-scan, which setRecords and setBScans replace.
ZelnorFamily::ZelnorFamily(int gaugeType)
    : m_gaugeType(gaugeType == 10 ? 10 : 6), m_records{demoLinear(), demoGrid()}, m_bscans{demoBScan()}
{
}

// --- controls -------------------------------------------------------------------------------------

void ZelnorFamily::setStatusInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    m_interval = interval;
}
void ZelnorFamily::setOldStatus(bool on)
{
    std::lock_guard lock(m_mutex);
    m_oldStatus = on;
}
void ZelnorFamily::setProbeCode(const std::string &code)
{
    std::lock_guard lock(m_mutex);
    m_probe = code;
}
void ZelnorFamily::setReading(std::int32_t echoTimeNs, bool valid, bool imperial)
{
    std::lock_guard lock(m_mutex);
    m_echoTime = echoTimeNs;
    m_valid = valid;
    m_imperial = imperial;
}
void ZelnorFamily::setSerialNumber(std::uint32_t serial)
{
    std::lock_guard lock(m_mutex);
    m_serial = serial;
}
void ZelnorFamily::setRecords(std::vector<ZelnorRecord> records)
{
    std::lock_guard lock(m_mutex);
    m_records = std::move(records);
}
std::vector<ZelnorRecord> ZelnorFamily::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}
void ZelnorFamily::setBScans(std::vector<ZelnorBScan> bscans)
{
    std::lock_guard lock(m_mutex);
    m_bscans = std::move(bscans);
}
std::vector<ZelnorBScan> ZelnorFamily::bscans() const
{
    std::lock_guard lock(m_mutex);
    return m_bscans;
}
void ZelnorFamily::setBScanPointsPerMessage(int n)
{
    std::lock_guard lock(m_mutex);
    // Clamped so that each points message holds 1 to 23 points; at 0, bscanStream's loop would not
    // advance.
    m_bscanPerMessage = std::clamp(n, 1, 23);
}
void ZelnorFamily::goSilentAfterStreamMessages(int n)
{
    std::lock_guard lock(m_mutex);
    // Stored as an absolute count: with 4 messages already sent, n = 3 silences the gauge once the
    // 7th has gone. An n of zero or below turns it off.
    m_silentAfter = n > 0 ? m_streamSent + n : 0;
}
void ZelnorFamily::setStreamPace(std::chrono::milliseconds pace)
{
    std::lock_guard lock(m_mutex);
    m_streamPace = pace;
}
void ZelnorFamily::endStreamAfterMessages(int n)
{
    std::lock_guard lock(m_mutex);
    // Counted the same absolute way as goSilentAfterStreamMessages.
    m_endAfter = n > 0 ? m_streamSent + n : 0;
}
void ZelnorFamily::corruptStreamMessage(int n)
{
    std::lock_guard lock(m_mutex);
    // n = 1 corrupts the very next stream message sent.
    m_corruptAt = n > 0 ? m_streamSent + n : 0;
}
void ZelnorFamily::giveUpUnansweredAfter(std::chrono::milliseconds wait)
{
    std::lock_guard lock(m_mutex);
    m_giveUp = wait;
}
void ZelnorFamily::pauseStreamAfterMessages(int n, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    m_pauseAfter = n > 0 ? m_streamSent + n : 0;
    m_pause = pause;
}
bool ZelnorFamily::sendRecordUnasked(const std::string &name)
{
    std::lock_guard lock(m_mutex);
    // Refused while another stream is still queued, as the program's file requests are; only the
    // first record of that name is sent.
    if (!m_stream.empty()) return false;
    for (const ZelnorRecord &r : m_records)
        if (r.name == name) {
            m_stream = recordStream(r);
            return true;
        }
    return false;
}
int ZelnorFamily::acknowledgements() const
{
    std::lock_guard lock(m_mutex);
    return m_acks;
}
int ZelnorFamily::streamMessagesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_streamSent;
}
bool ZelnorFamily::streaming() const
{
    std::lock_guard lock(m_mutex);
    return !m_stream.empty();
}
int ZelnorFamily::aborts() const
{
    std::lock_guard lock(m_mutex);
    return m_aborts;
}
int ZelnorFamily::templateDeletes() const
{
    std::lock_guard lock(m_mutex);
    return m_templateDeletes;
}
std::optional<std::array<std::uint8_t, 6>> ZelnorFamily::dateTime() const
{
    std::lock_guard lock(m_mutex);
    return m_dateTime;
}

void ZelnorFamily::refuseNextUploads(int n)
{
    std::lock_guard lock(m_mutex);
    // Counts down by one for each upload message; see onFrame.
    m_refuseUploads = n;
}
void ZelnorFamily::ignoreNextUploads(int n)
{
    std::lock_guard lock(m_mutex);
    m_ignoreUploads = n;
}
void ZelnorFamily::refuseUploadNumber(int n)
{
    std::lock_guard lock(m_mutex);
    // Counts against all upload messages received, ignored and refused ones included.
    m_refuseUploadAt = n > 0 ? m_uploadMessages + n : 0;
}
std::vector<ZelnorMaterial> ZelnorFamily::materials() const
{
    std::lock_guard lock(m_mutex);
    return m_materials;
}
std::vector<std::string> ZelnorFamily::comments() const
{
    std::lock_guard lock(m_mutex);
    return m_comments;
}
std::vector<ZelnorTemplate> ZelnorFamily::templates() const
{
    std::lock_guard lock(m_mutex);
    return m_templates;
}
int ZelnorFamily::uploadMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_uploadMessages;
}

// --- frames ---------------------------------------------------------------------------------------

Frame ZelnorFamily::statusFrame() const
{
    constexpr std::int32_t span = 20000;
    Payload p;
    p.u16(0x0102).u16(0x0A0B);  // gauge words 2 and 1
    p.u8(static_cast<std::uint8_t>(m_gaugeType)).u32(m_serial).u8(7).u16(0x0203);
    p.u16(1).u16(2).u16(3);
    p.text(m_probe, 8);
    p.u8(1).u8(1).u8(2).u8(10);  // single echo, medium resolution, full wave, 10 per us
    p.u16(m_imperial ? 2330 : 5920);
    p.raw(std::vector<std::uint8_t>(14, 0));
    p.u8(200).u16(12);
    // Flag byte: 0x01 marks imperial and 0x04 a valid reading. The byte after it is 0 when the
    // reading is valid and 3 when it is not.
    p.u8(static_cast<std::uint8_t>((m_imperial ? 0x01 : 0) | (m_valid ? 0x04 : 0)));
    p.u8(m_valid ? 0 : 3);
    p.i32(m_echoTime);
    markers(p, m_echoTime);
    p.i32(1500).u16(42).i32(span);
    // A 640-sample trace over a 20000 ns span; the default 3378 ns echo lands at sample 108.
    p.raw(ascan(640, m_echoTime, span));
    return {kStatus, p.bytes};
}

Frame ZelnorFamily::oldStatusFrame() const
{
    Payload p;
    p.u16(0).u16(0).u8(static_cast<std::uint8_t>(m_gaugeType)).u32(m_serial).u8(7);
    p.raw(std::vector<std::uint8_t>(30, 0));  // an older layout the program no longer reads
    return {kOldStatus, p.bytes};
}

Frame ZelnorFamily::recordListFrame() const
{
    Payload p;
    // The list is one message: a 16-bit count, then each record's name, type, stamp and point
    // count, with counts cut to 16 bits.
    p.u16(static_cast<std::uint16_t>(m_records.size()));
    for (const ZelnorRecord &r : m_records) {
        p.text(r.name, 30).u8(r.recordType).u32(r.stamp);
        p.u16(static_cast<std::uint16_t>(r.points.size()));
    }
    return {kRecordList, p.bytes};
}

Frame ZelnorFamily::bscanListFrame() const
{
    Payload p;
    p.u16(static_cast<std::uint16_t>(m_bscans.size()));
    for (const ZelnorBScan &b : m_bscans) {
        p.text(b.name, 30).text(b.label, 30).u32(b.stamp);
        p.u16(static_cast<std::uint16_t>(b.echoTimes.size()));
    }
    return {kBScanList, p.bytes};
}

std::vector<Frame> ZelnorFamily::recordStream(const ZelnorRecord &r) const
{
    std::vector<Frame> out;
    Payload h;
    h.text(r.name, 20).text(r.title, 20).u32(m_serial);
    h.raw(std::vector<std::uint8_t>(80, 0));
    h.u8(r.units).u8(r.recordType).u8(r.gridType);
    h.u16(static_cast<std::uint16_t>(r.dim1)).u16(static_cast<std::uint16_t>(r.dim2));
    h.raw(std::vector<std::uint8_t>(24, 0));
    h.u32(r.stamp).text(r.extraText, 64).text(r.location, 16).text(r.surveyor, 16);
    for (const std::string &c : r.comments) h.text(c, 25);
    h.u8(7).u8(static_cast<std::uint8_t>(m_gaugeType));
    // The header always goes first. The user-fields message follows only when the record has user
    // fields, then one message per point, and tick sends them in this order.
    out.push_back({kRecordHeader, h.bytes});

    if (!r.userFields.empty()) {
        Payload u;
        u.u8(static_cast<std::uint8_t>(r.userFields.size()));
        // Field codes run from 1 in the order of userFields.
        std::int8_t code = 1;
        for (const auto &[fieldName, value] : r.userFields)
            u.u8(static_cast<std::uint8_t>(code++)).text(fieldName, 16).text(value, 16);
        out.push_back({kUserFields, u.bytes});
    }

    // Record points carry a 320-sample trace over a 10000 ns span.
    constexpr std::int32_t span = 10000;
    for (const ZelnorPoint &pt : r.points) {
        Payload p;
        p.text(pt.name, 20);
        p.u16(static_cast<std::uint16_t>(pt.pointIndex)).u16(static_cast<std::uint16_t>(pt.axis1));
        p.u16(static_cast<std::uint16_t>(pt.axis2)).u8(static_cast<std::uint8_t>(pt.radial));
        p.u8(pt.commentMask).u32(pt.stamp);
        p.u8(pt.mode).u8(pt.resolution).u8(10).u8(pt.layerpass).u16(pt.velocity);
        p.text(pt.probe, 8).u16(static_cast<std::uint16_t>(pt.tempComp)).u8(pt.valueType);
        markers(p, pt.echoTime);
        p.u16(1500).u8(2).u16(40).i32(span).i32(pt.echoTime).i32(pt.refTime).i32(pt.minTime);
        p.raw(ascan(320, pt.echoTime, span));
        out.push_back({kRecordPoint, p.bytes});
    }
    return out;
}

std::vector<Frame> ZelnorFamily::bscanStream(const ZelnorBScan &b) const
{
    std::vector<Frame> out;
    const auto n = static_cast<std::int32_t>(b.echoTimes.size());
    Payload h;
    h.raw(std::vector<std::uint8_t>(30, 0)).text(b.name, 30).u32(b.stamp).u8(b.units).u8(b.mode);
    h.text(b.probe, 8).u16(b.velocity).u16(0).u16(123);
    // These header values are derived from the point count: 30 points give 30, 3000 and 150000.
    h.i32(2700).i32(n).i32(n * 100).i32(100).i32(25000).i32(n * 5000);
    out.push_back({kBScanHeader, h.bytes});

    constexpr std::int32_t span = 20000;
    // Points go in chunks of m_bscanPerMessage: 30 points at 23 per message give one message of
    // points 1-23 and one of 24-30. With no points, only the header is sent.
    for (std::int32_t first = 0; first < n; first += m_bscanPerMessage) {
        const std::int32_t count = std::min(m_bscanPerMessage, n - first);
        Payload p;
        p.u16(static_cast<std::uint16_t>(count));
        for (std::int32_t i = first; i < first + count; ++i) {
            const std::int32_t echo = b.echoTimes[static_cast<std::size_t>(i)];
            // Point numbers on the wire start at 1.
            p.u16(static_cast<std::uint16_t>(i + 1)).i32(echo).i32(span);
            p.raw(ascan(320, echo, span));
            markers(p, echo);
        }
        out.push_back({kBScanPoints, p.bytes});
    }
    return out;
}

void ZelnorFamily::answer(GaugeEmulator &emu, std::uint16_t commandId, bool accepted, std::uint16_t error)
{
    // Carries 'A' or 'E', the error code and the id of the command it answers.
    emu.send(kCmdAck, Payload().u8(accepted ? 'A' : 'E').u16(error).u16(commandId).bytes);
}

// --- uploads ------------------------------------------------------------------------------------

std::uint16_t ZelnorFamily::takeUpload(const Frame &frame)
{
    const std::vector<std::uint8_t> &p = frame.payload;
    Cursor c{p};
    switch (frame.id) {
    case kPcMaterials: {
        // At most 50 materials. Each is a zero-ended name of up to 31 characters, a 4-character
        // velocity text and a zero byte.
        const std::uint8_t n = c.u8();
        if (n > 50) return kErrMalformed;
        std::vector<ZelnorMaterial> list;
        for (std::uint8_t i = 0; i < n && c.ok; ++i) {
            ZelnorMaterial m;
            m.name = c.terminated(31);
            m.velocity = c.fixed(4);
            // fixed(4) stops at a zero, so a velocity with a zero inside it comes back short and
            // fails.
            if (c.u8() != 0 || m.velocity.size() != 4) c.ok = false;
            list.push_back(m);
        }
        // The payload must be used up exactly; on any failure, the stored materials stay as they
        // were.
        if (!c.ok || c.at != p.size()) return kErrMalformed;
        m_materials = std::move(list);
        return 0;
    }
    case kPcComments: {
        const std::uint8_t n = c.u8();
        // At most 8 comments of up to 24 characters each. As with materials, nothing is replaced
        // unless the whole payload parses.
        if (n > 8) return kErrMalformed;
        std::vector<std::string> list;
        for (std::uint8_t i = 0; i < n && c.ok; ++i) list.push_back(c.terminated(24));
        if (!c.ok || c.at != p.size()) return kErrMalformed;
        m_comments = std::move(list);
        return 0;
    }
    case kPcTemplateHeader: {
        // Only a header of exactly 198 bytes is accepted.
        if (p.size() != 198) return kErrMalformed;
        ZelnorTemplate t;
        t.name = c.fixed(20);
        t.description = c.fixed(64);
        t.excelTemplate = c.fixed(64);
        t.excelText = c.fixed(16);
        t.units = c.u8();
        t.velocity = c.u16();
        t.recordType = c.u8();
        t.gridPattern = c.u8();
        t.columns = c.u16();
        t.rows = c.u16();
        for (std::string &ref : t.cellRefs) ref = c.fixed(6);
        t.userFieldCount = c.u8();
        // A new header replaces any template still pending, dropping its fields and points.
        m_pendingTemplate = std::move(t);
        return 0;
    }
    case kPcTemplateFields:
        return takeTemplateFields(p);
    case kPcTemplatePoints:
        return takeTemplatePoints(p);
    default:
        // Not reached from onFrame, which passes only the five upload ids handled above.
        return kErrMalformed;
    }
}

std::uint16_t ZelnorFamily::takeTemplateFields(const std::vector<std::uint8_t> &p)
{
    Cursor c{p};
    const std::string name = c.fixed(20);
    const std::uint8_t total = c.u8();
    const std::uint8_t count = c.u8();
    const std::uint8_t first = c.u8();
    const std::uint8_t flags = c.u8();
    // A chunk holds at most 5 fields, and a template at most 20.
    if (!c.ok || count > 5 || total > 20) return kErrMalformed;
    // A chunk must name the pending template, arrive before the fields are done, repeat the
    // header's field count and start where the last chunk ended. So chunks come in order, with no
    // gaps or repeats.
    if (!m_pendingTemplate || m_pendingTemplate->name != name || m_pendingTemplate->fieldsDone ||
        total != m_pendingTemplate->userFieldCount || first != m_pendingTemplate->fields.size())
        return kErrOutOfOrder;
    std::vector<ZelnorTemplateField> fields;
    for (std::uint8_t i = 0; i < count && c.ok; ++i) {
        ZelnorTemplateField f;
        f.type = c.u8();
        f.name = c.fixed(16);
        f.cellRef = c.fixed(6);
        // Twenty places: a used one is a text and its zero, an unused one a single zero.
        for (int place = 0; place < 20 && c.ok; ++place) {
            std::string item = c.terminated(16);
            if (!item.empty()) f.items.push_back(item);
        }
        fields.push_back(f);
    }
    // For example, 7 fields sent in chunks of 5 then 2: the first chunk (first 0) must carry flags
    // 0, and the second (first 5, and 5 + 2 >= 7) flags 1. With a field count of 0, one empty
    // chunk with flags 1 is still needed, because only this message sets fieldsDone and point
    // chunks require it.
    const bool last = first + count >= total;
    if (!c.ok || c.at != p.size() || flags != (last ? 1 : 0)) return kErrMalformed;
    // Fields are appended only after the whole chunk checks out, so a rejected chunk leaves the
    // pending template as it was and can be sent again.
    for (ZelnorTemplateField &f : fields) m_pendingTemplate->fields.push_back(std::move(f));
    m_pendingTemplate->fieldsDone = last;
    return 0;
}

std::uint16_t ZelnorFamily::takeTemplatePoints(const std::vector<std::uint8_t> &p)
{
    Cursor c{p};
    const std::string name = c.fixed(20);
    const std::uint16_t total = c.u16();
    const std::uint16_t count = c.u16();
    const std::uint16_t first = c.u16();
    const std::uint8_t flags = c.u8();
    // At most 50 points per chunk and 5000 per template. Each point is a 20-byte name, two 32-bit
    // times and a 6-byte cell reference.
    if (!c.ok || count > 50 || total > 5000) return kErrMalformed;
    // Points are taken only after all fields are done, in order from where the last chunk ended.
    if (!m_pendingTemplate || m_pendingTemplate->name != name || !m_pendingTemplate->fieldsDone ||
        first != m_pendingTemplate->points.size())
        return kErrOutOfOrder;
    std::vector<ZelnorTemplatePoint> points;
    for (std::uint16_t i = 0; i < count && c.ok; ++i) {
        ZelnorTemplatePoint pt;
        pt.name = c.fixed(20);
        pt.refTime = c.u32();
        pt.minTime = c.u32();
        pt.cellRef = c.fixed(6);
        points.push_back(pt);
    }
    // For example, 120 points sent as 50, 50 and 20: the third chunk has first 100, and 100 + 20
    // >= 120 makes it the last, with flags 1.
    const bool last = first + count >= total;
    if (!c.ok || c.at != p.size() || flags != (last ? 1 : 0)) return kErrMalformed;
    for (ZelnorTemplatePoint &pt : points) m_pendingTemplate->points.push_back(std::move(pt));
    if (last) {
        m_pendingTemplate->pointsDone = true;
        // The finished template replaces any stored template of the same name.
        std::erase_if(m_templates, [&](const ZelnorTemplate &t) { return t.name == name; });
        m_templates.push_back(std::move(*m_pendingTemplate));
        m_pendingTemplate.reset();
    }
    return 0;
}

// --- behaviour ------------------------------------------------------------------------------------

void ZelnorFamily::tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Giving up applies only when a wait is set and the last message is still unanswered; a wait
    // of 0 waits forever.
    if (!m_stream.empty() && m_awaitingAck && m_giveUp.count() > 0 && now - m_lastStreamSend > m_giveUp) {
        // No answer: the gauge gives the stream up and goes back to its status.
        m_stream.clear();
        m_awaitingAck = false;
    }
    if (!m_stream.empty()) {
        // The gauge streams one message at a time and sends no status meanwhile.
        if (m_awaitingAck || now - m_lastStreamSend < m_streamPace || now < m_resumeAt) return;
        m_lastStreamSend = now;
        // The message about to go is number m_streamSent + 1, so the corruption lands on the
        // chosen one.
        if (m_corruptAt > 0 && m_streamSent + 1 == m_corruptAt) emu.corruptNextFrames(1);
        emu.send(m_stream.front());
        m_awaitingAck = true;
        ++m_streamSent;
        // Silence begins right after the chosen message, which therefore still goes out.
        if (m_silentAfter > 0 && m_streamSent >= m_silentAfter) emu.setSilent(true);
        return;
    }
    // Statuses also wait while a stream is queued, including while its last message awaits
    // acknowledgement.
    if (now - m_lastStatus < m_interval) return;
    m_lastStatus = now;
    emu.send(m_oldStatus ? oldStatusFrame() : statusFrame());
}

void ZelnorFamily::onFrame(GaugeEmulator &emu, const Frame &frame)
{
    std::lock_guard lock(m_mutex);
    const std::vector<std::uint8_t> &p = frame.payload;
    switch (frame.id) {
    case kPcAck:
        // Byte 0 holds the answer letter and byte 2 the abort flag; shorter frames are ignored.
        if (p.size() < 3) return;
        if (p[2] == 1) {
            // Abort: whatever was still to go is dropped, the status stream resumes.
            ++m_aborts;
            m_stream.clear();
            m_awaitingAck = false;
        } else if (m_awaitingAck && p[0] == 'A') {
            ++m_acks;
            m_stream.erase(m_stream.begin());
            m_awaitingAck = false;
            // A pause fires once, and the clock read here, not tick's time, sets when it ends.
            if (m_pauseAfter > 0 && m_streamSent >= m_pauseAfter) {
                m_pauseAfter = 0;
                m_resumeAt = std::chrono::steady_clock::now() + m_pause;
            }
            // Ending early drops the rest of the stream once the chosen message is acknowledged.
            if (m_endAfter > 0 && m_streamSent >= m_endAfter) {
                m_stream.clear();
                m_endAfter = 0;
            }
        }
        return;
    case kPcDateTime:
        // Stores the first six bytes; a shorter payload is ignored.
        if (p.size() >= 6) m_dateTime = std::array<std::uint8_t, 6>{p[0], p[1], p[2], p[3], p[4], p[5]};
        return;
    case kPcRecordList:
        // A list goes out as a one-message stream, so it too waits for an acknowledgement. While
        // another stream runs, the request is dropped without an answer.
        if (m_stream.empty()) m_stream.push_back(recordListFrame());
        return;
    case kPcBScanList:
        if (m_stream.empty()) m_stream.push_back(bscanListFrame());
        return;
    case kPcRecordFile: {
        // An unknown name, or a request during a stream, sends nothing at all.
        const std::string wanted = textAt(p, 0, 30);
        for (const ZelnorRecord &r : m_records)
            if (r.name == wanted && m_stream.empty()) m_stream = recordStream(r);
        return;
    }
    case kPcBScanFile: {
        const std::string wanted = textAt(p, 0, 30);
        for (const ZelnorBScan &b : m_bscans)
            if (b.name == wanted && m_stream.empty()) m_stream = bscanStream(b);
        return;
    }
    case kPcDelete: {
        // Layout: a 16-bit guard, a kind byte ('T' or 'R'), then the name from byte 3. Payloads
        // under 33 bytes get no answer.
        if (p.size() < 33) return;
        const auto guard = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        const std::string target = textAt(p, 3, 30);
        // The guard is checked before the kind, so a wrong guard answers kErrGuard whatever is
        // asked.
        if (guard != kDeleteGuard) return answer(emu, frame.id, false, kErrGuard);
        // A template delete is counted and accepted; the stored templates are not touched.
        if (p[2] == 'T') {
            ++m_templateDeletes;
            return answer(emu, frame.id, true, 0);
        }
        if (p[2] != 'R') return answer(emu, frame.id, false, kErrNoSuchFile);
        // delete_all clears every record. Otherwise records of that name are removed, and finding
        // none answers kErrNoSuchFile.
        if (target == "delete_all") {
            m_records.clear();
            return answer(emu, frame.id, true, 0);
        }
        const auto gone = std::erase_if(m_records, [&](const ZelnorRecord &r) { return r.name == target; });
        return answer(emu, frame.id, gone > 0, gone > 0 ? 0 : kErrNoSuchFile);
    }
    case kPcMaterials:
    case kPcComments:
    case kPcTemplateHeader:
    case kPcTemplateFields:
    case kPcTemplatePoints: {
        // Counted before the checks below, so ignored and refused messages count too, which
        // refuseUploadNumber relies on.
        ++m_uploadMessages;
        // An ignored message gets no answer at all; ignoring is checked before refusing.
        if (m_ignoreUploads > 0) {
            --m_ignoreUploads;
            return;
        }
        if (m_refuseUploads > 0) {
            --m_refuseUploads;
            return answer(emu, frame.id, false, kErrRefused);
        }
        if (m_refuseUploadAt > 0 && m_uploadMessages == m_refuseUploadAt) {
            m_refuseUploadAt = 0;
            return answer(emu, frame.id, false, kErrRefused);
        }
        // takeUpload returns 0 or an error code, and the answer carries it.
        const std::uint16_t error = takeUpload(frame);
        return answer(emu, frame.id, error == 0, error);
    }
    case kPcDeleteBScan: {
        // B-scan deletes carry no guard; the name starts the payload, and delete_all clears every
        // B-scan.
        const std::string target = textAt(p, 0, 30);
        if (target == "delete_all") {
            m_bscans.clear();
            return answer(emu, frame.id, true, 0);
        }
        const auto gone = std::erase_if(m_bscans, [&](const ZelnorBScan &b) { return b.name == target; });
        return answer(emu, frame.id, gone > 0, gone > 0 ? 0 : kErrNoSuchFile);
    }
    default:
        return;
    }
}

} // namespace emu

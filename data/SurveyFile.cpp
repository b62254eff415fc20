/*
 * Loads version 1 and 2 survey files, from a path or a byte buffer, into a new Survey, and saves a
 * survey as version 2. A load first checks the 8-byte header (version and info size) through one
 * source. It then opens a fresh source and reads from the start: the info block, each group
 * followed by its measurement points and then its user fields, then each B-scan followed by its
 * points. Every block has a fixed size and is decoded from a ByteReader over exactly its bytes,
 * through the function table of the file's version. Readers note an oversized A-scan in the
 * source's cutSamples, which readBody logs and clears. A save writes the same order through
 * SurveyFileOut into an AtomicFile, committed only when every write succeeded.
 */
#include "data/SurveyFile.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOut.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ByteReader;
using platform::ByteWriter;

// A source of file blocks: each read takes one whole block or fails.
class SurveyFileIn {
public:
    virtual ~SurveyFileIn() = default;
    // The next `n` bytes as a reader over exactly them (valid until the next block); false (and
    // an empty reader) when fewer are left.
    virtual bool block(std::size_t n, ByteReader &r) = 0;
    // Bytes not yet read; bounds how much room a count from the file may claim.
    virtual std::size_t remaining() const = 0;
    // The sample count of the last reading read when it claimed more than the 640 samples a
    // reading holds (it was read as 640); 0 otherwise. The body reader reports and clears it.
    std::uint16_t cutSamples = 0;
};

namespace {

// Serves blocks straight from the caller's bytes, which must outlive it; each reader points into
// that memory without copying.
class MemoryIn final : public SurveyFileIn {
public:
    MemoryIn(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t remaining() const override { return m_size - m_pos; }
    bool block(std::size_t n, ByteReader &r) override
    {
        // A refused block leaves the position unchanged, so remaining() still counts the bytes
        // that were too few.
        if (n > remaining()) {
            r = ByteReader();
            return false;
        }
        r = ByteReader(m_data + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Reads the file in large pieces into one buffer small enough to stay in the processor's cache;
// blocks are decoded straight from it.
class FileIn final : public SurveyFileIn {
public:
    // m_fd stays negative when the open fails, and isOpen() reports that. When fstat fails or
    // gives size 0, m_size stays 0: every count from the file then reserves nothing, though blocks
    // are still read.
    explicit FileIn(const char *path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0) return;
        struct stat st{};
        if (::fstat(m_fd, &st) == 0 && st.st_size > 0) m_size = static_cast<std::size_t>(st.st_size);
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileIn() override
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // If the file grows after fstat, consumed bytes can exceed m_size; the result is then 0 rather
    // than a wrapped huge value.
    std::size_t remaining() const override { return m_size > m_consumed ? m_size - m_consumed : 0; }
    bool block(std::size_t n, ByteReader &r) override
    {
        // Refills only when fewer than n unread bytes are held; otherwise the block comes from
        // bytes already read ahead.
        if (m_end - m_begin < n && !fill(n)) {
            r = ByteReader();
            return false;
        }
        // The reader points into m_buf, so the next fill, which may move or resize it, ends the
        // reader's validity.
        r = ByteReader(m_buf.data() + m_begin, n);
        m_begin += n;
        m_consumed += n;
        return true;
    }

private:
    static constexpr std::size_t kChunk = 256 * 1024;

    // Keeps the unread bytes and reads on until `n` are held; false at the end of the file.
    bool fill(std::size_t n)
    {
        const std::size_t held = m_end - m_begin;
        // The buffer is at least 256 KiB and grows to n for a larger block; it is never made
        // smaller.
        if (m_buf.size() < std::max(n, kChunk)) m_buf.resize(std::max(n, kChunk));
        // Unread bytes move to the front so the block is contiguous. With 100 bytes held and a
        // 2000-byte block, those 100 move to offset 0 and reading continues at 100.
        if (held) std::memmove(m_buf.data(), m_buf.data() + m_begin, held);
        m_begin = 0;
        m_end = held;
        while (m_end < n) {
            // Each read asks for all the free room, not just n, so most later blocks are served
            // without a system call.
            const ssize_t got = ::read(m_fd, m_buf.data() + m_end, m_buf.size() - m_end);
            if (got < 0 && errno == EINTR) continue;
            // End of file (0) or an error other than an interrupt fails the fill, and block()
            // reports the block as missing.
            if (got <= 0) return false;
            m_end += static_cast<std::size_t>(got);
        }
        return true;
    }

    int m_fd;
    std::vector<std::uint8_t> m_buf;
    std::size_t m_begin = 0, m_end = 0;  // unread bytes of m_buf
    std::size_t m_size = 0;
    std::size_t m_consumed = 0;
};

} // namespace

// Collects written blocks and hands them to the file in large pieces.
class SurveyFileOut {
public:
    // m_writer appends to m_buf, so m_buf must stay declared before m_writer to be constructed
    // first. The extra 4096 reserved beyond the chunk leave room for the block that crosses the 1
    // MiB mark.
    explicit SurveyFileOut(platform::AtomicFile &file) : m_file(file), m_writer(m_buf) { m_buf.reserve(kChunk + 4096); }
    ByteWriter &writer() { return m_writer; }
    // Passes full chunks on; false once a write has failed.
    bool flush(bool all)
    {
        if (m_failed) return false;
        // Without `all`, bytes wait until at least 1 MiB has gathered, so the file sees few large
        // writes. With `all`, a shorter last piece is sent too.
        if (m_buf.size() >= kChunk || (all && !m_buf.empty())) {
            // After a failed write every later flush returns false at once, so one failure fails
            // the rest of the save.
            if (!m_file.write(m_buf.data(), m_buf.size())) m_failed = true;
            m_buf.clear();
        }
        return !m_failed;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    platform::AtomicFile &m_file;
    std::vector<std::uint8_t> m_buf;
    ByteWriter m_writer;
    bool m_failed = false;
};

namespace {

// ---- reading -------------------------------------------------------------------------------

int readInfo(SurveyFileIn &in, Survey *survey)
{
    ByteReader r;
    // SURVEYFILE_INFO_BLOCK includes the 8 header bytes; this is why the body must be read from
    // the file's start.
    if (!survey || !in.block(SURVEYFILE_INFO_BLOCK, r)) return TSR_ERR_FREAD;
    SurveyInfo info{};
    r.skip(8);  // version and size, checked before
    r.text(info.filename);
    r.text(info.path);
    r.text(info.title);
    r.text(info.client);
    r.text(info.location);
    r.text(info.assetReference);
    r.text(info.surveyCompany);
    r.text(info.startDate);
    r.text(info.endDate);
    r.text(info.reportNumber);
    r.text(info.extraText);
    r.text(info.notes);
    info.nGroups = r.i32();
    info.nBScans = r.i32();
    // Fields are decoded into a local copy, and survey->info is replaced only after the reader
    // reports success.
    if (!r.ok()) return TSR_ERR_FREAD;
    survey->info = info;
    return TSR_ERR_NONE;
}

int readGroup(SurveyFileIn &in, SurveyGroup *out, bool v2)
{
    ByteReader r;
    if (!out || !in.block(v2 ? SURVEYFILE_V2_GROUP_BLOCK : SURVEYFILE_V1_GROUP_BLOCK, r))
        return TSR_ERR_FREAD;
    SurveyGroup g{};
    r.skip(4);  // the stored size word is not trusted; the constant is set below
    r.text(g.name);
    r.text(g.title);
    r.text(g.extraText);
    r.text(g.location);
    r.text(g.surveyor);
    r.text(g.comments);
    // Version 1 groups have no axis labels, third dimension or point names; these keep the zeros
    // of g{}.
    if (v2) {
        r.text(g.axisLabel1);
        r.text(g.axisLabel2);
        r.text(g.axisLabel3);
    }
    g.createTime = r.u32();
    g.logSource = r.i32();
    g.protect = r.i32();
    g.units = r.i32();
    g.recordType = r.i32();
    g.gridType = r.i32();
    g.dimension1 = r.i32();
    g.dimension2 = r.i32();
    if (v2) g.dimension3 = r.i32();
    g.refThickness = r.f64();
    g.minThickness = r.f64();
    g.reservedInt = r.i32();
    for (double &d : g.reservedReal) d = r.f64();
    // Groups and points store the gauge fields serial first; B-scans store them the other way.
    // Each reader must use the order its writer uses.
    if (GAUGEINFO_DecodeFileFields(r, g.gaugeInfo, GaugeInfoFileOrder::SerialThenId) != TSR_ERR_NONE)
        return TSR_ERR_FREAD;
    // The width 25 matches what writeGroup passes for the same texts.
    for (auto &t : g.gaugeComments) r.text(t, sizeof t, 25);
    if (v2)
        for (auto &t : g.pointNames) r.text(t);
    g.nUserFields = r.i32();
    g.nMPoints = r.i32();
    if (!r.ok()) return TSR_ERR_FREAD;
    // lSize always holds the constant, whatever size word the file stored.
    g.lSize = SURVEYGROUP_LSIZE;
    *out = g;
    return TSR_ERR_NONE;
}

int readMPoint(SurveyFileIn &in, SurveyMPoint *out, bool v2)
{
    ByteReader r;
    if (!out || !in.block(v2 ? SURVEYFILE_V2_MPOINT_BLOCK : SURVEYFILE_V1_MPOINT_BLOCK, r))
        return TSR_ERR_FREAD;
    // The block is whole, so no read below can fail: the point is decoded in place, every field
    // of it set (points are over a kilobyte; a copy of each would cost more than its decoding).
    SurveyMPoint &p = *out;
    r.skip(4);
    r.text(p.name);
    r.text(p.notes);
    p.logSource = r.i32();
    p.valueType = r.i32();
    p.mpointType = r.i32();
    p.gaugeFlag = r.i32();
    p.pointIndex = r.i32();
    p.axis2Index = r.i32();
    p.axis1Index = r.i32();
    // Version 1 points carry no third axis index, so it is set to 0 to leave no field unset.
    p.axis3Index = v2 ? r.i32() : 0;
    p.radialIndex = r.i32();
    p.commentMask = r.u32();
    if (GAUGEINFO_DecodeFileFields(r, p.gaugeInfo, GaugeInfoFileOrder::SerialThenId) != TSR_ERR_NONE)
        return TSR_ERR_FREAD;
    std::uint16_t stored = 0;
    // A decode failure returns its own status, not TSR_ERR_FREAD. The partly written point is
    // dropped because readBody then abandons the whole survey.
    if (int status = MEASUREMENT_Decode(r, p.measurement, &stored); status != TSR_ERR_NONE) return status;
    if (!r.ok()) return TSR_ERR_FREAD;
    if (stored > MEASUREMENT_MAX_SAMPLES) in.cutSamples = stored;
    p.lSize = SURVEYMPOINT_LSIZE;
    return TSR_ERR_NONE;
}

int readUserField(SurveyFileIn &in, SurveyUserField *out)
{
    ByteReader r;
    if (!out || !in.block(SURVEYFILE_USERFIELD_BLOCK, r)) return TSR_ERR_FREAD;
    SurveyUserField f{};
    r.skip(4);
    f.fieldByte = r.i32();
    r.text(f.name);
    r.text(f.value);
    if (!r.ok()) return TSR_ERR_FREAD;
    f.lSize = SURVEYUSERFIELD_LSIZE;
    *out = f;
    return TSR_ERR_NONE;
}

int readBScan(SurveyFileIn &in, SurveyBScan *out)
{
    ByteReader r;
    if (!out || !in.block(SURVEYFILE_BSCAN_BLOCK, r)) return TSR_ERR_FREAD;
    SurveyBScan b{};
    r.skip(4);
    r.text(b.name);
    r.text(b.notes);
    b.createTime = r.u32();
    if (GAUGEINFO_DecodeFileFields(r, b.gaugeInfo, GaugeInfoFileOrder::IdThenSerial) != TSR_ERR_NONE)
        return TSR_ERR_FREAD;
    b.units = r.i32();
    b.mode = r.i32();
    r.text(b.probeName);
    b.velocity = r.u16();
    b.tempComp = r.i32();
    b.storedValue = r.i16();
    b.minThicknessTime = r.i32();
    b.nPoints = r.i32();
    b.scanTime = r.i32();
    b.scanInterval = r.i32();
    b.rangeThickness = r.f64();
    b.scanLength = r.f64();
    if (!r.ok()) return TSR_ERR_FREAD;
    b.lSize = SURVEYBSCAN_LSIZE;
    *out = b;
    return TSR_ERR_NONE;
}

int readBScanPoint(SurveyFileIn &in, Measurement *out)
{
    ByteReader r;
    if (!out || !in.block(SURVEYFILE_BSCANPOINT_BLOCK, r)) return TSR_ERR_FREAD;
    std::uint16_t stored = 0;
    const int status = MEASUREMENT_Decode(r, *out, &stored);
    // cutSamples is set only for a point that decoded; readBody reports it right after the call.
    if (status == TSR_ERR_NONE && stored > MEASUREMENT_MAX_SAMPLES) in.cutSamples = stored;
    return status;
}

// Per-version wrappers fix the v2 flag, so both function tables can hold the same signature.
int readGroupV1(SurveyFileIn &in, SurveyGroup *g) { return readGroup(in, g, false); }
int readGroupV2(SurveyFileIn &in, SurveyGroup *g) { return readGroup(in, g, true); }
int readMPointV1(SurveyFileIn &in, SurveyMPoint *p) { return readMPoint(in, p, false); }
int readMPointV2(SurveyFileIn &in, SurveyMPoint *p) { return readMPoint(in, p, true); }

// ---- writing -------------------------------------------------------------------------------

int written(SurveyFileOut &out) { return out.flush(false) ? TSR_ERR_NONE : TSR_ERR_FWRITE; }

int writeInfo(SurveyFileOut &out, const Survey *survey)
{
    if (!survey) return TSR_ERR_INVALID_OBJECT;
    ByteWriter &w = out.writer();
    const SurveyInfo &info = survey->info;
    // Always version 2 with the version 2 info size. These 8 bytes are what versionFromHeader
    // checks and readInfo skips.
    w.i32(2);
    w.i32(SURVEYFILE_V2_INFO_SIZE);
    w.text(info.filename);
    w.text(info.path);
    w.text(info.title);
    w.text(info.client);
    w.text(info.location);
    w.text(info.assetReference);
    w.text(info.surveyCompany);
    w.text(info.startDate);
    w.text(info.endDate);
    w.text(info.reportNumber);
    w.text(info.extraText);
    w.text(info.notes);
    // Counts come from the vectors, not from info, so they match the blocks SaveToFile writes
    // after this one.
    w.i32(static_cast<std::int32_t>(survey->groups.size()));
    w.i32(static_cast<std::int32_t>(survey->bscans.size()));
    return written(out);
}

int writeGroup(SurveyFileOut &out, const SurveyGroup *g)
{
    if (!g) return TSR_ERR_INVALID_OBJECT;
    ByteWriter &w = out.writer();
    w.i32(SURVEYGROUP_LSIZE);
    w.text(g->name);
    w.text(g->title);
    w.text(g->extraText);
    w.text(g->location);
    w.text(g->surveyor);
    w.text(g->comments);
    // Groups are always written with the version 2 fields, so a file that was read as version 1 is
    // saved as version 2.
    w.text(g->axisLabel1);
    w.text(g->axisLabel2);
    w.text(g->axisLabel3);
    w.u32(g->createTime);
    w.i32(g->logSource);
    w.i32(g->protect);
    w.i32(g->units);
    w.i32(g->recordType);
    w.i32(g->gridType);
    w.i32(g->dimension1);
    w.i32(g->dimension2);
    w.i32(g->dimension3);
    w.f64(g->refThickness);
    w.f64(g->minThickness);
    w.i32(g->reservedInt);
    for (double d : g->reservedReal) w.f64(d);
    GAUGEINFO_EncodeFileFields(w, g->gaugeInfo, GaugeInfoFileOrder::SerialThenId);
    for (const auto &t : g->gaugeComments) w.text(t, 25);
    for (const auto &t : g->pointNames) w.text(t);
    // The user-field count comes first, although the points are written first.
    w.i32(static_cast<std::int32_t>(g->userFields ? g->userFields->size() : 0));
    // A null vector is written as 0, and SaveToFile writes no blocks for it, so count and blocks
    // agree.
    w.i32(static_cast<std::int32_t>(g->mpoints ? g->mpoints->size() : 0));
    return written(out);
}

int writeMPoint(SurveyFileOut &out, const SurveyMPoint *p)
{
    if (!p) return TSR_ERR_INVALID_OBJECT;
    ByteWriter &w = out.writer();
    w.i32(SURVEYMPOINT_LSIZE);
    w.text(p->name);
    w.text(p->notes);
    w.i32(p->logSource);
    w.i32(p->valueType);
    w.i32(p->mpointType);
    w.i32(p->gaugeFlag);
    w.i32(p->pointIndex);
    w.i32(p->axis2Index);
    w.i32(p->axis1Index);
    w.i32(p->axis3Index);
    w.i32(p->radialIndex);
    w.u32(p->commentMask);
    GAUGEINFO_EncodeFileFields(w, p->gaugeInfo, GaugeInfoFileOrder::SerialThenId);
    MEASUREMENT_Encode(w, p->measurement);
    return written(out);
}

int writeUserField(SurveyFileOut &out, const SurveyUserField *f)
{
    if (!f) return TSR_ERR_INVALID_OBJECT;
    ByteWriter &w = out.writer();
    w.i32(SURVEYUSERFIELD_LSIZE);
    w.i32(f->fieldByte);
    w.text(f->name);
    w.text(f->value);
    return written(out);
}

int writeBScan(SurveyFileOut &out, const SurveyBScan *b)
{
    if (!b) return TSR_ERR_INVALID_OBJECT;
    ByteWriter &w = out.writer();
    w.i32(SURVEYBSCAN_LSIZE);
    w.text(b->name);
    w.text(b->notes);
    w.u32(b->createTime);
    // B-scans use the id-first order, matching readBScan.
    GAUGEINFO_EncodeFileFields(w, b->gaugeInfo, GaugeInfoFileOrder::IdThenSerial);
    w.i32(b->units);
    w.i32(b->mode);
    w.text(b->probeName);
    w.u16(b->velocity);
    w.i32(b->tempComp);
    w.i16(b->storedValue);
    w.i32(b->minThicknessTime);
    // The point count is taken from the vector, not from b->nPoints, so it always matches the
    // point blocks that follow.
    w.i32(static_cast<std::int32_t>(b->points ? b->points->size() : 0));
    w.i32(b->scanTime);
    w.i32(b->scanInterval);
    w.f64(b->rangeThickness);
    w.f64(b->scanLength);
    return written(out);
}

int writeBScanPoint(SurveyFileOut &out, const Measurement *m)
{
    if (!m) return TSR_ERR_INVALID_OBJECT;
    MEASUREMENT_Encode(out.writer(), *m);
    return written(out);
}

// Version 1 can only be read: its six write entries are null, so saving uses kApiV2 alone.
constexpr SurveyFileApi kApiV1 = {readInfo,      readGroupV1, readMPointV1, readUserField,
                                  readBScan,     readBScanPoint, nullptr,   nullptr,
                                  nullptr,       nullptr,     nullptr,      nullptr};
constexpr SurveyFileApi kApiV2 = {readInfo,   readGroupV2,    readMPointV2, readUserField,
                                  readBScan,  readBScanPoint, writeInfo,    writeGroup,
                                  writeMPoint, writeUserField, writeBScan,  writeBScanPoint};

int checkVersion(std::int32_t version, std::int32_t size)
{
    // Version and size must both match. Version 2 with the version 1 info size gives
    // TSR_ERR_SURVEY_SIZE, and version 3 gives TSR_ERR_SURVEY_VERSION.
    if (version == 2 || version == 1) {
        const std::int32_t expected = version == 2 ? SURVEYFILE_V2_INFO_SIZE : SURVEYFILE_V1_INFO_SIZE;
        if (size == expected) return TSR_ERR_NONE;
        LogPrintf("SURVEYFILE_ReadSurveyFileVersion Err Size %d", size);
        platform::PLATFORM_DebugPrintf("SURVEYFILE_ReadSurveyFileVersion Err Size %d\r\n", size);
        return TSR_ERR_SURVEY_SIZE;
    }
    LogPrintf("SURVEYFILE_ReadSurveyFileVersion Err Version %d", version);
    platform::PLATFORM_DebugPrintf("SURVEYFILE_ReadSurveyFileVersion Err Version %d\r\n", version);
    return TSR_ERR_SURVEY_VERSION;
}

// A name field from the file, up to its first zero and never past its width.
template <std::size_t N> std::string bounded(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

// A count from the file may not claim more blocks than the bytes left could hold.
std::size_t plausible(std::int32_t count, std::size_t blockSize, const SurveyFileIn &in)
{
    // A zero or negative count reserves nothing, and the read loops for it do not run.
    if (count <= 0) return 0;
    // Only limits the reservation. With 5000 bytes left and 1000-byte blocks, a claimed count of
    // 2147483647 reserves 5, and the loop fails at the first missing block.
    return std::min<std::size_t>(static_cast<std::size_t>(count), in.remaining() / blockSize);
}

// Reads everything after the version check into a survey of its own.
int readBody(SurveyFileIn &in, std::int32_t version, std::unique_ptr<Survey> &out)
{
    // Only versions 1 and 2 pass checkVersion, so any value other than 1 here is 2.
    const SurveyFileApi &api = version == 1 ? kApiV1 : kApiV2;
    const std::size_t groupBlock = version == 1 ? SURVEYFILE_V1_GROUP_BLOCK : SURVEYFILE_V2_GROUP_BLOCK;
    const std::size_t pointBlock = version == 1 ? SURVEYFILE_V1_MPOINT_BLOCK : SURVEYFILE_V2_MPOINT_BLOCK;

    // Built locally and moved into `out` only at the end, so on any failure `out` keeps what it
    // held.
    auto survey = std::make_unique<Survey>();
    if (api.ReadSurveyInfo(in, survey.get()) != TSR_ERR_NONE) {
        LogPrintf("SURVEYFILE_ReadFromFile Err TSR_ERR_FREAD");
        return TSR_ERR_FREAD;
    }
    const SurveyInfo &info = survey->info;
    platform::PLATFORM_DebugPrintf("SURVEYFILE_ReadFromFile version %d groups %d bscans %d", version,
                                   info.nGroups, info.nBScans);

    survey->groups.reserve(plausible(info.nGroups, groupBlock, in));
    // Counts come straight from the info block. A count larger than the file can hold ends with
    // TSR_ERR_FAILED when a block comes up short.
    for (std::int32_t i = 1; i <= info.nGroups; ++i) {
        SurveyGroup g{};
        if (api.ReadGroup(in, &g) != TSR_ERR_NONE) {
            LogPrintf("SURVEYFILE_ReadFromFile:: Err group.lSize (record %d)", i);
            return TSR_ERR_FAILED;
        }
        // Every group read gets its own non-null vectors, even when its counts are 0.
        g.mpoints = std::make_shared<std::vector<SurveyMPoint>>();
        g.userFields = std::make_shared<std::vector<SurveyUserField>>();
        g.mpoints->reserve(plausible(g.nMPoints, pointBlock, in));
        for (std::int32_t p = 1; p <= g.nMPoints; ++p) {
            // Emplaced first so the large point is decoded in place. On failure the whole survey
            // is dropped, so the partly filled element never escapes.
            SurveyMPoint &point = g.mpoints->emplace_back();
            if (api.ReadMPoint(in, &point) != TSR_ERR_NONE) {
                LogPrintf("SURVEYFILE_ReadFromFile:: Err mpoint.lSize (record %d point %d)", i, p);
                return TSR_ERR_FAILED;
            }
            // Each report is cleared right away, so the next report belongs only to the next
            // point.
            if (in.cutSamples) {
                LogPrintf("SURVEYFILE_ReadFromFile: record %d [%s] point %d [%s] claimed %u A-scan samples; "
                          "read as %zu", i, bounded(g.name).c_str(), p, bounded(point.name).c_str(),
                          static_cast<unsigned>(in.cutSamples), MEASUREMENT_MAX_SAMPLES);
                in.cutSamples = 0;
            }
        }
        // In the file, user fields follow all of a group's points, although their count was stored
        // before the point count.
        g.userFields->reserve(plausible(g.nUserFields, SURVEYFILE_USERFIELD_BLOCK, in));
        for (std::int32_t f = 1; f <= g.nUserFields; ++f) {
            SurveyUserField &field = g.userFields->emplace_back();
            if (api.ReadUserField(in, &field) != TSR_ERR_NONE) {
                LogPrintf("SURVEYFILE_ReadFromFile:: Err userfield.lSize (record %d field %d)", i, f);
                return TSR_ERR_FAILED;
            }
        }
        survey->groups.push_back(std::move(g));
    }

    survey->bscans.reserve(plausible(info.nBScans, SURVEYFILE_BSCAN_BLOCK, in));
    for (std::int32_t j = 1; j <= info.nBScans; ++j) {
        SurveyBScan b{};
        if (api.ReadBScan(in, &b) != TSR_ERR_NONE) {
            LogPrintf("SURVEYFILE_ReadFromFile Err bscan.lSize (B-scan %d)", j);
            return TSR_ERR_FAILED;
        }
        b.points = std::make_shared<std::vector<Measurement>>();
        b.points->reserve(plausible(b.nPoints, SURVEYFILE_BSCANPOINT_BLOCK, in));
        for (std::int32_t p = 1; p <= b.nPoints; ++p) {
            Measurement &m = b.points->emplace_back();
            // B-scan point errors keep the decode status, unlike group and point errors, which
            // become TSR_ERR_FAILED.
            if (int status = api.ReadBScanPoint(in, &m); status != TSR_ERR_NONE) {
                LogPrintf("SURVEYFILE_ReadFromFile Err B-scan %d point %d: %s", j, p, TSR_ErrorName(status));
                return status;
            }
            if (in.cutSamples) {
                LogPrintf("SURVEYFILE_ReadFromFile: B-scan %d [%s] point %d claimed %u A-scan samples; read as %zu",
                          j, bounded(b.name).c_str(), p, static_cast<unsigned>(in.cutSamples),
                          MEASUREMENT_MAX_SAMPLES);
                in.cutSamples = 0;
            }
        }
        survey->bscans.push_back(std::move(b));
    }
    // A freshly loaded survey matches its file, so it is marked as saved.
    survey->notSaved = 0;
    out = std::move(survey);
    return TSR_ERR_NONE;
}

int versionFromHeader(SurveyFileIn &in, std::int32_t *version)
{
    // Peek at the first 8 bytes only; the body reader starts again from the beginning.
    ByteReader r;
    // This consumes 8 bytes from `in`, so callers use a new source for the body.
    if (!in.block(8, r)) return TSR_ERR_FREAD;
    std::int32_t v = r.i32();
    std::int32_t size = r.i32();
    int status = checkVersion(v, size);
    // `version` is written only when both checks pass; it may be null when only the check is
    // wanted.
    if (status == TSR_ERR_NONE && version) *version = v;
    return status;
}

} // namespace

const SurveyFileApi *SURVEYFILEV1_GetAPI() { return &kApiV1; }
const SurveyFileApi *SURVEYFILEV2_GetAPI() { return &kApiV2; }

int SURVEYFILE_ReadSurveyFileVersion(const char *path, std::int32_t *version)
{
    // The file is closed when `in` leaves scope, before the caller opens it again.
    FileIn in(path);
    if (!in.isOpen()) return TSR_ERR_FOPEN;
    return versionFromHeader(in, version);
}

int SURVEYFILE_ReadSurvey(const char *path, std::unique_ptr<Survey> &out)
{
    std::int32_t version = 0;
    // The file is opened twice: once here for the header check, once below for the body.
    if (int status = SURVEYFILE_ReadSurveyFileVersion(path, &version); status != TSR_ERR_NONE) return status;
    FileIn in(path);
    if (!in.isOpen()) return TSR_ERR_FOPEN;
    return readBody(in, version, out);
}

int SURVEYFILE_ReadSurveyFromBytes(const std::uint8_t *data, std::size_t size, std::unique_ptr<Survey> &out)
{
    std::int32_t version = 0;
    {
        // The inner scope ends the header source; the body source starts again at byte 0.
        MemoryIn header(data, size);
        if (int status = versionFromHeader(header, &version); status != TSR_ERR_NONE) return status;
    }
    MemoryIn in(data, size);
    return readBody(in, version, out);
}

int SURVEYFILE_ReadFromFile(const char *path)
{
    std::unique_ptr<Survey> survey;
    int status = SURVEYFILE_ReadSurvey(path, survey);
    // SURVEY_Adopt is called only after a complete read; on failure nothing is handed over.
    if (status == TSR_ERR_NONE) SURVEY_Adopt(std::move(survey));
    return status;
}

int SURVEYFILE_SaveToFile(Survey *survey, const char *path)
{
    // A null path is logged as an empty text.
    LogPrintf("Save Survey to File [%s]", path ? path : "");
    if (!survey) return TSR_ERR_INVALID_OBJECT;
    if (!path || !*path) return TSR_ERR_FOPEN;
    platform::AtomicFile file(path);
    if (!file.open()) {
        LogPrintf("Survey not saved: cannot create %s (%s)", path, file.errorString().c_str());
        return TSR_ERR_FOPEN;
    }
    // Always saved as version 2, whatever version the survey was read from.
    const SurveyFileApi &api = kApiV2;
    SurveyFileOut out(file);
    int status = api.WriteSurveyInfo(out, survey);
    for (const SurveyGroup &g : survey->groups) {
        // Status is checked before every block, so the first failure stops all further writing.
        if (status != TSR_ERR_NONE) break;
        status = api.WriteGroup(out, &g);
        if (g.mpoints)
            for (const SurveyMPoint &p : *g.mpoints) {
                if (status != TSR_ERR_NONE) break;
                status = api.WriteMPoint(out, &p);
            }
        if (g.userFields)
            for (const SurveyUserField &f : *g.userFields) {
                if (status != TSR_ERR_NONE) break;
                status = api.WriteUserField(out, &f);
            }
    }
    for (const SurveyBScan &b : survey->bscans) {
        if (status != TSR_ERR_NONE) break;
        status = api.WriteBScan(out, &b);
        if (b.points)
            for (const Measurement &m : *b.points) {
                if (status != TSR_ERR_NONE) break;
                status = api.WriteBScanPoint(out, &m);
            }
    }
    // The final flush sends the last piece shorter than a chunk, and the commit runs only after it
    // succeeds.
    if (status == TSR_ERR_NONE && (!out.flush(true) || !file.commit())) status = TSR_ERR_FWRITE;
    if (status != TSR_ERR_NONE) {
        // Any failure discards the file being written instead of committing a partial survey.
        file.discard();
        LogPrintf("Survey not saved: cannot write %s (%s)", path, file.errorString().c_str());
        return status;
    }
    // The counts in info are updated only after a successful commit, to the numbers just written.
    survey->info.nGroups = static_cast<std::int32_t>(survey->groups.size());
    survey->info.nBScans = static_cast<std::int32_t>(survey->bscans.size());
    survey->notSaved = 0;
    return TSR_ERR_NONE;
}

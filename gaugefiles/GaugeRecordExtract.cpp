/*
 * Imports record and B-scan files copied from ZELTA and ZELMO gauges into the survey. Each import
 * builds the local path, announces its start to the survey insert thread, reads and checks the
 * fixed-size header, queues one group or B-scan object, waits for the insert queue to drain, then
 * reads the fixed-size entries after the header and queues one object per reading. It then
 * announces the stop and removes the local file whatever the result. Headers and entries are
 * parsed with ByteReader at fixed offsets, and GAUGERECORDEXTRACT_InstallHooks publishes the three
 * importers and the transfer-complete query through GAUGEFILES_SetHooks.
 */
#include "gaugefiles/GaugeRecordExtract.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/Probe.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "gaugefiles/GaugeFileHooks.h"
#include "link/PanelData.h"
#include "link/TessaraFTC.h"
#include "link/families/UIMessageHandler_ZELTAMO.h"
#include "link/families/convert_ZELTAMO.h"
#include "platform/ByteIO.h"
#include "platform/Cursor.h"
#include "platform/EventLoop.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <string>

using platform::ByteReader;

namespace {

// Seconds between queue checks in waitForEmptyQueue; GAUGERECORDEXTRACT_SetWaitStep changes it.
double gWaitStep = 0.5;

// The file's path in the application-data folder, or empty when the name has nothing usable.
std::string localPath(const char *fileName, const char *extension)
{
    if (!fileName) return {};
    char plain[260];
    // Only the name part is kept and the extension appended before MYFILEUTILS_MakePlainFilename;
    // its failure gives an empty path, which the importers treat as TSR_ERR_INVALID_ARG and which
    // also skips the remove.
    const std::string full = std::string(MYFILEUTILS_ExtractFilenameAnySep(fileName)) + extension;
    if (MYFILEUTILS_MakePlainFilename(full.c_str(), plain, sizeof plain) != 0) return {};
    const char *base = APPSETTINGS_GetLocalAppDataPath();
    // A null application-data path falls back to the current directory.
    return std::string(base ? base : ".") + "/" + plain;
}

// Waits, processing events, until the insert thread has taken every queued object (bounded, so
// a stuck insert thread never hangs the import).
void waitForEmptyQueue()
{
    QElapsedTimer t;
    t.start();
    const double limit = GAUGEFILES_GetTimings().insertReadyLimit;
    while (!SURVEYINSERT_GetIsQueueEmpty()) {
        // The limit is in seconds and elapsed() in milliseconds: 30 gives 30000. Running out only
        // logs, and the caller carries on as if the queue were empty.
        if (t.elapsed() > static_cast<qint64>(limit * 1000.0)) {
            LogPrintf("Gauge file import: the survey insert queue did not empty");
            return;
        }
        platform::PLATFORM_DelayProcessingEvents(gWaitStep);
    }
}

template <std::size_t N> int readHeader(const char *path, std::array<std::uint8_t, N> *header)
{
    if (!path || !header) return TSR_ERR_INVALID_ARG;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return TSR_ERR_FOPEN;
    // The header must be read whole: a file shorter than N bytes gives TSR_ERR_FREAD, and the
    // header size is the size of the std::array.
    const bool whole = std::fread(header->data(), N, 1, f) == 1;
    std::fclose(f);
    return whole ? TSR_ERR_NONE : TSR_ERR_FREAD;
}

// Words 0-7 of a header: kind, version (at least 1), gauge type, and 8.
bool checkWords(const std::uint8_t *h, std::uint16_t kind, std::uint16_t gaugeType)
{
    ByteReader r(h, 8);
    const std::uint16_t w0 = r.u16(), w1 = r.u16(), w2 = r.u16(), w3 = r.u16();
    // Callers pass the kind word they expect and GAUGE_TYPE_ZELTA or GAUGE_TYPE_ZELMO; any
    // mismatch fails the header.
    return w0 == kind && w1 >= 1 && w2 == gaugeType && w3 == 8;
}

GaugeInfo gaugeInfoFrom(const GaugeStatus &s)
{
    // Only type, serial number and id are copied; the rest stays zero-initialised.
    GaugeInfo gi{};
    gi.gaugeType = s.sGaugeInfo.gaugeType;
    gi.serialNumber = s.sGaugeInfo.serialNumber;
    gi.gaugeId = s.sGaugeInfo.gaugeId;
    return gi;
}

GaugeInfo zeltaGaugeInfo()
{
    GaugeStatus s{};
    // The status is read when the import runs, so every object of the record carries the gauge
    // info read then.
    UIMH_ZELTA_GetGaugeStatus(&s);
    return gaugeInfoFrom(s);
}
GaugeInfo zelmoGaugeInfo()
{
    GaugeStatus s{};
    UIMH_ZELMO_GetGaugeStatus(&s);
    return gaugeInfoFrom(s);
}

void probeText(char (&dst)[MEASUREMENT_PROBE_CODE_LEN], std::uint16_t probeId)
{
    PROBE_GetProbeNameFromTessaraProbeType(dst, PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(probeId));
}

void samples(ByteReader &r, Measurement &m, std::uint8_t (*conv)(std::int8_t))
{
    // Every slot is filled through `conv` and the count is always the maximum, so each entry must
    // hold exactly MEASUREMENT_MAX_SAMPLES sample bytes.
    for (std::size_t i = 0; i < MEASUREMENT_MAX_SAMPLES; ++i) m.samples[i] = conv(r.i8());
    m.nSamples = MEASUREMENT_MAX_SAMPLES;
}

void markers(ByteReader &r, Measurement &m, std::uint8_t (*conv)(std::int8_t))
{
    // Each marker reads a 32-bit time and one converted amplitude byte, once per element of
    // m.markers.
    for (EchoMarker &mk : m.markers) {
        mk.time = r.i32();
        mk.amplitude = conv(r.i8());
    }
}

// Reads `count` fixed-size records after the header, handing each to `take` (which returns a
// status); stops at the first failure.
template <typename Take>
int readRecords(const char *path, long headerSize, std::uint32_t count, std::size_t recordSize, Take take)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return TSR_ERR_FOPEN;
    // The header is skipped by seeking; the entries are then read in order into one reused buffer.
    if (std::fseek(f, headerSize, SEEK_SET) != 0) {
        std::fclose(f);
        return TSR_ERR_FSEEK;
    }
    std::vector<std::uint8_t> buf(recordSize);
    int rc = TSR_ERR_NONE;
    // The loop stops at the first failure; objects queued before it stay queued, so a short file
    // still leaves its earlier points in the survey.
    for (std::uint32_t i = 0; i < count && rc == TSR_ERR_NONE; ++i) {
        if (std::fread(buf.data(), recordSize, 1, f) != 1) {
            rc = TSR_ERR_FREAD;
            break;
        }
        rc = take(buf.data());
    }
    std::fclose(f);
    return rc;
}

int queue(const SurveyInsertItem &item)
{
    // Any failure of SURVEYINSERT_WriteObject is reported as TSR_ERR_QUEUE_FULL.
    return SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE ? TSR_ERR_NONE : TSR_ERR_QUEUE_FULL;
}

// The record type the header gives its points' index fields by.
enum class IndexKind { None, Linear, Grid, Multipoint };

// --- ZELTA record ---------------------------------------------------------------------------------

SurveyGroup zeltaGroup(const ZeltaRecordHeader &h, IndexKind *kind)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    g.logSource = LOG_SOURCE_GAUGE;
    ByteReader r(h.data(), h.size());
    // Fields are read in header order; seek and skip jump over bytes the survey does not use, and
    // each text read takes the field width after the target size.
    r.seek(77);
    const std::uint8_t type = r.u8();
    r.skip(1);
    const std::uint8_t pattern = r.u8();
    // Only a value of 1 gives protected or imperial; any other value gives uploaded or metric.
    g.protect = r.u8() == 1 ? GROUP_PROTECTED : GROUP_UPLOADED;
    g.units = r.u8() == 1 ? UNITS_IMPERIAL : UNITS_METRIC;
    const std::uint16_t dim2 = r.u16();
    const std::uint16_t dim1 = r.u16();
    const std::uint8_t dim3 = r.u8();
    // Thicknesses are stored in thousandths: 12500 gives 12.5.
    g.refThickness = r.u32() / 1000.0;
    g.minThickness = r.u32() / 1000.0;
    g.createTime = CONVERT_ZELTA_TimespampToANSICTime(r.u32());
    r.seek(104);
    r.text(g.name, sizeof g.name, 65);
    r.seek(231);
    r.text(g.location, sizeof g.location, 17);
    r.text(g.surveyor, sizeof g.surveyor, 17);
    char axis2[32], axis1[32], axis3[32];
    r.text(axis2, sizeof axis2, 11);
    r.text(axis1, sizeof axis1, 11);
    r.text(axis3, sizeof axis3, 11);
    r.seek(408);
    for (auto &n : g.pointNames) r.text(n, sizeof n, 31);
    for (auto &c : g.gaugeComments) r.text(c, sizeof c, 25);

    *kind = IndexKind::None;
    g.recordType = RECORD_TYPE_LINEAR;
    // The type picks the dimensions and axis labels copied; the index kind it sets tells
    // zeltaPoint which index fields to fill.
    switch (type) {
    case 1:
        *kind = IndexKind::Linear;
        g.dimension1 = dim1;
        std::memcpy(g.axisLabel1, axis1, sizeof axis1);
        break;
    case 2:
        *kind = IndexKind::Grid;
        g.recordType = RECORD_TYPE_GRID2D;
        g.gridType = CONVERT_ZELTA_ToTessaraGridPatternEnum(pattern);
        g.dimension1 = dim1;
        g.dimension2 = dim2;
        std::memcpy(g.axisLabel1, axis1, sizeof axis1);
        std::memcpy(g.axisLabel2, axis2, sizeof axis2);
        break;
    case 3:
        *kind = IndexKind::Multipoint;
        g.recordType = RECORD_TYPE_MULTIPOINT;
        g.dimension1 = dim1;
        g.dimension2 = dim2;
        g.dimension3 = dim3;
        std::memcpy(g.axisLabel1, axis1, sizeof axis1);
        std::memcpy(g.axisLabel2, axis2, sizeof axis2);
        std::memcpy(g.axisLabel3, axis3, sizeof axis3);
        break;
    default:
        break;  // an unknown type: a Linear record without dimensions or axis names
    }
    g.gaugeInfo = zeltaGaugeInfo();
    return g;
}

SurveyMPoint zeltaPoint(const std::uint8_t *rec, const SurveyGroup &g, IndexKind kind, std::int32_t index)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    p.logSource = LOG_SOURCE_GAUGE;
    p.pointIndex = index;
    p.gaugeInfo = g.gaugeInfo;
    Measurement &m = p.measurement;
    m.gaugeType = GAUGE_TYPE_ZELTA;
    m.refThickness = g.refThickness;
    m.minThickness = g.minThickness;
    ByteReader r(rec, ZELTA_RECORD_POINT_SIZE);
    r.skip(3);
    const std::uint8_t flags = r.u8();
    const std::uint16_t second = r.u16();
    const std::uint16_t first = r.u16();
    const std::uint8_t third = r.u8();
    // Bit 0x02 makes a radial point with `third` as its radial index; bit 0x01, checked after it,
    // makes the type normal while the radial index stays, so both bits give a normal point with
    // radialIndex set.
    if (flags & 0x02) {
        p.mpointType = MPOINT_TYPE_RADIAL;
        p.radialIndex = third;
    }
    if (flags & 0x01) p.mpointType = MPOINT_TYPE_NORMAL;
    // For a Grid record, `third` becomes the radial index whatever the flags held.
    switch (kind) {
    case IndexKind::Linear: p.axis1Index = first; break;
    case IndexKind::Grid:
        p.axis1Index = first;
        p.axis2Index = second;
        p.radialIndex = third;
        break;
    case IndexKind::Multipoint:
        p.axis1Index = first;
        p.axis2Index = second;
        p.axis3Index = third;
        break;
    case IndexKind::None: break;
    }
    m.timeStamp = CONVERT_ZELTA_TimespampToANSICTime(r.u32());
    p.commentMask = r.u8();
    std::string notes;
    // Each set bit i of the mask adds gauge comment i and ". ": a mask of 0x05 adds comments 0 and
    // 2; snprintf cuts the result to fit p.notes.
    for (int i = 0; i < 8; ++i)
        if (p.commentMask & (1u << i)) notes += std::string(g.gaugeComments[i]) + ". ";
    std::snprintf(p.notes, sizeof p.notes, "%s", notes.c_str());
    r.text(p.name, sizeof p.name, 38);
    p.valueType = CONVERT_ZELTA_ToTessaraValueTypeEnum(r.u8());
    // A point is valid exactly when its converted value type is not VALUE_TYPE_NONE.
    m.valid = p.valueType != VALUE_TYPE_NONE ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    p.gaugeFlag = r.u8() == 1 ? 1 : 0;
    m.units = CONVERT_ZELTA_ToTessaraUnitsEnum(r.u8());
    m.mode = CONVERT_ZELTA_ToTessaraMeasureModeEnum(r.u8());
    m.resolution = CONVERT_ZELTA_ToTessaraResolutionEnum(r.u8());
    m.velocity = r.u16();
    probeText(m.probeCode, r.u16());
    m.tempComp = r.u16();
    r.skip(1);
    m.gain = static_cast<std::uint16_t>(r.i16() / 10);  // cut toward zero; kept as its 16-bit pattern
    r.skip(8);
    m.redLineTime = r.i32();
    m.echoTime = r.i32();
    m.layerpassMode = (r.u8() & 1) ? LAYERPASS_ON : LAYERPASS_OFF;
    r.skip(8);
    markers(r, m, CONVERT_ZELTA_ToTessaraAScanValue);
    r.skip(8);
    m.ascanSpan = r.i32();
    samples(r, m, CONVERT_ZELTA_ToTessaraAScanValue);
    return p;
}

// --- ZELTA B-scan ---------------------------------------------------------------------------------

SurveyBScan zeltaBScan(const ZeltaBScanHeader &h, const char *name)
{
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    // The name is copied with snprintf, so a long name is cut to fit b.name.
    std::snprintf(b.name, sizeof b.name, "%s", name);
    ByteReader r(h.data(), h.size());
    r.seek(16);
    b.createTime = CONVERT_ZELTA_TimespampToANSICTime(r.u32());
    b.units = CONVERT_ZELTA_ToTessaraUnitsEnum(r.u8());
    b.mode = CONVERT_ZELTA_ToTessaraMeasureModeEnum(r.u8());
    probeText(b.probeName, r.u16());
    b.velocity = r.u16();
    b.tempComp = r.u16();
    // Integer division cuts toward zero: -25 gives -2.
    b.storedValue = static_cast<std::int16_t>(r.i16() / 10);
    r.skip(1);
    b.minThicknessTime = r.i32();
    r.skip(4);
    b.nPoints = r.i32();
    b.scanTime = r.i32();
    b.scanInterval = r.i32();
    r.seek(117);
    const std::int32_t rangeMetric = r.i32(), rangeImperial = r.i32();
    const std::int32_t lengthMetric = r.i32(), lengthImperial = r.i32();
    const bool imperial = b.units == UNITS_IMPERIAL;
    // The header stores range and length for both unit systems in thousandths, and the units pick
    // one: imperial with 1500 gives 1.5.
    b.rangeThickness = (imperial ? rangeImperial : rangeMetric) / 1000.0;
    b.scanLength = (imperial ? lengthImperial : lengthMetric) / 1000.0;
    b.gaugeInfo = zeltaGaugeInfo();
    return b;
}

// --- ZELMO record ---------------------------------------------------------------------------------

SurveyGroup zelmoGroup(const ZelmoRecordHeader &h, IndexKind *kind)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    g.logSource = LOG_SOURCE_GAUGE;
    // A ZELMO record is always uploaded and metric; the header holds no field for either here.
    g.protect = GROUP_UPLOADED;
    g.units = UNITS_METRIC;
    ByteReader r(h.data(), h.size());
    r.seek(12);
    r.text(g.name, sizeof g.name, 20);
    const std::uint8_t type = r.u8();
    const std::uint8_t pattern = r.u8();
    const std::int16_t a = r.i16();
    const std::int16_t b = r.i16();
    r.seek(46);
    g.createTime = CONVERT_ZELMO_TimestampToANSICTime(r.u32());
    *kind = IndexKind::None;
    g.recordType = CONVERT_ZELMO_ToTessaraRecordTypeEnum(type);
    // Linear takes its one dimension from the second word `b`, Grid takes both; any other type
    // leaves the dimensions zero and the index kind None.
    if (g.recordType == RECORD_TYPE_LINEAR) {
        *kind = IndexKind::Linear;
        g.dimension1 = b;
    } else if (g.recordType == RECORD_TYPE_GRID2D) {
        *kind = IndexKind::Grid;
        g.gridType = CONVERT_ZELMO_ToTessaraGridPatternEnum(pattern);
        g.dimension1 = a;
        g.dimension2 = b;
    }
    g.gaugeInfo = zelmoGaugeInfo();
    return g;
}

SurveyMPoint zelmoPoint(const std::uint8_t *rec, const SurveyGroup &g, IndexKind kind, std::int32_t index)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    p.logSource = LOG_SOURCE_GAUGE;
    p.mpointType = MPOINT_TYPE_NORMAL;
    p.pointIndex = index;
    p.gaugeInfo = g.gaugeInfo;
    Measurement &m = p.measurement;
    m.gaugeType = GAUGE_TYPE_ZELMO;
    m.units = UNITS_METRIC;
    ByteReader r(rec, ZELMO_RECORD_POINT_SIZE);
    r.text(p.name, sizeof p.name, 12);
    m.timeStamp = CONVERT_ZELMO_TimestampToANSICTime(r.u32());
    r.skip(2);
    const std::int16_t a = r.i16();
    const std::int16_t b = r.i16();
    // Linear points take their index from the second word, matching zelmoGroup's use of `b` for
    // dimension 1.
    if (kind == IndexKind::Linear) {
        p.axis1Index = b;
    } else if (kind == IndexKind::Grid) {
        p.axis1Index = a;
        p.axis2Index = b;
    }
    r.skip(2);
    p.valueType = CONVERT_ZELMO_ToTessaraValueTypeEnum(r.u8());
    m.valid = p.valueType != VALUE_TYPE_NONE ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    r.skip(1);
    m.mode = CONVERT_ZELMO_ToTessaraMeasureModeEnum(r.u8());
    m.resolution = CONVERT_ZELMO_ToTessaraResolutionEnum(r.u8());
    m.velocity = r.u16();
    r.skip(2);
    probeText(m.probeCode, r.u16());
    r.seek(49);
    m.echoTime = r.i32();
    r.skip(2);
    m.layerpassMode = (r.u8() & 1) ? LAYERPASS_ON : LAYERPASS_OFF;
    r.seek(64);
    m.ascanSpan = r.i32();
    samples(r, m, CONVERT_ZELMO_ToTessaraAScanValue);
    r.skip(1);
    markers(r, m, CONVERT_ZELMO_ToTessaraAScanValue);
    return p;
}

// Reads one value at a byte offset through a ByteReader bounded to that value's width.
std::uint32_t u32At(const std::uint8_t *h, std::size_t at)
{
    ByteReader r(h + at, 4);
    return r.u32();
}
std::uint16_t u16At(const std::uint8_t *h, std::size_t at)
{
    ByteReader r(h + at, 2);
    return r.u16();
}

// The steps every record import shares: transfer messages, header, record, wait, points, delete.
template <typename Header, typename ReadHeader, typename MakeGroup, typename ReadPoints>
int importRecord(const char *family, const char *fileName, const char *extension, ReadHeader readHeaderFn,
                 MakeGroup makeGroup, ReadPoints readPoints, bool waitBeforeDelete)
{
    // The busy cursor lasts for the whole import, including the queue waits.
    platform::BusyCursor busy;
    const std::string path = localPath(fileName, extension);
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STARTED);
    LogPrintf("Insert %s Record into Survey [%s]", family, fileName ? fileName : "");
    // Stays TSR_ERR_INVALID_ARG when the name gives no usable path.
    int rc = TSR_ERR_INVALID_ARG;
    if (!path.empty()) {
        Header h{};
        rc = readHeaderFn(path.c_str(), &h);
        if (rc == TSR_ERR_NONE) {
            const SurveyGroup g = makeGroup(h);
            rc = queue(SURVEYINSERT_MakeItem(g));
            if (rc == TSR_ERR_NONE) {
                // The group must be taken by the insert thread before its points are queued.
                waitForEmptyQueue();
                rc = readPoints(path.c_str(), h);
            } else {
                LogPrintf("%s record [%s] did not reach the survey insert queue", family, g.name);
            }
        }
    }
    // The stop message is sent on every path, including failures, so the insert thread always sees
    // a matching pair.
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_RECORD_STOPPED);
    if (waitBeforeDelete) waitForEmptyQueue();
    // The local copy is removed whether the import succeeded or not.
    if (!path.empty()) std::remove(path.c_str());
    return rc;
}

} // namespace

void GAUGERECORDEXTRACT_SetWaitStep(double seconds) { gWaitStep = seconds; }

int ZELTARECORDEXTRACT_Record_ReadHeader(const char *path, ZeltaRecordHeader *header)
{
    int rc = readHeader(path, header);
    // A header that reads whole but fails the word check gives TSR_ERR_FAILED; either error is
    // logged with its code.
    if (rc == TSR_ERR_NONE && !checkWords(header->data(), 8, GAUGE_TYPE_ZELTA)) rc = TSR_ERR_FAILED;
    if (rc != TSR_ERR_NONE) LogPrintf("ZELTARECORDEXTRACT_Record_ReadHeader::Error=%d", rc);
    return rc;
}

int ZELTARECORDEXTRACT_BScan_ReadHeader(const char *path, ZeltaBScanHeader *header)
{
    int rc = readHeader(path, header);
    if (rc == TSR_ERR_NONE && !checkWords(header->data(), 13, GAUGE_TYPE_ZELTA)) rc = TSR_ERR_FAILED;
    if (rc != TSR_ERR_NONE) LogPrintf("ZELTARECORDEXTRACT_BScan_ReadHeader::Error=%d", rc);
    return rc;
}

int ZELMORECORDEXTRACT_Record_ReadHeader(const char *path, ZelmoRecordHeader *header)
{
    int rc = readHeader(path, header);
    if (rc == TSR_ERR_NONE && !checkWords(header->data(), 8, GAUGE_TYPE_ZELMO)) rc = TSR_ERR_FAILED;
    if (rc != TSR_ERR_NONE) LogPrintf("ZELMORECORDEXTRACT_Record_ReadHeader::Error=%d", rc);
    return rc;
}

int ZELTARECORDEXTRACT_Record_ReadAndInsertMPoints(const char *path, const ZeltaRecordHeader &header)
{
    // The point count comes from the header; a count of 0 returns TSR_ERR_FAILED without opening
    // the file, so an empty record counts as a failed import.
    const std::uint16_t n = u16At(header.data(), 19);
    int rc = TSR_ERR_FAILED;
    std::int32_t inserted = 0;
    if (n > 0) {
        IndexKind kind;
        const SurveyGroup g = zeltaGroup(header, &kind);
        rc = readRecords(path, ZELTA_RECORD_HEADER_SIZE, n, ZELTA_RECORD_POINT_SIZE, [&](const std::uint8_t *rec) {
            // Each point's index is the number inserted so far, so indexes stay contiguous past
            // skipped entries: read, skip, read gives 0 and 1.
            if (rec[2] != 1) return static_cast<int>(TSR_ERR_NONE);  // not a reading
            const int q = queue(SURVEYINSERT_MakeItem(zeltaPoint(rec, g, kind, inserted)));
            if (q == TSR_ERR_NONE) ++inserted;
            return q;
        });
    }
    if (rc == TSR_ERR_NONE)
        LogPrintf("Inserted %d ZELTA MPoints into Survey.", inserted);
    else
        LogPrintf("ZELTARECORDEXTRACT_Record_ReadAndInsertMPoints::Error=%d", rc);
    return rc;
}

int ZELTARECORDEXTRACT_BScan_ReadAndInsertMPoints(const char *path, const ZeltaBScanHeader &header)
{
    // Each B-scan entry becomes a bare Measurement: settings from the header plus the echo time at
    // byte 34 of the entry.
    const std::uint32_t n = u32At(header.data(), 39);
    int rc = TSR_ERR_FAILED;
    std::int32_t inserted = 0;
    if (n > 0) {
        // Built only for its settings, so the name is left empty.
        const SurveyBScan b = zeltaBScan(header, "");
        rc = readRecords(path, ZELTA_BSCAN_HEADER_SIZE, n, ZELTA_BSCAN_POINT_SIZE, [&](const std::uint8_t *rec) {
            Measurement m{};
            m.gaugeType = GAUGE_TYPE_ZELTA;
            m.valid = MEASUREMENT_VALID;
            m.mode = b.mode;
            m.units = b.units;
            m.velocity = b.velocity;
            std::memcpy(m.probeCode, b.probeName, sizeof m.probeCode);
            m.echoTime = static_cast<std::int32_t>(u32At(rec, 34));
            const int q = queue(SURVEYINSERT_MakeItem(m));
            if (q == TSR_ERR_NONE) ++inserted;
            return q;
        });
    }
    if (rc == TSR_ERR_NONE)
        LogPrintf("Inserted %d ZELTA BScan MPoints into Survey.", inserted);
    else
        LogPrintf("ZELTARECORDEXTRACT_BScan_ReadAndInsertMPoints::Error=%d", rc);
    return rc;
}

int ZELMORECORDEXTRACT_Record_ReadAndInsertMPoints(const char *path, const ZelmoRecordHeader &header)
{
    const std::uint32_t n = u32At(header.data(), 54);
    int rc = TSR_ERR_FAILED;
    std::int32_t inserted = 0;
    if (n > 0) {
        IndexKind kind;
        const SurveyGroup g = zelmoGroup(header, &kind);
        rc = readRecords(path, ZELMO_RECORD_HEADER_SIZE, n, ZELMO_RECORD_POINT_SIZE, [&](const std::uint8_t *rec) {
            // Entries with any other value at byte 16 are skipped and not counted.
            if (rec[16] != 1) return static_cast<int>(TSR_ERR_NONE);
            const int q = queue(SURVEYINSERT_MakeItem(zelmoPoint(rec, g, kind, inserted)));
            if (q == TSR_ERR_NONE) ++inserted;
            return q;
        });
    }
    if (rc == TSR_ERR_NONE)
        LogPrintf("Inserted %d ZELMO MPoints into Survey.", inserted);
    else
        LogPrintf("ZELMORECORDEXTRACT_Record_ReadAndInsertMPoints::Error=%d", rc);
    return rc;
}

int ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey(const char *fileName)
{
    // The ZELTA record import removes its file without waiting for the queue to drain after the
    // stop message; the ZELMO import waits.
    const int rc = importRecord<ZeltaRecordHeader>(
        "ZELTA", fileName, ".dld", ZELTARECORDEXTRACT_Record_ReadHeader,
        [](const ZeltaRecordHeader &h) { IndexKind k; return zeltaGroup(h, &k); },
        ZELTARECORDEXTRACT_Record_ReadAndInsertMPoints, false);
    if (rc != TSR_ERR_NONE) LogPrintf("RecordTransferZELTA_OpenRecordExtractIntoSurvey::Error=%d", rc);
    return rc;
}

int ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey(const char *fileName)
{
    const int rc = importRecord<ZelmoRecordHeader>(
        "ZELMO", fileName, ".dlr", ZELMORECORDEXTRACT_Record_ReadHeader,
        [](const ZelmoRecordHeader &h) { IndexKind k; return zelmoGroup(h, &k); },
        ZELMORECORDEXTRACT_Record_ReadAndInsertMPoints, true);
    if (rc != TSR_ERR_NONE) LogPrintf("ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey::Error=%d", rc);
    return rc;
}

int ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey(const char *fileName)
{
    // Follows the same steps as importRecord with the B-scan messages, names the B-scan after the
    // file name, and always waits for the queue before removing the file.
    platform::BusyCursor busy;
    const std::string path = localPath(fileName, ".bsd");
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STARTED);
    LogPrintf("Insert ZELTA BScan into Survey [%s]", fileName ? fileName : "");
    int rc = TSR_ERR_INVALID_ARG;
    if (!path.empty()) {
        ZeltaBScanHeader h{};
        rc = ZELTARECORDEXTRACT_BScan_ReadHeader(path.c_str(), &h);
        if (rc == TSR_ERR_NONE) {
            const SurveyBScan b = zeltaBScan(h, MYFILEUTILS_ExtractFilenameAnySep(fileName));
            rc = queue(SURVEYINSERT_MakeItem(b));
            if (rc == TSR_ERR_NONE) {
                waitForEmptyQueue();
                rc = ZELTARECORDEXTRACT_BScan_ReadAndInsertMPoints(path.c_str(), h);
            } else {
                LogPrintf("ZELTA B-scan [%s] did not reach the survey insert queue", b.name);
            }
        }
    }
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED);
    waitForEmptyQueue();
    if (!path.empty()) std::remove(path.c_str());
    if (rc != TSR_ERR_NONE) LogPrintf("ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey::Error=%d", rc);
    return rc;
}

void GAUGERECORDEXTRACT_InstallHooks()
{
    // The table starts empty and replaces any table installed earlier whole.
    GaugeFileHooks h;
    h.TESSARAFTC_GetIsFileTransferComplete = TESSARAFTC_GetIsFileTransferComplete;
    h.ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey = ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey;
    h.ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey = ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey;
    h.ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey = ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey;
    GAUGEFILES_SetHooks(h);
}

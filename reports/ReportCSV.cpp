#include "reports/ReportCSV.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/StringUtils.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "platform/CalTime.h"
#include "platform/Popups.h"
#include "reports/CsvText.h"
#include "reports/ReportCSVSeam.h"
#include "reports/ReportFiles.h"
#include "reports/ReportOptionsPanelCSV.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <compare>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

using csvtext::Block;
using csvtext::field;

namespace {

constexpr const char *kReportTitle = "Export Survey to CSV File";
constexpr const char *kNoMemory = "not enough memory";

// What tests set through reportcsv_seam. Set before a report starts and only read while it runs.
struct Seam {
    int workers = 0;
    int startableWorkers = -1;
    std::function<void(const SurveyGroup &)> beforeRecord;
    std::atomic<int> workersStarted{0};
};
Seam gSeam;

// A notes or comments field as the report shows it: its first 254 bytes with non-printable ones
// as blanks, so a note never breaks its line. Most notes are clean and are used in place.
class PrintableText {
public:
    explicit PrintableText(const char (&src)[255])
    {
        const std::size_t n = strnlen(src, 254);
        bool clean = true;
        for (std::size_t i = 0; i < n && clean; ++i)
            clean = static_cast<unsigned char>(src[i]) >= 0x20 && static_cast<unsigned char>(src[i]) <= 0x7E;
        if (clean) {
            view_ = {src, n};
            return;
        }
        std::memcpy(buf_, src, n);
        buf_[n] = 0;
        STRING_RemoveAndReplaceNonPrintableChars(buf_, static_cast<unsigned>(n), ' ');
        view_ = field(buf_);
    }
    std::string_view view() const { return view_; }

private:
    char buf_[255];
    std::string_view view_;
};

// A value as it stands in the file, quoted when it must be.
std::string csvValue(std::string_view v)
{
    std::string out(2 * v.size() + 2, '\0');
    out.resize(static_cast<std::size_t>(csvtext::PutText(out.data(), v) - out.data()));
    return out;
}

char *put(char *out, std::string_view v)
{
    std::memcpy(out, v.data(), v.size());
    return out + v.size();
}

// The velocity and reference texts come from printf-style conversions; the points of a record
// nearly always share them, so the last text of each is kept, ready for the file.
class VelocityText {
public:
    std::string_view get(std::uint16_t velocity, std::int32_t units)
    {
        if (!valid_ || velocity != velocity_ || units != units_) {
            text_ = csvValue(CONVERT_VelocityToString(velocity, units));
            velocity_ = velocity;
            units_ = units;
            valid_ = true;
        }
        return text_;
    }

private:
    bool valid_ = false;
    std::uint16_t velocity_ = 0;
    std::int32_t units_ = 0;
    std::string text_;
};

class RefMinText {
public:
    std::string_view get(double value, std::int32_t units)
    {
        // Compared bit for bit, so -0.0 and NaN keep their own texts.
        if (!valid_ || std::memcmp(&value, &value_, sizeof value) != 0 || units != units_) {
            text_ = csvValue(CONVERT_RefMinRealToString(value, units));
            value_ = value;
            units_ = units;
            valid_ = true;
        }
        return text_;
    }

private:
    bool valid_ = false;
    double value_ = 0;
    std::int32_t units_ = 0;
    std::string text_;
};

std::string_view labelOr(const char (&label)[32], const char *fallback)
{
    const std::string_view l = field(label);
    return l.empty() ? std::string_view(fallback) : l;
}

std::size_t pointCount(const SurveyGroup &g) { return g.mpoints ? g.mpoints->size() : 0; }

// The largest and smallest reading of a record's Valid points, gathered as the record
// statistics gather them, while the points are written.
struct Extremes {
    int count = 0;
    double max = 0.0, min = 999999.0;
    void add(double v)
    {
        ++count;
        if (v > max) max = v;
        if (min > v) min = v;
    }
    static Extremes of(const SurveyGroup &g)
    {
        SurveyGroupStats stats{};
        SURVEY_CalculateGroupStats(&g, &stats);
        Extremes e;
        e.count = stats.nValid;
        e.max = stats.max;
        e.min = stats.min;
        return e;
    }
    double maxOrZero() const { return count ? max : 0.0; }
    double minOrZero() const { return count ? min : 0.0; }
};

// The thickness column: the reading for a Valid point (counted in `extremes`), else the short
// value-type text.
std::string_view thicknessText(const SurveyMPoint &p, ThicknessValueObj &tv, Extremes &extremes)
{
    if (p.valueType == VALUE_TYPE_VALID) {
        CONVERT_MeasurementToThicknessValueObj(&p.measurement, &tv);
        extremes.add(tv.dThk);
        return field(tv.acText);
    }
    return TEXT_Get(apcTEXT_ValueTypeShort, p.valueType);
}

// A text table's entry for the last index asked for, ready for the file: the points of a record
// nearly always share their units and mode.
template <std::size_t N> class TableText {
public:
    explicit TableText(const char *const (&table)[N]) : table_(table) {}
    std::string_view get(std::int32_t index)
    {
        if (!valid_ || index != index_) {
            text_ = csvValue(TEXT_Get(table_, index));
            index_ = index;
            valid_ = true;
        }
        return text_;
    }

private:
    const char *const (&table_)[N];
    bool valid_ = false;
    std::int32_t index_ = 0;
    std::string text_;
};

// The thickness column of a list line, written at `out` (room for 24 bytes and the longest
// value-type text, twice): CONVERT_Valuex1000ToString's text for a Valid point (counted in
// `extremes`), else the short value-type text.
char *putThickness(char *out, const SurveyMPoint &p, Extremes &extremes)
{
    if (p.valueType != VALUE_TYPE_VALID) return csvtext::PutText(out, TEXT_Get(apcTEXT_ValueTypeShort, p.valueType));
    const Measurement &m = p.measurement;
    const std::int32_t x = CONVERT_TimeToThkx1000(m.echoTime, m.units, m.velocity, m.resolution);
    extremes.add(x / 1000.0);
    const std::int32_t top = m.units == UNITS_METRIC ? 100000 : 10000;
    if (x < 0 || x / top > 9) return csvtext::PutText(out, pcTEXT_Unknown);
    out = std::to_chars(out, out + 12, x / 1000).ptr;
    *out++ = '.';
    std::int32_t rest = x % 1000, divisor = 100;
    for (int d = CONVERT_ResolutionToPrecision(m.units, m.resolution); d > 0; --d, divisor /= 10) {
        *out++ = static_cast<char>('0' + rest / divisor);
        rest %= divisor;
    }
    return out;
}

// A notes field as PrintableText shows it, written at `out`; needs room for 510 bytes. Clean
// notes (nearly all) are scanned once and copied.
char *putNotes(char *out, const char (&notes)[255])
{
    std::size_t n = 0;
    bool special = false;
    for (; n < 254 && notes[n] != 0; ++n) {
        const unsigned char c = static_cast<unsigned char>(notes[n]);
        if (c < 0x20 || c > 0x7E) return csvtext::PutText(out, PrintableText(notes).view());
        special |= c == ',' || c == '"';
    }
    if (special) return csvtext::PutText(out, {notes, n});
    std::memcpy(out, notes, n);
    return out + n;
}

// A header or row label of a table: the label text and a number, as one value.
void labelledNumber(Block &b, std::string_view label, long long n)
{
    std::string cell(label);
    cell += std::to_string(n);
    b.text(cell);
}

// A table's heading cells: the label and 1 to n, separated by commas.
void labelledNumbers(Block &b, std::string_view label, int n)
{
    for (int i = 1; i <= n; ++i) {
        labelledNumber(b, label, i);
        if (i < n) b.lit(",");
    }
}

// The product of a record's dimensions as text; 128 bits hold any three 32-bit factors, so odd
// dimensions read from a file still give the true product.
std::string productText(std::initializer_list<std::int32_t> factors)
{
    __int128 p = 1;
    for (std::int32_t f : factors) p *= f;
    const bool negative = p < 0;
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(p) : static_cast<unsigned __int128>(p);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    } while (u != 0);
    return negative ? "-" + digits : digits;
}

// The cells of a table: for each cell that holds a point, the text of the first point in list
// order, sorted in the order the table is written. Built in one pass over the points, so writing
// the table never goes back to them.
struct CellKey {
    std::int32_t major, middle, minor;  // grid: row, column, 0; multipoint: level, position, point
    auto operator<=>(const CellKey &) const = default;
};
struct CellEntry {
    CellKey key;
    std::size_t order;
    char text[THICKNESS_TEXT_LEN];
};

class CellTexts {
public:
    // Points whose key lies outside [0, limit) on any axis have no cell; their readings still
    // count in `extremes`, which takes every Valid point's reading.
    CellTexts(const SurveyGroup &g, CellKey limit, CellKey (*keyOf)(const SurveyMPoint &),
              Extremes &extremes)
    {
        ThicknessValueObj tv;
        std::size_t order = 0;
        for (const SurveyMPoint &p : *g.mpoints) {
            const CellKey k = keyOf(p);
            ++order;
            const std::string_view t = thicknessText(p, tv, extremes);
            if (k.major < 0 || k.major >= limit.major || k.middle < 0 || k.middle >= limit.middle ||
                k.minor < 0 || k.minor >= limit.minor)
                continue;
            CellEntry e{k, order, {}};
            std::memcpy(e.text, t.data(), std::min(t.size(), sizeof e.text - 1));
            entries_.push_back(e);
        }
        std::sort(entries_.begin(), entries_.end(), [](const CellEntry &a, const CellEntry &b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const CellEntry &a, const CellEntry &b) { return a.key == b.key; }),
                       entries_.end());
    }

    // Writes the cell; cells must be asked for in increasing key order.
    void write(Block &b, CellKey key)
    {
        if (next_ < entries_.size() && entries_[next_].key == key)
            b.text(field(entries_[next_++].text));
        else
            b.lit("0");
    }

private:
    std::vector<CellEntry> entries_;
    std::size_t next_ = 0;
};

// A table's row of n cells, the i-th (from 0) at keyOf(i), separated by commas.
template <typename KeyOf> void cellRow(Block &b, CellTexts &cells, int n, KeyOf keyOf)
{
    for (int i = 0; i < n; ++i) {
        cells.write(b, keyOf(i));
        if (i + 1 < n) b.lit(",");
    }
}

void recordDetails(Block &b, const SurveyGroup &g, const Extremes &extremes)
{
    b.lit(",,,,").text(field(g.name)).lit("\r");
    if (pointCount(g) == 0) {
        b.lit(",,,,,Empty Record!\r");
        return;
    }
    b.lit(",,,,,Location,").text(field(g.location)).lit("\r");
    b.lit(",,,,,Surveyor,").text(field(g.surveyor)).lit("\r");
    b.lit(",,,,,Create Date,").time(g.createTime, csvtext::TimeStyle::DateSlashTime).lit("\r");
    b.lit(",,,,,Gauge Type,").text(TEXT_Get(apcTEXT_GaugeTypeName, g.gaugeInfo.gaugeType)).lit("\r");
    b.lit(",,,,,Gauge ID,").unum(g.gaugeInfo.gaugeId).lit("\r");
    b.lit(",,,,,Serial No.,").unum(g.gaugeInfo.serialNumber).lit("\r");
    b.lit(",,,,,Record Type,").text(TEXT_Get(apcTEXT_RecordType, g.recordType)).lit("\r");
    if (g.recordType == RECORD_TYPE_GRID2D)
        b.lit(",,,,,Grid Type,").text(TEXT_Get(apcTEXT_GridType, g.gridType)).lit("\r");

    std::string dims;
    if (g.recordType == RECORD_TYPE_GRID2D) {
        dims = std::to_string(g.dimension2) + " x " + std::to_string(g.dimension1) + " (";
        dims.append(labelOr(g.axisLabel2, "Row")).append(" x ").append(labelOr(g.axisLabel1, "Col"));
        dims += ") = " + productText({g.dimension2, g.dimension1}) + " Total";
    } else if (g.recordType == RECORD_TYPE_MULTIPOINT) {
        dims = std::to_string(g.dimension2) + " x " + std::to_string(g.dimension1) + " x " +
               std::to_string(g.dimension3) + " (";
        dims.append(labelOr(g.axisLabel2, "Lev")).append(" x ").append(labelOr(g.axisLabel1, "Pos"));
        dims.append(" x ").append(labelOr(g.axisLabel3, "Pnt"));
        dims += ") = " + productText({g.dimension2, g.dimension1, g.dimension3}) + " Total";
    }
    b.lit(",,,,,Dimensions,").text(dims).lit("\r");
    b.lit(",,,,,Number of Measurements,").unum(pointCount(g)).lit("\r");
    b.lit(",,,,,Units,").text(TEXT_Get(apcTEXT_Units, g.units)).lit("\r");
    b.lit(",,,,,Ref. Thickness,").text(CONVERT_RefMinRealToString(g.refThickness, g.units)).lit("\r");
    b.lit(",,,,,Min. Thickness,").text(CONVERT_RefMinRealToString(g.minThickness, g.units)).lit("\r");
    b.lit(",,,,,Max Measurement,").text(CONVERT_RefMinRealToString(extremes.maxOrZero(), g.units)).lit("\r");
    b.lit(",,,,,Min Measurement,").text(CONVERT_RefMinRealToString(extremes.minOrZero(), g.units)).lit("\r");
    b.lit(",,,,,Comments,").text(PrintableText(g.comments).view()).lit("\r");
    const std::size_t nFields = g.userFields ? g.userFields->size() : 0;
    b.lit(",,,,,Number of UserFields,").unum(nFields).lit("\r");
    if (nFields)
        for (const SurveyUserField &u : *g.userFields)
            b.lit(",,,,,").text(field(u.name)).lit(",").text(field(u.value)).lit("\r");
}

// The measurement list: one line per point, each formatted whole in place. The Valid points'
// readings are gathered in `extremes` on the way.
void measurementList(Block &b, const SurveyGroup &g, Extremes &extremes)
{
    b.lit(",,,,,,,Measurements\r");
    b.lit(",,,,,,,,Name,Thickness,Units,Time,Mode,Velocity,Ref.,Min.,Probe,Comments\r");
    if (pointCount(g) == 0) return;
    static const std::size_t kLongestValueType = [] {
        std::size_t n = std::strlen(pcTEXT_Unknown) + 24;
        for (const char *t : apcTEXT_ValueTypeShort)
            if (t) n = std::max(n, std::strlen(t));
        return n;
    }();
    VelocityText velocity;
    RefMinText ref, min;
    TableText units(apcTEXT_Units);
    TableText modes(apcTEXT_MeasureModeShort);
    const auto &points = *g.mpoints;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SurveyMPoint &p = points[i];
        // Points are over a kilobyte apart (their A-scans lie between): the lines a point's row
        // reads are fetched a few points ahead.
        if (i + 4 < n) {
            const SurveyMPoint &ahead = points[i + 4];
            __builtin_prefetch(ahead.name);
            __builtin_prefetch(&ahead.valueType);
            __builtin_prefetch(&ahead.measurement);
            __builtin_prefetch(&ahead.measurement.timeStamp);
        }
        const Measurement &m = p.measurement;
        const std::string_view unitText = units.get(m.units), modeText = modes.get(m.mode);
        const std::string_view velocityText = velocity.get(m.velocity, m.units);
        const std::string_view refText = ref.get(m.refThickness, m.units);
        const std::string_view minText = min.get(m.minThickness, m.units);
        const std::size_t bound = 64 + 2 * (sizeof p.name + sizeof m.probeCode + sizeof p.notes) +
                                  2 * (kLongestValueType + unitText.size() + modeText.size() +
                                       velocityText.size() + refText.size() + minText.size());
        char *o = b.room(bound);
        std::memcpy(o, ",,,,,,,,", 8);
        o = csvtext::PutField(o + 8, p.name);
        *o++ = ',';
        o = putThickness(o, p, extremes);
        *o++ = ',';
        o = put(o, unitText);
        *o++ = ',';
        o = csvtext::PutTime(o, m.timeStamp, csvtext::TimeStyle::HourMinute);
        *o++ = ',';
        o = put(o, modeText);
        *o++ = ',';
        o = put(o, velocityText);
        *o++ = ',';
        o = put(o, refText);
        *o++ = ',';
        o = put(o, minText);
        *o++ = ',';
        o = csvtext::PutField(o, m.probeCode);
        *o++ = ',';
        o = putNotes(o, p.notes);
        *o++ = '\r';
        b.done(o);
    }
}

void gridTable(Block &b, const SurveyGroup &g, Extremes &extremes)
{
    b.lit(",,,,,,,Measurements\r");
    if (pointCount(g) == 0) return;
    const int columns = g.dimension1, rows = g.dimension2;
    const std::string_view colLabel = labelOr(g.axisLabel1, "C");
    const std::string_view rowLabel = labelOr(g.axisLabel2, "R");
    CellTexts cells(g, CellKey{rows, columns, 1}, [](const SurveyMPoint &p) {
        return CellKey{p.axis2Index, p.axis1Index, 0};
    }, extremes);

    b.lit(",,,,,,,,,");
    labelledNumbers(b, colLabel, columns);
    // A table without columns still ends its lines.
    b.lit("\r");
    for (int r = 1; r <= rows; ++r) {
        b.lit(",,,,,,,,");
        labelledNumber(b, rowLabel, r);
        b.lit(",");
        cellRow(b, cells, columns, [r](int c) { return CellKey{r - 1, c, 0}; });
        b.lit("\r");
    }
}

void multipointTable(Block &b, const SurveyGroup &g, Extremes &extremes)
{
    b.lit(",,,,,,,Measurements\r");
    if (pointCount(g) == 0) return;
    const int levels = g.dimension2, positions = g.dimension1, points = g.dimension3;
    const std::string_view levelLabel = labelOr(g.axisLabel2, "LEV");
    const std::string_view positionLabel = labelOr(g.axisLabel1, "R");
    const std::string_view pointLabel = labelOr(g.axisLabel3, "C");
    CellTexts cells(g, CellKey{levels, positions, points}, [](const SurveyMPoint &p) {
        return CellKey{p.axis2Index, p.axis1Index, p.axis3Index};
    }, extremes);

    for (int l = 1; l <= levels; ++l) {
        b.lit(",,,,,,,,");
        labelledNumber(b, levelLabel, l);
        b.lit("\r");
        b.lit(",,,,,,,,,,");
        labelledNumbers(b, pointLabel, points);
        b.lit("\r");
        for (int q = 1; q <= positions; ++q) {
            b.lit(",,,,,,,,,");
            labelledNumber(b, positionLabel, q);
            b.lit(",");
            cellRow(b, cells, points, [l, q](int p) { return CellKey{l - 1, q - 1, p}; });
            b.lit("\r");
        }
        b.lit(",,,,,,,,,,\r");
    }
}

// Name part of a record's file, distinct from the parts of the records before it (`used` holds
// those).
std::string recordNamePart(const Survey &survey, int position, std::set<std::string> &used)
{
    const std::string name(field(survey.groups[static_cast<std::size_t>(position - 1)].name));
    return reportfiles::RecordNamePart(name.c_str(), position, used);
}

std::string recordFilePath(const Survey &survey, int position, const std::string &folder,
                           std::set<std::string> &used)
{
    const std::string_view filename = field(survey.info.filename);
    std::string name(filename.substr(0, filename.size() > 4 ? filename.size() - 4 : 0));
    name += '_';
    name += recordNamePart(survey, position, used);
    name += platform::CALTIME_FormatNow("_%d%m%y_%H%M");
    name += ".csv";
    return csvtext::JoinPath(folder, name);
}

// A record's blocks in one pass over its points: with its details, the body is formatted first
// (gathering the Max and Min readings the details show) and written after them.
void recordText(Block &b, const SurveyGroup &g, bool tables, bool details)
{
    if (gSeam.beforeRecord) gSeam.beforeRecord(g);
    void (*body)(Block &, const SurveyGroup &, Extremes &) = measurementList;
    if (tables && g.recordType == RECORD_TYPE_MULTIPOINT)
        body = multipointTable;
    else if (tables && g.recordType == RECORD_TYPE_GRID2D)
        body = gridTable;
    Extremes extremes;
    if (!details) {
        body(b, g, extremes);
        return;
    }
    csvtext::OutBuffer text;
    Block later(text, nullptr);
    body(later, g, extremes);
    recordDetails(b, g, extremes);
    b.lit({text.data(), text.size()});
}

void recordBlocks(const std::string &path, const SurveyGroup &g, bool tables, bool details)
{
    csvtext::WriteFileBlock(path, false, [&](Block &b) { recordText(b, g, tables, details); });
}

// The processors this process may run on (a container or taskset may allow fewer than the
// machine has).
std::size_t processorsToUse()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Threads to format `runs` runs of records: one per processor, at most 8 (tests may set the
// number).
std::size_t workersFor(std::size_t runs)
{
    const std::size_t wanted = gSeam.workers > 0 ? static_cast<std::size_t>(gSeam.workers)
                                                 : std::min<std::size_t>(processorsToUse(), 8);
    return std::min(wanted, runs);
}

// Starts one formatting thread; throws std::system_error when it cannot start.
template <typename Work> void startWorker(std::vector<std::jthread> &pool, Work &work)
{
    if (gSeam.startableWorkers >= 0 && static_cast<int>(pool.size()) >= gSeam.startableWorkers)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    pool.emplace_back(work);
    ++gSeam.workersStarted;
}

// The text of whole records (details and body) for the one-file report, formatted on worker
// threads in runs of consecutive records and handed to `write` in survey order as each run is
// ready. Only a few runs per worker wait in memory, so a large survey never stands whole in
// memory as text. False when `write` failed or a run could not be formatted (no memory); the
// workers then stop at their next run.
bool writeRecordsInOrder(const std::vector<const SurveyGroup *> &records, bool tables,
                         const std::function<bool(const char *, std::size_t)> &write)
{
    // Runs of about kRunLines lines: small enough to share out among the workers, large enough
    // that handing them over costs nothing beside formatting them.
    constexpr std::size_t kRunLines = 4096, kLinesPerRecord = 24;
    std::vector<std::size_t> runStart{0};
    std::size_t lines = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        lines += kLinesPerRecord + pointCount(*records[i]);
        if (lines >= kRunLines && i + 1 < records.size()) {
            runStart.push_back(i + 1);
            lines = 0;
        }
    }
    runStart.push_back(records.size());
    const std::size_t runs = runStart.size() - 1;
    auto format = [&](std::size_t run, csvtext::OutBuffer &text) {
        Block b(text, nullptr);
        for (std::size_t i = runStart[run]; i < runStart[run + 1]; ++i) recordText(b, *records[i], tables, true);
    };

    auto noMemory = [] {
        LogPrintf("CSV report: not enough memory to format the records");
        return false;
    };
    auto alone = [&] {
        csvtext::OutBuffer text;
        for (std::size_t run = 0; run < runs; ++run) {
            text.clear();
            try {
                format(run, text);
            } catch (const std::bad_alloc &) {
                return noMemory();
            }
            if (!write(text.data(), text.size())) return false;
        }
        return true;
    };
    gSeam.workersStarted = 0;
    const std::size_t workers = workersFor(runs);
    if (workers <= 1) return alone();

    struct Run {
        csvtext::OutBuffer text;
        bool ready = false, failed = false;
    };
    std::vector<Run> done(runs);
    std::vector<csvtext::OutBuffer> spare;  // buffers already written, for the next runs
    std::mutex mutex;
    std::condition_variable readyChanged, roomChanged;
    std::size_t next = 0, written = 0;
    bool stop = false;
    const std::size_t window = 4 * workers;
    auto work = [&] {
        for (;;) {
            std::size_t run;
            {
                std::unique_lock lock(mutex);
                roomChanged.wait(lock, [&] { return stop || next >= runs || next < written + window; });
                if (stop || next >= runs) return;
                run = next++;
            }
            csvtext::OutBuffer text;
            {
                std::lock_guard lock(mutex);
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
            }
            bool failed = false;
            try {
                format(run, text);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            {
                std::lock_guard lock(mutex);
                done[run].text = std::move(text);
                done[run].ready = true;
                done[run].failed = failed;
            }
            readyChanged.notify_all();
        }
    };

    bool ok = true;
    std::vector<std::jthread> pool;
    // However this function ends, the workers are told to stop before they are joined.
    struct StopWorkers {
        std::mutex &mutex;
        std::condition_variable &roomChanged;
        bool &stop;
        ~StopWorkers()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            roomChanged.notify_all();
        }
    } stopWorkers{mutex, roomChanged, stop};
    try {
        pool.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) startWorker(pool, work);
    } catch (const std::system_error &) {
        // The threads that started share the runs out; with none, this thread formats them.
        LogPrintf("CSV report: %zu of %zu formatting threads started", pool.size(), workers);
        if (pool.empty()) return alone();
    }
    for (std::size_t run = 0; run < runs && ok; ++run) {
        csvtext::OutBuffer text;
        {
            std::unique_lock lock(mutex);
            readyChanged.wait(lock, [&] { return done[run].ready; });
            text = std::move(done[run].text);
            ok = !done[run].failed;
        }
        if (ok) ok = write(text.data(), text.size());
        else noMemory();
        {
            std::lock_guard lock(mutex);
            written = run + 1;
            stop = !ok;
            text.clear();
            spare.push_back(std::move(text));
        }
        roomChanged.notify_all();
    }
    return ok;
}

// One message for every file of a report that could not be written.
void reportNotWritten(const std::vector<std::string> &paths, const std::vector<std::string> &reasons)
{
    std::string text = paths.size() == 1 ? "Unable to write the file\r" : "Unable to write these files:\r";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        LogPrintf("CSV report: cannot write %s (%s)", paths[i].c_str(), reasons[i].c_str());
        if (i < 20) text += paths[i] + "\r";
    }
    if (paths.size() > 20) text += "and " + std::to_string(paths.size() - 20) + " more\r";
    if (!reasons.empty() && !reasons.front().empty()) text += "(" + reasons.front() + ")";
    platform::MessagePopup(kReportTitle, text);
}

} // namespace

namespace reportcsv_seam {
void SetWorkers(int n) { gSeam.workers = n; }
void SetStartableWorkers(int n) { gSeam.startableWorkers = n; }
void SetBeforeRecord(std::function<void(const SurveyGroup &)> hook) { gSeam.beforeRecord = std::move(hook); }
int WorkersStarted() { return gSeam.workersStarted; }
void Reset()
{
    gSeam.workers = 0;
    gSeam.startableWorkers = -1;
    gSeam.beforeRecord = nullptr;
}
} // namespace reportcsv_seam

int REPORTCSV_CompareGridIndex(const SurveyMPoint &a, const SurveyMPoint &b)
{
    if (a.axis1Index == b.axis1Index && a.axis2Index == b.axis2Index) return 0;
    return (a.axis1Index > b.axis1Index || a.axis2Index > b.axis2Index) ? 1 : -1;
}

int REPORTCSV_CompareMultipointIndex(const SurveyMPoint &a, const SurveyMPoint &b)
{
    if (a.axis1Index == b.axis1Index && a.axis2Index == b.axis2Index &&
        a.axis3Index == b.axis3Index)
        return 0;
    return (a.axis1Index > b.axis1Index || a.axis2Index > b.axis2Index ||
            a.axis3Index > b.axis3Index)
               ? 1
               : -1;
}

int REPORTCSV_MakeDefaultFileSpec(const Survey &survey, const std::string &folder, std::string &out)
{
    const std::string_view filename = field(survey.info.filename);
    if (filename.size() < 6) {
        out = "*.csv";
        return TSR_ERR_NONE;
    }
    std::string name(filename.substr(0, filename.size() - 4));
    name += platform::CALTIME_FormatNow("_%d%m%y_%H%M");
    name += ".csv";
    out = folder.empty() ? name : csvtext::JoinPath(folder, name);
    return TSR_ERR_NONE;
}

int REPORTCSV_MakeRecordFileName(const Survey &survey, int position, const std::string &folder,
                                 std::string &out)
{
    if (survey.groups.empty()) return TSR_ERR_FAILED;
    if (position < 1 || static_cast<std::size_t>(position) > survey.groups.size())
        return TSR_ERR_INVALID_ARG;
    std::set<std::string> used;
    for (int j = 1; j < position; ++j) recordNamePart(survey, j, used);
    out = recordFilePath(survey, position, folder, used);
    return TSR_ERR_NONE;
}

int REPORTCSV_WriteSurveyDetails(const std::string &path, const Survey &survey)
{
    return csvtext::WriteFileBlock(path, true, [&](Block &b) {
        const SurveyInfo &s = survey.info;
        b.lit("Survey Details\r");
        b.lit(",Title,").text(field(s.title)).lit("\r");
        b.lit(",Client,").text(field(s.client)).lit("\r");
        b.lit(",Location,").text(field(s.location)).lit("\r");
        b.lit(",Asset Reference,").text(field(s.assetReference)).lit("\r");
        b.lit(",Survey Company,").text(field(s.surveyCompany)).lit("\r");
        b.lit(",Report Number,").text(field(s.reportNumber)).lit("\r");
        b.lit(",Start Date,").text(field(s.startDate)).lit("\r");
        b.lit(",End Date,").text(field(s.endDate)).lit("\r");
        b.lit(",Number of Records in Survey,").unum(survey.groups.size()).lit("\r");
        b.lit(",Notes,").text(PrintableText(s.notes).view()).lit("\r");
        b.lit(",,,Records\r");
    });
}

int REPORTCSV_WriteRecordDetails(const std::string &path, const SurveyGroup &g)
{
    return csvtext::WriteFileBlock(path, false, [&](Block &b) {
        recordDetails(b, g, pointCount(g) ? Extremes::of(g) : Extremes{});
    });
}

int REPORTCSV_WriteMeasurementList(const std::string &path, const SurveyGroup &g)
{
    return csvtext::WriteFileBlock(path, false, [&](Block &b) {
        Extremes unused;
        measurementList(b, g, unused);
    });
}

int REPORTCSV_WriteGridTable(const std::string &path, const SurveyGroup &g)
{
    return csvtext::WriteFileBlock(path, false, [&](Block &b) {
        Extremes unused;
        gridTable(b, g, unused);
    });
}

int REPORTCSV_WriteMultipointTable(const std::string &path, const SurveyGroup &g)
{
    return csvtext::WriteFileBlock(path, false, [&](Block &b) {
        Extremes unused;
        multipointTable(b, g, unused);
    });
}

int REPORTCSV_WriteReport(const std::string &path, const Survey &survey, bool tables, std::string *reason)
{
    // The whole report is written beside the chosen file and replaces it only when complete: a
    // failed report never leaves a partial file or spoils an earlier one.
    csvtext::FileSession session(path);
    int status = REPORTCSV_WriteSurveyDetails(path, survey);
    bool whole = true;
    if (status == TSR_ERR_NONE) {
        std::vector<const SurveyGroup *> records;
        records.reserve(survey.groups.size());
        for (const SurveyGroup &g : survey.groups)
            if (g.lSize == SURVEYGROUP_LSIZE) records.push_back(&g);
        whole = writeRecordsInOrder(records, tables,
                                    [&session](const char *data, std::size_t size) { return session.Write(data, size); });
    }
    // A report whose records could not all be formatted is not committed.
    const int committed = whole ? session.Commit() : TSR_ERR_FWRITE;
    if (status == TSR_ERR_NONE) status = committed;
    if (status != TSR_ERR_NONE && reason) *reason = session.ErrorString().empty() && !whole ? kNoMemory : session.ErrorString();
    return status;
}

int REPORTCSV_GenerateReport(const Survey *survey)
{
    if (!survey) return TSR_ERR_NONE;
    std::uint8_t choices = 0;
    if (ReportOptions_GetCSVReportChoices(&choices) != TSR_ERR_NONE) return TSR_ERR_FAILED;
    if (survey->groups.empty()) {
        platform::MessagePopup(kReportTitle, "There are no Records in the Survey.\rReport cancelled.");
        return TSR_ERR_NO_RECORDS;
    }
    const bool tables = (choices & CSVREPORT_CHOICE_TABLE_LAYOUT) != 0;
    const int n = static_cast<int>(survey->groups.size());

    if (!(choices & CSVREPORT_CHOICE_ONE_FILE_PER_RECORD)) {
        std::string fileSpec;
        REPORTCSV_MakeDefaultFileSpec(*survey, std::string(), fileSpec);
        const std::string path = reportfiles::ChooseSaveFile(kReportTitle, "csv", fileSpec);
        if (path.empty()) return TSR_ERR_NONE;

        std::string reason;
        const int status = REPORTCSV_WriteReport(path, *survey, tables, &reason);
        if (status != TSR_ERR_NONE) reportNotWritten({path}, {reason});
        return status;
    }

    std::string folder;
    if (platform::DirSelectPopup(APPSETTINGS_MyDocumentsFolder(), kReportTitle, folder) != 1 || folder.empty())
        return TSR_ERR_NONE;
    std::set<std::string> used;
    std::vector<std::string> failed, reasons;
    int status = TSR_ERR_NONE;
    for (int i = 1; i <= n; ++i) {
        const std::string path = recordFilePath(*survey, i, folder, used);
        csvtext::FileSession session(path);
        status = REPORTCSV_WriteSurveyDetails(path, *survey);
        const SurveyGroup g = survey->groups[static_cast<std::size_t>(i - 1)];
        // With the list layout a record's file carries no record details block. A record that
        // could not be formatted leaves its file as it was.
        bool formatted = true;
        if (status == TSR_ERR_NONE && g.lSize == SURVEYGROUP_LSIZE) {
            try {
                recordBlocks(path, g, tables, tables);
            } catch (const std::bad_alloc &) {
                const std::string_view name = field(g.name);
                LogPrintf("CSV report: not enough memory to format the record %.*s", static_cast<int>(name.size()),
                          name.data());
                formatted = false;
            }
        }
        const int committed = formatted ? session.Commit() : TSR_ERR_FWRITE;
        if (status == TSR_ERR_NONE) status = committed;
        if (status != TSR_ERR_NONE) {
            failed.push_back(path);
            reasons.push_back(formatted ? session.ErrorString() : kNoMemory);
        }
    }
    if (!failed.empty()) {
        reportNotWritten(failed, reasons);
        if (status == TSR_ERR_NONE) status = TSR_ERR_FWRITE;
    }
    return status;
}

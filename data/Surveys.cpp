/*
 * Keeps the one open survey in a process-wide pointer and gives the rest of the program positional
 * access to its records (groups) with their points and user fields, and to its B-scans with their
 * readings. Positions are 1-based, with END_OF_LIST naming the last item. Every change marks the
 * survey unsaved and bumps a global revision plus the revision of the part it touched, so a view
 * redraws only when its own part's number moves. Creating, adopting or destroying a survey bumps
 * every revision. Nothing here takes a lock, so callers must keep writers apart.
 */
#include "data/Surveys.h"

#include "data/AppSettings.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "data/convert.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>

namespace {

// The open survey, or null before the first create or adopt and after destroy; each accessor
// checks for null and reports an error or zero.
std::unique_ptr<Survey> gSurvey;

// 1-based position into a list, 0 naming the last item; -1 when there is no such item.
template <typename T> long slot(const std::vector<T> &list, int index)
{
    // Example with three items: index 3 gives 2, index 4 gives -1, END_OF_LIST gives 2; on an
    // empty list END_OF_LIST also gives -1.
    const long n = static_cast<long>(list.size());
    if (index == END_OF_LIST) return n > 0 ? n - 1 : -1;
    if (index < 1 || index > n) return -1;
    return index - 1;
}

// What a change touched: the views of records and of B-scans each judge only their own part.
enum Touched : unsigned { TOUCHED_INFO = 0, TOUCHED_RECORDS = 1, TOUCHED_BSCANS = 2, TOUCHED_ALL = 3 };

// The global counter counts every change; the part counters hold the global value at their part's
// last change, so two parts can show the same number.
std::atomic<std::uint64_t> gRevision{1};
std::atomic<std::uint64_t> gRecordsRevision{1};
std::atomic<std::uint64_t> gBScansRevision{1};

// fetch_add returns the old value, so r is the new one. Example: global at 7, a record change
// makes global 8 and records 8 while B-scans keep theirs. TOUCHED_INFO bumps only the global.
// Relaxed order means these counters order no other memory.
void bumpRevision(unsigned touched)
{
    // Every change gets a number of its own, so a part's revision never comes back to a value a
    // view has already seen.
    const std::uint64_t r = gRevision.fetch_add(1, std::memory_order_relaxed) + 1;
    if (touched & TOUCHED_RECORDS) gRecordsRevision.store(r, std::memory_order_relaxed);
    if (touched & TOUCHED_BSCANS) gBScansRevision.store(r, std::memory_order_relaxed);
}

// Needs an open survey; every caller shown reaches it only after finding a record, B-scan or
// survey.
void markChanged(unsigned touched)
{
    gSurvey->notSaved = 1;
    bumpRevision(touched);
}

// Three-way compare (-1, 0, 1) that the point comparators chain key by key.
template <typename T> int cmp(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

SurveyGroup *groupAt(int index)
{
    if (!gSurvey) return nullptr;
    long i = slot(gSurvey->groups, index);
    return i < 0 ? nullptr : &gSurvey->groups[static_cast<std::size_t>(i)];
}

// A record whose point list was never made counts as zero points.
std::size_t pointCount(const SurveyGroup &g) { return g.mpoints ? g.mpoints->size() : 0; }

} // namespace

// Replaces any current survey. The new one starts as saved because creating it is not a user edit;
// a null info gives a value-initialized one.
int SURVEY_SurveyCreate(const SurveyInfo *info)
{
    auto s = std::make_unique<Survey>();
    s->info = info ? *info : SurveyInfo{};
    s->notSaved = 0;
    gSurvey = std::move(s);
    bumpRevision(TOUCHED_ALL);
    return TSR_ERR_NONE;
}

int SURVEY_SurveyDestroy()
{
    gSurvey.reset();
    bumpRevision(TOUCHED_ALL);
    return TSR_ERR_NONE;
}

// A fresh survey titled by default, dated today as day/month/year and placed on the configured
// survey path.
void SURVEY_CreateDefaultBlankSurvey()
{
    SurveyInfo info = SurveyInfo{};
    platform::copyText(info.title, "UTM Thickness Survey");
    platform::copyText(info.startDate, platform::CALTIME_FormatNow("%d/%m/%y").c_str());
    APPSETTINGS_GetSurveyPath(info.path);
    SURVEY_SurveyCreate(&info);
    DATAHOOKS_SetTitleBarText(info.filename);
}

Survey *SURVEY_Get() { return gSurvey.get(); }

// Takes ownership; the adopted survey keeps its own notSaved flag.
void SURVEY_Adopt(std::unique_ptr<Survey> survey)
{
    gSurvey = std::move(survey);
    bumpRevision(TOUCHED_ALL);
}

std::uint64_t SURVEY_GetRevision() { return gRevision.load(std::memory_order_relaxed); }
std::uint64_t SURVEY_GetRecordsRevision() { return gRecordsRevision.load(std::memory_order_relaxed); }
std::uint64_t SURVEY_GetBScansRevision() { return gBScansRevision.load(std::memory_order_relaxed); }

// Only the lowest bit is kept: 2 stores 0, 3 stores 1. Returns the stored flag, or 0 with no
// survey.
int SURVEY_SetNotSaved(int flag)
{
    if (!gSurvey) return 0;
    gSurvey->notSaved = flag & 1;
    return gSurvey->notSaved;
}

int SURVEY_GetNotSaved() { return gSurvey ? gSurvey->notSaved : 0; }

// Changes neither a revision nor the notSaved flag; null strings are stored as empty text.
int SURVEY_SetFilenameAndPath(const char *filename, const char *path)
{
    if (gSurvey) {
        platform::copyText(gSurvey->info.filename, filename ? filename : "");
        platform::copyText(gSurvey->info.path, path ? path : "");
    }
    return TSR_ERR_NONE;
}

int SURVEY_GetSurveyInfoCopy(SurveyInfo *dst)
{
    if (!gSurvey || !dst) return TSR_ERR_INVALID_OBJECT;
    *dst = gSurvey->info;
    return TSR_ERR_NONE;
}

int SURVEY_SetSurveyInfo(const SurveyInfo *src)
{
    if (!gSurvey || !src) return TSR_ERR_INVALID_OBJECT;
    gSurvey->info = *src;
    markChanged(TOUCHED_INFO);
    return TSR_ERR_NONE;
}

int SURVEY_GetNumberOfGroups() { return gSurvey ? static_cast<int>(gSurvey->groups.size()) : 0; }

// Counts the survey passed in, which need not be the open one.
int SURVEY_GetTotalMPointsInSurvey(const Survey *survey)
{
    if (!survey) return 0;
    std::size_t total = 0;
    for (const SurveyGroup &g : survey->groups) total += pointCount(g);
    return static_cast<int>(total);
}

// Stores a copy, but the caller's record is updated too (lists made, size stamp set), and both
// share the same list objects through shared_ptr, so points appended to either are seen by both.
int SURVEY_GroupInsert(SurveyGroup *record)
{
    if (!gSurvey || !record) {
        platform::PLATFORM_DebugPrintf("SURVEY_GroupInsert ERROR");
        return TSR_ERR_INVALID_OBJECT;
    }
    if (!record->mpoints) record->mpoints = std::make_shared<std::vector<SurveyMPoint>>();
    if (!record->userFields) record->userFields = std::make_shared<std::vector<SurveyUserField>>();
    record->lSize = SURVEYGROUP_LSIZE;
    gSurvey->groups.push_back(*record);
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

int SURVEY_GetGroupByIndex(SurveyGroup *dst, int index)
{
    SurveyGroup *g = groupAt(index);
    // The size stamp check rejects a slot not stamped as a record. The copy shares its point and
    // field lists with the stored record.
    if (!g || !dst || g->lSize != SURVEYGROUP_LSIZE) return TSR_ERR_INVALID_OBJECT;
    *dst = *g;
    return TSR_ERR_NONE;
}

int SURVEY_GetLastGroup(SurveyGroup *dst) { return SURVEY_GetGroupByIndex(dst, END_OF_LIST); }

// The count is also the 1-based position of the last record; 0 when there are none.
int SURVEY_GetLastGroupIndex(int *index)
{
    if (!gSurvey || !index) return TSR_ERR_INVALID_OBJECT;
    *index = static_cast<int>(gSurvey->groups.size());
    return TSR_ERR_NONE;
}

// Replaces the whole record, its list pointers included.
int SURVEY_ReplaceGroupByIndex(const SurveyGroup *src, int index)
{
    SurveyGroup *g = groupAt(index);
    if (!g || !src) return TSR_ERR_INVALID_OBJECT;
    *g = *src;
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

// Records after it move down one position, so positions kept elsewhere shift.
int SURVEY_DeleteGroupByIndex(int index)
{
    if (!gSurvey) return TSR_ERR_INVALID_OBJECT;
    long i = slot(gSurvey->groups, index);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    gSurvey->groups.erase(gSurvey->groups.begin() + i);
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

// Appends a point or user field to one of a record's lists, made on first use.
template <class T>
static int appendToRecord(std::shared_ptr<std::vector<T>> &list, T *item, std::int32_t size)
{
    // Stamps the caller's item before copying it in, so the caller's object keeps the stamp as
    // well.
    if (!list) list = std::make_shared<std::vector<T>>();
    item->lSize = size;
    list->push_back(*item);
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

static int insertUserField(SurveyGroup *g, SurveyUserField *field)
{
    return appendToRecord(g->userFields, field, SURVEYUSERFIELD_LSIZE);
}

int SURVEY_UserFieldInsert(SurveyUserField *field)
{
    // The last record by position, which after a sort by date need not be the newest.
    SurveyGroup *g = groupAt(END_OF_LIST);
    if (!g || !field) {
        platform::PLATFORM_DebugPrintf("SURVEY_UserFieldInsert ERROR");
        return TSR_ERR_INVALID_OBJECT;
    }
    return insertUserField(g, field);
}

int SURVEY_GroupSpecificUserFieldInsert(int recordIndex, SurveyUserField *field)
{
    // Same guard as the point insert below: only positions from 1 upward.
    SurveyGroup *g = recordIndex >= 1 ? groupAt(recordIndex) : nullptr;
    if (!g || !field) return TSR_ERR_INVALID_OBJECT;
    return insertUserField(g, field);
}

static int insertPoint(SurveyGroup *g, SurveyMPoint *point)
{
    return appendToRecord(g->mpoints, point, SURVEYMPOINT_LSIZE);
}

int SURVEY_GroupMPointInsert(SurveyMPoint *point)
{
    SurveyGroup *g = groupAt(END_OF_LIST);
    if (!g || !point) {
        platform::PLATFORM_DebugPrintf("SURVEY_GroupMPointInsert ERROR");
        return TSR_ERR_INVALID_OBJECT;
    }
    return insertPoint(g, point);
}

int SURVEY_GroupSpecificMPointInsert(int recordIndex, SurveyMPoint *point)
{
    // Position 0 would silently mean "the last record" here: only real positions are accepted.
    SurveyGroup *g = recordIndex >= 1 ? groupAt(recordIndex) : nullptr;
    if (!g || !point) return TSR_ERR_INVALID_OBJECT;
    return insertPoint(g, point);
}

int SURVEY_GetGroupMPointByIndex(SurveyMPoint *dst, int recordIndex, int mpointIndex)
{
    SurveyGroup *g = groupAt(recordIndex);
    if (!g || !dst || !g->mpoints) return TSR_ERR_INVALID_OBJECT;
    long i = slot(*g->mpoints, mpointIndex);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    *dst = (*g->mpoints)[static_cast<std::size_t>(i)];
    // The copy handed out is always stamped, whatever the stored point holds.
    dst->lSize = SURVEYMPOINT_LSIZE;
    return TSR_ERR_NONE;
}

int SURVEY_ReplaceGroupMPointByIndex(const SurveyMPoint *src, int recordIndex, int mpointIndex)
{
    SurveyGroup *g = groupAt(recordIndex);
    if (!g || !src || !g->mpoints) return TSR_ERR_INVALID_OBJECT;
    long i = slot(*g->mpoints, mpointIndex);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    (*g->mpoints)[static_cast<std::size_t>(i)] = *src;
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

int SURVEY_DeleteGroupMPointByIndex(int recordIndex, int mpointIndex)
{
    SurveyGroup *g = groupAt(recordIndex);
    if (!g || !g->mpoints) return TSR_ERR_INVALID_OBJECT;
    long i = slot(*g->mpoints, mpointIndex);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    // Points after it move down one position.
    g->mpoints->erase(g->mpoints->begin() + i);
    markChanged(TOUCHED_RECORDS);
    return TSR_ERR_NONE;
}

int SURVEY_CompareMPointLinear(const SurveyMPoint &a, const SurveyMPoint &b)
{
    // Linear order: axis1, then radial. Example: (1,2) before (2,0) because axis1 decides first.
    if (int c = cmp(a.axis1Index, b.axis1Index)) return c;
    return cmp(a.radialIndex, b.radialIndex);
}

int SURVEY_CompareMPointGrid2D(const SurveyMPoint &a, const SurveyMPoint &b)
{
    if (int c = cmp(a.axis1Index, b.axis1Index)) return c;
    if (int c = cmp(a.axis2Index, b.axis2Index)) return c;
    return cmp(a.radialIndex, b.radialIndex);
}

int SURVEY_CompareMPointMultipoint(const SurveyMPoint &a, const SurveyMPoint &b)
{
    // Multipoint order puts axis2 first, then axis1, then axis3.
    if (int c = cmp(a.axis2Index, b.axis2Index)) return c;
    if (int c = cmp(a.axis1Index, b.axis1Index)) return c;
    return cmp(a.axis3Index, b.axis3Index);
}

int SURVEY_MPoint_Sort(Survey *survey, int recordIndex)
{
    if (!survey) return TSR_ERR_INVALID_OBJECT;
    long i = slot(survey->groups, recordIndex);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    SurveyGroup &g = survey->groups[static_cast<std::size_t>(i)];
    if (!g.mpoints || g.mpoints->empty()) return TSR_ERR_NONE;
    // Only the three record types below are sorted; any other type keeps the order points arrived
    // in.
    int (*compare)(const SurveyMPoint &, const SurveyMPoint &) = nullptr;
    switch (g.recordType) {
    case 1:
        platform::PLATFORM_DebugPrintf("SURVEY_MPoint_Sort::LINEAR");
        compare = SURVEY_CompareMPointLinear;
        break;
    case 2:
        platform::PLATFORM_DebugPrintf("SURVEY_MPoint_Sort::GRID_2D");
        compare = SURVEY_CompareMPointGrid2D;
        break;
    case 4:
        platform::PLATFORM_DebugPrintf("SURVEY_MPoint_Sort::MULTIPOINT");
        compare = SURVEY_CompareMPointMultipoint;
        break;
    default:
        return TSR_ERR_NONE;  // received order is the order
    }
    std::vector<SurveyMPoint> &points = *g.mpoints;
    const auto before = [compare](const SurveyMPoint &a, const SurveyMPoint &b) { return compare(a, b) < 0; };
    // Points nearly always arrive in order (a saved survey, a gauge's download): an ordered
    // record is left as it is, and its views stay valid.
    if (std::is_sorted(points.begin(), points.end(), before)) return TSR_ERR_NONE;
    // The revision moves only when points really change position.
    bumpRevision(TOUCHED_RECORDS);
    // Points are over a kilobyte each: their positions are sorted, then each point moves once.
    // Stable: points with equal keys (every live-logged point) keep the order they came in.
    const std::size_t n = points.size();
    // order[k] becomes the current position of the point that belongs at k; stable_sort keeps
    // equal keys in arrival order.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&points, &before](std::size_t a, std::size_t b) { return before(points[a], points[b]); });
    // Position k takes the point from order[k]: follow each cycle of that permutation with one
    // point set aside.
    std::vector<bool> placed(n, false);
    // Example: order [2,0,1]. Start 0 holds p0; position 0 takes p2, then position 2 takes p1;
    // order[1] is 0, so position 1 takes the held p0, giving [p2,p0,p1] with each point moved
    // once.
    for (std::size_t start = 0; start < n; ++start) {
        // Skips positions filled by an earlier cycle and points already in place.
        if (placed[start] || order[start] == start) continue;
        SurveyMPoint held = std::move(points[start]);
        std::size_t k = start;
        while (order[k] != start) {
            points[k] = std::move(points[order[k]]);
            placed[k] = true;
            k = order[k];
        }
        points[k] = std::move(held);
        placed[k] = true;
    }
    return TSR_ERR_NONE;
}

int SURVEY_SortMPointsInAllGroups(Survey *survey)
{
    if (!survey) return TSR_ERR_INVALID_OBJECT;
    // Walks 1-based positions so each record goes through the single-record sort.
    for (std::size_t i = 1; i <= survey->groups.size(); ++i) SURVEY_MPoint_Sort(survey, static_cast<int>(i));
    return TSR_ERR_NONE;
}

// Counts only points whose valueType is 1, and of those the ones with mpointType 1 as radial.
// Example: thicknesses 2.0 and 3.5 give mean 2.75, min 2.0, max 3.5, range 1.5. With no counted
// point the result stays all zero.
int SURVEY_CalculateGroupStats(const SurveyGroup *record, SurveyGroupStats *out)
{
    if (!record || !out) return TSR_ERR_INVALID_OBJECT;
    int count = 0, radial = 0;
    double sum = 0.0, max = 0.0, min = 999999.0;
    if (record->mpoints) {
        for (const SurveyMPoint &p : *record->mpoints) {
            if (p.valueType != 1) continue;
            ThicknessValueObj t;
            CONVERT_MeasurementToThicknessValueObj(&p.measurement, &t);
            const double v = t.dThk;
            sum += v;
            ++count;
            if (p.mpointType == 1) ++radial;
            if (v > max) max = v;
            if (min > v) min = v;
        }
    }
    *out = SurveyGroupStats{};
    if (count > 0) {
        out->nValid = count;
        out->nValidRadial = radial;
        out->mean = sum / count;
        out->min = min;
        out->max = max;
        out->range = max - min;
    }
    return TSR_ERR_NONE;
}

// Stable sort of records; an unknown order returns 1 and changes nothing. A known order bumps the
// records revision even when nothing moves.
int SURVEY_SortByGroup(int order)
{
    if (!gSurvey) return TSR_ERR_INVALID_OBJECT;
    using G = SurveyGroup;
    // Each returns true when a goes before b; equal keys keep their order.
    std::function<bool(const G &, const G &)> before;
    switch (order) {
    case SURVEY_SORT_DATE_NEWEST_FIRST:
        before = [](const G &a, const G &b) { return a.createTime > b.createTime; };
        break;
    case SURVEY_SORT_DATE_OLDEST_FIRST:
        before = [](const G &a, const G &b) { return a.createTime < b.createTime; };
        break;
    case SURVEY_SORT_RECORD_TYPE:
        before = [](const G &a, const G &b) { return a.recordType < b.recordType; };
        break;
    case SURVEY_SORT_MPOINT_COUNT_ASC:
        before = [](const G &a, const G &b) { return pointCount(a) < pointCount(b); };
        break;
    case SURVEY_SORT_MPOINT_COUNT_DESC:
        before = [](const G &a, const G &b) { return pointCount(a) > pointCount(b); };
        break;
    case SURVEY_SORT_NAME_ASC:
        // strncmp stops at the field size, so a name filling its whole array is still compared
        // inside it.
        before = [](const G &a, const G &b) { return std::strncmp(a.name, b.name, sizeof a.name) < 0; };
        break;
    case SURVEY_SORT_NAME_DESC:
        // Arguments swapped for descending; equal names keep their order.
        before = [](const G &a, const G &b) { return std::strncmp(b.name, a.name, sizeof a.name) < 0; };
        break;
    default:
        return 1;
    }
    bumpRevision(TOUCHED_RECORDS);
    std::stable_sort(gSurvey->groups.begin(), gSurvey->groups.end(), before);
    return TSR_ERR_NONE;
}

// Like records: the stored copy and the caller's B-scan share one reading list.
int SURVEY_BScanInsert(SurveyBScan *bscan)
{
    if (!gSurvey || !bscan) {
        platform::PLATFORM_DebugPrintf("SURVEY_BScanInsert ERROR");
        return TSR_ERR_INVALID_OBJECT;
    }
    if (!bscan->points) bscan->points = std::make_shared<std::vector<Measurement>>();
    bscan->lSize = SURVEYBSCAN_LSIZE;
    gSurvey->bscans.push_back(*bscan);
    markChanged(TOUCHED_BSCANS);
    return TSR_ERR_NONE;
}

int SURVEY_GetBScanByIndex(SurveyBScan *dst, int index)
{
    if (!gSurvey || !dst) return TSR_ERR_INVALID_OBJECT;
    long i = slot(gSurvey->bscans, index);
    // The size stamp check rejects a slot not stamped as a B-scan.
    if (i < 0 || gSurvey->bscans[static_cast<std::size_t>(i)].lSize != SURVEYBSCAN_LSIZE)
        return TSR_ERR_INVALID_OBJECT;
    *dst = gSurvey->bscans[static_cast<std::size_t>(i)];
    return TSR_ERR_NONE;
}

int SURVEY_GetLastBScan(SurveyBScan *dst) { return SURVEY_GetBScanByIndex(dst, END_OF_LIST); }

int SURVEY_ReplaceBScanByIndex(const SurveyBScan *src, int index)
{
    if (!gSurvey || !src) return TSR_ERR_INVALID_OBJECT;
    long i = slot(gSurvey->bscans, index);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    gSurvey->bscans[static_cast<std::size_t>(i)] = *src;
    markChanged(TOUCHED_BSCANS);
    return TSR_ERR_NONE;
}

int SURVEY_DeleteBScanByIndex(int index)
{
    if (!gSurvey) return TSR_ERR_INVALID_OBJECT;
    long i = slot(gSurvey->bscans, index);
    if (i < 0) return TSR_ERR_INVALID_OBJECT;
    // B-scans after it move down one position.
    gSurvey->bscans.erase(gSurvey->bscans.begin() + i);
    markChanged(TOUCHED_BSCANS);
    return TSR_ERR_NONE;
}

int SURVEY_BScanMPointInsert(const ListHandle<Measurement> &points, const Measurement *m)
{
    // Appends to the list handle it is given without looking it up in the survey; the open survey
    // is needed so the change is marked and the B-scans revision moves.
    if (!gSurvey || !m || !points) {
        platform::PLATFORM_DebugPrintf("SURVEY_BScanMPointInsert ERROR");
        return TSR_ERR_INVALID_OBJECT;
    }
    points->push_back(*m);
    markChanged(TOUCHED_BSCANS);
    return TSR_ERR_NONE;
}

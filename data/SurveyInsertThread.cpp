#include "data/SurveyInsertThread.h"

#include "data/AppLog.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"
#include "platform/EventLoop.h"
#include "platform/TSQ.h"
#include "platform/ThreadHints.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One queue carries the objects and the transfer messages in the order they were written, so
// the thread always knows which transfer an object belongs to. While a transfer runs, the survey
// is this thread's: the producer holds the user interface in its modal panel and the views wait
// for the transfer's end.
//
// Objects that come with no transfer running (readings a gauge streams unasked, the tail of a
// stream after its panel gave up) are kept, never placed here: the main thread may be reading or
// changing the survey at that very moment. They wait for the main thread, which places them once
// nothing it is doing holds the survey (no dialog open, no nested event loop), or for the start
// of the next transfer, which places them first. One lock keeps the two from placing at once.
struct Entry {
    bool isMessage = false;
    std::int32_t message = SURVEYINSERT_MSG_NONE;
    SurveyInsertItem item;
};
constexpr int kMessagesWaitingMax = 2;  // a third transfer message waiting is refused

std::unique_ptr<platform::TSQ<Entry>> gQueue;
std::unique_ptr<QThread> gThread;
QObject *gContext = nullptr;  // lives in the insert thread; deleted there
// 0 idle, 1 record transfer running, 3 B-scan transfer running. Written by the insert thread;
// set back to 0 only once the transfer's sorts are done.
std::atomic<int> gState{0};
// Transfer messages written and not yet acted on: counted from the write, so a transfer is
// known to be coming before the insert thread has taken its message.
std::atomic<int> gMessagesWaiting{0};
std::atomic<bool> gRunning{false};
// Producers' record and B-scan writes that failed: their points are refused until the next
// record (or B-scan) gets through.
std::atomic<bool> gGroupRefused{false};
std::atomic<bool> gBScanRefused{false};
std::atomic<bool> gSimulateFull{false};
std::atomic<std::uint32_t> gLost{0};
// Insert thread only: objects placed in the current drain (a stop that finds its transfer's
// objects still coming in says how many), and objects dropped for want of a transfer since the
// last one began.
int gPlaced = 0;

// Objects that came with no transfer running, in arrival order, until one thread places them;
// the lock is held for the whole of a placement, so the two threads never place at once.
std::unique_ptr<platform::TSQ<SurveyInsertItem>> gStrays;
std::mutex gStrayMutex;
QObject *gMainContext = nullptr;  // lives in the thread that started the insert thread
bool gStrayRetryPending = false;  // main thread only
constexpr int kStrayRetryMs = 100;
// Changes made to the survey by objects that came with no transfer running (objects placed and
// records made for them), since the program started.
std::atomic<std::uint64_t> gStrayChanges{0};
// Objects written and not yet taken by the insert thread (placed, or kept for the main thread).
std::atomic<int> gInFlight{0};
std::function<void()> gInputFlush;  // main thread only

// Records and B-scans known by their producer's key, so that the points written after them find
// them wherever a sort by date has put them. Each holds its header, without its lists, to make
// it again should it leave the survey while the gauge still sends its points. Only the last few
// are kept: a gauge's points follow the header just before them. Guarded by gStrayMutex.
struct Owner {
    std::uint64_t key = 0;
    std::weak_ptr<void> list;  // the record's point list, or the B-scan's reading list
    std::variant<SurveyGroup, SurveyBScan> header;
};
std::deque<Owner> gOwners;
constexpr std::size_t kOwnersKept = 16;
std::atomic<std::uint64_t> gNextOwnerKey{1};

// What one placement did beyond the objects themselves.
struct Placement {
    int recordsMade = 0;
};

Owner *findOwner(std::uint64_t key)
{
    if (key == 0) return nullptr;
    for (Owner &o : gOwners)
        if (o.key == key) return &o;
    return nullptr;
}

void remember(std::uint64_t key, const std::shared_ptr<void> &list, std::variant<SurveyGroup, SurveyBScan> header)
{
    if (key == 0) return;
    std::visit([](auto &h) {
        if constexpr (std::is_same_v<std::decay_t<decltype(h)>, SurveyGroup>) {
            h.mpoints.reset();
            h.userFields.reset();
        } else {
            h.points.reset();
        }
    }, header);
    if (Owner *o = findOwner(key)) {
        o->list = list;
        o->header = std::move(header);
        return;
    }
    gOwners.push_back({key, list, std::move(header)});
    if (gOwners.size() > kOwnersKept) gOwners.pop_front();
}

// The position of the record known by `key`; 0 when no such record is known (the caller then
// takes the last one). A record that has left the survey (deleted, or another survey opened)
// while the gauge still sends its points is made again from its header, so they neither get
// lost nor go into a record that is not theirs.
int recordFor(std::uint64_t key, Placement &placement)
{
    Owner *o = findOwner(key);
    if (!o || !std::holds_alternative<SurveyGroup>(o->header)) return 0;
    const Survey *s = SURVEY_Get();
    if (!s) return 0;
    if (const std::shared_ptr<void> list = o->list.lock()) {
        for (std::size_t i = 0; i < s->groups.size(); ++i)
            if (static_cast<const void *>(s->groups[i].mpoints.get()) == list.get()) return static_cast<int>(i) + 1;
    }
    SurveyGroup g = std::get<SurveyGroup>(o->header);
    if (SURVEY_GroupInsert(&g) != TSR_ERR_NONE) return 0;
    o->list = g.mpoints;
    ++placement.recordsMade;
    LogPrintf("Survey Insert: record %s is no longer in the survey; it is made again for the points the gauge "
              "still sends for it",
              g.name);
    return SURVEY_GetNumberOfGroups();
}

// The reading list of the B-scan known by `key`, made again when it has left the survey; null
// when no such B-scan is known.
ListHandle<Measurement> bscanFor(std::uint64_t key)
{
    Owner *o = findOwner(key);
    if (!o || !std::holds_alternative<SurveyBScan>(o->header)) return nullptr;
    const Survey *s = SURVEY_Get();
    if (!s) return nullptr;
    if (const std::shared_ptr<void> list = o->list.lock()) {
        for (const SurveyBScan &b : s->bscans)
            if (static_cast<const void *>(b.points.get()) == list.get()) return b.points;
    }
    SurveyBScan b = std::get<SurveyBScan>(o->header);
    if (SURVEY_BScanInsert(&b) != TSR_ERR_NONE) return nullptr;
    o->list = b.points;
    LogPrintf("Survey Insert: B-scan %s is no longer in the survey; it is made again for the readings the gauge "
              "still sends for it",
              b.name);
    return b.points;
}

// As a transfer leaves the survey: the last record's points in order, the records by date.
void sortPlacedRecords(bool records)
{
    Survey *s = SURVEY_Get();
    if (records && s && !s->groups.empty()) {
        LogPrintf("Record MPoints Sorting..");
        SURVEY_MPoint_Sort(s, static_cast<int>(s->groups.size()));
    }
    SURVEY_SortByGroup(SURVEY_SORT_DATE_OLDEST_FIRST);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
}

void endTransfer(bool records)
{
    sortPlacedRecords(records);
    if (gPlaced > 0)
        LogPrintf("Survey Insert Ended [%d]", gPlaced);
    else
        LogPrintf("%s", records ? "Record Survey Insert Ended" : "BScan Survey Insert Ended");
    gPlaced = 0;
    // Idle last: whoever waits for it finds the transfer's work all done.
    gState = 0;
}

// A record for readings that find none in the survey. A gauge's own record number names it when
// the gauge gave one.
bool makeRecordFor(const SurveyInsertItem &item)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    g.createTime = platform::CALTIME_Now();
    const unsigned number = item.gaugeRecordNumber ? item.gaugeRecordNumber
                                                   : static_cast<unsigned>(SURVEY_GetNumberOfGroups() + 1);
    std::snprintf(g.name, sizeof g.name, "Record-%u", number);
    g.logSource = LOG_SOURCE_GAUGE;
    g.protect = GROUP_UPLOADED;
    g.recordType = RECORD_TYPE_LINEAR;
    if (const auto *p = std::get_if<SurveyMPoint>(&item.object)) {
        g.units = p->measurement.units;
        g.gaugeInfo = p->gaugeInfo;
    }
    return SURVEY_GroupInsert(&g) == TSR_ERR_NONE;
}

// The record a point or user field goes into: the one its key names, else the last one; with
// `orMake`, a new one when the survey has none. 0 when there is none.
int targetRecord(const SurveyInsertItem &item, bool orMake, Placement &placement)
{
    if (const int keyed = recordFor(item.ownerKey, placement)) return keyed;
    int last = 0;
    if (SURVEY_GetLastGroupIndex(&last) == TSR_ERR_NONE && last >= 1) return last;
    if (orMake && makeRecordFor(item)) {
        ++placement.recordsMade;
        return SURVEY_GetNumberOfGroups();
    }
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error Group Index not Found! \r\n");
    return 0;
}

// Places one object. `orMake`: a point or user field that finds no record gets a new one.
// Called by the one thread that has the survey, with gStrayMutex held.
bool insert(SurveyInsertItem &item, bool orMake, Placement &placement)
{
    switch (item.eType) {
    case SURVEYINSERT_GROUP: {
        auto *g = std::get_if<SurveyGroup>(&item.object);
        if (!g) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::GROUP (%s)\r\n", g->name);
        g->mpoints = nullptr;
        if (SURVEY_GroupInsert(g) != TSR_ERR_NONE) return false;
        remember(item.ownerKey, g->mpoints, *g);
        return true;
    }
    case SURVEYINSERT_MPOINT: {
        auto *p = std::get_if<SurveyMPoint>(&item.object);
        if (!p) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::MPOINT (%s)\r\n", p->name);
        const int target = targetRecord(item, orMake, placement);
        SurveyGroup g{};
        if (target < 1) return false;
        if (SURVEY_GetGroupByIndex(&g, target) != TSR_ERR_NONE) {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error Group Object Not Found! \r\n");
            return false;
        }
        if (!g.mpoints || g.mpoints->empty()) {
            // The record takes its limits from its first reading.
            g.refThickness = p->measurement.refThickness;
            g.minThickness = p->measurement.minThickness;
            SURVEY_ReplaceGroupByIndex(&g, target);
        }
        return SURVEY_GroupSpecificMPointInsert(target, p) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_USERFIELD: {
        auto *f = std::get_if<SurveyUserField>(&item.object);
        if (!f) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::USERFIELD (%s)\r\n", f->name);
        const int target = targetRecord(item, orMake, placement);
        return target >= 1 && SURVEY_GroupSpecificUserFieldInsert(target, f) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_BSCAN: {
        auto *b = std::get_if<SurveyBScan>(&item.object);
        if (!b) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::BSCAN (%s)\r\n", b->name);
        b->points = nullptr;
        if (SURVEY_BScanInsert(b) != TSR_ERR_NONE) return false;
        remember(item.ownerKey, b->points, *b);
        return true;
    }
    case SURVEYINSERT_BSCAN_MPOINT: {
        auto *m = std::get_if<Measurement>(&item.object);
        if (!m) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::BSCAN MPOINT\r\n");
        ListHandle<Measurement> points = bscanFor(item.ownerKey);
        if (!points) {
            SurveyBScan b{};
            if (SURVEY_GetLastBScan(&b) != TSR_ERR_NONE) {
                platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error BScan Not Found! \r\n");
                return false;
            }
            points = b.points;
        }
        return SURVEY_BScanMPointInsert(points, m) == TSR_ERR_NONE;
    }
    default:
        return false;
    }
}

// Places objects that came with no transfer running, as a transfer would, and sorts the records
// by date when it made any (their points find them by key wherever the sort puts them). Called
// with gStrayMutex held, by the one thread that has the survey. Returns the objects placed.
int placeStraysLocked()
{
    std::vector<SurveyInsertItem> items;
    SurveyInsertItem waiting;
    while (gStrays && gStrays->tryRead(waiting)) items.push_back(std::move(waiting));
    if (items.empty()) return 0;
    int placed = 0, notPlaced = 0, records = 0;
    Placement placement;
    for (SurveyInsertItem &item : items) {
        if (insert(item, true, placement)) {
            ++placed;
            if (item.eType == SURVEYINSERT_GROUP) ++records;
        } else {
            ++notPlaced;
        }
    }
    // Records made for points count as changes too: they are in the survey now.
    gStrayChanges += static_cast<std::uint64_t>(placed + placement.recordsMade);
    if (records + placement.recordsMade > 0)
        sortPlacedRecords(true);
    else
        DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    if (placed > 0)
        LogPrintf("Survey Insert: %d %s the gauge sent with no transfer running %s added", placed,
                  placed == 1 ? "object" : "objects", placed == 1 ? "was" : "were");
    if (notPlaced > 0)
        LogPrintf("Survey Insert: %d objects the gauge sent with no transfer running had nothing to go into "
                  "(B-scan readings without a B-scan); not added",
                  notPlaced);
    return placed;
}

// Whether the main thread holds nothing of the survey: not inside a dialog, a report or any
// other nested event loop, and no transfer announced.
bool mainThreadIsFree()
{
    if (SURVEYINSERT_GetIsTransferRunning()) return false;
    return platform::PLATFORM_MainThreadAtRest();
}

// Main thread: places the objects waiting, now or, while the survey is in use, a little later.
void placeStraysOnMainThread()
{
    if (!mainThreadIsFree()) {
        if (!gStrayRetryPending && gMainContext) {
            gStrayRetryPending = true;
            QTimer::singleShot(kStrayRetryMs, gMainContext, [] {
                gStrayRetryPending = false;
                placeStraysOnMainThread();
            });
        }
        return;
    }
    std::lock_guard lock(gStrayMutex);
    placeStraysLocked();
}

// Insert thread: an object with no transfer to belong to waits for the main thread.
void keepStray(SurveyInsertItem &&item)
{
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::eType=%d outside a transfer, kept\r\n",
                                   item.eType);
    if (!gStrays->write(std::move(item)))
        LogPrintf("Survey Insert: an object the gauge sent with no transfer running could not be kept (out of memory)");
}

void applyMessage(int message)
{
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewTransferMessage::%s\r\n", SURVEYINSERT_TransferMessageName(message));
    switch (message) {
    case SURVEYINSERT_MSG_RECORD_STARTED:
    case SURVEYINSERT_MSG_BSCAN_STARTED: {
        // The survey is this thread's from here on: what came before the transfer goes in first.
        std::lock_guard lock(gStrayMutex);
        placeStraysLocked();
        gState = message;
        break;
    }
    case SURVEYINSERT_MSG_RECORD_STOPPED:
    case SURVEYINSERT_MSG_BSCAN_STOPPED: {
        // Every object written before the stop has been placed by now: the transfer ends here.
        // A stop with no transfer running has nothing to end and leaves the survey alone.
        if (gState == 0) break;
        const bool records = message == SURVEYINSERT_MSG_RECORD_STOPPED;
        platform::PLATFORM_DebugPrintf(records ? "SURVEYINSERT_cbNewTransferMessage::Update SurveyView (RECORD)\r\n"
                                               : "SURVEYINSERT_cbNewTransferMessage::Update SurveyView (BSCAN)\r\n");
        endTransfer(records);
        break;
    }
    default:
        break;
    }
}

// Takes the next entry, waiting at most 20 ms for one. The wait sleeps in short slices instead
// of blocking on the queue: while a gauge streams a record, objects come every millisecond or
// so, and being woken for each would cost more than inserting it. An object waits at most one
// slice.
bool readWithin20ms(Entry &entry)
{
    using clock = std::chrono::steady_clock;
    constexpr auto kSlice = 4ms;
    const auto deadline = clock::now() + 20ms;
    for (;;) {
        if (!gQueue) return false;
        if (gQueue->tryRead(entry)) return true;
        const auto left = deadline - clock::now();
        if (left <= clock::duration::zero()) return false;
        std::this_thread::sleep_for(left < kSlice ? left : kSlice);
    }
}

void takeObject(SurveyInsertItem &item)
{
    if (item.eType < 1 || item.eType > 5 || std::holds_alternative<std::monostate>(item.object)) return;
    if (gState == 0) {
        keepStray(std::move(item));
        return;
    }
    // An object marks its kind of transfer as running.
    gState = item.eType <= SURVEYINSERT_USERFIELD ? SURVEYINSERT_MSG_RECORD_STARTED : SURVEYINSERT_MSG_BSCAN_STARTED;
    // The main thread places nothing while a transfer runs; the lock guards the keys of records.
    std::lock_guard lock(gStrayMutex);
    Placement placement;
    if (insert(item, false, placement))
        ++gPlaced;
    else
        ++gLost;
}

void cbDrain()
{
    gPlaced = 0;
    Entry e;
    while (readWithin20ms(e)) {
        if (e.isMessage) {
            applyMessage(e.message);
            // Counted down only now, with the state already set: a reader never sees "no message
            // waiting" and "idle" while a transfer is about to start or end.
            --gMessagesWaiting;
            continue;
        }
        takeObject(e.item);
        // Counted down once the object is placed or kept: a flush waiting for it finds it there.
        --gInFlight;
    }
}

} // namespace

SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyGroup &g) { return {SURVEYINSERT_GROUP, g, SURVEYGROUP_LSIZE}; }
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyMPoint &p) { return {SURVEYINSERT_MPOINT, p, SURVEYMPOINT_LSIZE}; }
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyUserField &f) { return {SURVEYINSERT_USERFIELD, f, SURVEYUSERFIELD_LSIZE}; }
SurveyInsertItem SURVEYINSERT_MakeItem(const SurveyBScan &b) { return {SURVEYINSERT_BSCAN, b, SURVEYBSCAN_LSIZE}; }
SurveyInsertItem SURVEYINSERT_MakeItem(const Measurement &m) { return {SURVEYINSERT_BSCAN_MPOINT, m, MEASUREMENT_ITEM_SIZE}; }

const char *SURVEYINSERT_TransferMessageName(int message)
{
    switch (message) {
    case 0: return "NON";
    case 1:
    case 3: return "STARTED";
    case 2:
    case 4: return "STOPPED";
    default: return "???";
    }
}

int SURVEYINSERT_Init()
{
    if (gRunning) return TSR_ERR_NONE;
    gState = 0;
    gMessagesWaiting = 0;
    gPlaced = 0;
    gGroupRefused = gBScanRefused = false;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread Running");
    try {
        gQueue = std::make_unique<platform::TSQ<Entry>>(100, platform::TSQBehaviour::Growing);
        gStrays = std::make_unique<platform::TSQ<SurveyInsertItem>>(100, platform::TSQBehaviour::Growing);
        gThread = std::make_unique<QThread>();
    } catch (const std::bad_alloc &) {
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread::TSQ Error");
        LogPrintf("Survey insert thread not started: its queues could not be created");
        gQueue.reset();
        gStrays.reset();
        return TSR_ERR_QUEUE_CREATE;
    }
    gMainContext = new QObject();
    gStrayRetryPending = false;
    gInFlight = 0;
    gStrays->installCallback(gMainContext, placeStraysOnMainThread);
    gThread->setObjectName(QStringLiteral("SurveyInsert"));
    gContext = new QObject();
    gContext->moveToThread(gThread.get());
    QObject::connect(gThread.get(), &QThread::finished, gContext, &QObject::deleteLater);
    // Its last work comes before whatever follows the wait for it.
    platform::PLATFORM_HandOverAtEnd(gThread.get());
    gThread->start();
    // The drain runs in the insert thread's own loop.
    gQueue->installCallback(gContext, cbDrain);
    gRunning = true;
    return TSR_ERR_NONE;
}

int SURVEYINSERT_Destroy()
{
    if (!gThread) return TSR_ERR_NONE;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread::Terminating");
    gRunning = false;
    gQueue->uninstallCallback();
    gThread->quit();
    gThread->wait();
    platform::PLATFORM_HandedOver(gThread.get());
    gThread.reset();
    gContext = nullptr;
    gQueue.reset();
    gState = 0;
    gMessagesWaiting = 0;
    gStrays->uninstallCallback();
    delete gMainContext;
    gMainContext = nullptr;
    {
        std::lock_guard lock(gStrayMutex);
        gOwners.clear();
    }
    if (const std::size_t left = gStrays->count())
        LogPrintf("Survey Insert: %zu objects the gauge sent with no transfer running came too late to be added", left);
    gStrays.reset();
    return TSR_ERR_NONE;
}

int SURVEYINSERT_WriteObject(const SurveyInsertItem *item)
{
    if (!item) return TSR_ERR_QUEUE_FULL;
    if (!gQueue || !gRunning) {
        ++gLost;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject::Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    const bool partOfRecord = item->eType == SURVEYINSERT_MPOINT || item->eType == SURVEYINSERT_USERFIELD;
    if ((partOfRecord && gGroupRefused) || (item->eType == SURVEYINSERT_BSCAN_MPOINT && gBScanRefused)) {
        ++gLost;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject::Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    Entry e;
    e.item = *item;
    ++gInFlight;
    const bool ok = !gSimulateFull && gQueue->write(std::move(e));
    if (!ok) --gInFlight;
    if (item->eType == SURVEYINSERT_GROUP) gGroupRefused = !ok;
    if (item->eType == SURVEYINSERT_BSCAN) gBScanRefused = !ok;
    if (!ok) {
        ++gLost;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject::Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject:: eType=%d (ITEMS_IN_QUEUE = %d)\r\n", item->eType,
                                   static_cast<int>(gQueue->count()));
    return TSR_ERR_NONE;
}

int SURVEYINSERT_WriteTransferMessage(int message)
{
    bool ok = gQueue && gRunning;
    if (ok && gMessagesWaiting.fetch_add(1) >= kMessagesWaitingMax) {
        --gMessagesWaiting;
        ok = false;
    }
    if (ok) {
        Entry e;
        e.isMessage = true;
        e.message = message;
        if (!gQueue->write(std::move(e))) {
            --gMessagesWaiting;
            ok = false;
        }
    }
    if (!ok) {
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteTransferMessage:: Err Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    // A new transfer starts with a clean slate for refused records.
    if (message == SURVEYINSERT_MSG_RECORD_STARTED || message == SURVEYINSERT_MSG_BSCAN_STARTED)
        gGroupRefused = gBScanRefused = false;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteTransferMessage::%s (ITEMS_IN_QUEUE = %d)\r\n",
                                   SURVEYINSERT_TransferMessageName(message), gMessagesWaiting.load());
    return TSR_ERR_NONE;
}

int SURVEYINSERT_GetIsQueueEmpty() { return !gQueue || gQueue->empty() ? 1 : 0; }

int SURVEYINSERT_GetIsReady()
{
    if (!gRunning || !gQueue) return 0;
    // Messages first: the count drops only after the state it leads to is set.
    return gMessagesWaiting == 0 && gState == 0 ? 1 : 0;
}

int SURVEYINSERT_GetIsTransferRunning()
{
    if (!gRunning) return 0;
    return gMessagesWaiting != 0 || gState != 0 ? 1 : 0;
}

int SURVEYINSERT_GetState() { return gState; }

bool SURVEYINSERT_WaitUntilReady(double timeoutSeconds)
{
    QElapsedTimer t;
    t.start();
    while (!(SURVEYINSERT_GetIsQueueEmpty() && SURVEYINSERT_GetIsReady())) {
        if (t.elapsed() > static_cast<qint64>(timeoutSeconds * 1000.0)) return false;
        // Queue callbacks and timers go on; the user's clicks and keys wait until the survey is
        // the main thread's again, since whatever they start may read it.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

std::uint32_t SURVEYINSERT_GetLostCount() { return gLost.load(); }

void SURVEYINSERT_SimulateFullQueue(bool full) { gSimulateFull = full; }
std::uint64_t SURVEYINSERT_NewOwnerKey() { return gNextOwnerKey++; }

int SURVEYINSERT_PlaceWaitingNow()
{
    if (!gRunning || !gStrays) return 0;
    if (gInputFlush) gInputFlush();
    // What was written has been taken by the insert thread within a few milliseconds; a thread
    // that is somehow stuck costs this wait once, not the survey.
    QElapsedTimer waited;
    waited.start();
    while (gInFlight.load() > 0 && waited.elapsed() < 2000) std::this_thread::sleep_for(1ms);
    if (!mainThreadIsFree()) return 0;
    std::lock_guard lock(gStrayMutex);
    return placeStraysLocked();
}

std::uint64_t SURVEYINSERT_GetPlacedCount() { return gStrayChanges.load(); }

void SURVEYINSERT_SetGaugeInputFlush(std::function<void()> flush) { gInputFlush = std::move(flush); }

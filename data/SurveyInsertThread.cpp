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
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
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
// Records placed for such objects wait to be sorted until their run is over: the objects after a
// record go into the last record, which a sort by date could make another (the user's newest).
// The run is over when no more have come for a while, or when a transfer starts. Guarded by
// gStrayMutex.
bool gStraySortPending = false;
std::atomic<int> gStrayRunQuietMs{5000};
QTimer *gStrayRunTimer = nullptr;  // main thread only; a child of gMainContext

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

bool insert(SurveyInsertItem &item)
{
    switch (item.eType) {
    case SURVEYINSERT_GROUP: {
        auto *g = std::get_if<SurveyGroup>(&item.object);
        if (!g) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::GROUP (%s)\r\n", g->name);
        g->mpoints = nullptr;
        return SURVEY_GroupInsert(g) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_MPOINT: {
        auto *p = std::get_if<SurveyMPoint>(&item.object);
        if (!p) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::MPOINT (%s)\r\n", p->name);
        int last = 0;
        SurveyGroup g{};
        if (SURVEY_GetLastGroupIndex(&last) != TSR_ERR_NONE || last < 1) {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error Group Index not Found! \r\n");
            return false;
        }
        if (SURVEY_GetGroupByIndex(&g, last) != TSR_ERR_NONE) {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error Group Object Not Found! \r\n");
            return false;
        }
        if (!g.mpoints || g.mpoints->empty()) {
            // The record takes its limits from its first reading.
            g.refThickness = p->measurement.refThickness;
            g.minThickness = p->measurement.minThickness;
            SURVEY_ReplaceGroupByIndex(&g, last);
        }
        return SURVEY_GroupMPointInsert(p) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_USERFIELD: {
        auto *f = std::get_if<SurveyUserField>(&item.object);
        if (!f) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::USERFIELD (%s)\r\n", f->name);
        return SURVEY_UserFieldInsert(f) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_BSCAN: {
        auto *b = std::get_if<SurveyBScan>(&item.object);
        if (!b) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::BSCAN (%s)\r\n", b->name);
        b->points = nullptr;
        return SURVEY_BScanInsert(b) == TSR_ERR_NONE;
    }
    case SURVEYINSERT_BSCAN_MPOINT: {
        auto *m = std::get_if<Measurement>(&item.object);
        if (!m) return false;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::BSCAN MPOINT\r\n");
        SurveyBScan b{};
        if (SURVEY_GetLastBScan(&b) != TSR_ERR_NONE) {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::Error BScan Not Found! \r\n");
            return false;
        }
        return SURVEY_BScanMPointInsert(b.points, m) == TSR_ERR_NONE;
    }
    default:
        return false;
    }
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

// Places objects that came with no transfer running, as a transfer would: points and user
// fields into the last record (a new one when the survey has none), B-scan readings into the
// last B-scan. Called with gStrayMutex held, by the one thread that has the survey.
void placeStraysLocked()
{
    std::vector<SurveyInsertItem> items;
    SurveyInsertItem waiting;
    while (gStrays && gStrays->tryRead(waiting)) items.push_back(std::move(waiting));
    if (items.empty()) return;
    int placed = 0, records = 0, notPlaced = 0;
    for (SurveyInsertItem &item : items) {
        const bool partOfRecord = item.eType == SURVEYINSERT_MPOINT || item.eType == SURVEYINSERT_USERFIELD;
        if (partOfRecord && SURVEY_GetNumberOfGroups() == 0) {
            if (makeRecordFor(item)) ++records;
        }
        if (insert(item)) {
            ++placed;
            if (item.eType == SURVEYINSERT_GROUP) ++records;
        } else {
            ++notPlaced;
        }
    }
    if (records > 0) gStraySortPending = true;
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    if (placed > 0)
        LogPrintf("Survey Insert: %d %s the gauge sent with no transfer running %s added", placed,
                  placed == 1 ? "object" : "objects", placed == 1 ? "was" : "were");
    if (notPlaced > 0)
        LogPrintf("Survey Insert: %d objects the gauge sent with no transfer running had nothing to go into "
                  "(B-scan readings without a B-scan); not added",
                  notPlaced);
}

// Ends a run of objects that came with no transfer running, as a transfer ends: the records it
// made take their place by date. Called with gStrayMutex held, by the thread that has the survey.
void endStrayRunLocked()
{
    if (!gStraySortPending) return;
    gStraySortPending = false;
    sortPlacedRecords(true);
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
    // Every placement restarts the wait for the run's end.
    if (gStraySortPending && gStrayRunTimer) gStrayRunTimer->start(gStrayRunQuietMs.load());
}

// Main thread, when no object has come for a while: the run is over.
void endStrayRunOnMainThread()
{
    if (!mainThreadIsFree()) {
        gStrayRunTimer->start(kStrayRetryMs);
        return;
    }
    std::lock_guard lock(gStrayMutex);
    // Objects that came meanwhile are placed first; their own placement would restart the wait,
    // but they are the run's last.
    placeStraysLocked();
    endStrayRunLocked();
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
        // The survey is this thread's from here on: what came before the transfer goes in first,
        // and ends its run.
        std::lock_guard lock(gStrayMutex);
        placeStraysLocked();
        endStrayRunLocked();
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
        SurveyInsertItem &item = e.item;
        if (item.eType < 1 || item.eType > 5 || std::holds_alternative<std::monostate>(item.object)) continue;
        if (gState == 0) {
            keepStray(std::move(item));
            continue;
        }
        // An object marks its kind of transfer as running.
        gState = item.eType <= SURVEYINSERT_USERFIELD ? SURVEYINSERT_MSG_RECORD_STARTED : SURVEYINSERT_MSG_BSCAN_STARTED;
        if (insert(item))
            ++gPlaced;
        else
            ++gLost;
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
    gStraySortPending = false;
    gStrayRunTimer = new QTimer(gMainContext);
    gStrayRunTimer->setSingleShot(true);
    QObject::connect(gStrayRunTimer, &QTimer::timeout, gMainContext, endStrayRunOnMainThread);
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
    delete gMainContext;  // and its timer
    gMainContext = nullptr;
    gStrayRunTimer = nullptr;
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
    const bool ok = !gSimulateFull && gQueue->write(std::move(e));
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
void SURVEYINSERT_SetStrayRunQuietMs(int ms) { gStrayRunQuietMs = ms > 0 ? ms : 5000; }

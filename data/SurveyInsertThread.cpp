#include "data/SurveyInsertThread.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "platform/DebugOut.h"
#include "platform/TSQ.h"
#include "platform/ThreadHints.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One queue carries the objects and the transfer messages in the order they were written, so
// the thread always knows which transfer an object belongs to. An object is placed only while a
// transfer announced before it runs; anything else (records a gauge sends unasked, the tail of
// a stream after its stop) is dropped. So the survey changes here only inside a transfer, while
// the producer holds the user interface in its modal panel and the views wait for its end.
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
int gStrays = 0;

void endTransfer(bool records)
{
    Survey *s = SURVEY_Get();
    if (records && s && !s->groups.empty()) {
        LogPrintf("Record MPoints Sorting..");
        SURVEY_MPoint_Sort(s, static_cast<int>(s->groups.size()));
    }
    SURVEY_SortByGroup(SURVEY_SORT_DATE_OLDEST_FIRST);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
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

// An object with no transfer to belong to. The first of a run is logged; the next transfer's
// start logs how many there were.
void dropStray(const SurveyInsertItem &item)
{
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewDataObject::eType=%d outside a transfer, dropped\r\n",
                                   item.eType);
    if (gStrays++ == 0)
        LogPrintf("Survey Insert: an object from the gauge arrived with no transfer running; dropped");
}

void applyMessage(int message)
{
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewTransferMessage::%s\r\n", SURVEYINSERT_TransferMessageName(message));
    switch (message) {
    case SURVEYINSERT_MSG_RECORD_STARTED:
    case SURVEYINSERT_MSG_BSCAN_STARTED:
        if (gStrays > 1) LogPrintf("Survey Insert: %d objects arrived with no transfer running; dropped", gStrays);
        gStrays = 0;
        gState = message;
        break;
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
            dropStray(item);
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
    gPlaced = gStrays = 0;
    gGroupRefused = gBScanRefused = false;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread Running");
    try {
        gQueue = std::make_unique<platform::TSQ<Entry>>(100, platform::TSQBehaviour::Growing);
        gThread = std::make_unique<QThread>();
    } catch (const std::bad_alloc &) {
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread::TSQ Error");
        LogPrintf("Survey insert thread not started: its queues could not be created");
        gQueue.reset();
        return TSR_ERR_QUEUE_CREATE;
    }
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

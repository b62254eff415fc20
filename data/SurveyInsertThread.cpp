#include "data/SurveyInsertThread.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
#include "platform/DebugOut.h"
#include "platform/EventLoop.h"
#include "platform/TSQ.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <thread>

#include <atomic>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

std::unique_ptr<platform::TSQ<SurveyInsertItem>> gObjects;
std::unique_ptr<platform::TSQ<int>> gMessages;
std::unique_ptr<QThread> gThread;
QObject *gContext = nullptr;  // lives in the insert thread; deleted there
std::atomic<int> gState{0};
std::atomic<bool> gRunning{false};
// Set by an object that arrived with no transfer announced: such a transfer ends by itself
// after its drain, since no stop message will come for it.
bool gImplicitTransfer = false;
// Producers' record and B-scan writes that failed: their points are refused until the next
// record (or B-scan) gets through.
std::atomic<bool> gGroupRefused{false};
std::atomic<bool> gBScanRefused{false};
std::atomic<bool> gSimulateFull{false};
std::atomic<std::uint32_t> gLost{0};

void endTransfer(bool records, const char *endLine, int count, bool withCount)
{
    Survey *s = SURVEY_Get();
    if (records && s && !s->groups.empty()) {
        LogPrintf("Record MPoints Sorting..");
        SURVEY_MPoint_Sort(s, static_cast<int>(s->groups.size()));
    }
    SURVEY_SortByGroup(SURVEY_SORT_DATE_OLDEST_FIRST);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    gImplicitTransfer = false;
    if (withCount)
        LogPrintf("%s [%d]", endLine, count);
    else
        LogPrintf("%s", endLine);
    // Ready last: whoever waits for it finds the transfer's work all done.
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

// Takes the next object, waiting at most 20 ms for one. The wait sleeps in short slices instead
// of blocking on the queue: while a gauge streams a record, objects come every millisecond or
// so, and being woken for each would cost more than inserting it. An object waits at most one
// slice.
bool readWithin20ms(SurveyInsertItem &item)
{
    using clock = std::chrono::steady_clock;
    constexpr auto kSlice = 4ms;
    const auto deadline = clock::now() + 20ms;
    for (;;) {
        if (!gObjects) return false;
        if (gObjects->tryRead(item)) return true;
        const auto left = deadline - clock::now();
        if (left <= clock::duration::zero()) return false;
        std::this_thread::sleep_for(left < kSlice ? left : kSlice);
    }
}

void cbNewDataObject()
{
    int count = 0;
    SurveyInsertItem item;
    while (readWithin20ms(item)) {
        if (item.eType < 1 || item.eType > 5 || std::holds_alternative<std::monostate>(item.object)) continue;
        const int state = gState;
        if (state != 2 && state != 4) {
            const int running = item.eType <= SURVEYINSERT_USERFIELD ? 1 : 3;
            if (state == 0) gImplicitTransfer = true;
            gState = running;
        }
        if (insert(item))
            ++count;
        else
            ++gLost;
    }
    const int state = gState;
    // A stopped transfer ends after its drain even when the drain placed nothing; a transfer
    // nobody announced ends after its drain too.
    if (state == 2 || state == 4 || ((state == 1 || state == 3) && gImplicitTransfer))
        endTransfer(state == 1 || state == 2, "Survey Insert Ended", count, true);
}

void cbNewTransferMessage()
{
    int message = 0;
    if (!gMessages || !gMessages->tryRead(message)) return;
    switch (message) {
    case SURVEYINSERT_MSG_RECORD_STARTED:
    case SURVEYINSERT_MSG_BSCAN_STARTED:
        gState = message;
        gImplicitTransfer = false;
        break;
    case SURVEYINSERT_MSG_RECORD_STOPPED:
        if (!gObjects->empty()) {
            gState = 2;
        } else {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewTransferMessage::Update SurveyView (RECORD)\r\n");
            endTransfer(true, "Record Survey Insert Ended", 0, false);
        }
        break;
    case SURVEYINSERT_MSG_BSCAN_STOPPED:
        if (!gObjects->empty()) {
            gState = 4;
        } else {
            platform::PLATFORM_DebugPrintf("SURVEYINSERT_cbNewTransferMessage::Update SurveyView (BSCAN)\r\n");
            endTransfer(false, "BScan Survey Insert Ended", 0, false);
        }
        break;
    default:
        break;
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
    gImplicitTransfer = false;
    gGroupRefused = gBScanRefused = false;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread Running");
    try {
        gObjects = std::make_unique<platform::TSQ<SurveyInsertItem>>(100, platform::TSQBehaviour::Growing);
        gMessages = std::make_unique<platform::TSQ<int>>(2, platform::TSQBehaviour::Fixed);
        gThread = std::make_unique<QThread>();
    } catch (const std::bad_alloc &) {
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread::TSQ Error");
        LogPrintf("Survey insert thread not started: its queues could not be created");
        gObjects.reset();
        gMessages.reset();
        return TSR_ERR_QUEUE_CREATE;
    }
    gThread->setObjectName(QStringLiteral("SurveyInsert"));
    gThread->start();
    gContext = new QObject();
    gContext->moveToThread(gThread.get());
    QObject::connect(gThread.get(), &QThread::finished, gContext, &QObject::deleteLater);
    // Both callbacks run in the insert thread's own loop, one at a time.
    gObjects->installCallback(gContext, cbNewDataObject);
    gMessages->installCallback(gContext, cbNewTransferMessage);
    gRunning = true;
    return TSR_ERR_NONE;
}

int SURVEYINSERT_Destroy()
{
    if (!gThread) return TSR_ERR_NONE;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_Thread::Terminating");
    gRunning = false;
    gObjects->uninstallCallback();
    gMessages->uninstallCallback();
    gThread->quit();
    gThread->wait();
    gThread.reset();
    gContext = nullptr;
    gObjects.reset();
    gMessages.reset();
    gState = 0;
    return TSR_ERR_NONE;
}

int SURVEYINSERT_WriteObject(const SurveyInsertItem *item)
{
    if (!item) return TSR_ERR_QUEUE_FULL;
    if (!gObjects || !gRunning) {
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
    const bool ok = !gSimulateFull && gObjects->write(*item);
    if (item->eType == SURVEYINSERT_GROUP) gGroupRefused = !ok;
    if (item->eType == SURVEYINSERT_BSCAN) gBScanRefused = !ok;
    if (!ok) {
        ++gLost;
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject::Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteObject:: eType=%d (ITEMS_IN_QUEUE = %d)\r\n", item->eType,
                                   static_cast<int>(gObjects->count()));
    return TSR_ERR_NONE;
}

int SURVEYINSERT_WriteTransferMessage(int message)
{
    if (!gMessages || !gRunning || !gMessages->write(message)) {
        platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteTransferMessage:: Err Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    // A new transfer starts with a clean slate for refused records.
    if (message == SURVEYINSERT_MSG_RECORD_STARTED || message == SURVEYINSERT_MSG_BSCAN_STARTED)
        gGroupRefused = gBScanRefused = false;
    platform::PLATFORM_DebugPrintf("SURVEYINSERT_WriteTransferMessage::%s (ITEMS_IN_QUEUE = %d)\r\n",
                                   SURVEYINSERT_TransferMessageName(message), static_cast<int>(gMessages->count()));
    return TSR_ERR_NONE;
}

int SURVEYINSERT_GetIsQueueEmpty() { return !gObjects || gObjects->empty() ? 1 : 0; }

int SURVEYINSERT_GetIsReady()
{
    if (!gRunning || !gMessages) return 0;
    return gMessages->empty() && gState == 0 ? 1 : 0;
}

int SURVEYINSERT_GetState() { return gState; }

bool SURVEYINSERT_WaitUntilReady(double timeoutSeconds)
{
    QElapsedTimer t;
    t.start();
    while (!(SURVEYINSERT_GetIsQueueEmpty() && SURVEYINSERT_GetIsReady())) {
        if (t.elapsed() > static_cast<qint64>(timeoutSeconds * 1000.0)) return false;
        platform::PLATFORM_DelayProcessingEvents(0.01);
    }
    return true;
}

std::uint32_t SURVEYINSERT_GetLostCount() { return gLost.load(); }

void SURVEYINSERT_SimulateFullQueue(bool full) { gSimulateFull = full; }

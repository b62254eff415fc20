/*
 * Tests the two cross-thread transfer queues and the record-transfer counters that write into one
 * of them. The event queue carries RecXferEvent progress reports. The file-list queue carries
 * shared handles to lists of gauge file entries. The tests check each queue with no queue open,
 * when full, after a flush, and when written from another thread and read back through its
 * callback. drainEvents turns the event queue into comparable Ev values, and the RecXferQueueTest
 * fixture opens the queue and idles the counters, so each counter test traces its RXMSGHANDLER
 * calls into an exact event sequence.
 */
#include "link/TransferQueues.h"

#include "data/TsrError.h"
#include "tests/link/LinkTestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Flat copy of the RecXferEvent fields these tests compare; the defaulted == lets whole sequences
// be checked with EXPECT_EQ, and the brace lists in the expectations follow this field order:
// type, header count, point count, percent, message id.
struct Ev {
    std::int32_t type, headers, points, percent;
    std::uint16_t id;
    bool operator==(const Ev &) const = default;
};

// Reads until ReadMessage returns anything but TSR_ERR_NONE (an empty queue or no queue at all),
// so it doubles as a way to throw away leftover events; the result keeps queue order.
std::vector<Ev> drainEvents()
{
    std::vector<Ev> out;
    RecXferEvent e;
    while (RecXferEventTSQ_ReadMessage(&e) == TSR_ERR_NONE)
        out.push_back({e.eType, e.lHeaderCount, e.lPointCount, e.lPercent, e.usMessageId});
    return out;
}

// A transfer panel's event queue, open for the test; its callback is not what these tests look at.
class RecXferQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The event queue refuses a null callback (see EventQueueNeedsACallback), so an empty
        // lambda stands in.
        ASSERT_EQ(RecXferEventTSQ_Create([] {}), TSR_ERR_NONE);
        RXMSGHANDLER_RecordTransfer_Ended();  // counters are module state: start each test idle
        // Ended can itself write a RECXFER_ENDED event, so whatever it or an earlier test left is
        // drained before the test body runs.
        drainEvents();
    }
    // Discarding here lets a later test begin with no event queue open.
    void TearDown() override { RecXferEventTSQ_Discard(); }
};

// Builds n entries named "F0", "F1", …; make_shared of a sized vector value-initialises each
// entry, which is why fields such as ucFlags read back as 0, and snprintf cuts a name to
// GAUGEFILE_NAME_LEN including its terminator.
ListHandle<GaugeFileEntry> makeList(int n)
{
    auto list = std::make_shared<std::vector<GaugeFileEntry>>(n);
    for (int i = 0; i < n; ++i) std::snprintf((*list)[i].acFileName, GAUGEFILE_NAME_LEN, "F%d", i);
    return list;
}

} // namespace

TEST(TransferQueues, WithoutQueuesWritesAreDroppedAndReadsSayNoQueue)
{
    // Both queues are closed first: with no event queue a write reports TSR_ERR_QUEUE_FULL, while
    // every read or flush reports TSR_ERR_QUEUE_CREATE.
    RecXferEventTSQ_Discard();
    FileListTransferTSQ_Discard();
    RecXferEvent ev{};
    ev.eType = RECXFER_COMMAND_ACKED;
    EXPECT_EQ(RecXferEventTSQ_WriteMessage(&ev), TSR_ERR_QUEUE_FULL);
    EXPECT_EQ(RecXferEventTSQ_ReadMessage(&ev), TSR_ERR_QUEUE_CREATE);

    auto list = makeList(1);
    // The list was moved into the message, so the weak_ptr expires only if the failed write
    // dropped the last reference.
    std::weak_ptr<std::vector<GaugeFileEntry>> watch = list;
    EXPECT_EQ(FileListTransferTSQ_WriteMessage({FILELIST_RECORD_FILES, std::move(list)}),
              TSR_ERR_QUEUE_CREATE);
    EXPECT_TRUE(watch.expired()) << "a list that could not be queued is released";
    FileListTransferMessage m;
    EXPECT_EQ(FileListTransferTSQ_ReadMessage(&m), TSR_ERR_QUEUE_CREATE);
    EXPECT_EQ(FileListTransferTSQ_FlushAll(), TSR_ERR_QUEUE_CREATE);

    // The counters still follow the transfer, so a panel opened later sees the right totals.
    RXMSGHANDLER_RecordTransfer_Start();
    RXMSGHANDLER_RecordTransfer_AddedHeader();
    // A header after Start moves the state to RECEIVING even though no event could be queued.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_RECEIVING);
    // Returns the module-wide counters to idle so the next test does not inherit this transfer.
    RXMSGHANDLER_RecordTransfer_Ended();
}

TEST(TransferQueues, EventQueueNeedsACallback)
{
    EXPECT_EQ(RecXferEventTSQ_Create(nullptr), TSR_ERR_FAILED);
}

TEST(TransferQueues, FileListQueueHoldsTwoListsAndPassesThemOn)
{
    // Unlike the event queue, this one accepts a null callback; it holds two messages, so the
    // third write below is refused.
    ASSERT_EQ(FileListTransferTSQ_Create(nullptr), TSR_ERR_NONE);
    EXPECT_EQ(FileListTransferTSQ_WriteMessage({FILELIST_RECORD_FILES, makeList(3)}), TSR_ERR_NONE);
    EXPECT_EQ(FileListTransferTSQ_WriteMessage({FILELIST_BSCAN_FILES, makeList(1)}), TSR_ERR_NONE);

    auto third = makeList(5);
    std::weak_ptr<std::vector<GaugeFileEntry>> watch = third;
    EXPECT_EQ(FileListTransferTSQ_WriteMessage({FILELIST_RECORD_FILES, std::move(third)}),
              TSR_ERR_QUEUE_FULL);
    // The rejected list was freed rather than kept anywhere.
    EXPECT_TRUE(watch.expired());

    FileListTransferMessage m;
    // Reads are first in, first out: the first message is the three-entry record list.
    ASSERT_EQ(FileListTransferTSQ_ReadMessage(&m), TSR_ERR_NONE);
    EXPECT_EQ(m.eListKind, FILELIST_RECORD_FILES);
    ASSERT_TRUE(m.hList);
    ASSERT_EQ(m.hList->size(), 3u);
    EXPECT_STREQ((*m.hList)[2].acFileName, "F2");
    EXPECT_EQ((*m.hList)[2].ucFlags, 0);

    // FlushAll drops the BSCAN list still waiting, so the next read finds the queue empty.
    EXPECT_EQ(FileListTransferTSQ_FlushAll(), TSR_ERR_NONE);
    EXPECT_EQ(FileListTransferTSQ_ReadMessage(&m), TSR_ERR_QUEUE_EMPTY);
    FileListTransferTSQ_Discard();
}

TEST(TransferQueues, FileListCallbackRunsOnTheCreatingThread)
{
    std::vector<std::size_t> sizes;
    bool onMain = true;
    // The callback checks that it runs on the QCoreApplication thread and drains every message,
    // recording 0 for a null list handle.
    ASSERT_EQ(FileListTransferTSQ_Create([&] {
                  onMain = onMain &&
                           QThread::currentThread() == QCoreApplication::instance()->thread();
                  FileListTransferMessage m;
                  while (FileListTransferTSQ_ReadMessage(&m) == TSR_ERR_NONE)
                      sizes.push_back(m.hList ? m.hList->size() : 0);
              }),
              TSR_ERR_NONE);
    // The write comes from a plain std::thread, and the join ensures it has happened before the
    // main thread starts pumping events.
    std::thread decoder([] { FileListTransferTSQ_WriteMessage({FILELIST_BSCAN_FILES, makeList(4)}); });
    decoder.join();
    // The callback is run on the main thread, so events are pumped until it has recorded a size.
    EXPECT_TRUE(linktest::ProcessUntil([&] { return !sizes.empty(); }));
    EXPECT_EQ(sizes, std::vector<std::size_t>{4});
    EXPECT_TRUE(onMain);
    FileListTransferTSQ_Discard();
}

// Each AddedHeader raises the header count and resets the point count, and each AddedMPoint counts
// within the current header. SetNumMPoints(3) and SetNumHeaders(7) only report their argument and
// leave the counts alone, so ENDED reports the running 2 headers and 1 point, not 7. Start writes
// no event.
TEST_F(RecXferQueueTest, CountersWriteProgressEvents)
{
    RXMSGHANDLER_RecordTransfer_Start();
    RXMSGHANDLER_RecordTransfer_SetNumMPoints(3);
    RXMSGHANDLER_RecordTransfer_AddedHeader();
    for (int i = 0; i < 3; ++i) RXMSGHANDLER_RecordTransfer_AddedMPoint();
    RXMSGHANDLER_RecordTransfer_AddedHeader();
    RXMSGHANDLER_RecordTransfer_AddedMPoint();
    RXMSGHANDLER_RecordTransfer_SetNumHeaders(7);
    RXMSGHANDLER_RecordTransfer_Ended();

    const std::vector<Ev> expected = {
        {RECXFER_SET_NUM_MPOINTS, 0, 3, 0, 0},
        {RECXFER_ADDED_HEADER, 1, 0, 0, 0},
        {RECXFER_ADDED_MPOINT, 1, 1, 0, 0},
        {RECXFER_ADDED_MPOINT, 1, 2, 0, 0},
        {RECXFER_ADDED_MPOINT, 1, 3, 0, 0},
        {RECXFER_ADDED_HEADER, 2, 0, 0, 0},
        {RECXFER_ADDED_MPOINT, 2, 1, 0, 0},
        {RECXFER_SET_NUM_HEADERS, 7, 0, 0, 0},
        {RECXFER_ENDED, 2, 1, 0, 0},
    };
    EXPECT_EQ(drainEvents(), expected);
    // Ended returns the state to IDLE.
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_IDLE);
}

// A file percent alone moves a started transfer to RECEIVING; its events carry only the percent,
// and it leaves the header count untouched, so the later header reports 1 header and 0 points.
TEST_F(RecXferQueueTest, FilePercentCountsAsDataAndCarriesOnlyThePercent)
{
    RXMSGHANDLER_RecordTransfer_Start();
    RXMSGHANDLER_RecordTransfer_SetFilePercent(40);
    EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), RECORD_TRANSFER_RECEIVING);
    RXMSGHANDLER_RecordTransfer_SetFilePercent(100);
    RXMSGHANDLER_RecordTransfer_AddedHeader();
    RXMSGHANDLER_RecordTransfer_Ended();
    const std::vector<Ev> expected = {
        {RECXFER_FILE_PERCENT, 0, 0, 40, 0},
        {RECXFER_FILE_PERCENT, 0, 0, 100, 0},
        {RECXFER_ADDED_HEADER, 1, 0, 0, 0},
        {RECXFER_ENDED, 1, 0, 0, 0},
    };
    EXPECT_EQ(drainEvents(), expected);
}

// Each case sets up a state and then runs the end-of-transfer check. Only a receiving transfer is
// ended: it reports ENDED with its counts (1 header, 2 points) and returns to IDLE. A transfer
// that is started but has no data stays STARTED and writes nothing.
TEST_F(RecXferQueueTest, StatusEndsOnlyATransferThatHasReceivedData)
{
    struct Case {
        const char *name;
        void (*before)();
        std::int32_t stateAfter;
        std::vector<Ev> events;
    };
    const Case cases[] = {
        {"idle", [] {}, RECORD_TRANSFER_IDLE, {}},
        {"started, nothing yet", [] { RXMSGHANDLER_RecordTransfer_Start(); },
         RECORD_TRANSFER_STARTED, {}},
        {"receiving",
         [] {
             RXMSGHANDLER_RecordTransfer_Start();
             RXMSGHANDLER_RecordTransfer_AddedHeader();
             RXMSGHANDLER_RecordTransfer_AddedMPoint();
             RXMSGHANDLER_RecordTransfer_AddedMPoint();
             // Drops the setup's own progress events so that only the check's event is compared.
             drainEvents();
         },
         RECORD_TRANSFER_IDLE, {{RECXFER_ENDED, 1, 2, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counters are module state, so each case starts from idle with an empty queue.
        RXMSGHANDLER_RecordTransfer_Ended();
        drainEvents();
        c.before();
        RXMSGHANDLER_CheckForEndOfRecordTransfer();
        EXPECT_EQ(RXMSGHANDLER_RecordTransfer_GetState(), c.stateAfter);
        EXPECT_EQ(drainEvents(), c.events);
    }
}

TEST_F(RecXferQueueTest, EventQueueGrowsForALongTransfer)
{
    RXMSGHANDLER_RecordTransfer_Start();
    RXMSGHANDLER_RecordTransfer_AddedHeader();
    // One header plus 250 points gives 251 events written with no read in between, so the queue
    // must hold at least that many unread events without refusing any.
    for (int i = 0; i < 250; ++i) RXMSGHANDLER_RecordTransfer_AddedMPoint();
    const std::vector<Ev> events = drainEvents();
    ASSERT_EQ(events.size(), 251u);
    EXPECT_EQ(events.back(), (Ev{RECXFER_ADDED_MPOINT, 1, 250, 0, 0}));
}

TEST_F(RecXferQueueTest, CallbackOnMainThreadSeesEventsWrittenByTheDispatchThread)
{
    // Replaces the fixture's queue with one whose callback collects events by draining the queue
    // itself.
    RecXferEventTSQ_Discard();
    std::vector<Ev> seen;
    ASSERT_EQ(RecXferEventTSQ_Create([&] {
                  for (const Ev &e : drainEvents()) seen.push_back(e);
              }),
              TSR_ERR_NONE);
    // Only the type and message id are set; the zero-initialised counts arrive as 0 on the main
    // thread.
    std::thread dispatch([] {
        RecXferEvent ev{};
        ev.eType = RECXFER_COMMAND_FAILED;
        ev.usMessageId = 0x8207;
        RecXferEventTSQ_WriteMessage(&ev);
    });
    dispatch.join();
    ASSERT_TRUE(linktest::ProcessUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<Ev>{{RECXFER_COMMAND_FAILED, 0, 0, 0, 0x8207}}));
}

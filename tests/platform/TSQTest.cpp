/*
 * Tests the thread-safe queue TSQ: what a full queue does under each behaviour, timed reads and
 * stopWaiting across threads, and the callback that a write posts to the thread of a QObject
 * context. The callback runs on that context's thread, is posted again while items remain, stops
 * after uninstall or destruction, is skipped by quiet writes, can be batched by an interval, and
 * may also wait for more items inside itself. drain empties a queue without waiting; processUntil
 * pumps the main loop so that callbacks posted to main can run.
 */
#include "platform/TSQ.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using platform::TSQ;
using platform::TSQBehaviour;

namespace {
// Reads without waiting until tryRead fails, so the result is the queue's contents in order.
std::vector<int> drain(TSQ<int> &q)
{
    std::vector<int> out;
    int v;
    while (q.tryRead(v)) out.push_back(v);
    return out;
}

// Pumps the event loop so posted callbacks run; the 5 s limit turns a lost delivery into a failure
// rather than a hang.
void processUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

TEST(TSQ, BehavioursWhenFull)
{
    struct Case {
        TSQBehaviour behaviour;
        bool thirdWriteOk;
        std::vector<int> contents;
    };
    // Capacity 2, third write: Fixed refuses it and keeps 1,2; Growing enlarges and keeps all
    // three; Discarding drops the oldest (1) and accepts.
    const Case cases[] = {
        {TSQBehaviour::Fixed, false, {1, 2}},
        {TSQBehaviour::Growing, true, {1, 2, 3}},
        {TSQBehaviour::Discarding, true, {2, 3}},
    };
    for (const Case &c : cases) {
        TSQ<int> q(2, c.behaviour);
        EXPECT_TRUE(q.write(1));
        EXPECT_TRUE(q.write(2));
        // 99 cannot be a real count here, so the check below proves that Discarding wrote the
        // dropped count.
        std::size_t dropped = 99;
        EXPECT_EQ(q.write(3, &dropped), c.thirdWriteOk);
        if (c.behaviour == TSQBehaviour::Discarding) {
            EXPECT_EQ(dropped, 1u);
        }
        EXPECT_EQ(drain(q), c.contents);
    }
}

TEST(TSQ, ReadWithTimeOutWaitsForAWriter)
{
    TSQ<int> q(4, TSQBehaviour::Fixed);
    int v = 0;
    // Empty queue: the timed read gives up after about 20 ms and reports false.
    EXPECT_FALSE(q.read(v, std::chrono::milliseconds(20)));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        q.write(7);
    });
    // The writer waits 30 ms, so this read must really block and be woken by the write.
    EXPECT_TRUE(q.read(v, std::chrono::milliseconds(5000)));
    EXPECT_EQ(v, 7);
    writer.join();
}

// A reader being stopped is woken from a long wait, and never waits again; items still waiting
// stay readable, and a wait with one waiting still says so.
TEST(TSQ, StopWaitingWakesAReaderAndLaterWaitsReturnAtOnce)
{
    TSQ<int> q(4, TSQBehaviour::Fixed);
    std::atomic<int> woke{0};
    std::thread reader([&] {
        // An hour: only the stop can end this wait within the test's time.
        if (!q.waitForItem(std::chrono::hours(1))) woke = 1;
    });
    // Most likely inside its wait by now; a stop that comes first must end the wait all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.stopWaiting();
    reader.join();
    EXPECT_EQ(woke.load(), 1);

    int v = 0;
    // After stopWaiting an empty read returns false at once instead of waiting an hour.
    EXPECT_FALSE(q.read(v, std::chrono::hours(1)));
    ASSERT_TRUE(q.write(3));
    // With an item waiting, waitForItem still reports true after the stop.
    EXPECT_TRUE(q.waitForItem(std::chrono::hours(1)));
    EXPECT_TRUE(q.read(v, std::chrono::hours(1)));
    EXPECT_EQ(v, 3);
}

TEST(TSQ, CallbackRunsOnMainThreadForWritesFromAnotherThread)
{
    QObject context;
    TSQ<int> q(100, TSQBehaviour::Fixed);
    std::vector<int> got;
    bool onMain = true;
    q.installCallback(&context, [&] {
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        int v;
        // Takes one item per run: the queue keeps calling back while items wait.
        if (q.tryRead(v)) got.push_back(v);
    });
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) q.write(i);
    });
    writer.join();
    // Writes happen on another thread but the context lives on main, so nothing arrives until the
    // main loop is pumped.
    processUntil([&] { return got.size() == 50; });
    ASSERT_EQ(got.size(), 50u);
    EXPECT_TRUE(onMain);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);
}

TEST(TSQ, CallbackRunsOnAWorkerThreadLoop)
{
    QThread worker;
    worker.start();
    QObject context;
    // Moving the context puts the callback on the worker's own event loop, so main only sleeps
    // below and pumps nothing.
    context.moveToThread(&worker);
    TSQ<int> q(10, TSQBehaviour::Growing);
    std::atomic<int> sum{0};
    std::atomic<bool> rightThread{true};
    q.installCallback(&context, [&] {
        if (QThread::currentThread() != &worker) rightThread = false;
        int v;
        while (q.tryRead(v)) sum += v;
    });
    // 1+2+...+10 = 55, reached only when every item has been read once.
    for (int i = 1; i <= 10; ++i) q.write(i);
    QElapsedTimer t;
    t.start();
    while (sum != 55 && t.elapsed() < 5000) QThread::msleep(5);
    EXPECT_EQ(sum.load(), 55);
    EXPECT_TRUE(rightThread);
    q.uninstallCallback();
    worker.quit();
    worker.wait();
    // Uninstalls before stopping the worker, then moves the context back so it is destroyed on the
    // thread it belongs to.
    context.moveToThread(QCoreApplication::instance()->thread());
}

TEST(TSQ, NoCallbackAfterUninstallOrDestruction)
{
    QObject context;
    int calls = 0;
    {
        TSQ<int> q(4, TSQBehaviour::Fixed);
        q.installCallback(&context, [&] { ++calls; });
        q.write(1);  // posted, but the queue dies before the loop runs
    }
    TSQ<int> q2(4, TSQBehaviour::Fixed);
    q2.installCallback(&context, [&] { ++calls; });
    q2.uninstallCallback();
    q2.write(1);
    // Two passes give any posted callback every chance to run before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(TSQ, QuietWritesWaitForTheNextCallbackInOrder)
{
    QObject context;
    TSQ<int> q(4, TSQBehaviour::Discarding);
    std::vector<int> got;
    int runs = 0;
    q.installCallback(&context, [&] {
        ++runs;
        int v;
        while (q.tryRead(v)) got.push_back(v);
    });
    // Quiet writes store items but post no callback.
    q.writeQuiet(1);
    q.writeQuiet(2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "quiet writes run no callback";
    // One normal write posts a single callback, which drains the two quiet items before the new
    // one.
    q.write(3);
    processUntil([&] { return got.size() == 3; });
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(runs, 1);
}

TEST(TSQ, CallbackIntervalBatchesAFastStreamAndDeliversItsTail)
{
    QObject context;
    TSQ<int> q(100, TSQBehaviour::Growing);
    // 60 writes at 5 ms spacing span about 300 ms, so a 200 ms interval allows only a few runs.
    q.setCallbackInterval(200);
    std::vector<int> got;
    int runs = 0;
    q.installCallback(&context, [&] {
        ++runs;
        int v;
        while (q.tryRead(v)) got.push_back(v);
    });
    // 60 items over about 300 ms from another thread, then nothing: the last ones must still
    // arrive without a further write.
    std::thread writer([&] {
        for (int i = 0; i < 60; ++i) {
            q.write(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The first wait runs while the writer is still writing; the second, after the join, covers a
    // tail that can only arrive by the interval's own timer.
    processUntil([&] { return got.size() == 60; });
    writer.join();
    processUntil([&] { return got.size() == 60; });
    ASSERT_EQ(got.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(got[i], i);
    EXPECT_LE(runs, 5) << "one run per interval, not one per item";
}

TEST(TSQ, ACallbackThatWaitsForMoreItselfLosesNothing)
{
    // The reader drains inside its callback with a timed read, as the worker threads do; while
    // it waits, writes wake it instead of posting the callback again.
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    TSQ<int> q(10, TSQBehaviour::Growing);
    std::vector<int> got;
    std::mutex gotMutex;
    q.installCallback(&context, [&] {
        int v;
        // The 5 ms timed read keeps the callback waiting inside itself, so writes during the wait
        // wake it rather than post another call.
        while (q.read(v, std::chrono::milliseconds(5))) {
            std::lock_guard lock(gotMutex);
            got.push_back(v);
        }
    });
    for (int i = 0; i < 300; ++i) {
        q.write(i);
        // Every seventh item pauses 0, 4 or 8 ms (i = 0, 7, 14 gives i%3*4 = 0, 4, 8); the 8 ms
        // pause outlasts the 5 ms read, so the callback leaves its loop and must be posted again.
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 * 4));
    }
    QElapsedTimer t;
    t.start();
    auto count = [&] {
        // got is filled on the worker and counted on main, so both sides take the mutex.
        std::lock_guard lock(gotMutex);
        return got.size();
    };
    while (count() < 300 && t.elapsed() < 5000) QThread::msleep(5);
    q.uninstallCallback();
    worker.quit();
    worker.wait();
    context.moveToThread(QCoreApplication::instance()->thread());
    // Every item arrives exactly once and in write order, whether it came through a wake-up or a
    // fresh callback.
    ASSERT_EQ(got.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(got[i], i);
}

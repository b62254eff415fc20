// The hand-over hints put to the test: one thread writes gX and hands work to another through the
// real queue; the other reads gX. Each case is one run of this program (HandOverProbe <case>),
// started by ThreadHintsTest, which reads what ThreadSanitizer says about it:
//   read-before-run       the reader has not run the call that carries the write yet, but has
//                         posted a call of its own elsewhere meanwhile: a race to report;
//   read-in-earlier-call  the reader runs a call queued before the write, while the call that
//                         carries the write waits behind it: a race to report;
//   read-at-run           the reader reads in the run of the call that carries the write: clean;
//   read-at-drop          the call that carries the write never runs and is dropped; its capture
//                         reads when it is destroyed: clean;
//   thread-body           a thread made by PLATFORM_CreateThread writes, main reads with nothing
//                         between: a race to report (the checker sees into the thread's body).
//   copy-race             as thread-body, but the write and the read are copies through the C
//                         library's memcpy: a race to report (calls made from our own code are
//                         checked, only those from the uninstrumented libraries are not);
//   lock-order            two mutexes taken in one order on one thread and in the other on
//                         another, one after the other: a possible deadlock to report.
// The threads wait for each other on relaxed atomics, which order nothing for the checker, so
// every ordering it finds comes from the queue. Prints "done" when every step was taken.

#include "platform/TSQ.h"
#include "platform/ThreadHints.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using platform::TSQ;
using platform::TSQBehaviour;

namespace {

int gX = 0;      // the data handed over
int gSeen = 0;   // what the reader found

std::atomic<bool> gBusy{false};    // the reader is inside its first call
std::atomic<bool> gPosted{false};  // the writer has written gX and posted
std::atomic<bool> gDone{false};    // the reader has taken every step

void fail(const char *what)
{
    std::fprintf(stderr, "HandOverProbe: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

void waitFor(const std::atomic<bool> &flag, const char *what)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load(std::memory_order_relaxed)) {
        if (std::chrono::steady_clock::now() > until) fail(what);
        std::this_thread::yield();
    }
}

void waitOnMainFor(const std::atomic<bool> &flag, const char *what)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load(std::memory_order_relaxed)) {
        if (std::chrono::steady_clock::now() > until) fail(what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void setFlag(std::atomic<bool> &flag) { flag.store(true, std::memory_order_relaxed); }

// The reader: a thread with its own event loop, known to the checker to end before main goes on.
struct Reader {
    QThread thread;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    Reader()
    {
        context->moveToThread(&thread);
        platform::PLATFORM_HandOverAtEnd(&thread);
        thread.start();
    }
    ~Reader()
    {
        thread.quit();
        thread.wait();
        platform::PLATFORM_HandedOver(&thread);
    }
};

enum class Read { BeforeRun, InEarlierCall, AtRun };

// Main writes gX while the reader is busy in a call from `busy`, then writes to `carrier`, whose
// callback runs on the reader. The busy call waits for that, then:
//  - BeforeRun: posts once to main through `toMain`, and reads gX itself;
//  - AtRun: posts once to main the same way, and leaves gX to the carrier's run;
//  - InEarlierCall: main has also written to `early` just before gX; the busy call runs the calls
//    waiting for its thread at once (back in its event loop, the loop's own wake-up would order
//    it after every post), so the run from `early` reads gX while the carrier's waits behind it.
void queuedWrite(Read read)
{
    Reader reader;
    QObject mainContext;
    TSQ<int> toMain(4, TSQBehaviour::Growing);
    toMain.installCallback(&mainContext, [&] {
        int v;
        while (toMain.tryRead(v)) {}
    });

    TSQ<int> busy(4, TSQBehaviour::Growing);
    busy.installCallback(reader.context.get(), [&] {
        int v;
        if (!busy.tryRead(v)) return;
        setFlag(gBusy);
        waitFor(gPosted, "the writer never posted");
        if (read == Read::InEarlierCall) {
            QCoreApplication::sendPostedEvents();
            return;
        }
        toMain.write(1);
        if (read == Read::BeforeRun) gSeen = gX;
    });

    TSQ<int> early(4, TSQBehaviour::Growing);
    early.installCallback(reader.context.get(), [&] {
        gSeen = gX;  // before taking anything from the queue
        int v;
        while (early.tryRead(v)) {}
    });

    TSQ<int> carrier(4, TSQBehaviour::Growing);
    carrier.installCallback(reader.context.get(), [&] {
        if (read == Read::AtRun) gSeen = gX;  // before taking anything from the queue
        int v;
        while (carrier.tryRead(v)) {}
        setFlag(gDone);
    });

    busy.write(1);
    waitFor(gBusy, "the reader never started its first call");
    if (read == Read::InEarlierCall) early.write(1);
    gX = 42;
    carrier.write(1);
    setFlag(gPosted);
    waitOnMainFor(gDone, "the call carrying the write never ran");
    busy.uninstallCallback();
    early.uninstallCallback();
    carrier.uninstallCallback();
}

// Reads gX when destroyed.
struct ReadsOnDestruction {
    bool armed = true;
    ReadsOnDestruction() = default;
    ReadsOnDestruction(ReadsOnDestruction &&o) noexcept { o.armed = false; }
    ReadsOnDestruction(const ReadsOnDestruction &o) = delete;
    ~ReadsOnDestruction()
    {
        if (armed) gSeen = gX;
    }
};

// A writer thread posts a call to a context whose thread never runs; main drops the call by
// deleting the context, and the call's capture reads gX as it goes.
void droppedCall()
{
    QThread neverStarted;
    auto context = std::make_unique<QObject>();
    context->moveToThread(&neverStarted);
    std::atomic<bool> ran{false};
    std::thread writer([target = context.get(), &ran] {
        gX = 42;
        platform::PLATFORM_QueueCall(target, [&ran, probe = ReadsOnDestruction()] {
            (void)probe;
            setFlag(ran);
        });
        setFlag(gPosted);
    });
    waitFor(gPosted, "the writer never posted");
    context.reset();
    writer.join();
    if (ran.load()) fail("the dropped call ran");
}

// The thread writes gX; main, once it knows (through a relaxed flag), reads it.
void threadBody()
{
    std::unique_ptr<QThread> thread = platform::PLATFORM_CreateThread([] {
        gX = 42;
        setFlag(gPosted);
    });
    thread->start();
    waitFor(gPosted, "the thread never wrote");
    gSeen = gX;
    thread->wait();
}

// Copies too large to be inlined go through the library's memcpy.
char gBlock[4096];
char gCopy[4096];

void copyRace()
{
    std::unique_ptr<QThread> thread = platform::PLATFORM_CreateThread([] {
        char *volatile from = gCopy;
        std::memset(from, 42, sizeof gCopy);
        std::memcpy(gBlock, from, sizeof gBlock);
        setFlag(gPosted);
    });
    thread->start();
    waitFor(gPosted, "the thread never wrote");
    char *volatile to = gCopy;
    std::memcpy(to, gBlock, sizeof gBlock);
    gSeen = to[0];
    thread->wait();
}

void lockOrder()
{
    std::mutex a, b;
    std::thread first([&] {
        std::lock_guard la(a);
        std::lock_guard lb(b);
    });
    first.join();
    std::thread second([&] {
        std::lock_guard lb(b);
        std::lock_guard la(a);
    });
    second.join();
    gSeen = 42;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *which = argc > 1 ? argv[1] : "";
    if (std::strcmp(which, "read-before-run") == 0)
        queuedWrite(Read::BeforeRun);
    else if (std::strcmp(which, "read-in-earlier-call") == 0)
        queuedWrite(Read::InEarlierCall);
    else if (std::strcmp(which, "read-at-run") == 0)
        queuedWrite(Read::AtRun);
    else if (std::strcmp(which, "read-at-drop") == 0)
        droppedCall();
    else if (std::strcmp(which, "thread-body") == 0)
        threadBody();
    else if (std::strcmp(which, "copy-race") == 0)
        copyRace();
    else if (std::strcmp(which, "lock-order") == 0)
        lockOrder();
    else
        fail("usage: HandOverProbe read-before-run|read-in-earlier-call|read-at-run|read-at-drop|thread-body|"
             "copy-race|lock-order");
    std::printf("done %d\n", gSeen);
    return 0;
}

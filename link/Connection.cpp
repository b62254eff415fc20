#include "link/Connection.h"

#include "data/AppLog.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/LinkQueue.h"
#include "link/PanelData.h"
#include "link/RxMessageHandler.h"
#include "link/SerialComsThread.h"
#include "link/TessaraFTC.h"
#include "link/TxCommandControl.h"
#include "platform/EventLoop.h"
#include "platform/ThreadHints.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <future>
#include <memory>
#include <mutex>

namespace {

constexpr std::size_t DISCONNECT_QUEUE_ITEMS = 2;
// A stop wakes the receive-dispatch thread at once; between frames it otherwise sleeps, looking
// at its stop flag only this often.
constexpr int kRxWaitMs = 1000;

// Receive-dispatch thread. Started, stopped and joined by the main thread.
std::unique_ptr<QThread> gRxThread;
std::atomic<int> gRxThreadExists{0};
std::atomic<int> gRxStop{0};
// Set while the receive-dispatch thread may hold a message it has taken and not yet decoded.
std::atomic<int> gRxBusy{0};

linkq::LinkQueue<std::int32_t> gDisconnectQueue;
bool gTearingDown = false;  // main thread only

void Connection_cbEventQueue();
void Connection_cbDisconnect();

// Where the connection event callback runs: the main thread, for the program's lifetime.
QObject *mainThreadContext()
{
    static QObject context;
    return &context;
}

// The receive-dispatch thread: creates the receive queue and waits on it, handing each frame to
// the dispatcher as it comes, until stopped; then discards the queue and every message still in
// it. It waits on the queue itself rather than in an event loop: a frame wakes it once, where a
// loop would take two wake-ups a frame (the event, then a timer), for every status of a live
// stream.
void Connection_RxThread(std::int32_t gaugeType, std::promise<int> &created)
{
    const int rc = Connection_CreateRxQueue(nullptr, {});
    if (rc != TSR_ERR_NONE) gRxStop = 1;
    created.set_value(rc);
    while (!gRxStop.load()) {
        if (Connection_RxMessageQueue_WaitForMessage(kRxWaitMs)) {
            // Busy before the read, so a flush never sees an empty queue and an idle thread
            // while a message is between the two.
            gRxBusy = 1;
            RXMSGHANDLER_cbMessageReceived(gaugeType);
            gRxBusy = 0;
        }
    }
    // A queue this thread did not create belongs to someone else.
    if (rc == TSR_ERR_NONE) {
        // The port is closed by now: the frames that arrived before it closed are decoded, not
        // thrown away, so the readings among them still reach the survey.
        RXMSGHANDLER_cbMessageReceived(gaugeType);
        Connection_DiscardRxQueue();
    }
}

// `wake`: the thread is waiting on its own queue. Not when it could not create one: the queue
// there is someone else's, whose reader must go on waiting.
void stopRxThread(bool wake = true)
{
    if (!gRxThread) return;
    gRxStop = 1;
    if (wake) Connection_RxMessageQueue_StopWaiting();
    gRxThread->wait();
    platform::PLATFORM_HandedOver(gRxThread.get());
    gRxThread.reset();
    gRxThreadExists = 0;
}

// 0, TSR_ERR_NOT_RUNNING when the thread does not start, TSR_ERR_QUEUE_CREATE when its receive
// queue cannot be created (the thread has ended then).
int startRxThread(std::int32_t gaugeType)
{
    auto created = std::make_shared<std::promise<int>>();
    std::future<int> result = created->get_future();
    gRxStop = 0;
    std::unique_ptr<QThread> thread =
        platform::PLATFORM_CreateThread([gaugeType, created] { Connection_RxThread(gaugeType, *created); });
    thread->setObjectName(QStringLiteral("RxDispatch"));
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) return TSR_ERR_NOT_RUNNING;
    gRxThread = std::move(thread);
    gRxThreadExists = 1;
    if (result.get() != TSR_ERR_NONE) {
        stopRxThread(false);  // it has ended already
        return TSR_ERR_QUEUE_CREATE;
    }
    return TSR_ERR_NONE;
}

// Requests to end the connection, read on the main thread. The queue stays after a tear-down
// (a late request is then harmless) and is replaced by the next connection's.
int Connection_CreateDisconnectQueue()
{
    return gDisconnectQueue.create(DISCONNECT_QUEUE_ITEMS, platform::TSQBehaviour::Fixed,
                                   Connection_cbDisconnect);
}

// Connect steps, undone in reverse order when a later one fails.
enum ConnectStep { STEP_NONE, STEP_RX_THREAD, STEP_DISCONNECT_QUEUE, STEP_EVENT_QUEUE, STEP_COMMANDS };

void undoConnect(ConnectStep done)
{
    if (done >= STEP_COMMANDS) COMMANDCTRL_Discard();
    if (done >= STEP_EVENT_QUEUE) Connection_DiscardEventQueue();
    if (done >= STEP_DISCONNECT_QUEUE) gDisconnectQueue.discard();
    if (done >= STEP_RX_THREAD) stopRxThread();
}

// Ends a connection. Each step does nothing when its object is gone already, so a second request
// is harmless.
void tearDown()
{
    const bool wasRunning = gRxThread != nullptr;
    // The serial thread writes the receive and event queues: it goes first.
    SERIALCOMSTHREAD_CloseConnection();
    // The dispatch thread paces the command queue and writes the acknowledgement queue: it is
    // stopped and joined before they go, and takes the receive queue with it.
    stopRxThread();
    COMMANDCTRL_Discard();
    // A file half read (or written) cannot go on over another connection.
    if (wasRunning) TESSARAFTC_ConnectionClosed();
    Connection_DiscardEventQueue();
    // The port-closed event can still have been waiting in the queue just discarded.
    if (wasRunning) PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
}

void Connection_cbEventQueue()
{
    ConnectionEvent ev;
    while (Connection_EventQueue_ReadMessage(&ev) == TSR_ERR_NONE) {
        switch (ev.eEventType) {
        case CONNEVENT_LINK_ERROR:
            // With the port open, the close (and its event) follows on the serial thread's
            // next pass.
            if (ev.lPortState == SERIAL_PORT_OPEN_FAILED) {
                PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
                Connection_DisconnectFromGauge();
            }
            break;
        case CONNEVENT_LINK_SILENT:
            PANELDATA_SetConnected(CONNSTATE_LOST);
            break;
        case CONNEVENT_PORT_CLOSED:
            PANELDATA_SetConnected(CONNSTATE_DISCONNECTED);
            Connection_DisconnectFromGauge();
            break;
        default:
            break;
        }
    }
}

void Connection_cbDisconnect()
{
    // Closing the port processes events, which can deliver another request: the tear-down under
    // way reads it when it is done.
    if (gTearingDown) return;
    auto q = gDisconnectQueue.get();
    if (!q) return;
    gTearingDown = true;
    std::int32_t request = 0;
    while (q->tryRead(request)) tearDown();
    gTearingDown = false;
}

} // namespace

int Connection_ConnectToGauge(const ConnectionSettings *settings)
{
    if (!settings) return TSR_ERR_INVALID_ARG;
    const std::int32_t gaugeType = settings->eGaugeType;
    LogPrintf("Connecting to Gauge [%s] on Port %d.", TEXT_Get(apcTEXT_GaugeTypeName, gaugeType),
              settings->lComPort);

    int rc = TSR_ERR_NONE;
    ConnectStep done = STEP_NONE;
    // One connection at a time: a second would orphan the first one's threads.
    if (gRxThread) rc = TSR_ERR_NOT_RUNNING;
    if (rc == TSR_ERR_NONE) {
        rc = startRxThread(gaugeType);
        if (rc == TSR_ERR_NONE) done = STEP_RX_THREAD;
    }
    if (rc == TSR_ERR_NONE) {
        rc = Connection_CreateDisconnectQueue();
        if (rc == TSR_ERR_NONE) done = STEP_DISCONNECT_QUEUE;
    }
    if (rc == TSR_ERR_NONE) {
        if (Connection_CreateEventQueue(mainThreadContext(), Connection_cbEventQueue) == TSR_ERR_NONE)
            done = STEP_EVENT_QUEUE;
        else
            rc = TSR_ERR_QUEUE_CREATE;
    }
    if (rc == TSR_ERR_NONE) {
        if (COMMANDCTRL_Create(gaugeType) == TSR_ERR_NONE)
            done = STEP_COMMANDS;
        else
            rc = TSR_ERR_QUEUE_CREATE;
    }
    if (rc == TSR_ERR_NONE && SERIALCOMSTHREAD_CreateNewConnection(settings) != TSR_ERR_NONE)
        rc = TSR_ERR_NOT_RUNNING;

    if (rc != TSR_ERR_NONE) {
        undoConnect(done);
        LogPrintf("Error [%d] Connecting to Gauge", rc);
    }
    return rc;
}

int Connection_DisconnectFromGauge()
{
    auto q = gDisconnectQueue.get();
    if (!q || !q->write(1)) return TSR_ERR_QUEUE_FULL;
    return TSR_ERR_NONE;
}

int Connection_GetIsConnected() { return gRxThreadExists.load(); }

bool Connection_WaitUntilReceivedDecoded(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The queue first, then the thread: a message taken between the two looks busy.
    while (gRxThreadExists.load() && (Connection_RxMessageQueue_Count() > 0 || gRxBusy.load())) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Connection_DisconnectAndWait()
{
    // A disconnect already asked for may not have run yet: its threads count as connected.
    if (PANELDATA_GetConnected() == CONNSTATE_DISCONNECTED && !Connection_GetIsConnected()) return;
    Connection_DisconnectFromGauge();
    // The link closes through the main thread's own queues, so the wait keeps events flowing; a
    // gauge that never lets go costs at most 2000 passes of 10 ms.
    platform::PLATFORM_WaitWhile([] { return Connection_GetIsConnected() != 0; }, 2000, 10);
}

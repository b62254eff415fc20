#include "link/ConnectionQueues.h"

#include "data/TsrError.h"
#include "platform/DebugOut.h"
#include "platform/TSQ.h"

#include <mutex>
#include <thread>

namespace {

using RxQueue = platform::TSQ<RxMessage>;
using EventQueue = platform::TSQ<ConnectionEvent>;

// The serial thread writes while the main thread may discard: writers take their own reference
// under the lock, so a queue is only destroyed once no write is using it.
std::mutex gMutex;
std::shared_ptr<RxQueue> gRxQueue;
// Held by writers of received frames (and a new queue's creation) from taking their sequence
// number until the frame is in the queue, so the numbers follow the order of the writes. Readers
// never take it: a write wakes the reader, and the reader must not find the writer still holding
// a lock it needs.
std::mutex gRxWriteMutex;
std::int32_t gRxSequence = 0;
std::shared_ptr<EventQueue> gEventQueue;

template <typename Q> std::shared_ptr<Q> current(const std::shared_ptr<Q> &q)
{
    std::lock_guard lock(gMutex);
    return q;
}

// Caller holds the lock.
template <typename Q>
int createLocked(std::shared_ptr<Q> &slot, std::size_t items, platform::TSQBehaviour behaviour,
                 QObject *context, std::function<void()> callback)
{
    if (slot) return TSR_ERR_QUEUE_CREATE;
    slot = std::make_shared<Q>(items, behaviour);
    if (context && callback) slot->installCallback(context, std::move(callback));
    return TSR_ERR_NONE;
}

template <typename Q> void discard(std::shared_ptr<Q> &slot)
{
    std::shared_ptr<Q> q;
    {
        std::lock_guard lock(gMutex);
        q = std::move(slot);
    }
    if (q) q->uninstallCallback();  // a writer still holding it posts no more callbacks
}

} // namespace

int Connection_CreateRxQueue(QObject *context, std::function<void()> callback)
{
    std::lock_guard order(gRxWriteMutex);
    std::lock_guard lock(gMutex);
    const int status = createLocked(gRxQueue, CONNECTION_RXQUEUE_ITEMS,
                                    platform::TSQBehaviour::Fixed, context, std::move(callback));
    if (status == TSR_ERR_NONE) gRxSequence = 0;
    return status;
}

void Connection_DiscardRxQueue() { discard(gRxQueue); }

int Connection_RxMessageQueue_WriteMessage(std::unique_ptr<std::uint8_t[]> frame,
                                           std::int32_t length)
{
    std::lock_guard order(gRxWriteMutex);
    const auto q = current(gRxQueue);
    if (!q || !frame || length <= 0) return TSR_ERR_QUEUE_FULL;
    RxMessage m;
    m.pucFrame = std::move(frame);
    m.lLength = length;
    m.lSequence = gRxSequence;
    if (!q->write(std::move(m))) {
        platform::PLATFORM_DebugPrintf("Connection_RxMessageQueue_WriteMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    ++gRxSequence;
    return TSR_ERR_NONE;
}

int Connection_RxMessageQueue_ReadMessage(RxMessage *out)
{
    auto q = current(gRxQueue);
    if (!q || !out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

std::size_t Connection_RxMessageQueue_Count()
{
    auto q = current(gRxQueue);
    return q ? q->count() : 0;
}

bool Connection_RxMessageQueue_WaitForMessage(int ms)
{
    auto q = current(gRxQueue);
    if (!q) {
        // No queue to wait on: still take the time, so a caller's loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    return q->waitForItem(std::chrono::milliseconds(ms));
}

void Connection_RxMessageQueue_StopWaiting()
{
    if (auto q = current(gRxQueue)) q->stopWaiting();
}

int Connection_CreateEventQueue(QObject *context, std::function<void()> callback)
{
    std::lock_guard lock(gMutex);
    return createLocked(gEventQueue, CONNECTION_EVENTQUEUE_ITEMS,
                        platform::TSQBehaviour::Discarding, context, std::move(callback));
}

void Connection_DiscardEventQueue() { discard(gEventQueue); }

int Connection_EventQueue_WriteMessage(const ConnectionEvent *event)
{
    auto q = current(gEventQueue);
    // The main thread acts on no frame-received event: those wait in the queue for the next
    // event that needs it, instead of waking it for every frame of a transfer.
    const bool ok = q && event &&
                    (event->eEventType == CONNEVENT_FRAME_RECEIVED ? q->writeQuiet(*event)
                                                                   : q->write(*event));
    if (!ok) {
        platform::PLATFORM_DebugPrintf("Connection_EventQueue_WriteMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

int Connection_EventQueue_ReadMessage(ConnectionEvent *out)
{
    auto q = current(gEventQueue);
    if (!q || !out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

/*
 * When TESSARA_SERIAL_THREAD is 0, supplies the connection queue API over two linkq::LinkQueue
 * instances, plus serial-thread entry points that report no running thread. Receive frames are
 * numbered under one mutex, so sequence order matches queue order. Events go to a small discarding
 * queue. A write succeeds only after its queue has been created.
 */
#include "link/SerialThreadApi.h"

#if !TESSARA_SERIAL_THREAD
// Stands in for the serial thread until it is in the tree (see the header): the receive and
// event queues work as specified, but no port is ever opened and nothing is written.

#include "data/TsrError.h"
#include "link/LinkQueue.h"

#include <mutex>

namespace {

linkq::LinkQueue<RxMessage> gRxQueue;
// Guards gRxSequence together with each write, so two writers cannot take the same number and a
// create's reset cannot interleave with a write.
std::mutex gRxSequenceMutex;
std::int32_t gRxSequence = 0;
linkq::LinkQueue<ConnectionEvent> gEventQueue;

template <typename T>
int createOn(linkq::LinkQueue<T> &q, std::size_t n, platform::TSQBehaviour b, QObject *context,
             std::function<void()> callback)
{
    // A second create fails instead of replacing a queue that may still hold items.
    if (q.exists()) return TSR_ERR_QUEUE_CREATE;
    const int rc = q.create(n, b);
    // The callback is installed only when both a context and a callback are given and the create
    // succeeded.
    if (rc == TSR_ERR_NONE && context && callback) q.get()->installCallback(context, std::move(callback));
    return rc;
}

} // namespace

int Connection_CreateRxQueue(QObject *context, std::function<void()> callback)
{
    std::lock_guard lock(gRxSequenceMutex);
    gRxSequence = 0;
    return createOn(gRxQueue, CONNECTION_RXQUEUE_ITEMS, platform::TSQBehaviour::Fixed, context,
                    std::move(callback));
}

void Connection_DiscardRxQueue() { gRxQueue.discard(); }

int Connection_RxMessageQueue_WriteMessage(std::unique_ptr<std::uint8_t[]> frame, std::int32_t length)
{
    std::lock_guard lock(gRxSequenceMutex);
    auto q = gRxQueue.get();
    if (!q || !frame || length <= 0) return TSR_ERR_QUEUE_FULL;
    RxMessage m;
    m.pucFrame = std::move(frame);
    m.lLength = length;
    // The sequence is advanced only after a successful write, so a dropped frame leaves no gap: if
    // a write at sequence 5 hits a full queue, the next accepted frame still gets 5.
    m.lSequence = gRxSequence;
    if (!q->write(std::move(m))) return TSR_ERR_QUEUE_FULL;
    ++gRxSequence;
    return TSR_ERR_NONE;
}

int Connection_RxMessageQueue_ReadMessage(RxMessage *out)
{
    auto q = gRxQueue.get();
    if (!q || !out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

int Connection_CreateEventQueue(QObject *context, std::function<void()> callback)
{
    return createOn(gEventQueue, CONNECTION_EVENTQUEUE_ITEMS, platform::TSQBehaviour::Discarding,
                    context, std::move(callback));
}

void Connection_DiscardEventQueue() { gEventQueue.discard(); }

int Connection_EventQueue_WriteMessage(const ConnectionEvent *event)
{
    auto q = gEventQueue.get();
    if (!q || !event || !q->write(*event)) return TSR_ERR_QUEUE_FULL;
    return TSR_ERR_NONE;
}

int Connection_EventQueue_ReadMessage(ConnectionEvent *out)
{
    auto q = gEventQueue.get();
    if (!q || !out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

int SERIALCOMSTHREAD_CreateNewConnection(const ConnectionSettings *settings)
{
    // Null settings give TSR_ERR_INVALID_ARG; any others give TSR_ERR_NOT_RUNNING, since no thread
    // is started here.
    return settings ? TSR_ERR_NOT_RUNNING : TSR_ERR_INVALID_ARG;
}
int SERIALCOMSTHREAD_CloseConnection() { return TSR_ERR_NONE; }
int SERIALCOMSTHREAD_SendCommand(const std::uint8_t *, std::uint16_t) { return TSR_ERR_NOT_RUNNING; }
int SERIALCOMSTHREAD_GetEnableTxToGauge() { return 0; }
int SERIALCOMSTHREAD_GetSendAckAfterStatus() { return 0; }
int SERIALCOMSTHREAD_GetLinkStatus() { return SERIAL_LINK_NONE; }
std::int32_t SERIALCOMSTHREAD_GetThreadID(std::int32_t *threadId)
{
    if (threadId) *threadId = 0;
    return 0;
}
void SERIALCOMSTHREAD_SetClock(double (*)()) {}
void SERIALCOMSTHREAD_SetPassInterval(double) {}

#endif

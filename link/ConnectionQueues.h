#pragma once
// The items the serial thread hands to the rest of the connection, and the two queues that
// carry them: received frames to the receive-dispatch thread, connection events to the main
// thread. The connection creates both queues (with its callbacks) before the serial thread
// starts and discards them at tear-down; writes into a missing queue fail.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

// One whole TessaraV4 frame or TessaraV3 record, as received.
struct RxMessage {
    std::unique_ptr<std::uint8_t[]> pucFrame;  // owned by the item until it is decoded
    std::int32_t lLength = 0;                  // bytes in pucFrame
    std::int32_t lSequence = 0;                // messages written into this receive queue, from 0
};

enum ConnectionEventType : std::int32_t {
    CONNEVENT_PORT_OPENED = 1,
    CONNEVENT_FRAME_RECEIVED = 2,
    CONNEVENT_LINK_ERROR = 3,
    CONNEVENT_LINK_SILENT = 4,
    CONNEVENT_PORT_CLOSED = 5,
};

// Port state of the serial thread.
enum SerialPortState : std::int32_t {
    SERIAL_PORT_IDLE = 0,
    SERIAL_PORT_OPEN = 1,
    SERIAL_PORT_OPEN_FAILED = 2,
};

// Link status of the serial thread.
enum SerialLinkStatus : std::int32_t {
    SERIAL_LINK_NONE = 0,
    SERIAL_LINK_OPENED = 1,     // port open, no frame yet
    SERIAL_LINK_RECEIVING = 2,  // a good frame or record arrived
    SERIAL_LINK_SILENT = 3,     // no good frame for 5 s
};

struct ConnectionEvent {
    std::int32_t eEventType = 0;   // ConnectionEventType
    std::int32_t lPortState = 0;   // SerialPortState
    std::int32_t lLinkStatus = 0;  // SerialLinkStatus
    std::int32_t lReserved = 0;
    std::int32_t lTotalBytes = 0;  // bytes received on the connection
    std::int32_t lOpenError = 0;   // status code of a failed port open, else 0
};

constexpr std::size_t CONNECTION_RXQUEUE_ITEMS = 100;
constexpr std::size_t CONNECTION_EVENTQUEUE_ITEMS = 2;

// Receive queue: 100 items; a write into a full queue fails and the frame is dropped. The
// sequence restarts at 0. `callback` (may be empty) runs on the thread of `context` while items
// wait. TSR_ERR_QUEUE_CREATE when one exists already.
int Connection_CreateRxQueue(QObject *context, std::function<void()> callback);
// Discards the queue and every frame still in it.
void Connection_DiscardRxQueue();
// Queues a frame with the next sequence number: 0, or TSR_ERR_QUEUE_FULL when the queue is
// missing or full (the frame is freed).
int Connection_RxMessageQueue_WriteMessage(std::unique_ptr<std::uint8_t[]> frame,
                                           std::int32_t length);
// Takes the oldest message without waiting: 0, or TSR_ERR_QUEUE_EMPTY.
int Connection_RxMessageQueue_ReadMessage(RxMessage *out);
// Waits at most `ms` milliseconds for a message to be waiting, without taking it: true when one
// is. Without a queue it sleeps those `ms` and answers false, so a reader's loop never spins.
bool Connection_RxMessageQueue_WaitForMessage(int ms);
// Wakes the reader waiting above, and makes its later waits return at once: for a stop.
void Connection_RxMessageQueue_StopWaiting();
// Messages waiting (0 without a queue).
std::size_t Connection_RxMessageQueue_Count();

// Connection event queue: 2 items; a write into a full queue drops the oldest waiting event.
int Connection_CreateEventQueue(QObject *context, std::function<void()> callback);
void Connection_DiscardEventQueue();
// Queues a copy of the event: 0, or TSR_ERR_QUEUE_FULL when the queue is missing.
int Connection_EventQueue_WriteMessage(const ConnectionEvent *event);
int Connection_EventQueue_ReadMessage(ConnectionEvent *out);

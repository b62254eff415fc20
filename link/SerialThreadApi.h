#pragma once
// What the connection uses of the serial thread (link/SerialComsThread.h) and of the queues that
// carry its frames and events (link/ConnectionQueues.h). The serial thread is developed on its
// own; while those headers are not in the tree, their declarations stand here and
// SerialThreadApi.cpp stands in for the thread: no port ever opens, and the queues work.
// Once the headers are present this file only includes them.

#if __has_include("link/SerialComsThread.h") && __has_include("link/ConnectionQueues.h")

#include "link/ConnectionQueues.h"
#include "link/SerialComsThread.h"
#define TESSARA_SERIAL_THREAD 1

#else

#define TESSARA_SERIAL_THREAD 0

#include "data/AppSettings.h"

#include <QObject>

#include <cstddef>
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

// Connection event queue: 2 items; a write into a full queue drops the oldest waiting event.
int Connection_CreateEventQueue(QObject *context, std::function<void()> callback);
void Connection_DiscardEventQueue();
// Queues a copy of the event: 0, or TSR_ERR_QUEUE_FULL when the queue is missing.
int Connection_EventQueue_WriteMessage(const ConnectionEvent *event);
int Connection_EventQueue_ReadMessage(ConnectionEvent *out);

// Copies port, baud rate, handshake, transmit enable and gauge type, starts the serial thread
// and waits (at most 2 s) for its port open. Returns 0 when the port opened (or the open is
// still under way after the wait); the open's status code (TSR_ERR_GAUGE_TYPE,
// TSR_ERR_COM_OPEN, TSR_ERR_COM_CALLBACK) when it failed, after the thread has ended; the
// failure is also posted as a link-error event. TSR_ERR_NOT_RUNNING when no thread could start
// or one is running already; TSR_ERR_INVALID_ARG without settings.
int SERIALCOMSTHREAD_CreateNewConnection(const ConnectionSettings *settings);
// Asks the thread to close the port, waits 0.2 s processing events, clears transmit enable,
// stops the thread and waits for its end. The port is always closed when this returns.
int SERIALCOMSTHREAD_CloseConnection();
// Writes a frame to the port from any thread; the write runs in the serial thread, and one that
// cannot be done within the 50 ms port time-out counts as a link error. Nothing when frame is
// null or length 0. TSR_ERR_NOT_RUNNING (and a link error) when no port is open.
int SERIALCOMSTHREAD_SendCommand(const std::uint8_t *frame, std::uint16_t length);
int SERIALCOMSTHREAD_GetEnableTxToGauge();
// 1 when the connected gauge type acknowledges after each status message (GaugeOptions bit 23).
int SERIALCOMSTHREAD_GetSendAckAfterStatus();
// SerialLinkStatus (link/ConnectionQueues.h).
int SERIALCOMSTHREAD_GetLinkStatus();
// The id of the running serial thread, 0 when there is none; also stored in *threadId.
std::int32_t SERIALCOMSTHREAD_GetThreadID(std::int32_t *threadId);

// For tests: the clock (seconds) the silence checks read, nullptr for the steady clock; and the
// interval of the supervision passes (0.1 s). Set them while no connection runs.
void SERIALCOMSTHREAD_SetClock(double (*clock)());
void SERIALCOMSTHREAD_SetPassInterval(double seconds);

#endif

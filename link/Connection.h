#pragma once
// The one gauge connection of the program. A connection has a receive-dispatch thread (decodes
// each received message and paces the command queue), the serial thread (link/SerialComsThread.h),
// and its queues: receive, connection event, disconnect, command and acknowledgement. It is made
// on the main thread and torn down there, through the disconnect queue, so a disconnect can be
// asked for from any thread and from inside any callback.

#include "data/AppSettings.h"

#include <cstdint>

// Opens a connection. 0; TSR_ERR_NOT_RUNNING when the dispatch or serial thread cannot start (or
// a connection exists already); TSR_ERR_QUEUE_CREATE when a queue cannot be created. A failed
// connect leaves nothing behind. The caller sets ConnectionState 1 on success.
int Connection_ConnectToGauge(const ConnectionSettings *settings);
// Asks for the tear-down, which runs later on the main thread. 0 (a request after the tear-down
// is harmless), or TSR_ERR_QUEUE_FULL before the first connection or when two requests wait.
int Connection_DisconnectFromGauge();
// Nonzero while the receive-dispatch thread exists.
int Connection_GetIsConnected();
// Waits, without processing events, until every frame received so far has been decoded: true, or
// false after `timeoutMs`. At once when there is no connection.
bool Connection_WaitUntilReceivedDecoded(int timeoutMs);
// Main thread: ends the connection, if there is one, and waits until it is closed, processing
// events (at most 2000 passes of 10 ms).
void Connection_DisconnectAndWait();

#pragma once
// The COM port of a gauge connection. Per connection one serial thread opens the port (a
// QSerialPort sets it up), waits on its descriptor and runs the receive callback when bytes
// come, checks the link every 0.1 s for silence and errors, and closes the port. Received frames
// go to the receive queue and what happens on the port to the connection event queue
// (link/ConnectionQueues.h); both must exist before the connection is created.

#include "data/AppSettings.h"

#include <cstdint>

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
// Writes a frame to the port from any thread, in the calling thread (writes are serialised);
// one that cannot be done within the 50 ms port time-out counts as a link error. Nothing when frame is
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

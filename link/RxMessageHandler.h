#pragma once
// The receive dispatcher: hands each received message to the decoder that the connected gauge's
// family registered for its type, frees the frame, and then (when the connection may transmit)
// makes one pacing step of the command queue. Runs in the receive-dispatch thread.

#include <cstdint>

struct RxMessage;

// A family's decoder for one received message: a whole TessaraV4 frame (CRC checked) or
// TessaraV3 record. The frame stays owned by the dispatcher; a decoder neither keeps nor frees
// it, and must check every length against message->lLength before reading.
using RxMessageDecoder = void (*)(const RxMessage *message, std::int32_t gaugeType);

// Installs the decoder of a gauge type (1 to 15); null removes it. Families register at start-up,
// before any connection. 0, or TSR_ERR_GAUGE_TYPE for a type outside the table.
int RXMSGHANDLER_RegisterDecoder(std::int32_t gaugeType, RxMessageDecoder decoder);
RxMessageDecoder RXMSGHANDLER_GetDecoder(std::int32_t gaugeType);

// The receive queue's callback: dispatches every waiting message of a connection to a gauge of
// `gaugeType`.
void RXMSGHANDLER_cbMessageReceived(std::int32_t gaugeType);

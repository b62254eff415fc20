#include "link/RxMessageHandler.h"

#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/ConnectionQueues.h"
#include "link/SerialComsThread.h"
#include "link/TxCommandControl.h"

#include <array>
#include <atomic>

namespace {
std::array<std::atomic<RxMessageDecoder>, GAUGE_TYPE_COUNT> gDecoders{};
}

int RXMSGHANDLER_RegisterDecoder(std::int32_t gaugeType, RxMessageDecoder decoder)
{
    if (gaugeType <= GAUGE_TYPE_NONE || gaugeType >= GAUGE_TYPE_COUNT) return TSR_ERR_GAUGE_TYPE;
    gDecoders[static_cast<std::size_t>(gaugeType)].store(decoder);
    return TSR_ERR_NONE;
}

RxMessageDecoder RXMSGHANDLER_GetDecoder(std::int32_t gaugeType)
{
    if (gaugeType <= GAUGE_TYPE_NONE || gaugeType >= GAUGE_TYPE_COUNT) return nullptr;
    return gDecoders[static_cast<std::size_t>(gaugeType)].load();
}

void RXMSGHANDLER_cbMessageReceived(std::int32_t gaugeType)
{
    const RxMessageDecoder decode = RXMSGHANDLER_GetDecoder(gaugeType);
    RxMessage message;
    while (Connection_RxMessageQueue_ReadMessage(&message) == TSR_ERR_NONE) {
        if (decode && message.pucFrame && message.lLength > 0) decode(&message, gaugeType);
        message.pucFrame.reset();
        // One command at most per message received: the gauge's stream paces the link.
        if (SERIALCOMSTHREAD_GetEnableTxToGauge()) COMMANDCTRL_UpdateAndSend();
    }
}

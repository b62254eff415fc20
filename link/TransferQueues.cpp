#include "link/TransferQueues.h"

#include "data/TsrError.h"
#include "link/LinkQueue.h"
#include "platform/DebugOut.h"

#include <atomic>

using platform::PLATFORM_DebugPrintf;
using platform::TSQBehaviour;

namespace {

linkq::LinkQueue<FileListTransferMessage> gFileListQueue;
linkq::LinkQueue<RecXferEvent> gRecXferQueue;

// Written by the receive-dispatch thread, started from the main thread too.
std::atomic<std::int32_t> gXferState{RECORD_TRANSFER_IDLE};
std::atomic<std::int32_t> gXferHeaders{0};
std::atomic<std::int32_t> gXferPoints{0};
std::atomic<std::int32_t> gXferLost{0};

void writeEvent(std::int32_t type, std::int32_t headers, std::int32_t points, std::int32_t percent,
                std::int32_t lost = 0)
{
    RecXferEvent ev;
    ev.eType = type;
    ev.lHeaderCount = headers;
    ev.lPointCount = points;
    ev.lPercent = percent;
    ev.lLostCount = lost;
    RecXferEventTSQ_WriteMessage(&ev);
}

} // namespace

// --- file-list queue ------------------------------------------------------------------------------

int FileListTransferTSQ_Create(std::function<void()> callback)
{
    PLATFORM_DebugPrintf("FileListTransferTSQ_Create\r\n");
    const int rc = gFileListQueue.create(FILELIST_QUEUE_ITEMS, TSQBehaviour::Fixed,
                                         std::move(callback));
    if (rc != TSR_ERR_NONE) PLATFORM_DebugPrintf("FileListTransferTSQ_Create Error\r\n");
    return rc;
}

int FileListTransferTSQ_Discard()
{
    PLATFORM_DebugPrintf("FileListTransferTSQ_Discard\r\n");
    gFileListQueue.discard();
    return TSR_ERR_NONE;
}

int FileListTransferTSQ_FlushAll()
{
    auto q = gFileListQueue.get();
    if (!q) {
        PLATFORM_DebugPrintf("FileListTransferTSQ_FlushAll No Queue\r\n");
        return TSR_ERR_QUEUE_CREATE;
    }
    q->flush();
    return TSR_ERR_NONE;
}

int FileListTransferTSQ_WriteMessage(FileListTransferMessage message)
{
    auto q = gFileListQueue.get();
    if (!q) {
        PLATFORM_DebugPrintf("FileListTransferTSQ_WriteMessage No Queue\r\n");
        return TSR_ERR_QUEUE_CREATE;
    }
    if (!q->write(std::move(message))) {
        PLATFORM_DebugPrintf("FileListTransferTSQ_WriteMessage Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

int FileListTransferTSQ_ReadMessage(FileListTransferMessage *out)
{
    auto q = gFileListQueue.get();
    if (!q) {
        PLATFORM_DebugPrintf("FileListTransferTSQ_ReadMessage No Queue\r\n");
        return TSR_ERR_QUEUE_CREATE;
    }
    if (!out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

// --- record-transfer event queue --------------------------------------------------------------

int RecXferEventTSQ_Create(std::function<void()> callback)
{
    if (!callback) return TSR_ERR_FAILED;
    const int rc = gRecXferQueue.create(RECXFER_QUEUE_ITEMS, TSQBehaviour::Growing,
                                        std::move(callback));
    if (rc != TSR_ERR_NONE) {
        PLATFORM_DebugPrintf("RecXferEventTSQ_Create Error\r\n");
        return rc;
    }
    // A transfer posts an event for every point, a thousand a second: the panel takes them in
    // batches, which keeps its progress smooth without waking the main thread for each.
    if (auto q = gRecXferQueue.get()) q->setCallbackInterval(RECXFER_CALLBACK_INTERVAL_MS);
    return rc;
}

int RecXferEventTSQ_Discard()
{
    gRecXferQueue.discard();
    return TSR_ERR_NONE;
}

int RecXferEventTSQ_WriteMessage(const RecXferEvent *event)
{
    auto q = gRecXferQueue.get();
    if (!q) {
        PLATFORM_DebugPrintf("RecXferEventTSQ_WriteMessage::No Queue\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    if (!event || !q->write(*event)) {
        PLATFORM_DebugPrintf("RecXferEventTSQ_WriteMessage::Queue Full\r\n");
        return TSR_ERR_QUEUE_FULL;
    }
    return TSR_ERR_NONE;
}

int RecXferEventTSQ_ReadMessage(RecXferEvent *out)
{
    auto q = gRecXferQueue.get();
    if (!q) return TSR_ERR_QUEUE_CREATE;
    if (!out || !q->tryRead(*out)) return TSR_ERR_QUEUE_EMPTY;
    return TSR_ERR_NONE;
}

// --- record-transfer counters -----------------------------------------------------------------

std::int32_t RXMSGHANDLER_RecordTransfer_GetState() { return gXferState.load(); }

void RXMSGHANDLER_RecordTransfer_Start()
{
    gXferHeaders = 0;
    gXferPoints = 0;
    gXferLost = 0;
    gXferState = RECORD_TRANSFER_STARTED;
}

void RXMSGHANDLER_RecordTransfer_SetNumHeaders(std::int32_t n)
{
    writeEvent(RECXFER_SET_NUM_HEADERS, n, 0, 0);
}

void RXMSGHANDLER_RecordTransfer_SetNumMPoints(std::int32_t n)
{
    writeEvent(RECXFER_SET_NUM_MPOINTS, 0, n, 0);
}

void RXMSGHANDLER_RecordTransfer_AddedHeader()
{
    const std::int32_t headers = ++gXferHeaders;
    gXferPoints = 0;
    gXferState = RECORD_TRANSFER_RECEIVING;
    writeEvent(RECXFER_ADDED_HEADER, headers, 0, 0);
}

void RXMSGHANDLER_RecordTransfer_AddedMPoint()
{
    const std::int32_t points = ++gXferPoints;
    gXferState = RECORD_TRANSFER_RECEIVING;
    writeEvent(RECXFER_ADDED_MPOINT, gXferHeaders.load(), points, 0);
}

void RXMSGHANDLER_RecordTransfer_SetFilePercent(std::int32_t percent)
{
    ++gXferPoints;
    gXferState = RECORD_TRANSFER_RECEIVING;
    writeEvent(RECXFER_FILE_PERCENT, 0, 0, percent);
}

void RXMSGHANDLER_RecordTransfer_Ended()
{
    gXferState = RECORD_TRANSFER_IDLE;
    writeEvent(RECXFER_ENDED, gXferHeaders.load(), gXferPoints.load(), 0, gXferLost.load());
}

void RXMSGHANDLER_RecordTransfer_ObjectLost()
{
    const std::int32_t lost = ++gXferLost;
    gXferState = RECORD_TRANSFER_RECEIVING;
    writeEvent(RECXFER_OBJECT_LOST, gXferHeaders.load(), gXferPoints.load(), 0, lost);
}

std::int32_t RXMSGHANDLER_RecordTransfer_GetLostCount() { return gXferLost.load(); }

void RXMSGHANDLER_CheckForEndOfRecordTransfer()
{
    if (gXferState.load() == RECORD_TRANSFER_RECEIVING) RXMSGHANDLER_RecordTransfer_Ended();
}

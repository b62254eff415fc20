#pragma once
// What the gauge decoders learn about gauge files, on its way to the file-list and transfer
// panels: the file-list queue (a whole list of the gauge's record or B-scan files), the
// record-transfer event queue (progress and command results) and the counters of the running
// record transfer, which write the progress events.
//
// The decoders, the block file transfer and the command pacing write from the receive-dispatch
// thread; the panels create the queues, and read them in their callbacks, on the main thread.
// Without a queue (no panel open) a written item is dropped.

#include "data/Surveys.h"  // ListHandle

#include <cstdint>
#include <functional>

constexpr std::size_t GAUGEFILE_NAME_LEN = 100;

// GaugeFileEntry flags.
enum GaugeFileFlags : std::uint8_t {
    GAUGEFILE_SELECTED = 0x01,   // ticked by the user
    GAUGEFILE_REQUESTED = 0x02,  // asked from the gauge
    GAUGEFILE_RECEIVED = 0x04,   // arrived
    GAUGEFILE_NO_TIME = 0x08,    // the gauge listed the file without a time: ulTime is when the list came
};

// One file of a gauge's record or B-scan list.
struct GaugeFileEntry {
    std::int32_t eGaugeType = 0;           // GaugeTypeEnum of the family that sent the list
    char acFileName[GAUGEFILE_NAME_LEN] = {};  // name on the gauge, without extension
    char acLabel[GAUGEFILE_NAME_LEN] = {};     // second text (B-scan lists); empty if none
    std::int32_t eRecordType = 0;          // RecordTypeEnum (record lists)
    std::uint32_t ulTime = 0;              // seconds from 1900-01-01 (beyond 2^31 today)
    std::int32_t lPoints = 0;              // points (or B-scan points) in the file
    std::uint8_t ucFlags = 0;              // GaugeFileFlags; the decoder sets only GAUGEFILE_NO_TIME
};

enum FileListKind : std::int32_t {
    FILELIST_RECORD_FILES = 0,
    FILELIST_BSCAN_FILES = 1,
};

// A file list on its way to the dialog that asked for it. The list goes with the message: to the
// queue when the write succeeds, to the reader when it reads it, and is released with the message
// when the write fails.
struct FileListTransferMessage {
    std::int32_t eListKind = FILELIST_RECORD_FILES;  // FileListKind
    ListHandle<GaugeFileEntry> hList;
};

enum RecXferEventType : std::int32_t {
    RECXFER_SET_NUM_HEADERS = 1,
    RECXFER_SET_NUM_MPOINTS = 2,
    RECXFER_ADDED_HEADER = 3,
    RECXFER_ADDED_MPOINT = 4,
    RECXFER_FILE_PERCENT = 5,
    RECXFER_ENDED = 6,
    RECXFER_COMMAND_FAILED = 7,
    RECXFER_COMMAND_ACKED = 8,
    RECXFER_COMMAND_QUEUE_EMPTY = 13,
    // A streamed object arrived but never reached the survey (refused by the insert queue, or
    // malformed); the transfer goes on, the panel tells the user at its end.
    RECXFER_OBJECT_LOST = 14,
};

// Fields an event does not use are 0.
struct RecXferEvent {
    std::int32_t eType = 0;          // RecXferEventType
    std::int32_t lHeaderCount = 0;   // headers received in this transfer
    std::int32_t lPointCount = 0;    // points received since the last header
    std::uint16_t usMessageId = 0;   // the command's message id (events 7 and 8)
    std::int32_t lPercent = 0;       // file progress (event 5)
    std::int32_t lLostCount = 0;     // objects of this transfer lost so far (events 6 and 14)
};

constexpr std::size_t FILELIST_QUEUE_ITEMS = 2;
constexpr std::size_t RECXFER_QUEUE_ITEMS = 100;  // grows beyond
// The event callback runs at most this often (milliseconds); events wait for it in order.
constexpr int RECXFER_CALLBACK_INTERVAL_MS = 50;

// --- file-list queue: 2 items; a write into a full queue fails ----------------------------------

// Creates the queue (replacing one that exists); `callback`, when given, runs in the calling
// thread while messages wait. 0, or TSR_ERR_QUEUE_CREATE.
int FileListTransferTSQ_Create(std::function<void()> callback);
int FileListTransferTSQ_Discard();
// 0, or TSR_ERR_QUEUE_CREATE when there is no queue.
int FileListTransferTSQ_FlushAll();
// Without waiting: 0, TSR_ERR_QUEUE_CREATE when there is no queue, TSR_ERR_QUEUE_FULL when the
// write fails. On failure the message's list is released.
int FileListTransferTSQ_WriteMessage(FileListTransferMessage message);
// Without waiting: 0, TSR_ERR_QUEUE_EMPTY, or TSR_ERR_QUEUE_CREATE when there is no queue.
int FileListTransferTSQ_ReadMessage(FileListTransferMessage *out);

// --- record-transfer event queue: 100 items, growing ---------------------------------------------

// 0, TSR_ERR_FAILED when the callback is empty, TSR_ERR_QUEUE_CREATE when the queue cannot be
// created. Replaces a queue that exists.
int RecXferEventTSQ_Create(std::function<void()> callback);
int RecXferEventTSQ_Discard();
// Without waiting: 0, or TSR_ERR_QUEUE_FULL when there is no queue or the write fails.
int RecXferEventTSQ_WriteMessage(const RecXferEvent *event);
// Without waiting: 0, TSR_ERR_QUEUE_EMPTY, or TSR_ERR_QUEUE_CREATE when there is no queue.
int RecXferEventTSQ_ReadMessage(RecXferEvent *out);

// --- record-transfer counters --------------------------------------------------------------------

enum RecordTransferState : std::int32_t {
    RECORD_TRANSFER_IDLE = 0,
    RECORD_TRANSFER_STARTED = 1,
    RECORD_TRANSFER_RECEIVING = 2,
};

std::int32_t RXMSGHANDLER_RecordTransfer_GetState();
// State started, all counts 0.
void RXMSGHANDLER_RecordTransfer_Start();
void RXMSGHANDLER_RecordTransfer_SetNumHeaders(std::int32_t n);
void RXMSGHANDLER_RecordTransfer_SetNumMPoints(std::int32_t n);
void RXMSGHANDLER_RecordTransfer_AddedHeader();
void RXMSGHANDLER_RecordTransfer_AddedMPoint();
void RXMSGHANDLER_RecordTransfer_SetFilePercent(std::int32_t percent);
void RXMSGHANDLER_RecordTransfer_Ended();
// An object of the running transfer that will not reach the survey: lost count + 1, state
// receiving (data did arrive, so the next status still ends the transfer); writes event 14.
void RXMSGHANDLER_RecordTransfer_ObjectLost();
std::int32_t RXMSGHANDLER_RecordTransfer_GetLostCount();
// Called by the decoders after every live status: a gauge streaming a record sends no status
// until the stream is over, so the first status after data has arrived ends the transfer.
void RXMSGHANDLER_CheckForEndOfRecordTransfer();

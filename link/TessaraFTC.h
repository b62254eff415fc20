#pragma once
// Block file transfer with the file-based gauges (ZELTA, ZELMO): a file read from the gauge
// arrives as a sequence of 2048-byte file data blocks, each appended to "_rxtemp.dat" in the
// application-data folder and acknowledged; once the last byte is in, the file is put there. A
// file written to the gauge goes out the same way, read block by block from its local path. One
// transfer at a time, in one direction.
//
// A read belongs to a request: only the file the program asked for may open one, and it lands
// under the name the program asked for, a record or B-scan file name (never one of the program's
// own files, whatever name the gauge's blocks carry); a new request, an abort, the watchdog of the
// transfer panel or a closed connection end the read that is open.
//
// Received blocks, write acknowledgements and the blocks that follow them are handled on the
// receive-dispatch thread; a write is started, a file requested and a read aborted from the main
// thread. The state is guarded by one lock.

#include <cstddef>
#include <cstdint>

enum TransferDirection : std::int32_t {
    TRANSFER_NONE = 0,
    TRANSFER_READ = 1,   // gauge to program
    TRANSFER_WRITE = 2,  // program to gauge
};

constexpr std::uint16_t FILEBLOCK_FRAME_LENGTH = 2048;
constexpr std::uint32_t FILEBLOCK_MAX_DATA = 1957;
constexpr std::int32_t FILEBLOCK_DIRECTORY = 2;      // every transfer the program starts
constexpr std::int32_t FILEBLOCK_MAX_RESENDS = 3;    // resends between two status messages
constexpr const char *TESSARAFTC_TEMP_FILE = "_rxtemp.dat";

// Acknowledgement status and code pairs.
constexpr std::uint8_t FILEACK_STORED = 2;       // {2, 0}
constexpr std::uint8_t FILEACK_REFUSED = 1;      // {1, 1}
constexpr std::uint8_t FILEACK_NOT_OPENED = 2;   // code of {0, 2}

// Write acknowledgement results (ZELTA).
enum FileWriteAckResult : std::uint8_t {
    FILEWRITE_REFUSED = 0,
    FILEWRITE_RESEND = 1,
    FILEWRITE_ACCEPTED = 2,
};

// How one family lays out its file data blocks and acknowledgements.
struct FileBlockLayout {
    const char *family;       // for log lines
    std::uint16_t blockToPc;  // file data block from the gauge
    std::uint16_t blockToGauge;
    std::uint16_t ackId;      // file data acknowledgement
    std::uint16_t ackLength;  // 23 or 24
    std::size_t nameWidth;    // 65 or 23
    // The gauge answers each written block (ZELTA); without answers (ZELMO) every block of a
    // write is queued at once and the command queue paces them on the gauge's messages.
    bool writeAcked;
    // Extensions of the files the program reads from these gauges (records, B-scans).
    const char *readExtensions[2];
};
extern const FileBlockLayout FILEBLOCK_ZELTA;
extern const FileBlockLayout FILEBLOCK_ZELMO;

// Byte offsets of a block's fields (after the 7-byte frame header).
constexpr std::size_t FILEBLOCK_OFFSET_FILE_ID = 7;
constexpr std::size_t FILEBLOCK_OFFSET_DIRECTORY = 11;
constexpr std::size_t FILEBLOCK_OFFSET_NAME = 12;
// Offset of the file size field; count and offset follow, then the data.
constexpr std::size_t FILEBLOCK_SizeOffset(const FileBlockLayout &l) { return FILEBLOCK_OFFSET_NAME + l.nameWidth; }
constexpr std::size_t FILEBLOCK_DataOffset(const FileBlockLayout &l) { return FILEBLOCK_SizeOffset(l) + 12; }

// --- state --------------------------------------------------------------------------------------

// Back to idle, with no file awaited; the two file ids stay.
void TESSARAFTC_Reset();
// Opens a transfer (replacing one that is open): 0, or TSR_ERR_INVALID_ARG for no name, a size
// of 0 or another direction. A read deletes an old temporary file.
int TESSARAFTC_StartNewFileTransfer(std::int32_t directory, const char *name, std::uint32_t fileSize,
                                    std::uint32_t fileId, std::int32_t direction);
// The next block of a write from the local file, `length` bytes at the current offset; pending
// bytes := length. TSR_ERR_FOPEN, TSR_ERR_FSEEK, TSR_ERR_FREAD, TSR_ERR_INVALID_ARG.
int TESSARAFTC_CopyFileDataToBuffer(std::uint8_t *buffer, std::uint32_t length);
// Appends a received block to the temporary file, then acknowledges it (which may complete the
// read): 0, TSR_ERR_INVALID_ARG, TSR_ERR_FOPEN, TSR_ERR_FWRITE.
int TESSARAFTC_WriteFileData(const std::uint8_t *data, std::uint32_t length);
// Pending bytes join the bytes transferred; at the file's size the transfer completes (a read is
// then copied into place).
int TESSARAFTC_AcknowledgePendingTransfer();

int TESSARAFTC_GetIsReady();
std::uint32_t TESSARAFTC_GetNumBytesTransferred();
std::uint32_t TESSARAFTC_GetFilesize();
std::uint32_t TESSARAFTC_GetFileIDForRead();
std::uint32_t TESSARAFTC_GetFileIDForWrite();
std::int32_t TESSARAFTC_GetDirectory();
std::int32_t TESSARAFTC_GetDirection();
// Copies the file name (read) or local path (write) into dst, always zero-terminated.
void TESSARAFTC_GetFilename(char *dst, std::size_t dstSize);
int TESSARAFTC_GetIsFileTransferComplete();
std::uint32_t TESSARAFTC_GetNumBytesRemaining();
std::uint32_t TESSARAFTC_GetNumBytesToSend(std::uint32_t maximum);

// --- requests -------------------------------------------------------------------------------------

// The program is about to ask the gauge for the file `name` (the name sent in the request): a read
// left open ends, an older copy of the file in the data folder goes, and from now on only blocks
// of this file may open a read, until it ends. The copy lands in the data folder under `name`
// stripped of any folder. 0, or TSR_ERR_INVALID_ARG (logged) when that is no name of a file the
// program reads from these gauges.
int TESSARAFTC_ExpectRead(const FileBlockLayout &layout, const char *name);
// Ends the read that is open or awaited (abort, a gauge that stopped answering): blocks that come
// later are refused.
void TESSARAFTC_EndRead();
// The connection has closed: whatever transfer is open or awaited ends.
void TESSARAFTC_ConnectionClosed();
// 1 while a requested file has not ended yet (awaited or being read).
int TESSARAFTC_GetIsReadRequested();

// --- the families' side ---------------------------------------------------------------------------

// Builds and queues a file data acknowledgement: 0, or the queue's refusal.
int TESSARAFTC_QueueFileDataAck(const FileBlockLayout &layout, std::uint32_t fileId, std::uint32_t count,
                                std::uint32_t offset, std::uint8_t status, std::uint8_t code);
// Builds and queues the next block of the open write: 0; TSR_ERR_NOT_RUNNING when no write is
// open; a failed read of the local file resets the write and sends nothing.
int TESSARAFTC_QueueNextWriteBlock(const FileBlockLayout &layout);
// Starts a write of a local file and sends its first block (nothing for a size of 0 or no path).
int TESSARAFTC_StartWrite(const FileBlockLayout &layout, const char *path, std::uint32_t size,
                          std::int32_t directory);
// One received file data block (whole frame, CRC checked): stores or refuses it, acknowledges
// it and then reports progress (and the end of the file) to the record-transfer counters, so the
// answer is queued ahead of whatever the end of the file leads to. A block of a file that was not
// asked for (or whose read has ended) is refused without opening a read, and leaves a read that
// is open alone.
void TESSARAFTC_ReceiveFileDataBlock(const FileBlockLayout &layout, const std::uint8_t *frame,
                                     std::int32_t length);
// The gauge's answer to a written block (ZELTA): the next block, a resend, or the end.
void TESSARAFTC_HandleWriteAck(const FileBlockLayout &layout, std::uint8_t result);
// Every status message clears the resend count.
void TESSARAFTC_ClearResendCount();
// Aborts the current read: reset (the awaited file too), then the acknowledgement
// {read file id, 0, 0, 0, 0}.
int TESSARAFTC_AbortRead(const FileBlockLayout &layout);

#include "link/TessaraFTC.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/TsrError.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "platform/DebugOut.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>

using platform::PLATFORM_DebugPrintf;

const FileBlockLayout FILEBLOCK_ZELTA = {"ZELTA", 0x0403, 0x8407, 0x8401, 23, 65, true, {".dld", ".bsd"}};
const FileBlockLayout FILEBLOCK_ZELMO = {"ZELMO", 0x0503, 0x8507, 0x8501, 24, 23, false, {".dlr", nullptr}};

namespace {

constexpr std::size_t kPathMax = 260;

struct FileTransferState {
    std::uint32_t fileSize = 0;
    std::uint32_t bytesTransferred = 0;
    std::uint32_t pendingBytes = 0;
    std::uint32_t readFileId = 0;
    std::uint32_t writeFileId = 0;
    std::int32_t busy = 0;
    std::int32_t direction = TRANSFER_NONE;
    std::int32_t directory = 0;
    char fileName[kPathMax] = {};
    std::uint8_t complete = 0;
};

// The file the program asked for, from its request until its read ends.
struct RequestedFile {
    bool armed = false;
    char name[kPathMax] = {};  // as sent to the gauge
    char dest[kPathMax] = {};  // where its copy lands: the name without folders, in the data folder
    int refusalsLogged = 0;    // blocks of other files named in the log since the request
};
constexpr int kRefusalsLogged = 5;

FileTransferState gState;
RequestedFile gRequest;
// Files asked for since the program started, the last few: a late block of one of them answers
// no later request.
constexpr std::size_t kAskedRemembered = 16;
std::array<std::string, kAskedRemembered> gAsked;
std::size_t gAskedNext = 0;
std::int32_t gResends = 0;
std::recursive_mutex gLock;
using Guard = std::lock_guard<std::recursive_mutex>;

std::string appDataFile(const char *name)
{
    const char *base = APPSETTINGS_GetLocalAppDataPath();
    return std::string(base ? base : ".") + "/" + name;
}

std::string tempPath() { return appDataFile(TESSARAFTC_TEMP_FILE); }

void resetLocked()
{
    gState.busy = 0;
    gState.direction = TRANSFER_NONE;
    gState.fileSize = 0;
    gState.bytesTransferred = 0;
    gState.pendingBytes = 0;
    gState.complete = 0;
    gState.directory = 1;
    std::memset(gState.fileName, 0, sizeof gState.fileName);
}

// A name as it may go into the log: a gauge's name can hold anything.
std::string printable(const char *name)
{
    std::string s(name ? name : "");
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return s;
}

bool hasExtension(const char *name, const char *ext)
{
    const std::size_t n = std::strlen(name), e = std::strlen(ext);
    return n > e && strcasecmp(name + n - e, ext) == 0;
}

// A record or B-scan file of these gauges; the program's own files in the data folder (settings,
// log, lists, lock, temporary file, folders) never carry these extensions.
bool isGaugeFileName(const FileBlockLayout &layout, const char *plain)
{
    for (const char *ext : layout.readExtensions)
        if (ext && hasExtension(plain, ext)) return true;
    return false;
}

bool isAnyGaugeFileName(const char *plain)
{
    return isGaugeFileName(FILEBLOCK_ZELTA, plain) || isGaugeFileName(FILEBLOCK_ZELMO, plain);
}

// The part of a name after its last slash or backslash (no shared buffer: both threads call it).
const char *lastComponent(const char *name)
{
    const char *start = name;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    return start;
}

// Whether a received block names the file asked for. The gauge may put a folder in front of the
// name; letters compare without case, as the gauges' file systems do.
bool isRequestedLocked(const char *blockName)
{
    return gRequest.armed && strcasecmp(lastComponent(blockName), lastComponent(gRequest.name)) == 0;
}

// Whether a received block names the file being read: the one asked for, or (a read opened
// without a request) the one the read was opened for.
bool isReadLocked(const char *blockName)
{
    if (gRequest.armed) return isRequestedLocked(blockName);
    return strcasecmp(lastComponent(blockName), lastComponent(gState.fileName)) == 0;
}

void clearRequestLocked() { gRequest = RequestedFile{}; }

// Whether a block names a file asked for before the one asked for now.
bool askedBeforeLocked(const char *blockName)
{
    const char *plain = lastComponent(blockName);
    for (const std::string &asked : gAsked)
        if (!asked.empty() && strcasecmp(plain, lastComponent(asked.c_str())) == 0) return true;
    return false;
}

// Ends the read that is open (if any) and forgets the file asked for.
void endReadLocked(const char *why)
{
    if (gRequest.armed && !(gState.busy && gState.direction == TRANSFER_READ))
        LogPrintf("File transfer: [%s] no longer awaited (%s)", printable(gRequest.name).c_str(), why);
    clearRequestLocked();
    if (gState.busy && gState.direction == TRANSFER_READ) {
        LogPrintf("File transfer: read of [%s] ended at %u of %u bytes (%s)", printable(gState.fileName).c_str(),
                  static_cast<unsigned>(gState.bytesTransferred), static_cast<unsigned>(gState.fileSize), why);
        resetLocked();
    }
}

// The received file in place under the name asked for, in the application-data folder,
// replacing an older copy. False when the copy failed (the temporary file then stays).
bool moveReceivedFileIntoPlace(const char *name)
{
    char plain[kPathMax];
    if (MYFILEUTILS_MakePlainFilename(name, plain, sizeof plain) != 0 || !isAnyGaugeFileName(plain)) {
        LogPrintf("File transfer: [%s] is not a gauge file name; file not kept", printable(name).c_str());
        return false;
    }
    namespace fs = std::filesystem;
    const fs::path dest = appDataFile(plain);
    // Renamed, not copied: the whole file appears under its name at once, and a full disk can
    // neither cut it short nor leave an earlier file of that name half replaced.
    std::error_code ec;
    fs::rename(tempPath(), dest, ec);
    if (ec) {
        LogPrintf("File transfer: [%s] could not be put in place: %s", plain, ec.message().c_str());
        fs::remove(tempPath(), ec);
        return false;
    }
    return true;
}

void put16(std::uint8_t *at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t *at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t *at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::unique_ptr<std::uint8_t[]> newFrame(std::uint16_t id, std::uint16_t length)
{
    std::unique_ptr<std::uint8_t[]> f(new (std::nothrow) std::uint8_t[length]());
    if (!f) return f;
    f[0] = TESSARAV4_START_BYTE;
    f[1] = TESSARAV4_SYNC_BYTE;
    f[2] = TESSARAV4_SYNC_BYTE;
    put16(&f[TESSARAV4_OFFSET_MESSAGE_ID], id);
    put16(&f[TESSARAV4_OFFSET_LENGTH], length);
    return f;
}

// `answer`: the frame answers a block just received, which the gauge waits for before it sends
// anything more; it goes out ahead of any command still waiting (the request for the next file, say).
int queueFrame(std::unique_ptr<std::uint8_t[]> f, std::uint16_t length, std::uint16_t crcAt, bool answer = false)
{
    put16(&f[crcAt], CRC16_ComputeChecksum(f.get(), crcAt));
    const std::uint16_t id = static_cast<std::uint16_t>(f[3] | f[4] << 8);
    const int rc = answer ? COMMANDCTRL_WriteAnswerToQueue(std::move(f), length)
                          : COMMANDCTRL_WriteCommandToQueue(std::move(f), length, 0);
    if (rc != TSR_ERR_NONE) PLATFORM_DebugPrintf("TESSARAFTC %04X not queued [%d]\r\n", id, rc);
    return rc;
}

void postWriteResult(std::int32_t type, std::uint16_t messageId)
{
    RecXferEvent ev;
    ev.eType = type;
    ev.usMessageId = messageId;
    RecXferEventTSQ_WriteMessage(&ev);  // dropped when no panel holds the queue
}

} // namespace

// --- state --------------------------------------------------------------------------------------

void TESSARAFTC_Reset()
{
    Guard g(gLock);
    resetLocked();
    clearRequestLocked();
}

int TESSARAFTC_StartNewFileTransfer(std::int32_t directory, const char *name, std::uint32_t fileSize,
                                    std::uint32_t fileId, std::int32_t direction)
{
    Guard g(gLock);
    if (!name) return TSR_ERR_INVALID_ARG;
    int rc = TSR_ERR_NONE;
    if (direction == TRANSFER_WRITE && fileSize > 0) {
        gState.fileSize = fileSize;
        ++gState.writeFileId;
    } else if (direction == TRANSFER_READ && fileSize > 0) {
        gState.fileSize = fileSize;
        gState.readFileId = fileId;
    } else {
        rc = TSR_ERR_INVALID_ARG;
    }
    gState.complete = 0;
    if (rc != TSR_ERR_NONE) return rc;
    gState.busy = 1;
    gState.direction = direction;
    gState.directory = directory;
    gState.bytesTransferred = 0;
    gState.pendingBytes = 0;
    std::memset(gState.fileName, 0, sizeof gState.fileName);
    std::strncpy(gState.fileName, name, sizeof gState.fileName - 1);
    if (direction == TRANSFER_READ) std::remove(tempPath().c_str());
    return TSR_ERR_NONE;
}

int TESSARAFTC_CopyFileDataToBuffer(std::uint8_t *buffer, std::uint32_t length)
{
    Guard g(gLock);
    if (!buffer || gState.busy == 0 || gState.direction != TRANSFER_WRITE) return TSR_ERR_INVALID_ARG;
    if (gState.fileSize == 0) {
        gState.pendingBytes = 0;
        return TSR_ERR_NONE;
    }
    std::FILE *f = std::fopen(gState.fileName, "rb");
    if (!f) return TSR_ERR_FOPEN;
    int rc = TSR_ERR_NONE;
    if (std::fseek(f, static_cast<long>(gState.bytesTransferred), SEEK_SET) != 0)
        rc = TSR_ERR_FSEEK;
    else if (length > 0 && std::fread(buffer, length, 1, f) != 1)
        rc = TSR_ERR_FREAD;
    std::fclose(f);
    if (rc == TSR_ERR_NONE) gState.pendingBytes = length;
    return rc;
}

int TESSARAFTC_WriteFileData(const std::uint8_t *data, std::uint32_t length)
{
    Guard g(gLock);
    if (!data || length == 0 || gState.busy == 0) return TSR_ERR_INVALID_ARG;
    std::FILE *f = std::fopen(tempPath().c_str(), "ab+");
    if (!f) return TSR_ERR_FOPEN;
    const bool written = std::fwrite(data, length, 1, f) == 1;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return TSR_ERR_FWRITE;
    gState.pendingBytes = length;
    return TESSARAFTC_AcknowledgePendingTransfer();
}

int TESSARAFTC_AcknowledgePendingTransfer()
{
    Guard g(gLock);
    if (gState.busy == 0) return TSR_ERR_NONE;
    gState.bytesTransferred += gState.pendingBytes;
    gState.pendingBytes = 0;
    if (gState.bytesTransferred < gState.fileSize) return TSR_ERR_NONE;
    if (gState.direction == TRANSFER_READ) {
        char name[kPathMax];
        std::memcpy(name, gState.fileName, sizeof name);
        moveReceivedFileIntoPlace(name);
        clearRequestLocked();  // the file asked for has ended: its blocks are done
    }
    resetLocked();
    gState.complete = 1;
    return TSR_ERR_NONE;
}

int TESSARAFTC_GetIsReady() { Guard g(gLock); return gState.busy == 0 ? 1 : 0; }
std::uint32_t TESSARAFTC_GetNumBytesTransferred() { Guard g(gLock); return gState.bytesTransferred; }
std::uint32_t TESSARAFTC_GetFilesize() { Guard g(gLock); return gState.fileSize; }
std::uint32_t TESSARAFTC_GetFileIDForRead() { Guard g(gLock); return gState.readFileId; }
std::uint32_t TESSARAFTC_GetFileIDForWrite() { Guard g(gLock); return gState.writeFileId; }
std::int32_t TESSARAFTC_GetDirectory() { Guard g(gLock); return gState.directory; }
std::int32_t TESSARAFTC_GetDirection() { Guard g(gLock); return gState.direction; }
int TESSARAFTC_GetIsFileTransferComplete() { Guard g(gLock); return gState.complete; }

void TESSARAFTC_GetFilename(char *dst, std::size_t dstSize)
{
    if (!dst || dstSize == 0) return;
    Guard g(gLock);
    std::memset(dst, 0, dstSize);
    std::strncpy(dst, gState.fileName, dstSize - 1);
}

std::uint32_t TESSARAFTC_GetNumBytesRemaining()
{
    Guard g(gLock);
    return gState.bytesTransferred > gState.fileSize ? 0 : gState.fileSize - gState.bytesTransferred;
}

std::uint32_t TESSARAFTC_GetNumBytesToSend(std::uint32_t maximum)
{
    return std::min(maximum, TESSARAFTC_GetNumBytesRemaining());
}

// --- requests -------------------------------------------------------------------------------------

int TESSARAFTC_ExpectRead(const FileBlockLayout &layout, const char *name)
{
    char dest[kPathMax];
    if (!name || !*name || std::strlen(name) >= kPathMax ||
        MYFILEUTILS_MakePlainFilename(name, dest, sizeof dest) != 0 || !isGaugeFileName(layout, dest)) {
        LogPrintf("%s file read of [%s] not sent: not a record or B-scan file name", layout.family,
                  printable(name).c_str());
        return TSR_ERR_INVALID_ARG;
    }
    Guard g(gLock);
    // Whatever is still open of an earlier file (a gauge that stopped answering, an abort it never
    // heard) must not take the blocks of this one.
    endReadLocked("another file was asked for");
    if (gAsked[(gAskedNext + kAskedRemembered - 1) % kAskedRemembered] != name) {
        gAsked[gAskedNext] = name;
        gAskedNext = (gAskedNext + 1) % kAskedRemembered;
    }
    gRequest.armed = true;
    std::memcpy(gRequest.name, name, std::strlen(name) + 1);  // shorter than the field: checked above
    std::memcpy(gRequest.dest, dest, sizeof gRequest.dest);
    gState.complete = 0;
    // An older copy (left by a transfer that did not get to its import) must not pass for this one.
    std::error_code ec;
    std::filesystem::remove(appDataFile(dest), ec);
    return TSR_ERR_NONE;
}

void TESSARAFTC_EndRead()
{
    Guard g(gLock);
    endReadLocked("the transfer was stopped");
}

void TESSARAFTC_ConnectionClosed()
{
    Guard g(gLock);
    endReadLocked("the connection closed");
    if (gState.busy) {
        LogPrintf("File transfer: write of [%s] ended at %u of %u bytes (the connection closed)",
                  printable(lastComponent(gState.fileName)).c_str(),
                  static_cast<unsigned>(gState.bytesTransferred), static_cast<unsigned>(gState.fileSize));
        resetLocked();
    }
}

int TESSARAFTC_GetIsReadRequested() { Guard g(gLock); return gRequest.armed ? 1 : 0; }

// --- the families' side ---------------------------------------------------------------------------

namespace {

int queueFileDataAck(const FileBlockLayout &layout, std::uint32_t fileId, std::uint32_t count, std::uint32_t offset,
                     std::uint8_t status, std::uint8_t code, bool answer)
{
    auto f = newFrame(layout.ackId, layout.ackLength);
    if (!f) return TSR_ERR_MALLOC;
    put32(&f[7], fileId);
    put32(&f[11], count);
    put32(&f[15], offset);
    f[19] = status;
    f[20] = code;
    // ZELMO: byte 21 stays 0 before the CRC.
    return queueFrame(std::move(f), layout.ackLength, static_cast<std::uint16_t>(layout.ackLength - 2), answer);
}

} // namespace

int TESSARAFTC_QueueFileDataAck(const FileBlockLayout &layout, std::uint32_t fileId, std::uint32_t count,
                                std::uint32_t offset, std::uint8_t status, std::uint8_t code)
{
    return queueFileDataAck(layout, fileId, count, offset, status, code, false);
}

int TESSARAFTC_QueueNextWriteBlock(const FileBlockLayout &layout)
{
    Guard g(gLock);
    if (gState.busy == 0 || gState.direction != TRANSFER_WRITE) return TSR_ERR_NOT_RUNNING;
    auto f = newFrame(layout.blockToGauge, FILEBLOCK_FRAME_LENGTH);
    if (!f) return TSR_ERR_MALLOC;
    const std::uint32_t count = TESSARAFTC_GetNumBytesToSend(FILEBLOCK_MAX_DATA);
    const std::size_t sizeAt = FILEBLOCK_SizeOffset(layout);
    put32(&f[FILEBLOCK_OFFSET_FILE_ID], gState.writeFileId);
    f[FILEBLOCK_OFFSET_DIRECTORY] = static_cast<std::uint8_t>(gState.directory);
    // Not the shared-buffer helper: blocks after the first go out on the receive-dispatch thread.
    const char *name = lastComponent(gState.fileName);
    std::memcpy(&f[FILEBLOCK_OFFSET_NAME], name, strnlen(name, layout.nameWidth));
    put32(&f[sizeAt], gState.fileSize);
    put32(&f[sizeAt + 4], count);
    put32(&f[sizeAt + 8], gState.bytesTransferred);
    const int rc = TESSARAFTC_CopyFileDataToBuffer(&f[FILEBLOCK_DataOffset(layout)], count);
    if (rc != TSR_ERR_NONE) {
        LogPrintf("File transfer: block of [%s] at %u could not be read (%s); write stopped",
                  gState.fileName, static_cast<unsigned>(gState.bytesTransferred), TSR_ErrorName(rc));
        resetLocked();
        return rc;
    }
    return queueFrame(std::move(f), FILEBLOCK_FRAME_LENGTH, FILEBLOCK_FRAME_LENGTH - 2);
}

int TESSARAFTC_StartWrite(const FileBlockLayout &layout, const char *path, std::uint32_t size,
                          std::int32_t directory)
{
    if (!path || !*path || size == 0) return TSR_ERR_INVALID_ARG;
    Guard g(gLock);
    gResends = 0;
    int rc = TESSARAFTC_StartNewFileTransfer(directory, path, size, 0, TRANSFER_WRITE);
    if (rc != TSR_ERR_NONE) return rc;
    if (layout.writeAcked) return TESSARAFTC_QueueNextWriteBlock(layout);
    // No answers to wait for: every block goes to the command queue now.
    while (rc == TSR_ERR_NONE && gState.busy) {
        rc = TESSARAFTC_QueueNextWriteBlock(layout);
        if (rc == TSR_ERR_NONE) TESSARAFTC_AcknowledgePendingTransfer();
    }
    if (rc != TSR_ERR_NONE) resetLocked();
    return rc;
}

void TESSARAFTC_ReceiveFileDataBlock(const FileBlockLayout &layout, const std::uint8_t *frame,
                                     std::int32_t length)
{
    const std::size_t sizeAt = FILEBLOCK_SizeOffset(layout);
    const std::size_t dataAt = FILEBLOCK_DataOffset(layout);
    if (!frame || length < static_cast<std::int32_t>(dataAt + 2)) {
        LogPrintf("%s file data block too short (%d bytes); ignored", layout.family, length);
        return;
    }
    const std::uint32_t fileId = get32(&frame[FILEBLOCK_OFFSET_FILE_ID]);
    char name[66] = {};
    std::memcpy(name, &frame[FILEBLOCK_OFFSET_NAME], layout.nameWidth);  // ends at a zero or the field's end
    const std::uint32_t fileSize = get32(&frame[sizeAt]);
    const std::uint32_t count = get32(&frame[sizeAt + 4]);
    const std::uint32_t offset = get32(&frame[sizeAt + 8]);
    // The data may not run into the CRC or past the frame.
    const bool countFits = count <= FILEBLOCK_MAX_DATA &&
                           static_cast<std::int64_t>(dataAt) + count <= static_cast<std::int64_t>(length) - 2;

    struct { std::uint32_t id = 0, count = 0, offset = 0; std::uint8_t status = 0, code = 0; } ack;
    const auto refuse = [&] { ack = {fileId, count, offset, FILEACK_REFUSED, 1}; };
    const bool recordTransfer = RXMSGHANDLER_RecordTransfer_GetState() != RECORD_TRANSFER_IDLE;
    // What the record-transfer counters hear of this block. They are told only once the block's
    // answer is queued: the end of a file lets the transfer panel ask for the next one, and the
    // gauge, waiting for that answer, ignores a request that overtakes it.
    bool addedHeader = false;
    std::int32_t percent = -1;
    bool ended = false;
    {
        Guard g(gLock);
        // Appends the block to the open read: {2, 0} and the progress, or the all-zero
        // acknowledgement when the temporary file cannot take it (the read stays open).
        const auto store = [&] {
            if (TESSARAFTC_WriteFileData(&frame[dataAt], count) != TSR_ERR_NONE) {
                PLATFORM_DebugPrintf("TESSARAFTC block at %u not stored\r\n", static_cast<unsigned>(offset));
                return;
            }
            ack = {fileId, count, offset, FILEACK_STORED, 0};
            if (gState.complete) {
                ended = true;
                percent = 100;
            } else if (fileSize > 0) {
                percent = static_cast<std::int32_t>(static_cast<std::uint64_t>(gState.bytesTransferred) * 100 / fileSize);
            }
        };
        // The file asked for has ended without arriving whole: the panel goes on with the next.
        const auto endRequestedFile = [&] {
            clearRequestLocked();
            ended = true;
        };
        // A block of another file than the one asked for is refused and opens nothing; it is
        // named in the log, the first few times after each request.
        const auto refuseOtherFile = [&](bool always) {
            if (gRequest.refusalsLogged < kRefusalsLogged || always) {
                ++gRequest.refusalsLogged;
                LogPrintf("%s file data block of [%s] at %u refused: not the file asked for", layout.family,
                          printable(name).c_str(), static_cast<unsigned>(offset));
            }
            refuse();
        };

        if (gState.busy && gState.direction == TRANSFER_READ && !isReadLocked(name)) {
            // A late block of a file asked for earlier, or of one never asked for: the file
            // being read has been answered already and goes on.
            refuseOtherFile(false);
        } else if (gState.busy && gState.direction == TRANSFER_READ) {
            if (countFits && fileSize == gState.fileSize && fileId == gState.readFileId &&
                offset == gState.bytesTransferred) {
                store();
            } else {
                if (!countFits)
                    LogPrintf("%s file data block of [%s] claims %u bytes; refused", layout.family,
                              printable(name).c_str(), static_cast<unsigned>(count));
                resetLocked();
                endRequestedFile();
                refuse();
            }
        } else if (gState.busy) {
            // A block while a write is open fits nothing: the write ends.
            const bool requested = isRequestedLocked(name);
            resetLocked();
            if (requested) endRequestedFile();
            refuse();
        } else if (!isRequestedLocked(name)) {
            // Not the file asked for: it opens nothing. A late block of a file asked for earlier
            // (its read ended: refused, aborted, timed out) leaves the file asked for now alone.
            // Any other name is the gauge's answer to the request, and the request ends with it:
            // the file asked for will not come, and the panel goes on with the next.
            const bool answersRequest = gRequest.armed && offset == 0 && !askedBeforeLocked(name);
            const std::string asked = printable(gRequest.name);
            refuseOtherFile(answersRequest);
            if (answersRequest) {
                LogPrintf("%s file [%s] not received: the gauge sent another file instead", layout.family,
                          asked.c_str());
                endRequestedFile();
            }
        } else {
            // The first block of the file asked for.
            addedHeader = true;
            if (offset != 0 || !countFits) {
                // It cannot start a file: refused, and the file ends here.
                LogPrintf("%s first block of [%s] refused: %u bytes at %u", layout.family, printable(name).c_str(),
                          static_cast<unsigned>(count), static_cast<unsigned>(offset));
                endRequestedFile();
                refuse();
            } else if (TESSARAFTC_StartNewFileTransfer(FILEBLOCK_DIRECTORY, gRequest.dest, fileSize, fileId,
                                                       TRANSFER_READ) != TSR_ERR_NONE) {
                // Nothing to read (a file of size 0): the file has ended here, not stored.
                endRequestedFile();
                ack = {fileId, count, offset, 0, FILEACK_NOT_OPENED};
            } else {
                store();
            }
        }
    }
    // The gauge sends nothing more until it has this answer: it goes before any command waiting.
    queueFileDataAck(layout, ack.id, ack.count, ack.offset, ack.status, ack.code, true);
    if (!recordTransfer) return;
    if (addedHeader) RXMSGHANDLER_RecordTransfer_AddedHeader();
    // The percent before the end: reporting progress marks the transfer as receiving again, so
    // after the end it would let the gauge's next status end the transfer a second time (and the
    // transfer panel take that for the end of the next file).
    if (percent >= 0) RXMSGHANDLER_RecordTransfer_SetFilePercent(percent);
    if (ended) RXMSGHANDLER_RecordTransfer_Ended();
}

void TESSARAFTC_HandleWriteAck(const FileBlockLayout &layout, std::uint8_t result)
{
    Guard g(gLock);
    if (gState.busy == 0 || gState.direction != TRANSFER_WRITE) return;  // nothing being written
    switch (result) {
    case FILEWRITE_ACCEPTED:
        TESSARAFTC_AcknowledgePendingTransfer();
        if (gState.complete)
            postWriteResult(RECXFER_COMMAND_ACKED, layout.blockToGauge);
        else if (TESSARAFTC_QueueNextWriteBlock(layout) != TSR_ERR_NONE && gState.busy == 0)
            postWriteResult(RECXFER_COMMAND_FAILED, layout.blockToGauge);
        break;
    case FILEWRITE_RESEND:
        if (++gResends > FILEBLOCK_MAX_RESENDS) {
            resetLocked();
            postWriteResult(RECXFER_COMMAND_FAILED, layout.blockToGauge);
        } else if (TESSARAFTC_QueueNextWriteBlock(layout) != TSR_ERR_NONE && gState.busy == 0) {
            postWriteResult(RECXFER_COMMAND_FAILED, layout.blockToGauge);
        }
        break;
    default:
        LogPrintf("%s refused a written block of [%s]", layout.family, gState.fileName);
        resetLocked();
        postWriteResult(RECXFER_COMMAND_FAILED, layout.blockToGauge);
        break;
    }
}

void TESSARAFTC_ClearResendCount()
{
    Guard g(gLock);
    gResends = 0;
}

int TESSARAFTC_AbortRead(const FileBlockLayout &layout)
{
    std::uint32_t id = 0;
    {
        // In one step, so no block handled meanwhile can open a read of the file asked for.
        Guard g(gLock);
        id = gState.readFileId;
        endReadLocked("aborted");
        resetLocked();
    }
    return TESSARAFTC_QueueFileDataAck(layout, id, 0, 0, 0, 0);
}

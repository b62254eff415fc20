/*
 * Encodes the commands for the ZELTA and ZELMO gauges. Small commands (clock, list requests, file
 * read and delete requests, measurement set-up) are built in Frame at absolute offsets and always
 * queued unanswered. File writes, next-block requests, acknowledgements and ZELTA aborts go to the
 * TESSARAFTC block transfer. Material and comment lists are rendered to text through the callbacks
 * registered with ZELTAMO_SetListSources, written atomically under the app-data folder, and then
 * sent as a file write.
 */
#include "link/families/TxMessages_ZELTAMO.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/SendToGauge.h"
#include "link/TessaraFTC.h"
#include "link/families/convert_ZELTAMO.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOut.h"
#include "platform/Popups.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

using platform::PLATFORM_DebugPrintf;

namespace {

// Shared by the list uploads. A source left unset makes them return TSR_ERR_NOT_SUPPORTED, so
// ZELTAMO_SetListSources must run first.
ZeltamoListSources gSources;

// Unlike the ZELNOR frame, the caller passes the full frame length (header and CRC included) and
// writes payload fields at absolute offsets from 7.
struct Frame {
    std::uint16_t length;
    std::unique_ptr<std::uint8_t[]> bytes;

    Frame(std::uint16_t id, std::uint16_t total) : length(total), bytes(new (std::nothrow) std::uint8_t[total]())
    {
        if (!bytes) return;
        bytes[0] = TESSARAV4_START_BYTE;
        bytes[1] = TESSARAV4_SYNC_BYTE;
        bytes[2] = TESSARAV4_SYNC_BYTE;
        put16(3, id);
        put16(5, total);
    }
    void put8(std::size_t at, std::uint8_t v) { bytes[at] = v; }
    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        // Little-endian: put32(11, 8) stores 08 00 00 00 in bytes 11-14.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void putText(std::size_t at, const std::string &text, std::size_t width)
    {
        // Copies at most width bytes with no terminator; the zeroed buffer supplies any padding.
        std::memcpy(bytes.get() + at, text.data(), std::min(text.size(), width));
    }
    int queue()
    {
        if (!bytes) return TSR_ERR_MALLOC;
        const auto body = static_cast<std::uint16_t>(length - 2);
        put16(body, CRC16_ComputeChecksum(bytes.get(), body));
        // The ID is read back from header bytes 3-4 only for the failure message.
        const std::uint16_t id = static_cast<std::uint16_t>(bytes[3] | bytes[4] << 8);
        const int rc = COMMANDCTRL_WriteCommandToQueue(std::move(bytes), length, 0);
        if (rc != TSR_ERR_NONE) PLATFORM_DebugPrintf("TXMESSAGE_ZELTAMO %04X not queued [%d]\r\n", id, rc);
        return rc;
    }
};

int dateTime(std::uint16_t id, std::uint16_t total, const std::tm &local)
{
    Frame f(id, total);
    if (!f.bytes) return TSR_ERR_MALLOC;
    // The fields in bytes 7-12 follow the ZELNOR clock layout. ZELTA's 15-byte total is exactly
    // header, six fields and CRC; ZELMO's 16 leaves one zero byte before the CRC.
    f.put8(7, static_cast<std::uint8_t>(local.tm_hour));
    f.put8(8, static_cast<std::uint8_t>(local.tm_min));
    f.put8(9, static_cast<std::uint8_t>(local.tm_sec));
    f.put8(10, static_cast<std::uint8_t>(local.tm_year + 1900 - 2000));
    f.put8(11, static_cast<std::uint8_t>(local.tm_mon));
    f.put8(12, static_cast<std::uint8_t>(local.tm_mday));
    return f.queue();
}

bool localNow(std::tm &out)
{
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

int listRequest(std::uint16_t id, std::uint16_t total, std::uint32_t kind)
{
    Frame f(id, total);
    if (!f.bytes) return TSR_ERR_MALLOC;
    // The kind is written as 32 bits at offset 11 and bytes 7-10 stay zero. ZELTA's 17 bytes end
    // exactly at the CRC, while ZELMO's 24 leave bytes 15-21 zero.
    f.put32(11, kind);
    return f.queue();
}

// A ZELTA name must leave room for its terminating zero.
bool zeltaNameFits(const std::string &name) { return !name.empty() && name.size() < ZELTA_FILE_NAME_LEN; }

int refuseName(const char *what, const std::string &name)
{
    LogPrintf("%s: file name [%s] does not fit the gauge's field; not sent", what, name.c_str());
    return TSR_ERR_INVALID_ARG;
}

int zeltaDelete(const std::string &name, std::uint32_t mode)
{
    if (!zeltaNameFits(name)) return refuseName("ZELTA delete", name);
    return TXMESSAGE_ZELTA_FileDelete(name.c_str(), FILEBLOCK_DIRECTORY, mode);
}

// Falls back to the current directory when no app-data path is available.
std::string appDataPath(const char *file)
{
    const char *base = APPSETTINGS_GetLocalAppDataPath();
    return std::string(base ? base : ".") + "/" + file;
}

// Writes the list file and sends it. A file that could not be written is not sent: what lies
// under its name is an older list, or nothing.
int sendListFile(const char *file, const std::string &content, bool zelta)
{
    const std::string path = appDataPath(file);
    std::string error;
    if (!platform::WriteFileAtomically(path, content, &error)) {
        LogPrintf("List file [%s] could not be written (%s); not sent", path.c_str(), error.c_str());
        platform::ShowFileNotWritten("Send to Gauge", path);
        return TSR_ERR_FWRITE;
    }
    const auto size = static_cast<std::uint32_t>(content.size());
    // Checked after the write, so an empty comment list is written but never sent. The material
    // text always has its heading line and is never empty.
    if (size == 0) return TSR_ERR_FOPEN;
    // The zelta flag selects the transfer: ZELTA file write or ZELMO write.
    return zelta ? TXMESSAGE_ZELTA_FileWrite(path.c_str(), size, FILEBLOCK_DIRECTORY)
                 : TXMESSAGE_ZELMO_WriteFile(path.c_str(), size, FILEBLOCK_DIRECTORY);
}

int sendMaterials(const char *file, bool zelta)
{
    if (!gSources.materials) return TSR_ERR_NOT_SUPPORTED;
    return sendListFile(file, ZELTAMO_MaterialFileText(gSources.materials()), zelta);
}

// Sends a file read request: the block transfer awaits that file from now on, and a read still
// open ends. A name the program would not store is not asked for.
int requestFile(const FileBlockLayout &layout, const char *name, Frame &request)
{
    // Order matters: the transfer is told to expect the file before the request is queued, so the
    // first block finds it ready. If queueing fails, the expectation is withdrawn.
    if (int rc = TESSARAFTC_ExpectRead(layout, name); rc != TSR_ERR_NONE) return rc;
    const int rc = request.queue();
    if (rc != TSR_ERR_NONE) TESSARAFTC_EndRead();
    return rc;
}

// Null, empty and over-long names fail. The limit applies before the 4-character suffix is
// appended.
bool zelmoNameFits(const char *name) { return name && *name && std::strlen(name) <= ZELMO_MAX_RECORD_NAME; }

} // namespace

void ZELTAMO_SetListSources(const ZeltamoListSources &sources) { gSources = sources; }

std::string ZELTAMO_MaterialFileText(const std::vector<ZeltamoMaterial> &materials)
{
    // Example: {"Steel", 5920.9} adds the line "Steel\t5920\r\n" after this heading.
    std::string text = "[MaterialList]\t\r\n";
    for (std::size_t i = 0; i < materials.size() && i < ZELTAMO_MAX_MATERIALS; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%s\t%d\r\n", materials[i].name.c_str(),
                      static_cast<int>(std::trunc(materials[i].velocity)));
        text += line;
    }
    return text;
}

std::string ZELTAMO_CommentFileText(const std::vector<std::string> &comments)
{
    std::string text;
    // Each comment is followed by CRLF, and only the first ZELTAMO_MAX_COMMENTS are used. An empty
    // list yields an empty string.
    for (std::size_t i = 0; i < comments.size() && i < ZELTAMO_MAX_COMMENTS; ++i) text += comments[i] + "\r\n";
    return text;
}

// --- ZELTA ---------------------------------------------------------------------------------------

int TXMESSAGE_ZELTA_FileDataAck(std::uint32_t fileId, std::uint32_t count, std::uint32_t offset,
                                std::uint8_t status, std::uint8_t code)
{
    return TESSARAFTC_QueueFileDataAck(FILEBLOCK_ZELTA, fileId, count, offset, status, code);
}

int TXMESSAGE_ZELTA_SetDateTimeAt(const std::tm &local) { return dateTime(ZELTA_CMD_SET_DATE_TIME, 15, local); }
int TXMESSAGE_ZELTA_SetDateTime()
{
    std::tm local{};
    return localNow(local) ? TXMESSAGE_ZELTA_SetDateTimeAt(local) : TSR_ERR_FAILED;
}

int TXMESSAGE_ZELTA_FileWriteSendNextBlock() { return TESSARAFTC_QueueNextWriteBlock(FILEBLOCK_ZELTA); }

int TXMESSAGE_ZELTA_FileWrite(const char *path, std::uint32_t size, std::int32_t directory)
{
    return TESSARAFTC_StartWrite(FILEBLOCK_ZELTA, path, size, directory);
}

int TXMESSAGE_ZELTA_FileRead(const char *name, std::int32_t directory)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    if (!zeltaNameFits(name)) return refuseName("ZELTA file read", name);
    // 75-byte frame: directory byte at 7, then the name field from 8.
    Frame f(ZELTA_CMD_FILE_READ, 75);
    if (!f.bytes) return TSR_ERR_MALLOC;
    f.put8(7, static_cast<std::uint8_t>(directory));
    f.putText(8, name, ZELTA_FILE_NAME_LEN);
    // The name passes both checks, so it is shorter than the field and at least one zero byte
    // follows it.
    return requestFile(FILEBLOCK_ZELTA, name, f);
}

int TXMESSAGE_ZELTA_FileDelete(const char *name, std::int32_t directory, std::uint32_t mode)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    if (!zeltaNameFits(name)) return refuseName("ZELTA file delete", name);
    Frame f(ZELTA_CMD_FILE_DELETE, 79);
    if (!f.bytes) return TSR_ERR_MALLOC;
    // 79-byte frame: mode in bytes 7-10, directory in byte 11, name field from 12.
    f.put32(7, mode);
    f.put8(11, static_cast<std::uint8_t>(directory));
    f.putText(12, name, ZELTA_FILE_NAME_LEN);
    return f.queue();
}

int TXMESSAGE_ZELTA_GetDataLoggerRecordFileList() { return listRequest(ZELTA_CMD_GET_RECORD_LIST, 17, 8); }
int TXMESSAGE_ZELTA_GetBScanFileList() { return listRequest(ZELTA_CMD_GET_BSCAN_LIST, 17, 13); }

int TXMESSAGE_ZELTA_GetRecordFile(const char *name)
{
    if (!name) return TSR_ERR_INVALID_ARG;
    // "run1" is requested as "run1.dld"; FileRead checks the length with the suffix included.
    return TXMESSAGE_ZELTA_FileRead((std::string(name) + ".dld").c_str(), FILEBLOCK_DIRECTORY);
}
int TXMESSAGE_ZELTA_GetBScanFile(const char *name)
{
    if (!name) return TSR_ERR_INVALID_ARG;
    return TXMESSAGE_ZELTA_FileRead((std::string(name) + ".bsd").c_str(), FILEBLOCK_DIRECTORY);
}
int TXMESSAGE_ZELTA_DeleteRecord(const char *name)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    // zeltaDelete repeats the fit check on the suffixed name.
    return zeltaDelete(std::string(name) + ".dld", ZELTAMO_DELETE_ONE);
}
int TXMESSAGE_ZELTA_DeleteAllRecords() { return zeltaDelete("*.dld", ZELTAMO_DELETE_PATTERN); }
int TXMESSAGE_ZELTA_DeleteAllTemplates() { return zeltaDelete("*.dlt", ZELTAMO_DELETE_PATTERN); }
int TXMESSAGE_ZELTA_DeleteAllBScanFiles() { return zeltaDelete("*.bsd", ZELTAMO_DELETE_PATTERN); }
int TXMESSAGE_ZELTA_DeleteBScanFile(const char *name)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    // This name becomes the pattern delete of every .bsd file instead of being refused.
    if (std::strcmp(name, SENDTOGAUGE_DELETE_ALL) == 0) return TXMESSAGE_ZELTA_DeleteAllBScanFiles();
    return zeltaDelete(std::string(name) + ".bsd", ZELTAMO_DELETE_ONE);
}

int TXMESSAGE_ZELTA_SetMaterialVelocityTable() { return sendMaterials(ZELTA_MATERIAL_FILE, true); }

int TXMESSAGE_ZELTA_SetCommentList()
{
    if (!gSources.comments) return TSR_ERR_NOT_SUPPORTED;
    return sendListFile(ZELTA_COMMENT_FILE, ZELTAMO_CommentFileText(gSources.comments()), true);
}

// The block transfer performs the abort for the ZELTA stream.
int TXMESSAGE_ZELTA_AbortRecordTransfer() { return TESSARAFTC_AbortRead(FILEBLOCK_ZELTA); }

// --- ZELMO ---------------------------------------------------------------------------------------

int TXMESSAGE_ZELMO_FileDataAck(std::uint32_t fileId, std::uint32_t count, std::uint32_t offset,
                                std::uint8_t status, std::uint8_t code)
{
    return TESSARAFTC_QueueFileDataAck(FILEBLOCK_ZELMO, fileId, count, offset, status, code);
}

int TXMESSAGE_ZELMO_SetDateTimeAt(const std::tm &local) { return dateTime(ZELMO_CMD_SET_DATE_TIME, 16, local); }
int TXMESSAGE_ZELMO_SetDateTime()
{
    std::tm local{};
    return localNow(local) ? TXMESSAGE_ZELMO_SetDateTimeAt(local) : TSR_ERR_FAILED;
}

int TXMESSAGE_ZELMO_FileWriteSendNextBlock() { return TESSARAFTC_QueueNextWriteBlock(FILEBLOCK_ZELMO); }

int TXMESSAGE_ZELMO_WriteFile(const char *path, std::uint32_t size, std::int32_t directory)
{
    return TESSARAFTC_StartWrite(FILEBLOCK_ZELMO, path, size, directory);
}

int TXMESSAGE_ZELMO_ReadFile(const char *name, std::int32_t directory)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    // ZELMO names may fill the field exactly: a name of ZELMO_FILE_NAME_LEN characters passes and
    // is sent without a terminator.
    if (std::strlen(name) > ZELMO_FILE_NAME_LEN) return refuseName("ZELMO file read", name);
    Frame f(ZELMO_CMD_FILE_READ, 40);
    if (!f.bytes) return TSR_ERR_MALLOC;
    f.put8(7, static_cast<std::uint8_t>(directory));
    f.putText(8, name, ZELMO_FILE_NAME_LEN);
    return requestFile(FILEBLOCK_ZELMO, name, f);
}

int TXMESSAGE_ZELMO_DeleteFile(const char *name, std::int32_t directory, std::uint32_t mode)
{
    if (!name || !*name) return TSR_ERR_INVALID_ARG;
    if (std::strlen(name) > ZELMO_FILE_NAME_LEN) return refuseName("ZELMO file delete", name);
    // Same 40-byte size as the read: mode at 7, directory at 11, name from 12.
    Frame f(ZELMO_CMD_FILE_DELETE, 40);
    if (!f.bytes) return TSR_ERR_MALLOC;
    f.put32(7, mode);
    f.put8(11, static_cast<std::uint8_t>(directory));
    f.putText(12, name, ZELMO_FILE_NAME_LEN);
    return f.queue();
}

int TXMESSAGE_ZELMO_GetDataLoggerRecordFileList() { return listRequest(ZELMO_CMD_GET_RECORD_LIST, 24, 8); }

int TXMESSAGE_ZELMO_GetRecordFile(const char *name)
{
    if (!zelmoNameFits(name)) return TSR_ERR_INVALID_ARG;
    // "run1" is requested as "run1.dlr".
    return TXMESSAGE_ZELMO_ReadFile((std::string(name) + ".dlr").c_str(), FILEBLOCK_DIRECTORY);
}
int TXMESSAGE_ZELMO_DeleteRecord(const char *name)
{
    if (!zelmoNameFits(name)) return TSR_ERR_INVALID_ARG;
    return TXMESSAGE_ZELMO_DeleteFile((std::string(name) + ".dlr").c_str(), FILEBLOCK_DIRECTORY, ZELTAMO_DELETE_ONE);
}
int TXMESSAGE_ZELMO_DeleteAllRecords()
{
    return TXMESSAGE_ZELMO_DeleteFile("*.dlr", FILEBLOCK_DIRECTORY, ZELTAMO_DELETE_PATTERN);
}

int TXMESSAGE_ZELMO_AbortRecordTransfer()
{
    // The message set has no abort: the read ends here, and the gauge's next block is refused.
    TESSARAFTC_EndRead();
    // Always reports success, since nothing is queued.
    return TSR_ERR_NONE;
}

int TXMESSAGE_ZELMO_SetMaterialVelocityTable() { return sendMaterials(ZELMO_MATERIAL_FILE, false); }

int TXMESSAGE_ZELMO_SetMSetup(const MSetup *setup)
{
    if (!setup) return TSR_ERR_INVALID_ARG;
    Frame f(ZELMO_CMD_SET_MSETUP, 25);
    if (!f.bytes) return TSR_ERR_MALLOC;
    f.put8(7, setup->ucChangeMask);
    // Units flag: 1 for imperial. The velocity below is sent as stored, alongside this flag, with
    // no conversion.
    f.put8(8, setup->eUnits == UNITS_IMPERIAL ? 1 : 0);
    f.put8(9, static_cast<std::uint8_t>(CONVERT_ZELMO_FromTessaraMeasureModeEnum(setup->eMeasureMode)));
    f.put8(11, setup->eLayerpassMode == LAYERPASS_ON ? 1 : 0);
    // Bytes 10 and 12 stay zero.
    f.put8(13, static_cast<std::uint8_t>(CONVERT_ZELMO_FromTessaraAScanRangeEnum(setup->eAScanRange)));
    f.put16(14, setup->usVelocity);
    return f.queue();
}

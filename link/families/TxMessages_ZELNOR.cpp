#include "link/families/TxMessages_ZELNOR.h"

#include "data/TsrError.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/SendToGauge.h"
#include "platform/DebugOut.h"

#include <cstring>
#include <memory>
#include <new>

using platform::PLATFORM_DebugPrintf;

namespace {

// A frame of fixed length: zeroed, header written, payload from offset 7, CRC at the end.
struct FixedFrame {
    std::uint16_t id;
    std::uint16_t length;
    std::unique_ptr<std::uint8_t[]> bytes;

    FixedFrame(std::uint16_t messageId, std::uint16_t payloadBytes)
        : id(messageId), length(static_cast<std::uint16_t>(payloadBytes + TESSARAV4_MIN_FRAME_LENGTH)),
          bytes(new (std::nothrow) std::uint8_t[length]())
    {
        if (!bytes) return;
        bytes[0] = TESSARAV4_START_BYTE;
        bytes[1] = TESSARAV4_SYNC_BYTE;
        bytes[2] = TESSARAV4_SYNC_BYTE;
        put16(TESSARAV4_OFFSET_MESSAGE_ID, id);
        put16(TESSARAV4_OFFSET_LENGTH, length);
    }
    void put8(std::size_t at, std::uint8_t v) { bytes[at] = v; }
    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // At most `width` characters of the text, zero-padded; a text that fills the width goes
    // without a terminator, as the gauge expects.
    void putText(std::size_t at, const char *text, std::size_t width)
    {
        std::memcpy(bytes.get() + at, text, strnlen(text, width));
    }
    // Checksums the frame and hands it to the command queue.
    int queue(bool answered)
    {
        if (!bytes) return TSR_ERR_MALLOC;
        const auto body = static_cast<std::uint16_t>(length - 2);
        put16(body, CRC16_ComputeChecksum(bytes.get(), body));
        const int rc = COMMANDCTRL_WriteCommandToQueue(std::move(bytes), length, answered ? 1 : 0);
        if (rc != TSR_ERR_NONE)
            PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR %04X not queued [%d]\r\n", static_cast<unsigned>(id), rc);
        return rc;
    }
};

constexpr std::size_t kPayload = TESSARAV4_HEADER_LENGTH;

FixedFrame frame(std::uint16_t id, std::uint16_t payloadBytes) { return FixedFrame(id, payloadBytes); }

int listRequest(std::uint16_t id)
{
    FixedFrame f = frame(id, 2);  // u16 0
    return f.queue(false);
}

int nameCommand(std::uint16_t id, const char *name, bool answered)
{
    if (!name) return TSR_ERR_INVALID_ARG;
    FixedFrame f = frame(id, ZELNOR_FILE_NAME_LEN);
    if (f.bytes) f.putText(kPayload, name, ZELNOR_FILE_NAME_LEN);
    return f.queue(answered);
}

bool isDeleteAll(const char *name)
{
    return name && std::strcmp(name, SENDTOGAUGE_DELETE_ALL) == 0;
}

int deleteMessage(std::uint8_t kind, const char *name, bool answered)
{
    FixedFrame f = frame(ZELNOR_CMD_DELETE, 2 + 1 + ZELNOR_FILE_NAME_LEN);
    if (f.bytes) {
        f.put16(kPayload, ZELNOR_DELETE_GUARD);
        f.put8(kPayload + 2, kind);
        f.putText(kPayload + 3, name, ZELNOR_FILE_NAME_LEN);
    }
    return f.queue(answered);
}

int refuseDeleteAllName(const char *what)
{
    PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR %s: the name \"%s\" deletes every file; refused\r\n",
                         what, SENDTOGAUGE_DELETE_ALL);
    return TSR_ERR_INVALID_ARG;
}

} // namespace

int TXMESSAGE_ZELNOR_GetDataLoggerRecordFileList() { return listRequest(ZELNOR_CMD_GET_RECORD_LIST); }

int TXMESSAGE_ZELNOR_GetRecordFile(const char *fileName)
{
    return nameCommand(ZELNOR_CMD_GET_RECORD_FILE, fileName, false);
}

int TXMESSAGE_ZELNOR_GetBScanFileList() { return listRequest(ZELNOR_CMD_GET_BSCAN_LIST); }

int TXMESSAGE_ZELNOR_GetBScanFile(const char *fileName)
{
    return nameCommand(ZELNOR_CMD_GET_BSCAN_FILE, fileName, false);
}

int TXMESSAGE_ZELNOR_SetMessageAck(std::uint8_t letter, std::uint8_t value1, std::uint8_t value2)
{
    FixedFrame f = frame(ZELNOR_CMD_MESSAGE_ACK, 3);
    if (f.bytes) {
        f.put8(kPayload, letter);
        f.put8(kPayload + 1, value1);
        f.put8(kPayload + 2, value2);
    }
    return f.queue(false);
}

int TXMESSAGE_ZELNOR_AbortRecordTransfer() { return TXMESSAGE_ZELNOR_SetMessageAck('A', 0, 1); }

int TXMESSAGE_ZELNOR_DeleteRecords(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    if (isDeleteAll(fileName)) return refuseDeleteAllName("DeleteRecords");
    return deleteMessage(ZELNOR_DELETE_RECORDS, fileName, true);
}

int TXMESSAGE_ZELNOR_DeleteAllRecords()
{
    return deleteMessage(ZELNOR_DELETE_RECORDS, SENDTOGAUGE_DELETE_ALL, true);
}

int TXMESSAGE_ZELNOR_DeleteTemplates(const char *templateName)
{
    if (!templateName) return TSR_ERR_INVALID_ARG;
    if (isDeleteAll(templateName)) return refuseDeleteAllName("DeleteTemplates");
    return deleteMessage(ZELNOR_DELETE_TEMPLATES, templateName, false);
}

int TXMESSAGE_ZELNOR_DeleteAllTemplates()
{
    return deleteMessage(ZELNOR_DELETE_TEMPLATES, SENDTOGAUGE_DELETE_ALL, false);
}

int TXMESSAGE_ZELNOR_DeleteBScanFile(const char *fileName)
{
    if (!fileName) return TSR_ERR_INVALID_ARG;
    if (isDeleteAll(fileName)) return refuseDeleteAllName("DeleteBScanFile");
    return nameCommand(ZELNOR_CMD_DELETE_BSCAN, fileName, true);
}

int TXMESSAGE_ZELNOR_DeleteAllBScanFiles()
{
    return nameCommand(ZELNOR_CMD_DELETE_BSCAN, SENDTOGAUGE_DELETE_ALL, true);
}

int TXMESSAGE_ZELNOR_SetDateTimeAt(const std::tm &local)
{
    FixedFrame f = frame(ZELNOR_CMD_SET_DATE_TIME, 6);
    if (f.bytes) {
        f.put8(kPayload + 0, static_cast<std::uint8_t>(local.tm_hour));
        f.put8(kPayload + 1, static_cast<std::uint8_t>(local.tm_min));
        f.put8(kPayload + 2, static_cast<std::uint8_t>(local.tm_sec));
        f.put8(kPayload + 3, static_cast<std::uint8_t>(local.tm_year + 1900 - 2000));
        f.put8(kPayload + 4, static_cast<std::uint8_t>(local.tm_mon));  // January is 0
        f.put8(kPayload + 5, static_cast<std::uint8_t>(local.tm_mday));
    }
    return f.queue(false);
}

int TXMESSAGE_ZELNOR_SetDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return TSR_ERR_FAILED;
    return TXMESSAGE_ZELNOR_SetDateTimeAt(local);
}

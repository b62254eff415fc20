/*
 * Encodes the ZELNOR commands into frames and places them on the connection's command queue. Every
 * frame goes through FixedFrame: a helper sizes and zeroes it, the caller fills the payload, and
 * queue() writes the CRC over all bytes before it and hands the buffer on, answered or not.
 * Variable-length uploads (materials, comments, template parts) are first built into a byte vector
 * with ByteWriter, then checked against a per-message limit in payloadMessage and copied into a
 * frame. A full template upload sends the header, then the user-field blocks, then the
 * measurement-point blocks, in that order, inside one command group.
 */
#include "link/families/TxMessages_ZELNOR.h"

#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/TemplateFile.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/Crc16.h"
#include "link/FrameFormat.h"
#include "link/SendToGauge.h"
#include "platform/ByteIO.h"
#include "platform/DebugOut.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>
#include <new>

using platform::PLATFORM_DebugPrintf;

namespace {

// A frame of fixed length: zeroed, header written, payload from offset 7, CRC at the end.
struct FixedFrame {
    // Message ID, kept only for the debug line printed when queueing fails.
    std::uint16_t id;
    // Whole frame size: payload plus the fixed header and CRC. The CRC occupies the last two
    // bytes.
    std::uint16_t length;
    // Null when allocation failed. The value-initialising new[]() zeroes every byte, so payload
    // fields that are never written go out as zero.
    std::unique_ptr<std::uint8_t[]> bytes;

    // Example: payloadBytes 3 gives length 3 + TESSARAV4_MIN_FRAME_LENGTH, with the three payload
    // bytes starting at kPayload.
    FixedFrame(std::uint16_t messageId, std::uint16_t payloadBytes)
        : id(messageId), length(static_cast<std::uint16_t>(payloadBytes + TESSARAV4_MIN_FRAME_LENGTH)),
          bytes(new (std::nothrow) std::uint8_t[length]())
    {
        // The header is skipped on failed allocation; queue() later reports TSR_ERR_MALLOC, so
        // callers only need to skip their own writes.
        if (!bytes) return;
        bytes[0] = TESSARAV4_START_BYTE;
        bytes[1] = TESSARAV4_SYNC_BYTE;
        bytes[2] = TESSARAV4_SYNC_BYTE;
        put16(TESSARAV4_OFFSET_MESSAGE_ID, id);
        put16(TESSARAV4_OFFSET_LENGTH, length);
    }
    // Neither writer checks bytes or bounds: callers test f.bytes first and keep their offsets
    // below length - 2.
    void put8(std::size_t at, std::uint8_t v) { bytes[at] = v; }
    void put16(std::size_t at, std::uint16_t v)
    {
        // Little-endian: put16(at, 0x55AA) stores 0xAA at `at` and 0x55 at `at + 1`.
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // At most `width` characters of the text, zero-padded; a text that fills the width goes
    // without a terminator, as the gauge expects.
    void putText(std::size_t at, const char *text, std::size_t width)
    {
        // strnlen never reads more than width bytes of text, and the zeroed frame supplies the
        // padding; a 12-character name in a 30-byte field leaves 18 zero bytes.
        std::memcpy(bytes.get() + at, text, strnlen(text, width));
    }
    // Checksums the frame and hands it to the command queue.
    int queue(bool answered)
    {
        if (!bytes) return TSR_ERR_MALLOC;
        // The CRC covers every byte before it, header included: a 20-byte frame checksums bytes 0
        // to 17 and stores the result in bytes 18 and 19.
        const auto body = static_cast<std::uint16_t>(length - 2);
        put16(body, CRC16_ComputeChecksum(bytes.get(), body));
        // answered becomes the queue's flag, 1 or 0.
        const int rc = COMMANDCTRL_WriteCommandToQueue(std::move(bytes), length, answered ? 1 : 0);
        if (rc != TSR_ERR_NONE)
            PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR %04X not queued [%d]\r\n", static_cast<unsigned>(id), rc);
        return rc;
    }
};

// Payload offsets are written relative to the header end, so kPayload + 2 is the third payload
// byte.
constexpr std::size_t kPayload = TESSARAV4_HEADER_LENGTH;

FixedFrame frame(std::uint16_t id, std::uint16_t payloadBytes) { return FixedFrame(id, payloadBytes); }

int listRequest(std::uint16_t id)
{
    // The value-initialised frame already holds the zero word, so nothing is written.
    FixedFrame f = frame(id, 2);  // u16 0
    return f.queue(false);
}

int nameCommand(std::uint16_t id, const char *name, bool answered)
{
    // A null name is refused before any frame is allocated.
    if (!name) return TSR_ERR_INVALID_ARG;
    FixedFrame f = frame(id, ZELNOR_FILE_NAME_LEN);
    if (f.bytes) f.putText(kPayload, name, ZELNOR_FILE_NAME_LEN);
    return f.queue(answered);
}

bool isDeleteAll(const char *name)
{
    // A null name compares false here, so callers test for null separately.
    return name && std::strcmp(name, SENDTOGAUGE_DELETE_ALL) == 0;
}

int deleteMessage(std::uint8_t kind, const char *name, bool answered)
{
    // Payload layout: guard word in bytes 0-1, kind letter in byte 2, 30-byte name in bytes 3-32.
    // Callers pass either a checked name or a constant.
    FixedFrame f = frame(ZELNOR_CMD_DELETE, 2 + 1 + ZELNOR_FILE_NAME_LEN);
    if (f.bytes) {
        f.put16(kPayload, ZELNOR_DELETE_GUARD);
        f.put8(kPayload + 2, kind);
        f.putText(kPayload + 3, name, ZELNOR_FILE_NAME_LEN);
    }
    return f.queue(answered);
}

// A message whose payload was built beforehand; `maxFrame` is the gauge's limit for it.
int payloadMessage(std::uint16_t id, const std::vector<std::uint8_t> &payload, std::size_t maxFrame)
{
    // Payload plus header and CRC must fit maxFrame. The check comes before the uint16 cast below,
    // so an oversized payload never reaches the length field.
    if (payload.size() + TESSARAV4_MIN_FRAME_LENGTH > maxFrame) {
        PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR %04X too long (%zu)\r\n", static_cast<unsigned>(id), payload.size());
        return TSR_ERR_INVALID_ARG;
    }
    FixedFrame f = frame(id, static_cast<std::uint16_t>(payload.size()));
    // An empty payload yields a header-and-CRC frame, and the copy is skipped.
    if (f.bytes && !payload.empty()) std::memcpy(f.bytes.get() + kPayload, payload.data(), payload.size());
    // Every prebuilt-payload message is queued as answered.
    return f.queue(true);
}

// Texts of the lists: at most `chars` characters, then a zero byte.
void terminatedText(platform::ByteWriter &w, const char *text, std::size_t chars)
{
    // Each item takes at most chars + 1 bytes: "Steel" with chars 31 gives 5 text bytes and a
    // zero, and a 40-character name is cut to 31 characters and a zero.
    w.bytes(text, strnlen(text, chars));
    w.u8(0);
}

// The block of `count` items from `first` of a list of `total`: the last one says so.
std::uint8_t lastBlockFlag(std::size_t first, std::size_t count, std::size_t total)
{
    // Example: first 15, count 5, total 20 gives 1. First 0, count 0, total 0 also gives 1, so the
    // only block of an empty list is marked as last.
    return first + count >= total ? 1 : 0;
}

// Items beyond the cap are left out of the upload. These capped totals are also the ones written
// into the header and block counts.
std::size_t userFieldCount(const TemplateData &t) { return std::min(t.hUserFields.size(), ZELNOR_MAX_USERFIELDS); }
std::size_t mpointCount(const TemplateData &t) { return std::min(t.hMPoints.size(), ZELNOR_MAX_MPOINTS); }
// One conversion serves both the header and the point blocks, so both carry the same velocity.
std::uint16_t templateVelocity(const TemplateData &t) { return CONVERT_VelocityDoubleToUI16(t.dVelocity, t.eUnits); }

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
    // Queued unanswered.
    return nameCommand(ZELNOR_CMD_GET_RECORD_FILE, fileName, false);
}

int TXMESSAGE_ZELNOR_GetBScanFileList() { return listRequest(ZELNOR_CMD_GET_BSCAN_LIST); }

int TXMESSAGE_ZELNOR_GetBScanFile(const char *fileName)
{
    return nameCommand(ZELNOR_CMD_GET_BSCAN_FILE, fileName, false);
}

// Three single bytes at payload offsets 0-2; the frame carries nothing else.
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
    // The null test must come first, because isDeleteAll treats null as false. A refused name
    // never allocates a frame.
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
    // Template deletes are queued unanswered, unlike the record and B-scan deletes.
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
    // B-scan deletes use their own message, built through nameCommand: no guard word or kind byte,
    // only the 30-byte name.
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
        // tm_year counts from 1900, so the byte holds years past 2000: tm_year 124 gives 124 +
        // 1900 - 2000 = 24.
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
    // If the local time cannot be computed, no frame is queued.
    if (!localtime_r(&now, &local)) return TSR_ERR_FAILED;
    return TXMESSAGE_ZELNOR_SetDateTimeAt(local);
}

// --- uploads --------------------------------------------------------------------------------------

int TXMESSAGE_ZELNOR_SetMaterialVelocityTable()
{
    const MaterialList *list = MATERIALLIST_GetList();
    if (!list) return TSR_ERR_INVALID_OBJECT;
    // With more than 50 materials, only the first 50 are sent, and the count byte matches.
    const std::size_t n = std::min(list->size(), ZELNOR_MAX_MATERIALS);
    std::vector<std::uint8_t> payload;
    platform::ByteWriter w(payload);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const MaterialVelocityItem &m = (*list)[i];
        terminatedText(w, m.acName, ZELNOR_MATERIAL_NAME_CHARS);
        // The gauge reads four digits in m/s: keep the value to the range those can carry.
        double v = CONVERT_CoerceVelocityRange(m.fVelocity);
        // CONVERT_GetVelocityUnits classifies by the value itself. A value it calls imperial is
        // converted to metric before formatting.
        if (CONVERT_GetVelocityUnits(v) == UNITS_IMPERIAL) v = CONVERT_VelocityUnitsDbl(v, UNITS_IMPERIAL, UNITS_METRIC);
        char digits[16];
        // %04.0f rounds to whole units and zero-pads to four digits: 5920.4 gives "5920" and 340.6
        // gives "0341". Only the first four characters are copied, and the zero byte is written
        // separately.
        std::snprintf(digits, sizeof digits, "%04.0f%c", v, 0);
        w.bytes(digits, 4);
        w.u8(0);
    }
    return payloadMessage(ZELNOR_CMD_SET_MATERIALS, payload, ZELNOR_MATERIALS_FRAME_MAX);
}

int TXMESSAGE_ZELNOR_SetCommentList()
{
    const CommentList *list = COMMENTS_GetList();
    if (!list) return TSR_ERR_INVALID_OBJECT;
    const std::size_t n = std::min(list->size(), ZELNOR_MAX_COMMENTS);
    std::vector<std::uint8_t> payload;
    platform::ByteWriter w(payload);
    w.u8(static_cast<std::uint8_t>(n));
    // At most 8 comments of 24 characters plus a zero each, so the payload is at most 1 + 8 × 25 =
    // 201 bytes.
    for (std::size_t i = 0; i < n; ++i) terminatedText(w, (*list)[i].acText, ZELNOR_COMMENT_CHARS);
    return payloadMessage(ZELNOR_CMD_SET_COMMENTS, payload, ZELNOR_COMMENTS_FRAME_MAX);
}

int TXMESSAGE_ZELNOR_DataLoggerTemplateHeader(const TemplateData &t)
{
    std::vector<std::uint8_t> payload;
    platform::ByteWriter w(payload);
    // Fixed-width fields in wire order. The limit passed below admits exactly
    // ZELNOR_TEMPLATE_HEADER_BYTES of payload, so any added field needs that constant raised.
    w.text(t.acName, 20);
    w.text(t.acDescription, 64);
    w.text(t.acExcelTemplate, 64);
    w.text(t.acExcelText, 16);
    w.u8(static_cast<std::uint8_t>(t.eUnits));
    w.u16(templateVelocity(t));
    w.u8(static_cast<std::uint8_t>(t.eRecordType));
    w.u8(static_cast<std::uint8_t>(t.eGridPattern));
    // Out-of-range grid sizes are clamped rather than wrapped: -3 goes out as 0 and 70000 as
    // 65535.
    w.u16(static_cast<std::uint16_t>(std::clamp(t.lColumns, 0, 0xFFFF)));
    w.u16(static_cast<std::uint16_t>(std::clamp(t.lRows, 0, 0xFFFF)));
    for (const auto &ref : t.acExcelCellRef) w.text(ref, 6);
    w.u8(static_cast<std::uint8_t>(userFieldCount(t)));
    return payloadMessage(ZELNOR_CMD_TEMPLATE_HEADER, payload,
                          ZELNOR_TEMPLATE_HEADER_BYTES + TESSARAV4_MIN_FRAME_LENGTH);
}

int TXMESSAGE_ZELNOR_TemplateUserFieldBlock(const TemplateData &t, std::size_t first, std::size_t count)
{
    const std::size_t total = userFieldCount(t);
    // first is clamped before `total - first` is computed, so that subtraction cannot wrap.
    // Example: total 12, first 10, count 5 gives count 2 and flag 1; first 15 becomes first 12
    // with count 0 and flag 1.
    first = std::min(first, total);
    count = std::min({count, total - first, ZELNOR_USERFIELDS_PER_BLOCK});
    const std::uint8_t flags = lastBlockFlag(first, count, total);
    PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR_TemplateUserFieldBlock %s Total=%d Num=%d, Start=%d, Flags=%d\r\n",
                         t.acName, static_cast<int>(total), static_cast<int>(count), static_cast<int>(first), flags);
    std::vector<std::uint8_t> payload;
    platform::ByteWriter w(payload);
    w.text(t.acName, 20);
    // total, count and first each fit in one byte because total is capped at 20.
    w.u8(static_cast<std::uint8_t>(total));
    w.u8(static_cast<std::uint8_t>(count));
    w.u8(static_cast<std::uint8_t>(first));
    w.u8(flags);
    for (std::size_t i = first; i < first + count; ++i) {
        const TemplateUserField &f = t.hUserFields[i];
        // The type is sent one higher than the enum value: eType 0 goes out as 1.
        w.u8(static_cast<std::uint8_t>(f.eType + 1));
        w.text(f.acName, 16);
        w.text(f.acCellRef, 6);
        // Each field always presents 20 item slots: up to 20 terminated texts, then one zero byte
        // per missing item. Three items are followed by 17 zeros, each read as an empty text.
        const std::size_t k = std::min(f.hItems.size(), ZELNOR_MAX_LIST_ITEMS);
        for (std::size_t j = 0; j < k; ++j) terminatedText(w, f.hItems[j].acText, 16);
        w.zeros(ZELNOR_MAX_LIST_ITEMS - k);
    }
    return payloadMessage(ZELNOR_CMD_TEMPLATE_USERFIELDS, payload, ZELNOR_USERFIELDS_FRAME_MAX);
}

int TXMESSAGE_ZELNOR_TemplateMPointsBlock(const TemplateData &t, std::size_t first, std::size_t count)
{
    const std::size_t total = mpointCount(t);
    first = std::min(first, total);
    count = std::min({count, total - first, ZELNOR_MPOINTS_PER_BLOCK});
    const std::uint8_t flags = lastBlockFlag(first, count, total);
    PLATFORM_DebugPrintf("TXMESSAGE_ZELNOR_TemplateMPointsBlock %s Total=%d Num=%d, Start=%d, Flags=%d\r\n",
                         t.acName, static_cast<int>(total), static_cast<int>(count), static_cast<int>(first), flags);
    // The velocity is derived once per block. Each reference and minimum thickness is then
    // converted to nanoseconds using it and the template units.
    const std::uint16_t velocity = templateVelocity(t);
    std::vector<std::uint8_t> payload;
    platform::ByteWriter w(payload);
    w.text(t.acName, 20);
    // Point counts are sent as 16-bit values, which hold the cap of 5000.
    w.u16(static_cast<std::uint16_t>(total));
    w.u16(static_cast<std::uint16_t>(count));
    w.u16(static_cast<std::uint16_t>(first));
    w.u8(flags);
    for (std::size_t i = first; i < first + count; ++i) {
        const TemplateMPoint &p = t.hMPoints[i];
        w.text(p.acName, 20);
        w.u32(static_cast<std::uint32_t>(CONVERT_ThicknesstoNsTime(p.dReference, t.eUnits, velocity)));
        w.u32(static_cast<std::uint32_t>(CONVERT_ThicknesstoNsTime(p.dMinimum, t.eUnits, velocity)));
        w.text(p.acCellRef, 6);
    }
    return payloadMessage(ZELNOR_CMD_TEMPLATE_MPOINTS, payload, ZELNOR_MPOINTS_FRAME_MAX);
}

int TXMESSAGE_ZELNOR_DataLoggerTemplate(const TemplateData *t)
{
    if (!t) return TSR_ERR_INVALID_ARG;
    const COMMANDCTRL_Group group;  // the whole template is queued before the first is answered
    // Any failure returns at once, and later parts are not built.
    if (int rc = TXMESSAGE_ZELNOR_DataLoggerTemplateHeader(*t); rc != TSR_ERR_NONE) return rc;
    // At least one block of each kind, so the gauge always hears that the list is complete.
    const std::size_t fields = userFieldCount(*t);
    std::size_t first = 0;
    do {
        if (int rc = TXMESSAGE_ZELNOR_TemplateUserFieldBlock(*t, first, ZELNOR_USERFIELDS_PER_BLOCK); rc != TSR_ERR_NONE)
            return rc;
        first += ZELNOR_USERFIELDS_PER_BLOCK;
    } while (first < fields);
    const std::size_t points = mpointCount(*t);
    first = 0;
    // Example: 120 points give blocks at 0, 50 and 100, and the last one carries 20 points and the
    // last flag.
    do {
        if (int rc = TXMESSAGE_ZELNOR_TemplateMPointsBlock(*t, first, ZELNOR_MPOINTS_PER_BLOCK); rc != TSR_ERR_NONE)
            return rc;
        first += ZELNOR_MPOINTS_PER_BLOCK;
    } while (first < points);
    return TSR_ERR_NONE;
}

/*
 * Turns each frame the ZELNOR gauges send into program data. UIMH_ZELNOR_ProcessRxMessage reads
 * the little-endian message id and hands the frame to one decoder per id, and each decoder walks a
 * payload cursor field by field. Statuses go to the UI update queue and lists to the file-list
 * queue. Record headers, user fields, points, B-scan headers and B-scan readings go to the survey
 * insert queue under an owner key made by their header, so a header must come before the objects
 * it owns. One file-scope state carries the last status, the record and B-scan being streamed,
 * their loss-log flags and the record's comment texts across messages; it is reset whenever the
 * receive sequence starts again. A streamed message or list rejected for its size or counts is
 * still acknowledged, so the gauge keeps sending.
 */
#include "link/families/UIMessageHandler_ZELNOR.h"

#include "data/AppLog.h"
#include "data/Probe.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/FrameFormat.h"
#include "link/PanelData.h"
#include "link/SendToGauge.h"
#include "link/SerBufIF.h"
#include "link/families/FamilyDecode.h"
#include "link/TransferQueues.h"
#include "link/TxCommandControl.h"
#include "link/families/convert_ZELNOR.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using platform::PLATFORM_DebugPrintf;

namespace {

// The record header carries eight comment texts of 25 characters each. A point picks among them
// with the low eight bits of its comment mask.
constexpr int kComments = 8;
constexpr int kCommentWidth = 25;
// Width of the probe-code field in the status, the record point and the B-scan header.
constexpr int kProbeCodeWidth = 8;
// Each marker takes a 4-byte time and a 1-byte amplitude, so the three markers occupy 15 bytes of
// a frame.
constexpr int kMarkers = 3;
// Width of file names and B-scan labels in the lists, and of the B-scan name in its header.
constexpr std::uint16_t kFileNameWidth = 30;

// What the decoder keeps between messages. Touched by the receive-dispatch thread alone.
struct ZelnorDecoderState {
    // The last status published. decodeStatus starts from it, so fields a status does not carry
    // keep their values. Record points take their gauge type from it, and B-scan headers take
    // their gauge info.
    GaugeStatus status;
    std::int32_t lastSequence = -1;   // receive sequence of the last message; -1 before any
    // It is reset together with the rest of the state, which is what limits a rejection's log line
    // to once per connection.
    familydecode::RejectLog rejects;

    // The record being streamed: its header reached the insert queue in this connection, under
    // this key, which its user fields and points carry.
    bool haveRecord = false;
    // Owner key that SURVEYINSERT_NewOwnerKey gave the current record header. User fields and
    // points are written with it, so the insert queue files them under that record.
    std::uint64_t recordKey = 0;
    // Set after the first logged loss of the current record, so a record whose points all fail
    // gives one log line, not one per point. Each header clears it.
    bool recordLossLogged = false;
    // Units of the current header, applied to each of its points, since the point message carries
    // none.
    std::int32_t recordUnits = 0;
    // Record type of the current header. In a linear record it makes each point take its point
    // index as its first axis index.
    std::int32_t recordType = 0;
    // The header's comment texts at their full width, from which each point's notes are built.
    char comments[kComments][kCommentWidth + 1] = {};
    // Name used in loss messages; it is "?" after a short header.
    char recordName[65] = {};

    // The B-scan being streamed, and the key its readings carry.
    bool haveBScan = false;
    // Owner key of the current B-scan header; every reading that follows is written with it.
    std::uint64_t bscanKey = 0;
    bool bscanLossLogged = false;
    // The current B-scan header. Its units, mode, velocity and probe name fill every reading that
    // follows, and its name appears in loss messages.
    SurveyBScan bscan{};
    // Readings announced by the header. A surplus of written readings over this count is only
    // reported as a debug line.
    std::int32_t bscanAnnounced = 0;
    std::int32_t bscanReceived = 0;

};

// Single instance; startConnection replaces it whole.
ZelnorDecoderState gState;

// --- reading ------------------------------------------------------------------------------------

using familydecode::PayloadCursor;
using familydecode::u16;
using familydecode::u32;
using familydecode::u8;

// A fixed-width text field: dst stays zero-terminated and takes at most `width` characters,
// never more than it holds. A field past the frame's end reads empty.
void getText(SerBufIF *c, char *dst, std::size_t dstSize, std::uint16_t width)
{
    const std::uint8_t *src = SERBUFIF_GetBuff(c);
    // Checked before the cursor moves, so a field cut off by the frame's end reads as empty
    // instead of copying bytes beyond the frame. The cursor still advances the full width, which
    // keeps later fields aligned.
    const bool present = SERBUFIF_GetBytesLeft(c) >= width;
    SERBUFIF_MoveForward(c, width);
    std::memset(dst, 0, dstSize);
    if (!present || dstSize == 0) return;
    // Copying stops at the first zero byte or after max characters. For example, a 30-byte field
    // read into a 21-byte buffer keeps at most 20 characters, and the other 10 bytes are skipped.
    const std::size_t max = std::min<std::size_t>(width, dstSize - 1);
    for (std::size_t n = 0; n < max && src[n] != 0; ++n) dst[n] = static_cast<char>(src[n]);
}
// Array overload: the buffer size comes from the array type, so a caller cannot pass a wrong size.
template <std::size_t N> void getText(SerBufIF *c, char (&dst)[N], std::uint16_t width)
{
    getText(c, dst, N, width);
}

// Markers are read in wire order, time then amplitude, for each of the three markers.
void getMarkers(SerBufIF *c, EchoMarker (&markers)[MEASUREMENT_MARKERS])
{
    for (int i = 0; i < kMarkers; ++i) {
        markers[i].time = SERBUFIF_GetINT32(c);
        markers[i].amplitude = u8(c);
    }
}

// The n bytes are copied as they are, without conversion. nSamples tells consumers how many are
// valid: 640 for a status, 320 for a record point or B-scan reading.
void getSamples(SerBufIF *c, Measurement &m, std::int32_t n)
{
    SERBUFIF_GetBYTEARRAY(c, m.samples, n);
    m.nSamples = static_cast<std::uint16_t>(n);
}

// This family's time stamps count from 2000; 0 means the gauge has none, so the time is now.
std::uint32_t calendarTime(std::uint32_t gaugeTime)
{
    return gaugeTime ? CONVERT_ZELTimeToANSICTime(gaugeTime) : platform::CALTIME_Now();
}

// The probe code text as the program names probes: the name of the type the code stands for.
std::int32_t normaliseProbeCode(char *code)
{
    // The type must be found from the gauge's code before the next call writes the type's name
    // into the same buffer. PROBE_TYPE_NONE marks a code with no known type.
    const std::int32_t type = CONVERT_ZELFOR_ToTessaraProbeType(code);
    PROBE_GetProbeNameFromTessaraProbeType(code, type);
    return type;
}

// --- outcomes -----------------------------------------------------------------------------------

void reject(std::uint16_t id, const RxMessage *m, const char *why)
{
    // Goes through the shared RejectLog, which keeps one log line per message id until the state
    // is reset at a new connection.
    gState.rejects.reject("UIMH_ZELNOR_ProcessRxMessage", id, m, why);
}

// The gauge waits for this before it sends its next streamed message.
void acknowledge()
{
    // A failure to queue is only printed; nothing in the decoder depends on the result.
    const int rc = SENDTOGAUGE_SetMessageAck('A', 0, 0);
    if (rc != TSR_ERR_NONE)
        PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage ACK not queued [%d]\r\n", rc);
}

// An object of the stream that will not reach the survey. The transfer goes on (the gauge has
// more for us), and the loss reaches the transfer panel as a record-transfer event.
void lose(const char *kind, const char *name, bool *loggedForThisHeader)
{
    // The debug line and the lost-object counter are updated on every loss. The log line is
    // written once per header when loggedForThisHeader is given, and every time when it is null,
    // as for lost headers.
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage %s [%s] LOST\r\n", kind, name);
    if (!loggedForThisHeader || !*loggedForThisHeader) {
        LogPrintf("Gauge transfer: %s [%s] did not reach the survey", kind, name);
        if (loggedForThisHeader) *loggedForThisHeader = true;
    }
    RXMSGHANDLER_RecordTransfer_ObjectLost();
}

// A new connection: nothing of the previous gauge carries over, above all not the
// firmware-update flag of an old status, which would end every later connection at once.
void startConnection()
{
    // This also sets lastSequence back to -1 and empties the reject log; the caller stores the new
    // sequence right after.
    gState = ZelnorDecoderState{};
}

// --- messages -----------------------------------------------------------------------------------

void decodeCommandAck(const RxMessage *m, std::uint16_t id)
{
    // Reply letter, error code and acknowledged command code, in that order, are passed on to the
    // command control.
    if (m->lLength < ZELNOR_CMDACK_FRAME) return reject(id, m, "short acknowledgement");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    const std::uint8_t letter = u8(c.get());
    const std::uint16_t error = u16(c.get());
    const std::uint16_t acked = u16(c.get());
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage CMDACK %04X : R=%c E=%d LC=%04X\r\n", id,
                         letter, error, acked);
    COMMANDCTRL_WriteCmdAckMessage(letter, error, acked);
}

void decodeOldStatus(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage DEPRECIATED STATUS!!\r\n");
    if (m->lLength < ZELNOR_OLD_STATUS_FRAME) return reject(id, m, "short old status");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    GaugeStatus s{};
    // The first 4 payload bytes are skipped, and any fields after those read here are ignored.
    SERBUFIF_MoveForward(c.get(), 4);
    s.sGaugeInfo.gaugeType = CONVERT_ToTessaraGaugeTypeEnum(u8(c.get()));
    s.sGaugeInfo.serialNumber = u32(c.get());
    s.sGaugeInfo.gaugeId = u8(c.get());
    // The gauge speaks an older protocol: the main window asks for a firmware update.
    s.sGaugeInfo.flags |= GAUGEINFO_FLAG_FIRMWARE_UPDATE;
    // Stored as the base of every later status in this connection.
    s.lMessageCount = m->lSequence;
    gState.status = s;
    UIUpdateTSQ_WriteMessage(&s);
}

void decodeStatus(const RxMessage *m, std::uint16_t id)
{
    if (m->lLength < ZELNOR_STATUS_FRAME) return reject(id, m, "short status");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // Fields the message does not carry keep their earlier values.
    GaugeStatus s = gState.status;
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    // Field order follows the 729-byte frame; the length check above only proves the frame is long
    // enough, and the overrun check below catches a cursor that still ran out.
    s.usGaugeWord2 = u16(c.get());
    s.usGaugeWord1 = u16(c.get());
    gi.gaugeType = CONVERT_ToTessaraGaugeTypeEnum(u8(c.get()));
    ms.gaugeType = gi.gaugeType;
    gi.serialNumber = u32(c.get());
    gi.gaugeId = u8(c.get());
    gi.firmwareVersion = u16(c.get());
    // The gauge words follow as a block of 16-bit values, one per element of gi.gaugeWords.
    for (std::uint16_t &w : gi.gaugeWords) w = u16(c.get());
    getText(c.get(), ms.probeCode, kProbeCodeWidth);
    ms.mode = CONVERT_ToTessaraMeasureModeEnum(u8(c.get()));
    ms.resolution = CONVERT_ToTessaraResolutionModeEnum(u8(c.get()));
    ms.rectifyMode = CONVERT_ToTessaraRectifyModeEnum(u8(c.get()));
    ms.timeBase = u8(c.get());
    ms.velocity = u16(c.get());
    // 14 bytes the program does not use.
    SERBUFIF_MoveForward(c.get(), 14);
    gi.battery = u8(c.get());
    s.sStoredReadings = SERBUFIF_GetINT16(c.get());
    // Bit 0 means imperial units, bit 2 a valid reading and bit 3 layerpass. For example, 0x05
    // gives imperial and valid with layerpass off.
    const std::uint8_t flags = u8(c.get());
    ms.units = (flags & 0x01) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.valid = (flags & 0x04) ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    ms.layerpassMode = (flags & 0x08) ? LAYERPASS_ON : LAYERPASS_OFF;
    ms.noReadingIndicator = u8(c.get());
    ms.echoTime = SERBUFIF_GetINT32(c.get());
    getMarkers(c.get(), ms.markers);
    ms.redLineTime = SERBUFIF_GetINT32(c.get());
    ms.gain = u16(c.get());
    ms.ascanSpan = SERBUFIF_GetINT32(c.get());
    getSamples(c.get(), ms, ZELNOR_STATUS_SAMPLES);
    // Checked after every field has been read but before anything is stored, so a frame that ran
    // out changes neither the decoder's status nor the UI.
    if (SERBUFIF_HasOverrun(c.get())) return reject(id, m, "status past its frame");

    // The probe block keeps the type found from the received code: the name it is shown by
    // ("PX-10") is not always one of the codes the gauge sends ("X-10").
    s.sProbe.eProbeType = normaliseProbeCode(ms.probeCode);
    // The presence flag follows the code in each status, so it clears again when the code stops
    // naming a known probe.
    if (s.sProbe.eProbeType != PROBE_TYPE_NONE)
        s.sProbe.ulProbeFlags |= PROBE_FLAG_PRESENT;
    else
        s.sProbe.ulProbeFlags &= ~static_cast<std::uint32_t>(PROBE_FLAG_PRESENT);
    s.lMessageCount = m->lSequence;
    gState.status = s;
    UIUpdateTSQ_WriteMessage(&s);
    // A gauge streams nothing but its stream: a status after streamed data ends the transfer.
    RXMSGHANDLER_CheckForEndOfRecordTransfer();
}

// Reads the count of a list or block and checks that its entries fit the bytes present.
bool countFits(SerBufIF *c, std::int32_t count, std::int32_t entryBytes)
{
    // The product is taken in 64 bits, and a negative count (a 16-bit count read as negative) is
    // refused. For example, 3 record entries need 3 × 37 = 111 bytes after the count.
    return count >= 0 && static_cast<std::int64_t>(count) * entryBytes <= SERBUFIF_GetBytesLeft(c);
}

void decodeFileList(const RxMessage *m, std::uint16_t id, bool records)
{
    PLATFORM_DebugPrintf(records ? "UIMH_ZELNOR_ProcessRxMessage DLR_LIST %04X\r\n"
                                 : "UIMH_ZELNOR_ProcessRxMessage BSCAN_LIST %04X\r\n",
                         id);
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // If the count itself lies past the frame, the overrun check below rejects the list.
    const std::int32_t n = SERBUFIF_GetINT16(c.get());
    // A record entry is a 30-byte name, a 1-byte type, a 4-byte time and a 2-byte point count, 37
    // bytes in all. A B-scan entry is a 30-byte name, a 30-byte label, the time and the count, 66
    // bytes in all.
    const std::int32_t entryBytes = records ? ZELNOR_RECORD_LIST_ENTRY : ZELNOR_BSCAN_LIST_ENTRY;
    if (SERBUFIF_HasOverrun(c.get()) || !countFits(c.get(), n, entryBytes)) {
        reject(id, m, "list count does not fit its frame");
    } else {
        auto list = std::make_shared<std::vector<GaugeFileEntry>>();
        // Reserving is bounded because countFits has already tied n to the frame's bytes.
        list->reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            GaugeFileEntry e;
            getText(c.get(), e.acFileName, kFileNameWidth);
            if (records) {
                // Both gauge types of the family list their files as type 6.
                e.eGaugeType = GAUGE_TYPE_ZEL_ORBI;
                e.eRecordType = CONVERT_ToTessaraRecordTypeEnum(SERBUFIF_GetINT8(c.get()));
            } else {
                e.eGaugeType = GAUGE_TYPE_NONE;
                getText(c.get(), e.acLabel, kFileNameWidth);
            }
            const std::uint32_t stamp = u32(c.get());
            e.ulTime = calendarTime(stamp);
            // ulTime already holds the current time for such entries, so this flag is what tells a
            // missing date from a real one.
            if (stamp == 0) e.ucFlags |= GAUGEFILE_NO_TIME;  // listed without a date
            e.lPoints = SERBUFIF_GetINT16(c.get());
            list->push_back(e);
        }
        FileListTransferMessage msg;
        msg.eListKind = records ? FILELIST_RECORD_FILES : FILELIST_BSCAN_FILES;
        msg.hList = std::move(list);
        FileListTransferTSQ_WriteMessage(std::move(msg));  // without a list dialog it is dropped
    }
    // Reached after a rejection as well, so the gauge goes on to its next message.
    acknowledge();
}

void decodeRecordHeader(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage HEADER %04X", id);
    if (m->lLength < ZELNOR_RECORD_HEADER_FRAME) {
        reject(id, m, "short record header");
        // Points that follow must not land in the record before it.
        gState.haveRecord = false;
        // The record-level flag is cleared and the name set to "?", so losses of this header's
        // points are logged once and named as "?".
        gState.recordLossLogged = false;
        std::strcpy(gState.recordName, "?");
        // A null flag means the header loss is logged every time.
        lose("record header", "?", nullptr);
        acknowledge();
        return;
    }
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    getText(c.get(), g.name, 20);
    getText(c.get(), g.title, 20);
    g.gaugeInfo.serialNumber = u32(c.get());
    // 80 bytes the program does not use.
    SERBUFIF_MoveForward(c.get(), 80);
    g.units = CONVERT_ToTessaraUnitsModeEnum(u8(c.get()));
    g.recordType = CONVERT_ToTessaraRecordTypeEnum(u8(c.get()));
    g.gridType = CONVERT_ToTessaraGridTypeEnum(u8(c.get()));
    g.dimension1 = SERBUFIF_GetINT16(c.get());
    g.dimension2 = SERBUFIF_GetINT16(c.get());
    // 24 bytes the program does not use.
    SERBUFIF_MoveForward(c.get(), 24);
    const std::uint32_t stamp = u32(c.get());
    g.createTime = calendarTime(stamp);
    if (stamp == 0) PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage HEADER ZeroTimestamp!! ");
    getText(c.get(), g.extraText, 64);
    getText(c.get(), g.location, 16);
    getText(c.get(), g.surveyor, 16);
    // Kept at their full width for the notes of the record's points.
    char comments[kComments][kCommentWidth + 1];
    for (int i = 0; i < kComments; ++i) {
        getText(c.get(), comments[i], kCommentWidth);
        platform::copyText(g.gaugeComments[i], comments[i]);
    }
    g.gaugeInfo.gaugeId = u8(c.get());
    const std::int32_t gaugeType = CONVERT_ToTessaraGaugeTypeEnum(u8(c.get()));
    g.logSource = LOG_SOURCE_GAUGE;
    g.protect = GROUP_UPLOADED;

    // Saved only once the whole header has been read, for the notes of this record's points.
    std::memcpy(gState.comments, comments, sizeof comments);
    // The header's gauge type also goes into the stored status, from which each point of this
    // record takes its gauge type.
    gState.status.sGaugeInfo.gaugeType = gaugeType;
    g.gaugeInfo.gaugeType = gaugeType;
    gState.recordUnits = g.units;
    gState.recordType = g.recordType;
    gState.recordLossLogged = false;
    platform::copyText(gState.recordName, g.name);
    PLATFORM_DebugPrintf("[%s:%dC,%dR]\r\n", g.name, g.dimension1, g.dimension2);

    // The number of points a record announces; dimensions no grid has announce none.
    const std::int64_t announced = static_cast<std::int64_t>(g.dimension1) * g.dimension2;
    RXMSGHANDLER_RecordTransfer_SetNumMPoints(
        g.dimension1 >= 0 && g.dimension2 >= 0 ? static_cast<std::int32_t>(announced) : 0);
    SurveyInsertItem item = SURVEYINSERT_MakeItem(g);
    // Every header gets a new key, even one that then fails to queue, so this record's points
    // never attach to an earlier record.
    item.ownerKey = gState.recordKey = SURVEYINSERT_NewOwnerKey();
    // If the write fails, haveRecord stays false and each later user field and point is reported
    // lost.
    gState.haveRecord = SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE;
    if (gState.haveRecord)
        RXMSGHANDLER_RecordTransfer_AddedHeader();
    else
        lose("record", g.name, nullptr);
    acknowledge();
}

void decodeUserFields(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage USERFIELDS %04X\r\n", id);
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // The count is a single byte. For example, 2 fields need 2 × 33 = 66 bytes: a 1-byte field
    // number and two 16-byte texts each.
    const std::int32_t n = u8(c.get());
    if (SERBUFIF_HasOverrun(c.get()) || !countFits(c.get(), n, ZELNOR_USER_FIELD_ENTRY)) {
        reject(id, m, "user-field count does not fit its frame");
        // This shares the record's loss flag, so a rejection and later point losses give one log
        // line per record.
        lose("user fields of", gState.recordName, &gState.recordLossLogged);
        acknowledge();
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        SurveyUserField f{};
        f.lSize = SURVEYUSERFIELD_LSIZE;
        f.fieldByte = SERBUFIF_GetINT8(c.get());
        getText(c.get(), f.name, 16);
        getText(c.get(), f.value, 16);
        PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage USERFIELDS [%s : %s]\r\n", f.name, f.value);
        SurveyInsertItem item = SURVEYINSERT_MakeItem(f);
        item.ownerKey = gState.recordKey;
        // Without a record, each field is still read and reported lost one by one, so the
        // lost-object count matches the fields sent.
        if (!gState.haveRecord || SURVEYINSERT_WriteObject(&item) != TSR_ERR_NONE)
            lose("user field of", gState.recordName, &gState.recordLossLogged);
    }
    acknowledge();
}

// The record's comment texts picked by a point's comment mask, in bit order, each after the
// first set off by a comma, a space and a carriage return.
void pointNotes(char (&notes)[255], std::uint32_t mask)
{
    std::string text;
    for (int i = 0; i < kComments; ++i) {
        if (!(mask & (1u << i))) continue;
        // For example, mask 0x05 with comments "A" and "C" in slots 0 and 2 gives "A, \rC".
        if (i != 0) text += ", \r";
        text += gState.comments[i];
    }
    platform::copyText(notes, text.c_str());
}

double referenceThickness(std::int32_t echoTime, const Measurement &m)
{
    // A zero or negative time means no value, and 0.0 is stored.
    if (echoTime <= 0) return 0.0;
    ThicknessValueObj t;
    // The conversion reads the measurement's fields, so the caller must set them first.
    CONVERT_EchoTimeValueUsingMeasurementToThicknessValueObj(echoTime, &m, &t);
    return t.dThk;
}

void decodeRecordPoint(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage MPOINT %04X\r\n", id);
    if (m->lLength < ZELNOR_RECORD_POINT_FRAME) {
        reject(id, m, "short record point");
        lose("point of", gState.recordName, &gState.recordLossLogged);
        acknowledge();
        return;
    }
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    Measurement &ms = p.measurement;
    getText(c.get(), p.name, 20);
    p.pointIndex = SERBUFIF_GetINT16(c.get());
    p.axis1Index = SERBUFIF_GetINT16(c.get());
    p.axis2Index = SERBUFIF_GetINT16(c.get());
    p.radialIndex = SERBUFIF_GetINT8(c.get());
    // A positive radial index marks a radial point; 0 or a negative index marks a normal one.
    p.mpointType = p.radialIndex > 0 ? MPOINT_TYPE_RADIAL : MPOINT_TYPE_NORMAL;
    p.commentMask = u8(c.get());
    // A zero time stamp takes the current time, as calendarTime does.
    ms.timeStamp = calendarTime(u32(c.get()));
    ms.mode = CONVERT_ToTessaraMeasureModeEnum(u8(c.get()));
    ms.resolution = CONVERT_ToTessaraResolutionModeEnum(u8(c.get()));
    ms.timeBase = u8(c.get());
    ms.layerpassMode = CONVERT_ToTessaraLayerpassModeEnum(u8(c.get()));
    ms.velocity = u16(c.get());
    getText(c.get(), ms.probeCode, kProbeCodeWidth);
    // Only the rewritten text is kept; the returned type is not used here.
    normaliseProbeCode(ms.probeCode);
    ms.tempComp = SERBUFIF_GetINT16(c.get());
    p.valueType = CONVERT_ToTessaraValueTypeEnum(u8(c.get()));
    getMarkers(c.get(), ms.markers);
    // Unlike in the status, the red-line time is a 16-bit field in a point.
    ms.redLineTime = SERBUFIF_GetINT16(c.get());
    ms.rectifyMode = CONVERT_ToTessaraRectifyModeEnum(u8(c.get()));
    ms.gain = u16(c.get());
    ms.ascanSpan = SERBUFIF_GetINT32(c.get());
    ms.echoTime = SERBUFIF_GetINT32(c.get());
    const std::int32_t refTime = SERBUFIF_GetINT32(c.get());
    const std::int32_t minTime = SERBUFIF_GetINT32(c.get());
    getSamples(c.get(), ms, ZELNOR_POINT_SAMPLES);

    // In a linear record the gauge's point index is the position along the line, so it replaces
    // the first axis index.
    if (gState.recordType == RECORD_TYPE_LINEAR) p.axis1Index = p.pointIndex;
    p.logSource = LOG_SOURCE_GAUGE;
    p.gaugeFlag = 0;
    ms.valid = MEASUREMENT_VALID;
    ms.units = gState.recordUnits;
    ms.gaugeType = gState.status.sGaugeInfo.gaugeType;
    p.gaugeInfo.gaugeType = ms.gaugeType;
    // Called only after units, velocity, mode and gauge type are in ms, because the conversion
    // reads them.
    ms.refThickness = referenceThickness(refTime, ms);
    ms.minThickness = referenceThickness(minTime, ms);
    pointNotes(p.notes, p.commentMask);
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage MPOINT [%-8s] pidx=%3d rpi=%3d cn=%d rn=%d\r\n",
                         p.name, p.pointIndex, p.radialIndex, p.axis1Index, p.axis2Index);

    SurveyInsertItem item = SURVEYINSERT_MakeItem(p);
    item.ownerKey = gState.recordKey;
    // Written only while the record header reached the queue; otherwise the point counts as lost.
    if (gState.haveRecord && SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE)
        RXMSGHANDLER_RecordTransfer_AddedMPoint();
    else
        lose("point of", gState.recordName, &gState.recordLossLogged);
    acknowledge();
}

void decodeBScanHeader(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage BSCAN_HEADER %04X\r\n", id);
    if (m->lLength < ZELNOR_BSCAN_HEADER_FRAME) {
        reject(id, m, "short B-scan header");
        gState.haveBScan = false;
        gState.bscanLossLogged = false;
        // The whole saved header is cleared, so readings that follow inherit no units or probe
        // from the previous scan and are named "?" in loss messages.
        gState.bscan = SurveyBScan{};
        std::strcpy(gState.bscan.name, "?");
        lose("B-scan header", "?", nullptr);
        acknowledge();
        return;
    }
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    // 30 bytes the program does not use.
    SERBUFIF_MoveForward(c.get(), 30);
    getText(c.get(), b.name, kFileNameWidth);
    b.createTime = calendarTime(u32(c.get()));
    b.units = CONVERT_ToTessaraUnitsModeEnum(u8(c.get()));
    b.mode = CONVERT_ToTessaraMeasureModeEnum(u8(c.get()));
    getText(c.get(), b.probeName, kProbeCodeWidth);
    normaliseProbeCode(b.probeName);
    b.velocity = u16(c.get());
    b.tempComp = SERBUFIF_GetINT16(c.get());
    // The gauge value is divided by 10 with integer division. For example, 125 gives 12.
    b.storedValue = static_cast<std::int16_t>(SERBUFIF_GetINT16(c.get()) / 10);
    b.minThicknessTime = SERBUFIF_GetINT32(c.get());
    b.nPoints = SERBUFIF_GetINT32(c.get());
    b.scanTime = SERBUFIF_GetINT32(c.get());
    b.scanInterval = SERBUFIF_GetINT32(c.get());
    // Both lengths arrive in thousandths. For example, 12500 gives 12.5.
    b.rangeThickness = SERBUFIF_GetINT32(c.get()) / 1000.0;
    b.scanLength = SERBUFIF_GetINT32(c.get()) / 1000.0;
    // The header carries no gauge info, so the last status supplies it.
    b.gaugeInfo = gState.status.sGaugeInfo;

    gState.bscan = b;
    gState.bscanAnnounced = b.nPoints;
    gState.bscanReceived = 0;
    gState.bscanLossLogged = false;
    // A negative announced count is passed on as 0.
    RXMSGHANDLER_RecordTransfer_SetNumMPoints(std::max(b.nPoints, 0));
    SurveyInsertItem item = SURVEYINSERT_MakeItem(b);
    item.ownerKey = gState.bscanKey = SURVEYINSERT_NewOwnerKey();
    gState.haveBScan = SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE;
    if (gState.haveBScan)
        RXMSGHANDLER_RecordTransfer_AddedHeader();
    else
        lose("B-scan", b.name, nullptr);
    acknowledge();
}

void decodeBScanPoints(const RxMessage *m, std::uint16_t id)
{
    PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage BSCAN_MPOINTS %04X\r\n", id);
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // Each reading takes 345 bytes: a 2-byte number, a 4-byte echo time, a 4-byte span, 320
    // samples and 15 bytes of markers. For example, 4 readings need 1380 bytes.
    const std::int32_t n = SERBUFIF_GetINT16(c.get());
    if (SERBUFIF_HasOverrun(c.get()) || !countFits(c.get(), n, ZELNOR_BSCAN_POINT_ENTRY)) {
        reject(id, m, "B-scan point count does not fit its frame");
        lose("points of B-scan", gState.bscan.name, &gState.bscanLossLogged);
        acknowledge();
        return;
    }
    const SurveyBScan &b = gState.bscan;
    for (std::int32_t i = 0; i < n; ++i) {
        Measurement ms{};
        SERBUFIF_MoveForward(c.get(), 2);  // the gauge's point number: the order says it
        ms.valid = MEASUREMENT_VALID;
        ms.units = b.units;
        ms.mode = b.mode;
        ms.velocity = b.velocity;
        platform::copyText(ms.probeCode, b.probeName);
        ms.echoTime = SERBUFIF_GetINT32(c.get());
        ms.ascanSpan = SERBUFIF_GetINT32(c.get());
        getSamples(c.get(), ms, ZELNOR_POINT_SAMPLES);
        getMarkers(c.get(), ms.markers);
        SurveyInsertItem item = SURVEYINSERT_MakeItem(ms);
        item.ownerKey = gState.bscanKey;
        if (gState.haveBScan && SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE) {
            // Only readings that reached the queue are counted against the announced number.
            ++gState.bscanReceived;
            RXMSGHANDLER_RecordTransfer_AddedMPoint();
        } else {
            lose("point of B-scan", b.name, &gState.bscanLossLogged);
        }
    }
    if (gState.bscanReceived > gState.bscanAnnounced)
        PLATFORM_DebugPrintf("UIMH_ZELNOR_ProcessRxMessage BSCAN_MPOINTS %d of %d announced\r\n",
                             gState.bscanReceived, gState.bscanAnnounced);
    acknowledge();
}

} // namespace

void UIMH_ZELNOR_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!message || !message->pucFrame) return;
    // Every connection counts its messages from 0 again.
    if (message->lSequence <= gState.lastSequence || gState.lastSequence < 0) startConnection();
    gState.lastSequence = message->lSequence;

    // A frame shorter than the frame header is dropped silently, after its sequence has been
    // noted.
    if (message->lLength < static_cast<std::int32_t>(TESSARAV4_MIN_FRAME_LENGTH)) return;
    const std::uint8_t *f = message->pucFrame.get();
    // The id is little-endian: bytes 0x0A then 0x02 give 0x020A, the status.
    const auto id = static_cast<std::uint16_t>(f[TESSARAV4_OFFSET_MESSAGE_ID] |
                                               f[TESSARAV4_OFFSET_MESSAGE_ID + 1] << 8);
    switch (id) {
    case ZELNOR_MSG_CMDACK: return decodeCommandAck(message, id);
    case ZELNOR_MSG_OLD_STATUS: return decodeOldStatus(message, id);
    case ZELNOR_MSG_BSCAN_LIST: return decodeFileList(message, id, false);
    case ZELNOR_MSG_BSCAN_HEADER: return decodeBScanHeader(message, id);
    case ZELNOR_MSG_BSCAN_POINTS: return decodeBScanPoints(message, id);
    case ZELNOR_MSG_RECORD_HEADER: return decodeRecordHeader(message, id);
    case ZELNOR_MSG_RECORD_POINT: return decodeRecordPoint(message, id);
    case ZELNOR_MSG_STATUS: return decodeStatus(message, id);
    case ZELNOR_MSG_USER_FIELDS: return decodeUserFields(message, id);
    case ZELNOR_MSG_RECORD_LIST: return decodeFileList(message, id, true);
    default: return;  // 0x0203, 0x0204 and ids of other families
    }
}

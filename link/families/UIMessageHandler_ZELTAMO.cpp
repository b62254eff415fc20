/*
 * Turns frames from the ZELTA and ZELMO gauges into program data. Each ProcessRxMessage entry
 * checks the frame, restarts its family's state when the sequence shows a new connection, and
 * picks a decoder by the little-endian message id. Status decoders start from the family's last
 * stored GaugeStatus and overwrite the fields their layout carries. They then store a copy under
 * gStatusLock and queue it for the UI. List decoders build GaugeFileEntry vectors, sort them by
 * time and hand them to the file-list queue, while file blocks and write acknowledgements go to
 * the block transfer.
 */
#include "link/families/UIMessageHandler_ZELTAMO.h"

#include "data/AppLog.h"
#include "data/Probe.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/FrameFormat.h"
#include "link/PanelData.h"
#include "link/TessaraFTC.h"
#include "link/TransferQueues.h"
#include "link/families/FamilyDecode.h"
#include "link/families/convert_ZELTAMO.h"
#include "platform/ByteIO.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

using platform::ByteReader;
using platform::PLATFORM_DebugPrintf;

namespace {

// State kept per family; ZELTA and ZELMO each have their own instance, so their sequences,
// statuses and reject logs stay apart.
struct DecoderState {
    // Function name handed to the reject log to label its lines.
    const char *decoder;
    GaugeStatus status{};
    // -1 until the first message; newConnection compares each new sequence against it.
    std::int32_t lastSequence = -1;
    // Cleared together with the status on each new connection.
    familydecode::RejectLog rejects{};
};

DecoderState gZelta{.decoder = "UIMH_ZELTA_ProcessRxMessage"};
DecoderState gZelmo{.decoder = "UIMH_ZELMO_ProcessRxMessage"};
// The status is copied out on the main thread while the receive-dispatch thread writes it.
std::mutex gStatusLock;

// The rejected frame is only logged; the family's stored status is left as it was.
void reject(DecoderState &s, std::uint16_t id, const RxMessage *m, const char *why)
{
    s.rejects.reject(s.decoder, id, m, why);
}

// A reader over the frame without its CRC, at the payload's first byte.
ByteReader payload(const RxMessage *m)
{
    // lLength - 2 drops the trailing CRC so reads stop before it; usable() has already ensured
    // lLength reaches the minimum frame length.
    ByteReader r(m->pucFrame.get(), static_cast<std::size_t>(m->lLength - 2));
    r.skip(TESSARAV4_HEADER_LENGTH);
    return r;
}

void newConnection(DecoderState &s, const RxMessage *m)
{
    // Every connection counts its messages from 0 again.
    if (m->lSequence <= s.lastSequence || s.lastSequence < 0) {
        // Reached when the sequence did not rise (last 57, now 0, or 57 again) or no message has
        // been seen yet; the lock is needed because the main thread may be copying the status.
        std::lock_guard<std::mutex> g(gStatusLock);
        s.status = GaugeStatus{};
        s.rejects = {};
    }
    // Recorded for every usable message, whatever its id, so any frame counts toward the
    // connection.
    s.lastSequence = m->lSequence;
}

void publish(DecoderState &s, const GaugeStatus &st)
{
    {
        // Only the stored copy is taken under the lock; the queue write below runs after the lock
        // is released and sends the caller's local copy.
        std::lock_guard<std::mutex> g(gStatusLock);
        s.status = st;
    }
    UIUpdateTSQ_WriteMessage(&st);
}

// Returns a copy, so decoders can edit it outside the lock and publish it whole.
GaugeStatus current(DecoderState &s)
{
    std::lock_guard<std::mutex> g(gStatusLock);
    return s.status;
}

void decodeZeltaStatus(const RxMessage *m, std::uint16_t id)
{
    // ZELTA_STATUS_FRAME counts header and CRC, so it compares with lLength directly; a short
    // frame leaves the stored status untouched.
    if (m->lLength < ZELTA_STATUS_FRAME) return reject(gZelta, id, m, "short status");
    ByteReader r = payload(m);
    // Starting from the last stored status keeps every field this layout does not write.
    GaugeStatus s = current(gZelta);
    GaugeInfo &gi = s.sGaugeInfo;
    // Fields are read in frame order and each skip passes unused bytes, so removing or reordering
    // one read shifts every later field.
    s.usGaugeWord2 = r.u16();
    s.usGaugeWord1 = r.u16();
    gi.gaugeType = CONVERT_ToTessaraGaugeTypeEnum(r.i16());
    s.sMeasurement.gaugeType = gi.gaugeType;
    r.skip(2);
    gi.serialNumber = r.u32();
    gi.gaugeId = r.u8();
    r.skip(4);
    s.lOperatingTime = r.i32();
    gi.battery = r.u8();
    r.skip(12);
    // Only the low 16 bits of the 32-bit field are kept.
    gi.firmwareVersion = static_cast<std::uint16_t>(r.u32());
    r.skip(8);
    const std::uint32_t flags = r.u32();
    // Bit 0 of the flags word alone sets or clears probe-present; the other probe flags keep their
    // earlier values.
    if (flags & 1)
        s.sProbe.ulProbeFlags |= PROBE_FLAG_PRESENT;
    else
        s.sProbe.ulProbeFlags &= ~static_cast<std::uint32_t>(PROBE_FLAG_PRESENT);
    // This decoder always sets the probe type to none.
    s.sProbe.eProbeType = PROBE_TYPE_NONE;
    s.lMessageCount = m->lSequence;
    publish(gZelta, s);
    // Reached only after a status of full length has been published.
    TESSARAFTC_ClearResendCount();
}

void decodeZelmoStatus(const RxMessage *m, std::uint16_t id)
{
    if (m->lLength < ZELMO_STATUS_FRAME) return reject(gZelmo, id, m, "short status");
    ByteReader r = payload(m);
    GaugeStatus s = current(gZelmo);
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    s.usGaugeWord2 = r.u16();
    s.usGaugeWord1 = r.u16();
    // Here the gauge type is a signed byte, where ZELTA's is a 16-bit field.
    gi.gaugeType = CONVERT_ToTessaraGaugeTypeEnum(r.i8());
    ms.gaugeType = gi.gaugeType;
    gi.gaugeId = r.u8();
    gi.battery = r.u8();
    r.skip(1);
    gi.serialNumber = r.u32();
    r.skip(4);
    s.lOperatingTime = r.i32();
    s.lDepth = r.i32();
    r.skip(8);
    const int a = r.u8(), b = r.u8(), c = r.u8();
    r.skip(1);
    // Three version bytes fold into one number: a=2, b=5, c=7 gives 7 + 500 + 2000 = 2507; from b
    // = 10 up the major weight becomes 10000, so a=1, b=12, c=3 gives 11203.
    gi.firmwareVersion = static_cast<std::uint16_t>(b < 10 ? c + 100 * b + a * 1000 : c + 100 * b + a * 10000);
    r.skip(2);
    s.sProbe.eProbeType = PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(r.u16());
    const std::uint8_t probeStatus = r.u8();
    auto setFlag = [&](std::uint32_t flag, bool on) {
        if (on)
            s.sProbe.ulProbeFlags |= flag;
        else
            s.sProbe.ulProbeFlags &= ~flag;
    };
    // Presence follows the decoded probe type, not a status bit; bits 0x04 and 0x08 of the probe
    // status byte give zero-needed and fault.
    setFlag(PROBE_FLAG_PRESENT, s.sProbe.eProbeType != PROBE_TYPE_NONE);
    setFlag(PROBE_FLAG_ZERO_NEEDED, probeStatus & 0x04);
    setFlag(PROBE_FLAG_FAULT, probeStatus & 0x08);
    r.skip(1);
    const std::int8_t range = r.i8();
    s.eAScanRange = CONVERT_ZELMO_ToTessaraAScanRangeEnum(range);
    // A raw range of 0 sets the auto flag in the gauge info as well as going through the range
    // conversion.
    if (range == 0)
        gi.flags |= GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    else
        gi.flags &= ~GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    ms.noReadingIndicator = r.u8();
    ms.velocity = r.u16();
    ms.echoTime = r.i32();
    r.skip(4);
    ms.ascanSpan = r.i32();
    ms.redLineTime = r.i32();
    // One 32-bit time per element of markers, so the array's size is part of the frame layout.
    for (EchoMarker &mk : ms.markers) mk.time = r.i32();
    for (int i = 0; i < ZELMO_STATUS_SAMPLES; ++i) ms.samples[i] = CONVERT_ZELMO_ToTessaraAScanValue(r.i8());
    // Samples past the 320 read are zeroed so a longer earlier trace leaves nothing behind.
    std::fill(ms.samples + ZELMO_STATUS_SAMPLES, ms.samples + MEASUREMENT_MAX_SAMPLES, 0);
    ms.nSamples = ZELMO_STATUS_SAMPLES;
    // Mode word bits: 0 valid, 1 imperial, 2 layer-pass, 4-5 measure mode, 6-8 resolution; e.g.
    // 0x0053 is valid, imperial, layer-pass off, mode code 1 (EE) and resolution code 1.
    const std::uint16_t mode = r.u16();
    ms.valid = (mode & 0x01) ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    ms.units = (mode & 0x02) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.layerpassMode = (mode & 0x04) ? LAYERPASS_ON : LAYERPASS_OFF;
    ms.mode = CONVERT_ZELMO_ToTessaraMeasureModeEnum((mode >> 4) & 0x03);
    ms.resolution = CONVERT_ZELMO_ToTessaraResolutionEnum((mode >> 6) & 0x07);
    s.lMessageCount = m->lSequence;
    publish(gZelmo, s);
    RXMSGHANDLER_CheckForEndOfRecordTransfer();
}

int compareTime(const GaugeFileEntry &a, const GaugeFileEntry &b)
{
    return a.ulTime < b.ulTime ? -1 : a.ulTime > b.ulTime ? 1 : 0;
}

// The listed name without its extension: the last 4 characters go when there are more than 4.
void shortenName(char *name)
{
    // E.g. "LINE01.DAT" (10 characters) becomes "LINE01"; names of 4 characters or fewer stay
    // whole.
    const std::size_t n = std::strlen(name);
    if (n > 4) name[n - 4] = 0;
}

// A file the gauge lists without a date gets the time of the list, so it sorts as the newest;
// the entry says so, and the list shows no date for it.
void setListTime(GaugeFileEntry &e, std::uint32_t decoded, std::uint32_t raw)
{
    // Both the raw word and its decoded time must be nonzero; a raw 0, or a date the converter
    // turns into 0, falls to the list time.
    if (raw != 0 && decoded != 0) {
        e.ulTime = decoded;
        return;
    }
    e.ulTime = platform::CALTIME_Now();
    e.ucFlags |= GAUGEFILE_NO_TIME;
}

void sendList(std::vector<GaugeFileEntry> entries, std::int32_t kind, int (*cmp)(const GaugeFileEntry &, const GaugeFileEntry &))
{
    // stable_sort keeps the gauge's own order among equal times; cmp < 0 turns the three-way
    // compare into the less-than the sort needs.
    std::stable_sort(entries.begin(), entries.end(),
                     [cmp](const GaugeFileEntry &a, const GaugeFileEntry &b) { return cmp(a, b) < 0; });
    FileListTransferMessage msg;
    msg.eListKind = kind;
    msg.hList = std::make_shared<std::vector<GaugeFileEntry>>(std::move(entries));
    // A nonzero result means the queue refused the message; the list is dropped with only a debug
    // line.
    if (FileListTransferTSQ_WriteMessage(std::move(msg)) != 0)
        PLATFORM_DebugPrintf("UIMH file list not queued; lost\r\n");
}

void decodeZeltaList(const RxMessage *m, std::uint16_t id, bool records)
{
    ByteReader r = payload(m);
    // One byte comes before the 16-bit entry count.
    r.skip(1);
    const std::uint16_t n = r.u16();
    // The count is checked before any entry is read: n = 3 needs 3 x 78 = 234 bytes left; a failed
    // read of the count also rejects.
    if (!r.ok() || static_cast<std::size_t>(n) * ZELTA_LIST_ENTRY > r.remaining())
        return reject(gZelta, id, m, "list count does not fit its frame");
    std::vector<GaugeFileEntry> list;
    list.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        GaugeFileEntry e{};
        // The name field takes 65 bytes of the frame, whatever the size of acFileName.
        r.text(e.acFileName, sizeof e.acFileName, 65);
        shortenName(e.acFileName);
        r.skip(4);
        const std::uint32_t dt = r.u32();
        r.skip(2);
        const std::uint8_t type = r.u8();
        e.lPoints = r.u16();
        e.eGaugeType = GAUGE_TYPE_ZELTA;
        // Record lists carry a record type; B-scan lists copy the file name into the label
        // instead.
        if (records)
            e.eRecordType = CONVERT_ZELTA_ToTessaraRecordTypeEnum(type);
        else
            std::memcpy(e.acLabel, e.acFileName, sizeof e.acLabel);
        // dt holds the FAT date in its high 16 bits and the time in its low 16; a dt of 0 skips
        // conversion.
        setListTime(e,
                    dt ? CONVERT_ZELTA_FileDateTimeToANSICTime(static_cast<std::uint16_t>(dt >> 16),
                                                               static_cast<std::uint16_t>(dt))
                       : 0,
                    dt);
        list.push_back(e);
    }
    sendList(std::move(list), records ? FILELIST_RECORD_FILES : FILELIST_BSCAN_FILES,
             UIMH_ZELTA_CompareGaugeFileEntryTime);
}

void decodeZelmoList(const RxMessage *m, std::uint16_t id)
{
    ByteReader r = payload(m);
    r.skip(1);
    const std::uint16_t n = r.u16();
    // Four more header bytes follow the count and are skipped before the fit check, so remaining()
    // covers only entries: n = 3 needs 120 bytes.
    r.skip(4);
    if (!r.ok() || static_cast<std::size_t>(n) * ZELMO_LIST_ENTRY > r.remaining())
        return reject(gZelmo, id, m, "list count does not fit its frame");
    std::vector<GaugeFileEntry> list;
    list.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        GaugeFileEntry e{};
        // A 23-byte name field, followed directly by the record type byte.
        r.text(e.acFileName, sizeof e.acFileName, 23);
        shortenName(e.acFileName);
        e.eRecordType = CONVERT_ZELMO_ToTessaraRecordTypeEnum(r.u8());
        r.skip(4);
        const std::uint32_t dt = r.u32();
        r.skip(2);
        e.lPoints = r.u16();
        r.skip(4);
        e.eGaugeType = GAUGE_TYPE_ZELMO;
        setListTime(e, dt ? CONVERT_ZELMO_VADFileTimeToANSICTime(dt) : 0, dt);
        list.push_back(e);
    }
    sendList(std::move(list), FILELIST_RECORD_FILES, UIMH_ZELMO_CompareGaugeFileEntryTime);
}

void decodeWriteAck(const RxMessage *m, std::uint16_t id)
{
    // Logged against gZelta, the only family whose switch routes write acknowledgements.
    if (m->lLength < ZELTA_WRITE_ACK_FRAME) return reject(gZelta, id, m, "short write acknowledgement");
    ByteReader r = payload(m);
    // The acknowledged byte sits 6 bytes into the payload.
    r.skip(6);
    TESSARAFTC_HandleWriteAck(FILEBLOCK_ZELTA, r.u8());
}

bool usable(const RxMessage *m)
{
    // A null message, a null frame or a frame below the minimum length is dropped before
    // newConnection, so it never touches the sequence.
    return m && m->pucFrame && m->lLength >= static_cast<std::int32_t>(TESSARAV4_MIN_FRAME_LENGTH);
}

std::uint16_t messageId(const RxMessage *m)
{
    const std::uint8_t *f = m->pucFrame.get();
    // Little-endian: bytes 0x02, 0x04 at the id offset give 0x0402, the ZELTA status id.
    return static_cast<std::uint16_t>(f[TESSARAV4_OFFSET_MESSAGE_ID] | f[TESSARAV4_OFFSET_MESSAGE_ID + 1] << 8);
}

} // namespace

void UIMH_ZELTA_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!usable(message)) return;
    newConnection(gZelta, message);
    const std::uint16_t id = messageId(message);
    // Unknown ids are ignored, though newConnection has already recorded their sequence.
    switch (id) {
    case ZELTA_MSG_WRITE_ACK: return decodeWriteAck(message, id);
    case ZELTA_MSG_STATUS: return decodeZeltaStatus(message, id);
    case ZELTA_MSG_FILE_BLOCK:
        // File blocks pass the whole frame, header and CRC included, to the transfer code.
        return TESSARAFTC_ReceiveFileDataBlock(FILEBLOCK_ZELTA, message->pucFrame.get(), message->lLength);
    case ZELTA_MSG_RECORD_LIST: return decodeZeltaList(message, id, true);
    case ZELTA_MSG_BSCAN_LIST: return decodeZeltaList(message, id, false);
    default: return;
    }
}

void UIMH_ZELMO_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!usable(message)) return;
    newConnection(gZelmo, message);
    const std::uint16_t id = messageId(message);
    switch (id) {
    case ZELMO_MSG_STATUS: return decodeZelmoStatus(message, id);
    case ZELMO_MSG_FILE_BLOCK:
        return TESSARAFTC_ReceiveFileDataBlock(FILEBLOCK_ZELMO, message->pucFrame.get(), message->lLength);
    case ZELMO_MSG_RECORD_LIST: return decodeZelmoList(message, id);
    default: return;
    }
}

void UIMH_ZELTA_GetGaugeStatus(GaugeStatus *dst)
{
    // A null dst does nothing.
    if (dst) *dst = current(gZelta);
}
void UIMH_ZELMO_GetGaugeStatus(GaugeStatus *dst)
{
    if (dst) *dst = current(gZelmo);
}

int UIMH_ZELTA_CompareGaugeFileEntryTime(const GaugeFileEntry &a, const GaugeFileEntry &b) { return compareTime(a, b); }
int UIMH_ZELMO_CompareGaugeFileEntryTime(const GaugeFileEntry &a, const GaugeFileEntry &b) { return compareTime(a, b); }

#include "link/families/UIMessageHandler_NERIT.h"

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
#include "link/TransferQueues.h"
#include "link/families/FamilyDecode.h"
#include "link/families/convert_NERIT.h"
#include "platform/CalTime.h"
#include "platform/DebugOut.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using platform::PLATFORM_DebugPrintf;

namespace {

constexpr int kMarkers = 3;

// What each decoder keeps between messages. Touched by the receive-dispatch thread alone.
struct NeritDecoderState {
    GaugeStatus status;
    std::int32_t lastSequence = -1;   // receive sequence of the last message; -1 before any
    familydecode::RejectLog rejects;
    std::uint32_t lastRecordNumber = 0;
    std::int32_t pointCount = 0;
    // The record the decoder opened last and its gauge record number: points of that number
    // carry its key until the gauge is back to statuses, so they follow that record wherever
    // the survey's sort puts it.
    std::uint64_t recordKey = 0;
    std::uint32_t keyRecordNumber = 0;
};

// The two layouts: gauge type 1 (A) and gauge types 3, 9 and 11 (B).
struct Layout {
    bool typeA;
    const char *name;
    std::uint16_t statusId;
    std::uint16_t statusAScanId;
    std::uint16_t pointId;
    std::int32_t statusFrame;
};

constexpr Layout kLayoutA{true, "UIMH_NERITA_ProcessRxMessage", NERITA_MSG_STATUS,
                          NERITA_MSG_STATUS_ASCAN, NERITA_MSG_RECORD_POINT, NERITA_STATUS_FRAME};
constexpr Layout kLayoutB{false, "UIMH_NERITB_ProcessRxMessage", NERITB_MSG_STATUS,
                          NERITB_MSG_STATUS_ASCAN, NERITB_MSG_RECORD_POINT, NERITB_STATUS_FRAME};

NeritDecoderState gStateA;
NeritDecoderState gStateB;

using familydecode::CountsToNs;
using familydecode::EchoTimeFromText;
using familydecode::PayloadCursor;
using familydecode::u16;
using familydecode::u32;
using familydecode::u8;

void reject(NeritDecoderState &s, const Layout &l, std::uint16_t id, const RxMessage *m, const char *why)
{
    s.rejects.reject(l.name, id, m, why);
}

std::uint8_t timeBaseOf(std::uint32_t flags) { return (flags & 0x10) ? 30 : 60; }

// Resolution codes 0 to 2; the unused code 3 reads as Low.
std::int32_t resolutionOf(std::uint32_t code)
{
    return code == 3 ? RESOLUTION_LOW : CONVERT_ToTessaraResolutionModeEnum(static_cast<std::int32_t>(code));
}

void getMarkers(SerBufIF *c, EchoMarker (&markers)[MEASUREMENT_MARKERS], std::uint8_t timeBase)
{
    for (int i = 0; i < kMarkers; ++i) {
        markers[i].time = CountsToNs(SERBUFIF_GetINT16(c), timeBase);
        markers[i].amplitude = u8(c);
    }
}

// Probe type and flags from the status's probe byte.
void applyProbeByte(GaugeStatus &s, std::uint8_t p)
{
    const std::int32_t type = PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(p & 0x1F);
    std::uint32_t flags = s.sProbe.ulProbeFlags &
                          ~static_cast<std::uint32_t>(PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_FAULT);
    if (p & 0x80) flags |= PROBE_FLAG_FAULT;
    if (p & 0x40) flags |= PROBE_FLAG_ZERO_NEEDED;
    if (type != PROBE_TYPE_NONE) flags |= PROBE_FLAG_PRESENT;
    s.sProbe.eProbeType = type;
    s.sProbe.ulProbeFlags = flags;
}

// The status flags: a byte from gauge type 1, a word from the others.
void applyStatusFlags(GaugeStatus &s, const Layout &l, std::uint16_t flags)
{
    Measurement &ms = s.sMeasurement;
    ms.units = (flags & 0x01) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.valid = (flags & 0x04) ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    ms.layerpassMode = (flags & 0x08) ? LAYERPASS_ON : LAYERPASS_OFF;
    ms.timeBase = timeBaseOf(flags);
    if (l.typeA) {
        ms.resolution = (flags & 0x40) ? RESOLUTION_MED : RESOLUTION_LOW;
        ms.mode = (flags & 0x80) ? MEASURE_MODE_SE : MEASURE_MODE_ME;
        s.sGaugeInfo.gaugeType = GAUGE_TYPE_NERIT_A;
    } else {
        ms.resolution = resolutionOf((flags >> 6) & 0x03);
        ms.mode = CONVERT_ToTessaraMeasureModeEnum((flags >> 8) & 0x03);
        s.sGaugeInfo.gaugeType = CONVERT_ToTessaraGaugeTypeEnum((flags >> 12) & 0x0F);
    }
    ms.gaugeType = s.sGaugeInfo.gaugeType;
}

void decodeStatus(NeritDecoderState &st, const Layout &l, const RxMessage *m, std::uint16_t id, bool withAScan)
{
    const std::int32_t minimum = withAScan ? NERIT_STATUS_ASCAN_FIXED + 2 : l.statusFrame;
    if (m->lLength < minimum) return reject(st, l, id, m, "short status");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;

    // Fields the message does not carry keep their earlier values.
    GaugeStatus s = st.status;
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    // Type 1 sends one flag byte; in the A-scan status a byte nobody reads follows it.
    std::uint16_t flags;
    if (l.typeA) {
        flags = u8(c.get());
        if (withAScan) SERBUFIF_MoveForward(c.get(), 1);
    } else {
        flags = u16(c.get());
    }
    applyStatusFlags(s, l, flags);
    gi.serialNumber = u32(c.get());
    gi.gaugeId = u8(c.get());
    gi.battery = u8(c.get());
    ms.velocity = u16(c.get());
    ms.noReadingIndicator = u8(c.get());
    const std::uint8_t probe = u8(c.get());
    SERBUFIF_MoveForward(c.get(), 1);
    s.sStoredReadings = SERBUFIF_GetINT16(c.get());
    s.usGaugeWord2 = u16(c.get());
    s.usGaugeWord1 = u16(c.get());
    ms.echoTime = EchoTimeFromText(c.get(), ms.units, ms.velocity);

    if (withAScan) {
        const std::uint16_t n = u16(c.get());
        const std::int16_t redLine = SERBUFIF_GetINT16(c.get());
        const std::uint8_t range = u8(c.get());
        EchoMarker markers[MEASUREMENT_MARKERS];
        getMarkers(c.get(), markers, ms.timeBase);
        if (n > MEASUREMENT_MAX_SAMPLES || n > SERBUFIF_GetBytesLeft(c.get()))
            return reject(st, l, id, m, "sample count does not fit its frame");
        ms.redLineTime = CountsToNs(redLine, ms.timeBase);
        s.eAScanRange = CONVERT_NERIT_ToTessaraAScanRangeEnum(range);
        ms.ascanSpan = CONVERT_NERIT_ToTessaraAScanRangens(range, ms.units, ms.velocity, ms.mode);
        if (!l.typeA && (range & 0x80))
            gi.flags |= GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
        else
            gi.flags &= ~GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
        for (int i = 0; i < kMarkers; ++i) ms.markers[i] = markers[i];
        std::memset(ms.samples, 0, sizeof ms.samples);
        SERBUFIF_GetBYTEARRAY(c.get(), ms.samples, n);
        ms.nSamples = n;
    }
    if (SERBUFIF_HasOverrun(c.get())) return reject(st, l, id, m, "status past its frame");

    applyProbeByte(s, probe);
    if (!l.typeA && !withAScan) PROBE_GetProbeNameFromTessaraProbeType(ms.probeCode, s.sProbe.eProbeType);
    s.lMessageCount = m->lSequence;
    st.status = s;
    UIUpdateTSQ_WriteMessage(&s);

    // The gauge sends an A-scan only when asked, once per plain status.
    if (!withAScan) {
        const int rc = SENDTOGAUGE_SetSendAScan(255);
        if (rc != TSR_ERR_NONE) PLATFORM_DebugPrintf("%s A-scan request not sent [%d]\r\n", l.name, rc);
    }
    // The gauge streams its records without statuses: a status after them ends the download, and
    // the record it was sending.
    RXMSGHANDLER_CheckForEndOfRecordTransfer();
    st.recordKey = 0;
}

void lose(const char *kind, std::uint32_t recordNumber)
{
    PLATFORM_DebugPrintf("UIMH_NERIT %s of record %lu LOST\r\n", kind, static_cast<unsigned long>(recordNumber));
    LogPrintf("Gauge transfer: %s of record %lu did not reach the survey", kind,
              static_cast<unsigned long>(recordNumber));
    RXMSGHANDLER_RecordTransfer_ObjectLost();
}

// Opens the record a new record number starts.
void startRecord(NeritDecoderState &st, std::uint32_t recordNumber, const SurveyMPoint &p)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    g.createTime = platform::CALTIME_Now();
    std::snprintf(g.name, sizeof g.name, "Record-%lu", static_cast<unsigned long>(recordNumber));
    g.logSource = LOG_SOURCE_GAUGE;
    g.protect = GROUP_UPLOADED;
    g.recordType = RECORD_TYPE_LINEAR;
    g.units = p.measurement.units;
    g.gaugeInfo.gaugeType = p.gaugeInfo.gaugeType;
    g.gaugeInfo.serialNumber = st.status.sGaugeInfo.serialNumber;
    g.gaugeInfo.gaugeId = st.status.sGaugeInfo.gaugeId;
    SurveyInsertItem item = SURVEYINSERT_MakeItem(g);
    item.ownerKey = SURVEYINSERT_NewOwnerKey();
    if (SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE) {
        st.recordKey = item.ownerKey;
        st.keyRecordNumber = recordNumber;
        RXMSGHANDLER_RecordTransfer_AddedHeader();
    } else {
        st.recordKey = 0;
        lose("record", recordNumber);
    }
}

void decodeRecordPoint(NeritDecoderState &st, const Layout &l, const RxMessage *m, std::uint16_t id)
{
    if (m->lLength < NERIT_RECORD_POINT_FRAME) {
        reject(st, l, id, m, "short record point");
        if (RXMSGHANDLER_RecordTransfer_GetState() != RECORD_TRANSFER_IDLE) RXMSGHANDLER_RecordTransfer_ObjectLost();
        return;
    }
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    Measurement &ms = p.measurement;
    SERBUFIF_MoveForward(c.get(), 3);
    const std::uint32_t recordNumber = u32(c.get());
    const std::uint8_t flags = u8(c.get());
    ms.units = (flags & 0x01) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.layerpassMode = (flags & 0x08) ? LAYERPASS_ON : LAYERPASS_OFF;
    ms.timeBase = timeBaseOf(flags);
    if (l.typeA) {
        ms.mode = (flags & 0x80) ? MEASURE_MODE_SE : MEASURE_MODE_ME;
        ms.resolution = RESOLUTION_MED;
        ms.gaugeType = GAUGE_TYPE_NERIT_A;
    } else {
        ms.resolution = resolutionOf((flags >> 1) & 0x03);
        ms.mode = CONVERT_ToTessaraMeasureModeEnum((flags >> 6) & 0x03);
        ms.gaugeType = st.status.sGaugeInfo.gaugeType;
    }
    p.gaugeInfo.gaugeType = ms.gaugeType;
    PROBE_GetProbeNameFromTessaraProbeType(ms.probeCode, PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(u8(c.get())));
    ms.redLineTime = CountsToNs(SERBUFIF_GetINT16(c.get()), ms.timeBase);
    ms.echoTime = SERBUFIF_GetINT32(c.get());
    SERBUFIF_MoveForward(c.get(), 4);
    ms.velocity = u16(c.get());
    ms.ascanSpan = CONVERT_NERIT_ToTessaraAScanRangens(u8(c.get()), ms.units, ms.velocity, ms.mode);
    getMarkers(c.get(), ms.markers, ms.timeBase);
    SERBUFIF_GetBYTEARRAY(c.get(), ms.samples, NERIT_POINT_SAMPLES);
    ms.nSamples = NERIT_POINT_SAMPLES;
    ms.valid = MEASUREMENT_VALID;
    ms.timeStamp = 0;
    p.logSource = LOG_SOURCE_GAUGE;
    p.valueType = VALUE_TYPE_VALID;
    p.mpointType = MPOINT_TYPE_NORMAL;
    p.gaugeFlag = 0;

    // With no download running the point goes into the survey's last record (the insert thread
    // keeps it until the survey is free); the points after it follow as in a download.
    const std::int32_t state = RXMSGHANDLER_RecordTransfer_GetState();
    const bool newRecord = state == RECORD_TRANSFER_STARTED ||
                           (state == RECORD_TRANSFER_RECEIVING && recordNumber != st.lastRecordNumber);
    if (newRecord) {
        startRecord(st, recordNumber, p);
        st.pointCount = l.typeA ? 1 : 0;
    } else if (l.typeA && state == RECORD_TRANSFER_RECEIVING) {
        ++st.pointCount;
    }

    // The position in the record orders the points when the download ends (the records are
    // Linear and sorted by it); type 1 counts from 1, the others from 0.
    std::int32_t position;
    if (l.typeA) {
        position = st.pointCount - 1;
        std::snprintf(p.name, sizeof p.name, "P%d", st.pointCount);
    } else {
        position = st.pointCount;
        std::snprintf(p.name, sizeof p.name, "P%d", st.pointCount + 1);
        ++st.pointCount;
    }
    p.pointIndex = position < 0 ? 0 : position;
    p.axis1Index = p.pointIndex;

    SurveyInsertItem item = SURVEYINSERT_MakeItem(p);
    item.gaugeRecordNumber = recordNumber;
    // A point of the record opened last goes into it; any other, into the survey's last record.
    if (recordNumber == st.keyRecordNumber) item.ownerKey = st.recordKey;
    if (SURVEYINSERT_WriteObject(&item) == TSR_ERR_NONE)
        RXMSGHANDLER_RecordTransfer_AddedMPoint();
    else
        lose("point", recordNumber);
    st.lastRecordNumber = recordNumber;
}

void process(NeritDecoderState &st, const Layout &l, const RxMessage *m)
{
    if (!m || !m->pucFrame) return;
    // Every connection counts its messages from 0 again.
    if (m->lSequence <= st.lastSequence || st.lastSequence < 0) st = NeritDecoderState{};
    st.lastSequence = m->lSequence;

    if (m->lLength < static_cast<std::int32_t>(TESSARAV4_MIN_FRAME_LENGTH)) return;
    const std::uint8_t *f = m->pucFrame.get();
    const auto id = static_cast<std::uint16_t>(f[TESSARAV4_OFFSET_MESSAGE_ID] |
                                               f[TESSARAV4_OFFSET_MESSAGE_ID + 1] << 8);
    if (l.typeA) PLATFORM_DebugPrintf("UIMH_NERITA_ProcessRxMessage Cmd %04X.\r\n", id);
    if (id == l.statusId) return decodeStatus(st, l, m, id, false);
    if (id == l.statusAScanId) return decodeStatus(st, l, m, id, true);
    if (id == l.pointId) return decodeRecordPoint(st, l, m, id);
}

} // namespace

void UIMH_NERITA_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    process(gStateA, kLayoutA, message);
}

void UIMH_NERITB_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    process(gStateB, kLayoutB, message);
}

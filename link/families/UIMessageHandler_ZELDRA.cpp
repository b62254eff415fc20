/*
 * Decodes the ZELDRA status, which always carries an A-scan, into a GaugeStatus for the UI update
 * queue; other ids are ignored. One decoder state, reset when the receive sequence starts again,
 * holds the last accepted status and a reject log. Each message is read in full and checked before
 * anything is stored.
 */
#include "link/families/UIMessageHandler_ZELDRA.h"

#include "data/Probe.h"
#include "data/TextStrings.h"
#include "link/PanelData.h"
#include "link/families/FamilyDecode.h"
#include "link/families/convert_ZELDRA.h"

#include <cstring>

using namespace familydecode;

namespace {

constexpr const char *kName = "UIMH_ZELDRA_ProcessRxMessage";

struct ZeldraDecoderState {
    GaugeStatus status;
    std::int32_t lastSequence = -1;
    RejectLog rejects;
};

ZeldraDecoderState gState;

void decodeStatus(const RxMessage *m, std::uint16_t id)
{
    // A frame too short for the fixed fields is rejected before any byte is read; the sample block
    // is checked after the markers.
    if (m->lLength < ZELDRA_STATUS_FIXED + 2) return gState.rejects.reject(kName, id, m, "short status");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // Starts from the last accepted status, so fields absent here keep earlier values; it is saved
    // back only once every check passes.
    GaugeStatus s = gState.status;
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    s.usGaugeWord2 = u16(c.get());
    s.usGaugeWord1 = u16(c.get());
    gi.serialNumber = u32(c.get());
    gi.firmwareVersion = u16(c.get());
    const std::uint16_t flags = u16(c.get());
    // Flag bits: 0x01 imperial, 0x04 valid, 0x08 layer pass, 0x10 a 30 rather than 60 time base,
    // bits 6-7 resolution (code 3 reads as Low), bits 8-9 mode.
    ms.units = (flags & 0x01) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.valid = (flags & 0x04) ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    ms.layerpassMode = (flags & 0x08) ? LAYERPASS_ON : LAYERPASS_OFF;
    ms.timeBase = (flags & 0x10) ? 30 : 60;
    const std::int32_t resolutionCode = (flags >> 6) & 0x03;
    ms.resolution = resolutionCode == 3 ? RESOLUTION_LOW : CONVERT_ToTessaraResolutionModeEnum(resolutionCode);
    ms.mode = CONVERT_ToTessaraMeasureModeEnum((flags >> 8) & 0x03);
    ms.velocity = u16(c.get());
    ms.noReadingIndicator = u8(c.get());
    const std::uint8_t probe = u8(c.get());
    s.sProbe.ulProbeWord = u32(c.get());
    // Gain A fills the probe's gain A, the manual gain and the measurement gain.
    const std::uint16_t gainA = u16(c.get());
    s.sProbe.sGainA = static_cast<std::int16_t>(gainA);
    s.sManualGain.sGain = static_cast<std::int16_t>(gainA);
    ms.gain = gainA;
    s.sProbe.sGainB = static_cast<std::int16_t>(u16(c.get()));
    const std::uint8_t gainMode = u8(c.get());
    s.sProbe.ucGainMode = gainMode;
    s.sManualGain.ucManual = gainMode & 0x01;
    ms.echoTime = EchoTimeFromText(c.get(), ms.units, ms.velocity);
    const std::uint16_t n = u16(c.get());
    const std::int16_t redLine = SERBUFIF_GetINT16(c.get());
    const std::uint8_t range = u8(c.get());
    EchoMarker markers[MEASUREMENT_MARKERS];
    for (EchoMarker &mk : markers) {
        mk.time = CountsToNs(SERBUFIF_GetINT16(c.get()), ms.timeBase);
        mk.amplitude = u8(c.get());
    }
    // A count above MEASUREMENT_MAX_SAMPLES would not fit ms.samples, and one above the bytes left
    // would run past the frame: n = 300 with 200 bytes left is rejected.
    if (n > MEASUREMENT_MAX_SAMPLES || n > SERBUFIF_GetBytesLeft(c.get()))
        return gState.rejects.reject(kName, id, m, "sample count does not fit its frame");
    // Clears samples past n left from an earlier, longer A-scan.
    std::memset(ms.samples, 0, sizeof ms.samples);
    SERBUFIF_GetBYTEARRAY(c.get(), ms.samples, n);
    if (SERBUFIF_HasOverrun(c.get())) return gState.rejects.reject(kName, id, m, "status past its frame");

    ms.nSamples = n;
    ms.redLineTime = CountsToNs(redLine, ms.timeBase);
    for (int i = 0; i < static_cast<int>(MEASUREMENT_MARKERS); ++i) ms.markers[i] = markers[i];
    ms.ascanSpan = CONVERT_ZELDRA_ToTessaraAScanRangens(range, ms.units, ms.velocity, ms.mode);
    s.eAScanRange = CONVERT_ZELDRA_ToTessaraAScanRangeEnum(range);
    if (s.eAScanRange == ASCAN_RANGE_AUTO)
        gi.flags |= GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    else
        gi.flags &= ~GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    // Probe byte: low five bits the type, 0x80 fault, 0x40 zero needed; Present only when the type
    // is not NONE.
    const std::int32_t type = PROBE_CONVERT_ZELDRAProbeTypeToTessaraProbeTypeEnum(probe & 0x1F);
    std::uint32_t pf = s.sProbe.ulProbeFlags &
                       ~static_cast<std::uint32_t>(PROBE_FLAG_PRESENT | PROBE_FLAG_ZERO_NEEDED | PROBE_FLAG_FAULT);
    if (probe & 0x80) pf |= PROBE_FLAG_FAULT;
    if (probe & 0x40) pf |= PROBE_FLAG_ZERO_NEEDED;
    if (type != PROBE_TYPE_NONE) pf |= PROBE_FLAG_PRESENT;
    s.sProbe.eProbeType = type;
    s.sProbe.ulProbeFlags = pf;
    gi.gaugeType = GAUGE_TYPE_ZELDRA;
    ms.gaugeType = GAUGE_TYPE_ZELDRA;
    s.lMessageCount = m->lSequence;
    gState.status = s;
    UIUpdateTSQ_WriteMessage(&s);
}

} // namespace

void UIMH_ZELDRA_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!message || !message->pucFrame) return;
    // Every connection counts its messages from 0 again.
    if (message->lSequence <= gState.lastSequence || gState.lastSequence < 0) gState = ZeldraDecoderState{};
    gState.lastSequence = message->lSequence;
    const std::uint16_t id = MessageId(message);
    if (id == ZELDRA_MSG_STATUS) decodeStatus(message, id);
}

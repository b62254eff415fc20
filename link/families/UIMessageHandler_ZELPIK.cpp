/*
 * Decodes the status frames of the ZELPIK gauge and publishes each one to the UI update queue;
 * every other message id is ignored. The decoded status is kept in a file-scope state guarded by
 * gStatusMutex, because UIMH_ZELPIK_GetGaugeStatus reads it from other threads. Each new status
 * starts from the previous one. The state is reset, under the same mutex, whenever the receive
 * sequence starts again, which marks a new connection.
 */
#include "link/families/UIMessageHandler_ZELPIK.h"

#include "data/Probe.h"
#include "data/TextStrings.h"
#include "link/PanelData.h"
#include "link/families/FamilyDecode.h"
#include "link/families/convert_ZELPIK.h"

#include <mutex>

using namespace familydecode;

namespace {

// Caller name written into the reject log's lines.
constexpr const char *kName = "UIMH_ZELPIK_ProcessRxMessage";

struct ZelpikDecoderState {
    GaugeStatus status;
    // -1 until the first message, so that message always resets the state.
    std::int32_t lastSequence = -1;
    RejectLog rejects;
};

ZelpikDecoderState gState;
// The status is read from other threads (UIMH_ZELPIK_GetGaugeStatus) while the decoder writes it.
std::mutex gStatusMutex;

void decodeStatus(const RxMessage *m, std::uint16_t id)
{
    if (m->lLength < ZELPIK_STATUS_FRAME) return gState.rejects.reject(kName, id, m, "short status");
    SerBufIFPtr c = PayloadCursor(m);
    if (!c) return;
    // Starting from the last status lets fields this message does not carry keep their earlier
    // values.
    GaugeStatus s = gState.status;
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    s.usGaugeWord2 = u16(c.get());
    s.usGaugeWord1 = u16(c.get());
    gi.gaugeType = CONVERT_ToTessaraGaugeTypeEnum(u8(c.get()));
    ms.gaugeType = gi.gaugeType;
    SERBUFIF_MoveForward(c.get(), 1);
    gi.serialNumber = u32(c.get());
    SERBUFIF_MoveForward(c.get(), 2);
    s.lOperatingTime = SERBUFIF_GetINT32(c.get());
    s.sHumidity = SERBUFIF_GetINT8(c.get());
    s.sTemperature = SERBUFIF_GetINT8(c.get());
    const std::uint16_t firmware = u16(c.get());
    // The low byte is multiplied by ten and the high byte added. For example, 0x0302 gives 2 × 10
    // + 3 = 23.
    gi.firmwareVersion = static_cast<std::uint16_t>((firmware & 0xFF) * 10 + (firmware >> 8));
    SERBUFIF_MoveForward(c.get(), 2);
    s.sProbe.eProbeType = PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(u16(c.get()));
    SERBUFIF_MoveForward(c.get(), 2);
    const std::uint16_t gain = u16(c.get());
    // One gain value fills the probe gain, the manual-gain block and the measurement gain.
    s.sProbe.sGainA = static_cast<std::int16_t>(gain);
    s.sManualGain.sGain = static_cast<std::int16_t>(gain);
    ms.gain = gain;
    const std::uint16_t probeStatus = u16(c.get());
    // Built from zero in each status, so a flag the gauge stops reporting is cleared. Bit 4 means
    // present, bit 2 or bit 3 a fault, bit 5 zero needed and bit 8 autodetect; for example, 0x0018
    // gives present and fault.
    std::uint32_t pf = 0;
    if (probeStatus & 0x0010) pf |= PROBE_FLAG_PRESENT;
    if (probeStatus & 0x000C) pf |= PROBE_FLAG_FAULT;
    if (probeStatus & 0x0020) pf |= PROBE_FLAG_ZERO_NEEDED;
    if (probeStatus & 0x0100) pf |= PROBE_FLAG_AUTODETECT;
    s.sProbe.ulProbeFlags = pf;
    // Bit 6 of the same word means manual gain.
    s.sManualGain.ucManual = (probeStatus & 0x0040) ? 1 : 0;
    ms.echoTime = SERBUFIF_GetINT32(c.get());
    ms.velocity = u16(c.get());
    const std::int8_t range = SERBUFIF_GetINT8(c.get());
    s.eAScanRange = CONVERT_ZELPIK_ToTessaraAScanRangeEnum(range);
    // A range of 0 means the gauge picks the A-scan range itself.
    if (range == 0)
        gi.flags |= GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    else
        gi.flags &= ~GAUGEINFO_FLAG_ASCAN_RANGE_AUTO;
    ms.noReadingIndicator = u8(c.get());
    SERBUFIF_MoveForward(c.get(), 4);
    ms.ascanSpan = SERBUFIF_GetINT32(c.get());
    ms.redLineTime = SERBUFIF_GetINT32(c.get());
    for (EchoMarker &mk : ms.markers) mk.time = SERBUFIF_GetINT32(c.get());
    // Each signed byte goes through the family's A-scan conversion.
    for (int i = 0; i < ZELPIK_STATUS_SAMPLES; ++i)
        ms.samples[i] = CONVERT_ZELPIK_ToTessaraAScanValue(SERBUFIF_GetINT8(c.get()));
    // Zeroing the rest keeps samples of a longer earlier A-scan from showing.
    for (std::size_t i = ZELPIK_STATUS_SAMPLES; i < MEASUREMENT_MAX_SAMPLES; ++i) ms.samples[i] = 0;
    ms.nSamples = ZELPIK_STATUS_SAMPLES;
    const std::uint16_t flags = u16(c.get());
    // Checked before anything is stored, so a frame that ran out changes neither the state nor the
    // UI.
    if (SERBUFIF_HasOverrun(c.get())) return gState.rejects.reject(kName, id, m, "status past its frame");
    ms.valid = (flags & 0x0002) ? MEASUREMENT_VALID : MEASUREMENT_NOT_VALID;
    ms.layerpassMode = (flags & 0x0008) ? LAYERPASS_ON : LAYERPASS_OFF;
    // Bits 4–5 give the measure mode and bits 6–8 the resolution.
    ms.mode = CONVERT_ZELPIK_ToMeasureModeEnum((flags >> 4) & 0x03);
    ms.resolution = CONVERT_ZELPIK_ToResolutionEnum((flags >> 6) & 0x07);
    // The gauge works in metric units only.
    ms.units = UNITS_METRIC;
    gi.gaugeWords[2] = 2;
    s.lMessageCount = m->lSequence;
    {
        std::lock_guard lock(gStatusMutex);
        // Only the store is locked; the UI queue gets its own copy after the lock is released.
        gState.status = s;
    }
    UIUpdateTSQ_WriteMessage(&s);
}

} // namespace

void UIMH_ZELPIK_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!message || !message->pucFrame) return;
    // The reset holds the lock, since readers may copy the status at the same moment.
    if (message->lSequence <= gState.lastSequence || gState.lastSequence < 0) {
        std::lock_guard lock(gStatusMutex);
        gState = ZelpikDecoderState{};
    }
    gState.lastSequence = message->lSequence;
    const std::uint16_t id = MessageId(message);
    if (id == ZELPIK_MSG_STATUS) decodeStatus(message, id);
}

GaugeStatus *UIMH_ZELPIK_GetGaugeStatus(GaugeStatus *out)
{
    std::lock_guard lock(gStatusMutex);
    // With a non-null out, the status is copied while the lock is held.
    if (out) *out = gState.status;
    return &gState.status;
}

/*
 * Turns each version-3 record into a new GaugeStatus for the UI update queue. The data byte after
 * the lead byte gives the gauge type, no-reading indicator, units and resolution. A long record
 * adds four reading characters, which the decimal and resolution bits scale to a thickness,
 * converted to an echo time at the gauge type's fixed velocity. Nothing is kept from one record to
 * the next.
 */
#include "link/families/UIMessageHandler_TRV3.h"

#include "data/TextStrings.h"
#include "data/convert.h"
#include "link/ConnectionQueues.h"
#include "link/FrameFormat.h"
#include "link/PanelData.h"
#include "platform/ByteIO.h"
#include "platform/DebugOut.h"

namespace {

// Bits of the record's data byte.
constexpr std::uint8_t kTypeBit = 0x02;      // gauge type 8, else 7
constexpr std::uint8_t kDecimalBit = 0x10;   // where the decimal point of the reading is
constexpr std::uint8_t kImperialBit = 0x20;
constexpr std::uint8_t kResolutionBit = 0x40;

// Builds the integer from four ASCII characters, most significant first; a non-digit counts as 0,
// so "12a4" goes 1, 12, 120, 1204.
double readingOf(const std::uint8_t *chars)
{
    std::int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t ch = chars[i];
        value = value * 10 + (ch >= '0' && ch <= '9' ? ch - '0' : 0);
    }
    return value;
}

} // namespace

void UIMH_TRV3_ProcessRxMessage(const RxMessage *message, std::int32_t /*gaugeType*/)
{
    if (!message || !message->pucFrame) return;
    const auto length = static_cast<std::size_t>(message->lLength);
    if (length != TESSARAV3_SHORT_RECORD_LENGTH && length != TESSARAV3_LONG_RECORD_LENGTH) return;
    const std::uint8_t *r = message->pucFrame.get();
    const std::uint8_t b = r[1];

    // Zero-initialised for each record, so a short record sends a status with no velocity or echo
    // time set, and no field carries over from the record before.
    GaugeStatus s{};
    GaugeInfo &gi = s.sGaugeInfo;
    Measurement &ms = s.sMeasurement;
    gi.gaugeType = (b & kTypeBit) ? GAUGE_TYPE_DRAV_PIK : GAUGE_TYPE_DRAV_MO;
    ms.gaugeType = gi.gaugeType;
    ms.noReadingIndicator = static_cast<std::uint8_t>((b >> 2) & 0x03);
    ms.units = (b & kImperialBit) ? UNITS_IMPERIAL : UNITS_METRIC;
    ms.resolution = (b & kResolutionBit) ? RESOLUTION_MED : RESOLUTION_LOW;
    ms.mode = MEASURE_MODE_ME;
    platform::copyText(ms.probeCode, TEXT_Get(apcTEXT_ProbeType, PROBE_TYPE_PX02));
    s.sProbe.eProbeType = PROBE_TYPE_PX02;
    s.sProbe.ulProbeFlags = PROBE_FLAG_PRESENT;

    // Scaling of the digits "1234": imperial gives 12.34 with the decimal bit and 1.234 without,
    // keeping the resolution read from the resolution bit; metric with the resolution bit gives
    // 123.4 (Low) with the decimal bit and 12.34 (Med) without; metric without it gives 123.4
    // (Low).
    if (length == TESSARAV3_LONG_RECORD_LENGTH) {
        double value = readingOf(r + 2);
        if (ms.units == UNITS_IMPERIAL) {
            value /= (b & kDecimalBit) ? 100.0 : 1000.0;
        } else if (b & kResolutionBit) {
            if (b & kDecimalBit) {
                value /= 10.0;
                ms.resolution = RESOLUTION_LOW;
            } else {
                value /= 100.0;
                ms.resolution = RESOLUTION_MED;
            }
        } else {
            value /= 10.0;
            ms.resolution = RESOLUTION_LOW;
        }
        // The gauges' fixed velocities, in the units the reading comes in (an imperial velocity
        // is in 0.0001 in/us): 5920 m/s for type 7, 6400 m/s (0.2520 in/us) for type 8.
        const bool imperial = ms.units == UNITS_IMPERIAL;
        if (gi.gaugeType == GAUGE_TYPE_DRAV_PIK)
            ms.velocity = imperial ? 2520 : 6400;
        else
            ms.velocity = imperial ? 2331 : 5920;
        ms.valid = MEASUREMENT_VALID;
        ms.echoTime = CONVERT_ThicknesstoNsTime(value, ms.units, ms.velocity);
    }
    s.lMessageCount = message->lSequence;
    UIUpdateTSQ_WriteMessage(&s);
}

/*
 * Converts between echo times, thicknesses and velocities with 64-bit integer fixed-point
 * arithmetic, and clamps raw gauge numbers into enum ranges. Every thickness is derived through
 * CONVERT_TimeToThkx1000, and its rounded thickness x 1000 feeds both the double and the text of a
 * ThicknessValueObj. The reverse paths share distanceToNs for rounding to whole ns. Out-of-range
 * doubles and 64-bit results are saturated by the file-local helpers instead of being cast
 * directly. Text results go into thread-local buffers, which the next call of the same function on
 * that thread overwrites.
 */
#include "data/convert.h"

#include "data/TextStrings.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::uint32_t kSeconds1900To2000 = 3155673600u;  // 36,524 days

// Velocity bounds: metric in m/s, imperial in in/us. The stored imperial pair holds the same
// bounds in ten-thousandths of in/us, the form in which the uint16 velocity is kept.
constexpr double kMinVelocityMetric = 1000;
constexpr double kMaxVelocityMetric = 9000;
constexpr double kMinVelocityImperial = 0.039;
constexpr double kMaxVelocityImperial = 0.3543;
constexpr std::int64_t kMinVelocityImperialStored = 390;
constexpr std::int64_t kMaxVelocityImperialStored = 3543;
// Since 1 m/s equals 1 um/us, dividing m/s by this gives in/us.
constexpr double kMicrometresPerInch = 25400;

thread_local char gVelocityText[16];
thread_local char gRefMinText[16];
thread_local char gTempCompText[16];

// Out-of-range 64-bit results come back as the int32 maximum or minimum instead of wrapping.
std::int32_t saturateToInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Truncation toward zero into a range, without the undefined cast of an out-of-range double.
template <typename T> T truncateSaturated(double v, T lo, T hi)
{
    // NaN gives 0. The bounds are inclusive, so lo and hi themselves come back exactly.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<T>(v);
}

// Rounds a round-trip distance p (in units of velocity x ns) to the nearest ns.
std::int32_t distanceToNs(std::int64_t p, std::int64_t velocity)
{
    // Scaling by 10 and adding 5 before the last division rounds halves up for positive p. For
    // example, p=2,000,000 (1 mm) at v=5920 gives 20,000,000/5920=3378, then +5=3383, then /10=338
    // ns.
    return saturateToInt32(((p * 10) / velocity + 5) / 10);
}

std::int32_t clampToEnum(std::int32_t value, std::int32_t limit)
{
    // Negatives and any value at or past the count become 0.
    return (value < 0 || value >= limit) ? 0 : value;
}

} // namespace

// --- thickness and time -----------------------------------------------------------------------

std::int32_t CONVERT_TimeToThkx1000(std::int32_t timeNs, std::int32_t units, std::uint16_t velocity,
                                    std::int32_t resolution)
{
    // 64-bit: long echo times at high velocities overflow 32 bits.
    const std::int64_t tv = static_cast<std::int64_t>(timeNs) * velocity;
    if (units == UNITS_METRIC) {
        // ns x m/s is nm; halved for the round trip, so /2000 gives um.
        const std::int64_t x = tv / 2000;
        // An unknown resolution falls to the Low step of 100 um. Example: 338 ns at 5920 m/s gives
        // tv=2,000,960 and x=1000; then (1000+50)/100 x 100=1000, which is 1.000 mm.
        const std::int64_t step = resolution == RESOLUTION_HIGH ? 10 : resolution == RESOLUTION_MED ? 50 : 100;
        return saturateToInt32(step * ((x + step / 2) / step));
    }
    // ns x 0.0001 in/us is 1e-7 in; halved, /20 gives micro-inches.
    const std::int64_t x = tv / 20;
    const std::int64_t step = resolution == RESOLUTION_HIGH ? 1000 : resolution == RESOLUTION_MED ? 2000 : 5000;
    // Rounding is done in micro-inches before the /1000 to thousandths. With step 1000, 1,000,036
    // becomes 1,000,000 and then 1000, which is 1.000 in.
    return saturateToInt32(step * ((x + step / 2) / step) / 1000);
}

int CONVERT_ResolutionToPrecision(std::int32_t units, std::int32_t resolution)
{
    // Any units value other than metric is shown with three decimals.
    if (units != UNITS_METRIC) return 3;
    return (resolution == RESOLUTION_MED || resolution == RESOLUTION_HIGH) ? 2 : 1;
}

void CONVERT_Valuex1000ToString(char *text, std::int32_t units, std::int32_t valuex1000,
                                std::int32_t resolution)
{
    if (!text) return;
    // This is the highest place written, so metric has at most three integer digits and imperial
    // two. With the point, the decimals and the terminator, the text uses at most 7 of the 8
    // bytes.
    const std::int32_t topDivisor = units == UNITS_METRIC ? 100000 : 10000;
    // Digit by digit only works for values whose leading digit fits the top divisor; anything
    // else would come out as punctuation instead of digits.
    if (valuex1000 < 0 || valuex1000 / topDivisor > 9) {
        // Writes up to THICKNESS_TEXT_LEN bytes, so text must hold at least that many.
        platform::copyText(text, THICKNESS_TEXT_LEN, pcTEXT_Unknown);
        return;
    }
    const int decimals = CONVERT_ResolutionToPrecision(units, resolution);
    std::int32_t rest = valuex1000;
    int n = 0;
    bool started = false;
    // Leading zeros are skipped, but the units digit (divisor 1000) is always written. For 12345
    // metric, this writes "12" and leaves 345 in rest.
    for (std::int32_t divisor = topDivisor; divisor >= 1000; divisor /= 10) {
        const std::int32_t digit = rest / divisor;
        rest %= divisor;
        if (digit != 0 || divisor == 1000) started = true;
        if (started) text[n++] = static_cast<char>('0' + digit);
    }
    text[n++] = '.';
    std::int32_t divisor = 100;
    // The remaining thousandths are read by 100, then 10, then 1, so extra decimals are cut, not
    // rounded: 12345 at two decimals gives "12.34".
    for (int d = 0; d < decimals; ++d, divisor /= 10) {
        text[n++] = static_cast<char>('0' + rest / divisor);
        rest %= divisor;
    }
    text[n] = 0;
}

ThicknessValueObj *CONVERT_TimeToThicknessValueObj(std::int32_t timeNs, std::int32_t units,
                                                   std::uint16_t velocity, std::int32_t resolution,
                                                   ThicknessValueObj *out)
{
    // A null out is returned as is. Otherwise every field is derived from the one rounded
    // lThkx1000, so dThk and acText always agree.
    if (!out) return out;
    out->lTime = timeNs;
    out->eUnits = units;
    out->lThkx1000 = CONVERT_TimeToThkx1000(timeNs, units, velocity, resolution);
    out->dThk = out->lThkx1000 / 1000.0;
    CONVERT_Valuex1000ToString(out->acText, units, out->lThkx1000, resolution);
    return out;
}

ThicknessValueObj *CONVERT_MeasurementToThicknessValueObj(const Measurement *m,
                                                          ThicknessValueObj *out)
{
    // With a null m, out is returned unchanged and unfilled.
    if (!m) return out;
    return CONVERT_TimeToThicknessValueObj(m->echoTime, m->units, m->velocity, m->resolution, out);
}

ThicknessValueObj *CONVERT_EchoTimeValueUsingMeasurementToThicknessValueObj(
    std::int32_t timeNs, const Measurement *m, ThicknessValueObj *out)
{
    if (!m) return out;
    return CONVERT_TimeToThicknessValueObj(timeNs, m->units, m->velocity, m->resolution, out);
}

double CONVERT_TimensToThicknessValueDbl(std::int32_t timeNs, const Measurement *m)
{
    // Gives 0 with no measurement; otherwise the same rounded value as lThkx1000 / 1000.
    if (!m) return 0;
    return CONVERT_TimeToThkx1000(timeNs, m->units, m->velocity, m->resolution) / 1000.0;
}

std::int32_t CONVERT_ThicknesstoNsTime(double thickness, std::int32_t units, std::uint16_t velocity)
{
    // Bound p so that p x 10 below stays inside 64 bits, whatever thickness was typed or read.
    constexpr std::int64_t kMaxP = std::numeric_limits<std::int64_t>::max() / 10;
    std::int64_t p;
    std::int64_t v = velocity;
    if (units == UNITS_METRIC) {
        // Converts mm to round-trip nm (x 2 x 1,000,000), so dividing by m/s gives ns.
        p = truncateSaturated<std::int64_t>(thickness * 2000000.0, -kMaxP, kMaxP);
        // The clamp also keeps v at least 1000, so distanceToNs never divides by zero.
        v = std::clamp<std::int64_t>(v, static_cast<std::int64_t>(kMinVelocityMetric),
                                     static_cast<std::int64_t>(kMaxVelocityMetric));
    } else {
        // Converts inches to round-trip units of 1e-7 in, to match the stored velocity in 1e-7
        // in/ns. The clamp keeps v at least 390.
        p = truncateSaturated<std::int64_t>(thickness * 20000000.0, -kMaxP, kMaxP);
        v = std::clamp<std::int64_t>(v, kMinVelocityImperialStored, kMaxVelocityImperialStored);
    }
    return distanceToNs(p, v);
}

std::int32_t CONVERT_Thkx1000toNsTime(std::int32_t valuex1000, std::int32_t units,
                                      std::uint16_t velocity)
{
    // Without this check, distanceToNs would divide by zero. Unlike CONVERT_ThicknesstoNsTime,
    // this function clamps no other velocity.
    if (velocity == 0) return 0;
    // Metric um x 2000 and imperial thousandths x 20000 give the same round-trip units as
    // CONVERT_ThicknesstoNsTime. Working in 64 bits keeps the product of any int32 in range.
    const std::int64_t p = static_cast<std::int64_t>(valuex1000) * (units == UNITS_METRIC ? 2000 : 20000);
    return distanceToNs(p, velocity);
}

std::uint32_t CONVERT_ZELTimeToANSICTime(std::uint32_t gaugeTime)
{
    return gaugeTime + kSeconds1900To2000;  // unsigned: wraps modulo 2^32
}

// --- velocity and other values ----------------------------------------------------------------

double CONVERT_VelocityToDouble(std::uint16_t velocity, std::int32_t units)
{
    // Imperial velocities are stored in ten-thousandths of in/us, so 2330 is 0.2330.
    return units == UNITS_IMPERIAL ? velocity / 10000.0 : static_cast<double>(velocity);
}

const char *CONVERT_VelocityToString(std::uint16_t velocity, std::int32_t units)
{
    if (units == UNITS_IMPERIAL)
        std::snprintf(gVelocityText, sizeof gVelocityText, "%6.4f", velocity / 10000.0);
    else
        std::snprintf(gVelocityText, sizeof gVelocityText, "%4.0f", static_cast<double>(velocity));
    return gVelocityText;
}

std::uint16_t CONVERT_VelocityDoubleToUI16(double velocity, std::int32_t units)
{
    // Adding 0.5 before truncating rounds positive values to the nearest unit: 5920.6 m/s gives
    // 5921.1, stored as 5921. Negatives and NaN become 0.
    const double v = units == UNITS_IMPERIAL ? velocity * 10000 + 0.5 : velocity + 0.5;
    return truncateSaturated<std::uint16_t>(v, 0, std::numeric_limits<std::uint16_t>::max());
}

const char *CONVERT_RefMinRealToString(double value, std::int32_t units)
{
    // snprintf: the value may come from a file and be as large as a double gets.
    std::snprintf(gRefMinText, sizeof gRefMinText, units == UNITS_IMPERIAL ? "%6.4f" : "%4.2f",
                  value);
    return gRefMinText;
}

int CONVERT_GetVelocityUnits(double velocity)
{
    // Only the imperial range gives 1. Every other value, including negatives and NaN, counts as
    // metric.
    return (velocity >= kMinVelocityImperial && velocity <= kMaxVelocityImperial) ? 1 : 0;
}

double CONVERT_CoerceVelocityRange(double velocity)
{
    // A value inside the imperial range stays as it is. Any other value is taken as m/s and
    // clamped, so 0.5 becomes 1000 and 12000 becomes 9000.
    if (CONVERT_GetVelocityUnits(velocity))
        return std::clamp(velocity, kMinVelocityImperial, kMaxVelocityImperial);
    return std::clamp(velocity, kMinVelocityMetric, kMaxVelocityMetric);
}

bool CONVERT_VelocityInRange(double velocity, std::int32_t units)
{
    // A bound typed as shown (0.0390, 9000) must pass whatever its binary form.
    constexpr double kSlack = 1e-9;
    // Any units other than 1 are checked against the metric range.
    const double lo = units == 1 ? kMinVelocityImperial : kMinVelocityMetric;
    const double hi = units == 1 ? kMaxVelocityImperial : kMaxVelocityMetric;
    return velocity >= lo - kSlack && velocity <= hi + kSlack;  // NaN fails both
}

const char *CONVERT_TempCompToString(std::int32_t degrees)
{
    // 0 means compensation is off. Any other value prints as degrees, so 25 gives "25 C".
    if (degrees == 0)
        platform::copyText(gTempCompText, "Off");
    else
        std::snprintf(gTempCompText, sizeof gTempCompText, "%d C", static_cast<int>(degrees));
    return gTempCompText;
}

int CONVERT_UnitsToMeasurementPrecision(std::int32_t units)
{
    return units == UNITS_IMPERIAL ? 3 : 2;
}

double CONVERT_VelocityUnitsDbl(double velocity, std::int32_t from, std::int32_t to)
{
    if (from == to) return velocity;
    // For example, 5920 m/s / 25400 is about 0.2331 in/us.
    if (from == UNITS_METRIC && to == UNITS_IMPERIAL) return velocity / kMicrometresPerInch;
    if (from == UNITS_IMPERIAL && to == UNITS_METRIC) return velocity * kMicrometresPerInch;
    // An unknown pair of units returns the value unchanged.
    return velocity;
}

std::uint16_t CONVERT_VelocityUnits(std::uint16_t velocity, std::int32_t from, std::int32_t to)
{
    double v;
    if (from == to)
        return velocity;
    else if (from == UNITS_METRIC && to == UNITS_IMPERIAL)
        v = velocity / kMicrometresPerInch * 10000 + 0.5;
    else if (from == UNITS_IMPERIAL && to == UNITS_METRIC)
        v = velocity / 10000.0 * kMicrometresPerInch + 0.5;
    else
        return velocity;
    return truncateSaturated<std::uint16_t>(v, 0, std::numeric_limits<std::uint16_t>::max());
}

// --- clamps of raw gauge values -----------------------------------------------------------------

std::int32_t CONVERT_ToTessaraGaugeTypeEnum(std::int32_t value) { return clampToEnum(value, GAUGE_TYPE_COUNT); }
std::int32_t CONVERT_ToTessaraProbeTypeEnum(std::int32_t value) { return clampToEnum(value, PROBE_TYPE_COUNT); }

std::int32_t CONVERT_ToTessaraMeasureModeEnum(std::int32_t value)
{
    // NONE is turned into Auto first. Out-of-range values still come back as 0.
    if (value == MEASURE_MODE_NONE) return MEASURE_MODE_AUTO;
    return clampToEnum(value, MEASURE_MODE_COUNT);
}

std::int32_t CONVERT_ToTessaraUnitsModeEnum(std::int32_t value) { return clampToEnum(value, UNITS_COUNT); }
std::int32_t CONVERT_ToTessaraResolutionModeEnum(std::int32_t value) { return clampToEnum(value, RESOLUTION_COUNT); }
std::int32_t CONVERT_ToTessaraLayerpassModeEnum(std::int32_t value) { return clampToEnum(value, LAYERPASS_COUNT); }
std::int32_t CONVERT_ToTessaraValidMeasurementEnum(std::int32_t value) { return clampToEnum(value, VALID_MEASUREMENT_COUNT); }
std::int32_t CONVERT_ToTessaraMPointTypeEnum(std::int32_t value) { return clampToEnum(value, MPOINT_TYPE_COUNT); }
std::int32_t CONVERT_ToTessaraValueTypeEnum(std::int32_t value) { return clampToEnum(value, VALUE_TYPE_COUNT); }
std::int32_t CONVERT_ToTessaraMPointSourceEnum(std::int32_t value) { return clampToEnum(value, MPOINT_SOURCE_COUNT); }
std::int32_t CONVERT_ToTessaraLogSourceEnum(std::int32_t value) { return clampToEnum(value, LOG_SOURCE_COUNT); }
std::int32_t CONVERT_ToTessaraGroupProtectionStateEnum(std::int32_t value) { return clampToEnum(value, GROUP_PROTECTION_COUNT); }
std::int32_t CONVERT_ToTessaraGridTypeEnum(std::int32_t value) { return clampToEnum(value, GRID_TYPE_COUNT); }
std::int32_t CONVERT_ToTessaraRecordTypeEnum(std::int32_t value) { return clampToEnum(value, RECORD_TYPE_COUNT); }
std::int32_t CONVERT_ToTessaraRectifyModeEnum(std::int32_t value) { return clampToEnum(value, RECTIFY_MODE_COUNT); }

#include "data/convert.h"
#include "data/TextStrings.h"
#include "platform/CalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr std::int32_t kMetric = UNITS_METRIC;
constexpr std::int32_t kImperial = UNITS_IMPERIAL;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// --- thickness from echo time ---------------------------------------------------------------

struct ThkCase {
    std::int32_t time;
    std::int32_t units;
    std::uint16_t velocity;
    std::int32_t resolution;
    std::int32_t expected;
};

void PrintTo(const ThkCase &c, std::ostream *os)
{
    *os << c.time << " ns, units " << c.units << ", velocity " << c.velocity << ", resolution "
        << c.resolution;
}

class TimeToThkx1000 : public ::testing::TestWithParam<ThkCase> {};

TEST_P(TimeToThkx1000, RoundsToTheStepOfTheResolution)
{
    const ThkCase &c = GetParam();
    EXPECT_EQ(CONVERT_TimeToThkx1000(c.time, c.units, c.velocity, c.resolution), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Convert, TimeToThkx1000,
    ::testing::Values(
        // 3378 x 5920 / 2000 = 9998 um.
        ThkCase{3378, kMetric, 5920, RESOLUTION_HIGH, 10000},
        ThkCase{3378, kMetric, 5920, RESOLUTION_LOW, 10000},
        ThkCase{3378, kMetric, 5920, RESOLUTION_MED, 10000},
        // 9987 + 5 = 9992, truncated to the 10 um step.
        ThkCase{3374, kMetric, 5920, RESOLUTION_HIGH, 9990},
        // 10064 um: Med step 50 gives 10050, Low step 100 gives 10100.
        ThkCase{3400, kMetric, 5920, RESOLUTION_MED, 10050},
        ThkCase{3400, kMetric, 5920, RESOLUTION_LOW, 10100},
        // An unknown resolution counts as Low in both unit systems.
        ThkCase{3400, kMetric, 5920, 7, 10100},
        ThkCase{3400, kMetric, 5920, -1, 10100},
        // Imperial: 3378 x 2331 / 20 = 393705 micro-inches.
        ThkCase{3378, kImperial, 2331, RESOLUTION_HIGH, 394},
        ThkCase{3378, kImperial, 2331, RESOLUTION_MED, 394},
        ThkCase{3378, kImperial, 2331, RESOLUTION_LOW, 395},
        ThkCase{3378, kImperial, 2331, 9, 395},
        // 3390 x 2331 / 20 = 395104: Med rounds to the 2000 step.
        ThkCase{3390, kImperial, 2331, RESOLUTION_MED, 396},
        // Any nonzero units value is imperial.
        ThkCase{3378, 5, 2331, RESOLUTION_HIGH, 394},
        ThkCase{0, kMetric, 5920, RESOLUTION_HIGH, 0},
        ThkCase{3378, kMetric, 0, RESOLUTION_HIGH, 0},
        // Time x velocity beyond 32 bits: 1 ms at 9000 m/s is 4.5 m, not a wrapped number.
        ThkCase{1000000, kMetric, 9000, RESOLUTION_HIGH, 4500000},
        ThkCase{kInt32Max, kImperial, 3543, RESOLUTION_HIGH, 380426728},
        // Beyond the int32 range the result saturates.
        ThkCase{kInt32Max, kMetric, 65535, RESOLUTION_HIGH, kInt32Max},
        ThkCase{kInt32Min, kMetric, 65535, RESOLUTION_HIGH, kInt32Min}));

TEST(ConvertPrecision, DecimalsFollowUnitsAndResolution)
{
    EXPECT_EQ(CONVERT_ResolutionToPrecision(kMetric, RESOLUTION_LOW), 1);
    EXPECT_EQ(CONVERT_ResolutionToPrecision(kMetric, RESOLUTION_MED), 2);
    EXPECT_EQ(CONVERT_ResolutionToPrecision(kMetric, RESOLUTION_HIGH), 2);
    EXPECT_EQ(CONVERT_ResolutionToPrecision(kMetric, 3), 1);
    EXPECT_EQ(CONVERT_ResolutionToPrecision(kImperial, RESOLUTION_LOW), 3);
    EXPECT_EQ(CONVERT_ResolutionToPrecision(2, RESOLUTION_HIGH), 3);
    EXPECT_EQ(CONVERT_UnitsToMeasurementPrecision(kMetric), 2);
    EXPECT_EQ(CONVERT_UnitsToMeasurementPrecision(kImperial), 3);
}

// --- thickness texts --------------------------------------------------------------------------

struct TextCase {
    std::int32_t units;
    std::int32_t value;
    std::int32_t resolution;
    const char *expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.value << ", units " << c.units << ", resolution " << c.resolution;
}

class Valuex1000ToString : public ::testing::TestWithParam<TextCase> {};

TEST_P(Valuex1000ToString, WritesTheDisplayText)
{
    const TextCase &c = GetParam();
    char text[THICKNESS_TEXT_LEN];
    std::memset(text, 'X', sizeof text);
    CONVERT_Valuex1000ToString(text, c.units, c.value, c.resolution);
    EXPECT_STREQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Convert, Valuex1000ToString,
    ::testing::Values(
        TextCase{kMetric, 10000, RESOLUTION_MED, "10.00"},
        TextCase{kMetric, 10000, RESOLUTION_LOW, "10.0"},
        TextCase{kMetric, 5, RESOLUTION_LOW, "0.0"},
        TextCase{kMetric, 0, RESOLUTION_HIGH, "0.00"},
        // No rounding beyond the step rounding already done.
        TextCase{kMetric, 10090, RESOLUTION_LOW, "10.0"},
        TextCase{kMetric, 123456, RESOLUTION_HIGH, "123.45"},
        TextCase{kMetric, 100000, RESOLUTION_HIGH, "100.00"},
        TextCase{kMetric, 999999, RESOLUTION_HIGH, "999.99"},
        TextCase{kImperial, 394, RESOLUTION_HIGH, "0.394"},
        TextCase{kImperial, 394, RESOLUTION_LOW, "0.394"},
        TextCase{kImperial, 0, RESOLUTION_LOW, "0.000"},
        TextCase{kImperial, 12345, RESOLUTION_HIGH, "12.345"},
        TextCase{kImperial, 99999, RESOLUTION_HIGH, "99.999"},
        // Values the display cannot show get the neutral text, never punctuation for digits.
        TextCase{kMetric, 1000000, RESOLUTION_HIGH, "?"},
        TextCase{kMetric, kInt32Max, RESOLUTION_HIGH, "?"},
        TextCase{kMetric, -10, RESOLUTION_HIGH, "?"},
        TextCase{kImperial, 100000, RESOLUTION_HIGH, "?"},
        TextCase{kImperial, kInt32Min, RESOLUTION_HIGH, "?"}));

TEST(ThicknessValueObj, FilledFromTimeAndFromMeasurement)
{
    ThicknessValueObj v;
    EXPECT_EQ(CONVERT_TimeToThicknessValueObj(3378, kMetric, 5920, RESOLUTION_HIGH, &v), &v);
    EXPECT_EQ(v.lTime, 3378);
    EXPECT_EQ(v.eUnits, kMetric);
    EXPECT_EQ(v.lThkx1000, 10000);
    EXPECT_DOUBLE_EQ(v.dThk, 10.0);
    EXPECT_STREQ(v.acText, "10.00");

    Measurement m;
    m.echoTime = 3378;
    m.units = kImperial;
    m.velocity = 2331;
    m.resolution = RESOLUTION_HIGH;
    ThicknessValueObj fromM;
    CONVERT_MeasurementToThicknessValueObj(&m, &fromM);
    EXPECT_EQ(fromM.lTime, 3378);
    EXPECT_EQ(fromM.eUnits, kImperial);
    EXPECT_EQ(fromM.lThkx1000, 394);
    EXPECT_DOUBLE_EQ(fromM.dThk, 0.394);
    EXPECT_STREQ(fromM.acText, "0.394");

    // An echo marker's time with the reading's units, velocity and resolution.
    ThicknessValueObj marker;
    CONVERT_EchoTimeValueUsingMeasurementToThicknessValueObj(6756, &m, &marker);
    EXPECT_EQ(marker.lTime, 6756);
    EXPECT_EQ(marker.lThkx1000, 787);  // 6756 x 2331 / 20 = 787411
    EXPECT_STREQ(marker.acText, "0.787");
    EXPECT_DOUBLE_EQ(CONVERT_TimensToThicknessValueDbl(6756, &m), 0.787);
}

TEST(ThicknessValueObj, UnshowableThicknessKeepsItsNumberButShowsNeutralText)
{
    ThicknessValueObj v;
    CONVERT_TimeToThicknessValueObj(400000, kMetric, 5920, RESOLUTION_HIGH, &v);
    EXPECT_EQ(v.lThkx1000, 1184000);
    EXPECT_DOUBLE_EQ(v.dThk, 1184.0);
    EXPECT_STREQ(v.acText, pcTEXT_Unknown);
}

// --- echo time from thickness ------------------------------------------------------------------

TEST(ConvertThicknessToTime, RealThicknessWithVelocityLimits)
{
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(10.0, kMetric, 5920), 3378);
    // Velocities outside the valid range count as its nearest end.
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(10.0, kMetric, 500), 20000);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(10.0, kMetric, 20000), 2222);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(10.0, kMetric, 0), 20000);
    // 0.5 in = 10,000,000 units of 1e-7 in, halved as 20,000,000 x thickness for the round trip.
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(0.5, kImperial, 2331), 4290);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(0.5, kImperial, 100), 25641);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(0.5, kImperial, 9000), 2822);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(0.0, kMetric, 5920), 0);
}

TEST(ConvertThicknessToTime, AbsurdThicknessSaturatesInsteadOfOverflowing)
{
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(1e300, kMetric, 5920), kInt32Max);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(-1e300, kImperial, 2331), kInt32Min);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(std::numeric_limits<double>::infinity(), kMetric, 5920),
              kInt32Max);
    EXPECT_EQ(CONVERT_ThicknesstoNsTime(std::nan(""), kMetric, 5920), 0);
}

TEST(ConvertThicknessToTime, FromThicknessX1000WithVelocityAsGiven)
{
    EXPECT_EQ(CONVERT_Thkx1000toNsTime(10000, kMetric, 5920), 3378);
    EXPECT_EQ(CONVERT_Thkx1000toNsTime(394, kImperial, 2331), 3381);
    // Not limited, unlike the real-number form.
    EXPECT_EQ(CONVERT_Thkx1000toNsTime(10000, kMetric, 500), 40000);
    // Velocity 0 would divide by zero.
    EXPECT_EQ(CONVERT_Thkx1000toNsTime(10000, kMetric, 0), 0);
    EXPECT_EQ(CONVERT_Thkx1000toNsTime(kInt32Max, kImperial, 1), kInt32Max);
}

TEST(ConvertThicknessToTime, RoundTripsThroughTheThicknessArithmetic)
{
    for (std::int32_t thk : {1000, 2500, 10000, 55550, 123450}) {
        const std::int32_t t = CONVERT_Thkx1000toNsTime(thk, kMetric, 5920);
        EXPECT_EQ(CONVERT_TimeToThkx1000(t, kMetric, 5920, RESOLUTION_HIGH), thk) << thk;
    }
}

TEST(ConvertTime, GaugeTimeCountsFrom2000)
{
    const std::uint32_t t2000 = CONVERT_ZELTimeToANSICTime(0);
    EXPECT_EQ(platform::CALTIME_ToUnix(t2000), 946684800);  // 2000-01-01 00:00:00 UTC
    EXPECT_EQ(platform::CALTIME_Format(t2000, "%Y-%m-%d %H:%M:%S"), "2000-01-01 00:00:00");
    EXPECT_EQ(CONVERT_ZELTimeToANSICTime(86400), t2000 + 86400u);
    // Modulo 2^32.
    EXPECT_EQ(CONVERT_ZELTimeToANSICTime(0xFFFFFFFFu), 3155673599u);
}

// --- velocity ---------------------------------------------------------------------------------

TEST(ConvertVelocity, StoredVelocityBetweenUnitSystems)
{
    EXPECT_EQ(CONVERT_VelocityUnits(5920, kMetric, kImperial), 2331);
    EXPECT_EQ(CONVERT_VelocityUnits(2331, kImperial, kMetric), 5921);
    EXPECT_EQ(CONVERT_VelocityUnits(5920, kMetric, kMetric), 5920);
    EXPECT_EQ(CONVERT_VelocityUnits(2331, kImperial, kImperial), 2331);
    EXPECT_EQ(CONVERT_VelocityUnits(5920, 2, kMetric), 5920);
    // 6.5535 in/us is far beyond any metric velocity that fits 16 bits.
    EXPECT_EQ(CONVERT_VelocityUnits(65535, kImperial, kMetric), 65535);

    EXPECT_DOUBLE_EQ(CONVERT_VelocityUnitsDbl(5920.0, kMetric, kImperial), 5920.0 / 25400.0);
    EXPECT_DOUBLE_EQ(CONVERT_VelocityUnitsDbl(0.2331, kImperial, kMetric), 0.2331 * 25400.0);
    EXPECT_DOUBLE_EQ(CONVERT_VelocityUnitsDbl(5920.0, kMetric, kMetric), 5920.0);
}

TEST(ConvertVelocity, RealVelocityToStoredForm)
{
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(0.2331, kImperial), 2331);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(0.23314, kImperial), 2331);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(0.23316, kImperial), 2332);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(5920.4, kMetric), 5920);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(5920.5, kMetric), 5921);
    // Only units 1 scales.
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(5920.0, 2), 5920);
    // Outside 16 bits: saturated, not wrapped.
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(9000.0, kImperial), 65535);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(-5.0, kMetric), 0);
    EXPECT_EQ(CONVERT_VelocityDoubleToUI16(std::nan(""), kMetric), 0);

    EXPECT_DOUBLE_EQ(CONVERT_VelocityToDouble(2331, kImperial), 0.2331);
    EXPECT_DOUBLE_EQ(CONVERT_VelocityToDouble(5920, kMetric), 5920.0);
}

TEST(ConvertVelocity, UnitsAndRangeOfATypedVelocity)
{
    EXPECT_EQ(CONVERT_GetVelocityUnits(0.039), 1);
    EXPECT_EQ(CONVERT_GetVelocityUnits(0.3543), 1);
    EXPECT_EQ(CONVERT_GetVelocityUnits(0.2331), 1);
    EXPECT_EQ(CONVERT_GetVelocityUnits(0.0389), 0);
    EXPECT_EQ(CONVERT_GetVelocityUnits(0.36), 0);
    EXPECT_EQ(CONVERT_GetVelocityUnits(5920), 0);

    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(10000), 9000);
    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(500), 1000);
    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(5920), 5920);
    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(0.2), 0.2);
    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(0.3543), 0.3543);
    // Just outside the imperial range it is a (far too low) metric velocity.
    EXPECT_DOUBLE_EQ(CONVERT_CoerceVelocityRange(0.36), 1000);
}

// --- texts in module buffers ------------------------------------------------------------------

TEST(ConvertTexts, VelocityRefMinAndTemperatureTexts)
{
    EXPECT_STREQ(CONVERT_VelocityToString(2331, kImperial), "0.2331");
    EXPECT_STREQ(CONVERT_VelocityToString(5920, kMetric), "5920");
    EXPECT_STREQ(CONVERT_VelocityToString(900, kMetric), " 900");
    EXPECT_STREQ(CONVERT_VelocityToString(65535, kImperial), "6.5535");

    EXPECT_STREQ(CONVERT_RefMinRealToString(12.5, kMetric), "12.50");
    EXPECT_STREQ(CONVERT_RefMinRealToString(0.0, kMetric), "0.00");
    EXPECT_STREQ(CONVERT_RefMinRealToString(0.25, kImperial), "0.2500");

    EXPECT_STREQ(CONVERT_TempCompToString(0), "Off");
    EXPECT_STREQ(CONVERT_TempCompToString(25), "25 C");
    EXPECT_STREQ(CONVERT_TempCompToString(-5), "-5 C");
    EXPECT_STREQ(CONVERT_TempCompToString(kInt32Min), "-2147483648 C");
}

TEST(ConvertTexts, HugeReferenceFromAFileStaysInsideItsBuffer)
{
    const std::string text = CONVERT_RefMinRealToString(1e300, kMetric);
    EXPECT_EQ(text.size(), 15u);
    EXPECT_EQ(text.substr(0, 2), "10");
}

// --- clamps -----------------------------------------------------------------------------------

struct ClampCase {
    const char *name;
    std::int32_t (*clamp)(std::int32_t);
    std::int32_t limit;
};

void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name << " below " << c.limit; }

class ConvertClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ConvertClamp, PassesEnumValuesAndZeroesTheRest)
{
    const ClampCase &c = GetParam();
    for (std::int32_t v = 1; v < c.limit; ++v) EXPECT_EQ(c.clamp(v), v) << c.name << " " << v;
    EXPECT_EQ(c.clamp(c.limit), 0) << c.name;
    EXPECT_EQ(c.clamp(255), 0) << c.name;
    EXPECT_EQ(c.clamp(65535), 0) << c.name;
    EXPECT_EQ(c.clamp(kInt32Max), 0) << c.name;
    // A signed gauge byte of -1 must not become a negative table index.
    EXPECT_EQ(c.clamp(-1), 0) << c.name;
    EXPECT_EQ(c.clamp(kInt32Min), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Convert, ConvertClamp,
    ::testing::Values(ClampCase{"GaugeType", CONVERT_ToTessaraGaugeTypeEnum, 16},
                      ClampCase{"ProbeType", CONVERT_ToTessaraProbeTypeEnum, 17},
                      ClampCase{"MeasureMode", CONVERT_ToTessaraMeasureModeEnum, 5},
                      ClampCase{"Units", CONVERT_ToTessaraUnitsModeEnum, 2},
                      ClampCase{"Resolution", CONVERT_ToTessaraResolutionModeEnum, 3},
                      ClampCase{"Layerpass", CONVERT_ToTessaraLayerpassModeEnum, 2},
                      ClampCase{"ValidMeasurement", CONVERT_ToTessaraValidMeasurementEnum, 2},
                      ClampCase{"MPointType", CONVERT_ToTessaraMPointTypeEnum, 2},
                      ClampCase{"ValueType", CONVERT_ToTessaraValueTypeEnum, 4},
                      ClampCase{"MPointSource", CONVERT_ToTessaraMPointSourceEnum, 2},
                      ClampCase{"LogSource", CONVERT_ToTessaraLogSourceEnum, 3},
                      ClampCase{"GroupProtection", CONVERT_ToTessaraGroupProtectionStateEnum, 3},
                      ClampCase{"GridType", CONVERT_ToTessaraGridTypeEnum, 16},
                      ClampCase{"RecordType", CONVERT_ToTessaraRecordTypeEnum, 5},
                      ClampCase{"RectifyMode", CONVERT_ToTessaraRectifyModeEnum, 5}),
    [](const ::testing::TestParamInfo<ClampCase> &info) { return std::string(info.param.name); });

TEST(ConvertClampZero, ZeroStaysZeroExceptMeasureModeWhichIsAuto)
{
    EXPECT_EQ(CONVERT_ToTessaraMeasureModeEnum(0), MEASURE_MODE_AUTO);
    EXPECT_EQ(CONVERT_ToTessaraMeasureModeEnum(3), 3);
    EXPECT_EQ(CONVERT_ToTessaraMeasureModeEnum(7), 0);
    EXPECT_EQ(CONVERT_ToTessaraGaugeTypeEnum(0), 0);
    EXPECT_EQ(CONVERT_ToTessaraRectifyModeEnum(0), 0);
}

} // namespace

/*
 * Checks the functions that turn gauge readings, logged points and B-scans into graph axis setups,
 * traces, echo and red-line markers, cursor home positions and readout texts, comparing each
 * result with exact values. The live A-scan maximum is rounded at the reading's resolution, while
 * the logged one is plain floating point. The echo markers and the red line use High resolution
 * whatever the reading's own resolution is. Each test builds its input through reading() or the
 * sample builders of GraphTestData and calls the functions directly, so no state passes between
 * tests.
 */
#include "mainwindow/GraphAxes.h"
#include "tests/mainwindow/GraphTestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::int32_t kMetric = UNITS_METRIC;
constexpr std::int32_t kInch = UNITS_IMPERIAL;

// Sets only units, velocity, resolution and span; tests set samples, markers or echo time
// themselves.
Measurement reading(std::int32_t units, std::uint16_t velocity, std::int32_t resolution,
                    std::int32_t span)
{
    Measurement m;
    m.units = units;
    m.velocity = velocity;
    m.resolution = resolution;
    m.ascanSpan = span;
    return m;
}

} // namespace

TEST(GraphAxes, LiveXMaximumIsTheSpanAsAThicknessAtTheReadingsResolution)
{
    struct Case {
        Measurement m;
        double xMax;
    };
    const Case cases[] = {
        // 10120 ns x 5920 / 2000 = 29955 um: High rounds to 29.96, Low to 30.0.
        {reading(kMetric, 5920, RESOLUTION_HIGH, 10120), 29.96},
        {reading(kMetric, 5920, RESOLUTION_LOW, 10120), 30.0},
        // 10120 x 2330 / 20 = 1178980 micro-inches: High 1.179, Low 1.180.
        {reading(kInch, 2330, RESOLUTION_HIGH, 10120), 1.179},
        {reading(kInch, 2330, RESOLUTION_LOW, 10120), 1.18},
        // No velocity: nothing to scale by.
        {reading(kMetric, 0, RESOLUTION_HIGH, 10120), 0.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(GRAPHAXES_LiveAScanXMax(c.m), c.xMax) << c.m.units << " " << c.m.resolution;
}

TEST(GraphAxes, LoggedXMaximumIsExactFloatingPoint)
{
    // No rounding here: 10120 ns × 5920 m/s / 2,000,000 is 29.9552 mm, and 10120 × 2330 /
    // 20,000,000 is 1.17898 in.
    EXPECT_DOUBLE_EQ(GRAPHAXES_LoggedAScanXMax(10120, 5920, kMetric), 10120.0 * 5920 / 2000000.0);
    EXPECT_DOUBLE_EQ(GRAPHAXES_LoggedAScanXMax(10120, 2330, kInch), 10120.0 * 2330 / 20000000.0);
    // Only units 1 is inches.
    EXPECT_DOUBLE_EQ(GRAPHAXES_LoggedAScanXMax(10120, 5920, 7), 10120.0 * 5920 / 2000000.0);
    EXPECT_DOUBLE_EQ(GRAPHAXES_LoggedAScanXMax(10120, 0, kMetric), 0.0);
}

TEST(GraphAxes, AxisSetupsOfTheThreeAScanStates)
{
    struct Case {
        const char *what;
        GraphAxes axes;
        GraphAxisSetup x;
    };
    // Every A-scan state shares this y axis from -10 to 100; only x differs between units and
    // states.
    const GraphAxisSetup y{-10, 100, 0, 11};
    const Case cases[] = {
        // Empty graphs show whole-number labels even in inches.
        {"init metric", GRAPHAXES_AScanInitAxes(kMetric), {0, 100, 0, 10}},
        {"init inch", GRAPHAXES_AScanInitAxes(kInch), {0, 4.0, 0, 10}},
        {"init other units", GRAPHAXES_AScanInitAxes(3), {0, 100, 0, 10}},
        {"live metric", GRAPHAXES_LiveAScanAxes(kMetric, 30.0), {0, 30.0, 0, 10}},
        {"live inch", GRAPHAXES_LiveAScanAxes(kInch, 1.2), {0, 1.2, 1, 10}},
        {"logged metric", GRAPHAXES_LoggedAScanAxes(kMetric, 30.0), {0, 30.0, 0, 8}},
        {"logged inch", GRAPHAXES_LoggedAScanAxes(kInch, 1.2), {0, 1.2, 1, 8}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.axes.x, c.x) << c.what;
        EXPECT_EQ(c.axes.y, y) << c.what;
    }
}

TEST(GraphAxes, AScanTraceScalesSamplesAndNeverReadsPastTheArray)
{
    Measurement m = reading(kMetric, 5920, RESOLUTION_HIGH, 10134);
    m.nSamples = 3;
    m.samples[0] = 0;
    m.samples[1] = 255;
    m.samples[2] = 51;
    m.samples[3] = 99;  // beyond the count: not plotted
    // x steps by the 30 maximum over three samples, giving 10 and 20; y scales a sample byte to
    // percent, so 255 gives 100 and 51 gives 20.
    const GraphTrace t = GRAPHAXES_AScanTrace(m, 30.0);
    ASSERT_EQ(t.x.size(), 3u);
    ASSERT_EQ(t.y.size(), 3u);
    EXPECT_DOUBLE_EQ(t.x[1], 10.0);
    EXPECT_DOUBLE_EQ(t.x[2], 20.0);
    EXPECT_DOUBLE_EQ(t.y[0], 0.0);
    EXPECT_DOUBLE_EQ(t.y[1], 100.0);
    EXPECT_DOUBLE_EQ(t.y[2], 20.0);

    // A zero count yields no points at all.
    m.nSamples = 0;
    EXPECT_TRUE(GRAPHAXES_AScanTrace(m, 30.0).x.empty());

    // A count beyond the 640 samples a reading holds plots those 640 over the whole span.
    for (std::uint16_t count : {640, 641, 700, 65535}) {
        m.nSamples = count;
        const GraphTrace big = GRAPHAXES_AScanTrace(m, 64.0);
        ASSERT_EQ(big.x.size(), 640u) << count;
        // Capped at 640 samples over the 64 maximum, the step is 0.1, so the last point sits at
        // 639 × 0.1 = 63.9.
        EXPECT_DOUBLE_EQ(big.x.back(), 63.9) << count;
    }
}

TEST(GraphAxes, EchoMarkersSkipTimeZeroAndUseHighResolution)
{
    struct Case {
        std::int32_t units;
        std::uint16_t velocity;
        std::int32_t times[3];
        std::vector<double> xs;
    };
    const Case cases[] = {
        // 3400 ns is 10.064 mm: 10.06 at High, where the reading's Low would give 10.1.
        {kMetric, 5920, {3400, 0, 6800}, {10.06, 20.13}},
        {kMetric, 5920, {0, 0, 0}, {}},
        {kInch, 2330, {3400, 0, 0}, {0.396}},
    };
    for (const Case &c : cases) {
        Measurement m = reading(c.units, c.velocity, RESOLUTION_LOW, 10134);
        for (int i = 0; i < 3; ++i) m.markers[i].time = c.times[i];
        // Markers with time 0 are dropped and the rest kept in order; 6800 ns gives 20.128 mm,
        // shown as 20.13, and in inches 3400 × 2330 / 20,000,000 = 0.3961 gives 0.396.
        const std::vector<double> xs = GRAPHAXES_EchoMarkerX(m);
        ASSERT_EQ(xs.size(), c.xs.size()) << c.times[0];
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_DOUBLE_EQ(xs[i], c.xs[i]) << c.times[0];
    }

    Measurement m = reading(kMetric, 5920, RESOLUTION_LOW, 10134);
    m.redLineTime = 1000;  // 2.96 mm, at High resolution too
    // 1000 × 5920 / 2,000,000 = 2.96 mm.
    EXPECT_DOUBLE_EQ(GRAPHAXES_RedLineX(m), 2.96);
}

TEST(GraphAxes, CursorHomePositions)
{
    // A-scans: 5 % and 95 % of the maxima, so 5 and 95 on the -10..100 y axis.
    const GraphCursorPair a = GRAPHAXES_AScanCursorHome(30.0, 100.0);
    // 5 % and 95 % of the 30 x maximum give 1.5 and 28.5.
    EXPECT_EQ(a.c1, (GraphPoint{1.5, 5.0}));
    EXPECT_EQ(a.c2, (GraphPoint{28.5, 95.0}));
    // B-scan: cursor 1 counts from the visible minimum, cursor 2 from 0.
    const GraphCursorPair b = GRAPHAXES_BScanCursorHome(2.0, 10.0, 1.0, 5.0);
    // The numbers fit x minimum, x maximum, y minimum and y maximum as the arguments: c1.x is 2 +
    // 5 % of (10 − 2) = 2.4 and c1.y is 1 + 5 % of (5 − 1) = 1.2, while c2 is 95 % of 10 and of 5.
    EXPECT_DOUBLE_EQ(b.c1.x, 2.4);
    EXPECT_DOUBLE_EQ(b.c1.y, 1.2);
    EXPECT_DOUBLE_EQ(b.c2.x, 9.5);
    EXPECT_DOUBLE_EQ(b.c2.y, 4.75);
}

TEST(GraphAxes, CursorReadoutTexts)
{
    struct Case {
        std::int32_t units;
        double x1, x2;
        const char *text;
    };
    // Metric and other units print two decimals, inches three. d is the distance in either order,
    // so 25.5 and 2.5 give 23.00. The exact halves 1.125 and 0.875 print as 1.12 and 0.88.
    const Case cases[] = {
        {kMetric, 10.0, 25.5, "c1 = 10.00\nc2 = 25.50\n d = 15.50"},
        {kMetric, 25.5, 2.5, "c1 = 25.50\nc2 =  2.50\n d = 23.00"},
        {kInch, 0.25, 1.125, "c1 =  0.250\nc2 =  1.125\n d =  0.875"},
        {7, 0.25, 1.125, "c1 =  0.25\nc2 =  1.12\n d =  0.88"},
    };
    for (const Case &c : cases) EXPECT_EQ(GRAPHAXES_AScanCursorReadout(c.units, c.x1, c.x2), c.text);

    struct BCase {
        std::int32_t units;
        GraphPoint c1, c2;
        const char *text;
    };
    // Both differences are shown: 10.00 − 8.50 = 1.50 mm over 7.3 − 2.5 = 4.8 s.
    const BCase bcases[] = {
        {kMetric, {2.5, 10.0}, {7.3, 8.5},
         "c1 = 10.00 mm @  2.5 s\nc2 =  8.50 mm @  7.3 s\n d =  1.50 mm    4.8 s"},
        {kInch, {2.5, 0.394}, {12.0, 0.5},
         "c1 =  0.394 in @  2.5 s\nc2 =  0.500 in @ 12.0 s\n d =  0.106 in    9.5 s"},
        // Units from a damaged file name no unit: a neutral text, never a read past the table.
        {5, {2.5, 10.0}, {7.3, 8.5},
         "c1 = 10.00 ? @  2.5 s\nc2 =  8.50 ? @  7.3 s\n d =  1.50 ?    4.8 s"},
        {-1, {0, 0}, {0, 0}, "c1 =  0.00 ? @  0.0 s\nc2 =  0.00 ? @  0.0 s\n d =  0.00 ?    0.0 s"},
    };
    for (const BCase &c : bcases) EXPECT_EQ(GRAPHAXES_BScanCursorReadout(c.units, c.c1, c.c2), c.text);
}

TEST(GraphAxes, PointAndBScanReadouts)
{
    Measurement m = reading(kMetric, 5920, RESOLUTION_HIGH, 10134);
    m.echoTime = 3378;
    // 3378 ns at 5920 m/s is 9.999 mm, shown as 10.00; the lines are joined by carriage returns.
    EXPECT_EQ(GRAPHAXES_LoggedPointReadout(graphtest::SamplePoint("P-001", m)),
              "Point Name : P-001\rThickness : 10.00");

    // A name that fills its field without a terminator is read to the field's end only.
    SurveyMPoint full = graphtest::SamplePoint("", m);
    // Fills the whole array with no terminating zero.
    std::memset(full.name, 'N', sizeof full.name);
    EXPECT_EQ(GRAPHAXES_LoggedPointReadout(full),
              "Point Name : " + std::string(sizeof full.name, 'N') + "\rThickness : 10.00");

    SurveyBScan b = graphtest::SampleBScan(4);
    // The minimum is shown at Med resolution: 9998 um rounds to 10.00.
    EXPECT_EQ(GRAPHAXES_BScanReadout(b), "B-Scan Name : Scan 1\rTime : 12.5 s\rMinimum : 10.00");
}

TEST(GraphAxes, BScanAxesAndHomeRanges)
{
    const BScanAxes initMetric = GRAPHAXES_BScanInitAxes(kMetric);
    EXPECT_EQ(initMetric.x, (GraphAxisSetup{0, 10, 0, 8}));
    EXPECT_EQ(initMetric.y, (GraphAxisSetup{0, 100, 0, 8}));
    EXPECT_FALSE(initMetric.topShown);
    EXPECT_EQ(GRAPHAXES_BScanInitAxes(kInch).y, (GraphAxisSetup{0, 1.0, 0, 8}));

    SurveyBScan b = graphtest::SampleBScan(4);
    BScanAxes axes = GRAPHAXES_BScanAxes(b);
    EXPECT_EQ(axes.x, (GraphAxisSetup{0, 12.5, 1, 8}));
    EXPECT_EQ(axes.y, (GraphAxisSetup{0, 25.0, 2, 8}));
    EXPECT_FALSE(axes.topShown);
    // Home ranges carry the x, y and top-axis maxima; the top one is 0 while the top axis is
    // hidden.
    EXPECT_EQ(GRAPHAXES_BScanHomeRanges(axes), (BScanHomeRanges{12.5, 25.0, 0.0}));

    b.units = kInch;
    b.rangeThickness = 1.0;
    b.scanLength = 48.0;
    axes = GRAPHAXES_BScanAxes(b);
    EXPECT_EQ(axes.y, (GraphAxisSetup{0, 1.0, 3, 8}));
    // With a scan length of 48.0 the top axis is shown from 0 to 48.0, and the home ranges carry
    // 48.0 in its place.
    EXPECT_TRUE(axes.topShown);
    EXPECT_EQ(axes.top, (GraphAxisSetup{0, 48.0, 3, 8}));
    EXPECT_EQ(GRAPHAXES_BScanHomeRanges(axes), (BScanHomeRanges{12.5, 1.0, 48.0}));

    b.units = kMetric;
    b.scanLength = 1200.0;
    // The same kind of top axis in metric differs from the inch one in its third value, 0 against
    // 3.
    EXPECT_EQ(GRAPHAXES_BScanAxes(b).top, (GraphAxisSetup{0, 1200.0, 0, 8}));
}

TEST(GraphAxes, BScanTraceCountsOnlyThePointsPresent)
{
    struct Case {
        std::int32_t nPoints;
        int listed;
        bool noList;
        std::size_t count;
    };
    const Case cases[] = {
        {4, 4, false, 4},
        {0, 4, false, 0},
        {10, 4, false, 4},   // a count beyond the list never reads past it
        {-3, 4, false, 0},   // a negative count is no count
        {4, 0, true, 0},     // no list at all
    };
    // The count is nPoints held between 0 and the number listed, or 0 with no list, and the trace
    // has that many points in every case.
    for (const Case &c : cases) {
        SurveyBScan b = graphtest::SampleBScan(c.listed);
        b.nPoints = c.nPoints;
        if (c.noList) b.points.reset();
        EXPECT_EQ(GRAPHAXES_BScanPointCount(b), c.count) << c.nPoints;
        EXPECT_EQ(GRAPHAXES_BScanTrace(b).x.size(), c.count) << c.nPoints;
    }

    SurveyBScan b = graphtest::SampleBScan(4);
    b.scanTime = 2000;
    (*b.points)[1].echoTime = 6756;  // 20.00 mm
    const GraphTrace t = GRAPHAXES_BScanTrace(b);
    ASSERT_EQ(t.x.size(), 4u);
    // A scanTime of 2000 over four points gives steps of 0.5, so points 1 and 3 sit at 0.5 and
    // 1.5; an echo time of 6756 gives a y of 20.00.
    EXPECT_DOUBLE_EQ(t.x[1], 0.5);
    EXPECT_DOUBLE_EQ(t.x[3], 1.5);
    EXPECT_DOUBLE_EQ(t.y[0], 10.0);
    EXPECT_DOUBLE_EQ(t.y[1], 20.0);
}

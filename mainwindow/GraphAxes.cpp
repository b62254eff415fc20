/*
 * Turns Measurement and survey records into what the A-scan and B-scan graphs draw: axis setups,
 * trace points, marker and red-line positions, cursor homes and read-out texts. No function keeps
 * state. Callers get the x maximum from the live or logged XMax function and pass it to the
 * matching axes and trace functions, and feed BScanAxes to BScanHomeRanges. Thickness values come
 * from the convert helpers; texts go through formatText.
 */
#include "mainwindow/GraphAxes.h"

#include "data/TextStrings.h"
#include "data/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kAScanInitDivisions = 10;
constexpr int kLiveDivisions = 10;
constexpr int kLoggedDivisions = 8;
constexpr int kAScanYDivisions = 11;  // -10..100 in steps of 10
constexpr int kBScanDivisions = 8;
// Maps raw samples 0..255 onto 0..100: 255 gives 100 and 128 gives about 50.2.
constexpr double kSampleScale = 100.0 / 255.0;

// The first vsnprintf only measures; the write uses a copy of the va_list because the first pass
// consumed the original. The extra byte holds the terminator and is trimmed afterwards. A length
// of 0 or an error gives an empty string.
std::string formatText(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

// Only UNITS_IMPERIAL counts as inches; any other value is treated as metric.
bool isInch(std::int32_t units) { return units == UNITS_IMPERIAL; }

// Field width and decimals of the cursor read-outs.
int readoutWidth(std::int32_t units) { return isInch(units) ? 6 : 5; }
int readoutDecimals(std::int32_t units) { return isInch(units) ? 3 : 2; }

// -10 to 100 over 11 divisions puts a tick every 10.
GraphAxisSetup ascanY() { return {ASCAN_Y_MIN, ASCAN_Y_MAX, 0, kAScanYDivisions}; }

// A fixed-width text field read no further than its width, terminated or not.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    // strnlen stops at N, so an unterminated name is never read past its field.
    return std::string(field, strnlen(field, N));
}

} // namespace

// --- A-scans ----------------------------------------------------------------------------------

GraphAxes GRAPHAXES_AScanInitAxes(std::int32_t units)
{
    return {{0.0, isInch(units) ? 4.0 : 100.0, 0, kAScanInitDivisions}, ascanY()};
}

double GRAPHAXES_LiveAScanXMax(const Measurement &m)
{
    return CONVERT_TimensToThicknessValueDbl(m.ascanSpan, &m);
}

GraphAxes GRAPHAXES_LiveAScanAxes(std::int32_t units, double xMax)
{
    return {{0.0, xMax, isInch(units) ? 1 : 0, kLiveDivisions}, ascanY()};
}

double GRAPHAXES_LoggedAScanXMax(std::int32_t ascanSpan, std::uint16_t velocity, std::int32_t units)
{
    // ns x m/s / 2,000,000 is mm for the round trip; ns x 0.0001 in/us / 20,000,000 is inches.
    const double divisor = isInch(units) ? 20000000.0 : 2000000.0;
    // 20000 ns at 5900 m/s gives 59 mm; at 2323 (0.2323 in/us) it gives 2.323 in.
    return static_cast<double>(ascanSpan) * static_cast<double>(velocity) / divisor;
}

GraphAxes GRAPHAXES_LoggedAScanAxes(std::int32_t units, double xMax)
{
    return {{0.0, xMax, isInch(units) ? 1 : 0, kLoggedDivisions}, ascanY()};
}

GraphTrace GRAPHAXES_AScanTrace(const Measurement &m, double xMax)
{
    GraphTrace trace;
    const std::size_t n = MEASUREMENT_SampleCount(m);
    // Returning on 0 samples avoids dividing by zero below.
    if (n == 0) return trace;
    // The last sample sits one step short of xMax: 640 samples over 100 put it at 99.84375.
    const double step = xMax / static_cast<double>(n);
    trace.x.reserve(n);
    trace.y.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        trace.x.push_back(static_cast<double>(i) * step);
        trace.y.push_back(m.samples[i] * kSampleScale);
    }
    return trace;
}

std::vector<double> GRAPHAXES_EchoMarkerX(const Measurement &m)
{
    std::vector<double> xs;
    for (const EchoMarker &marker : m.markers) {
        // A time of 0 marks an unused marker slot.
        if (marker.time == 0) continue;
        xs.push_back(CONVERT_TimeToThkx1000(marker.time, m.units, m.velocity, RESOLUTION_HIGH) / 1000.0);
    }
    return xs;
}

double GRAPHAXES_RedLineX(const Measurement &m)
{
    return CONVERT_TimeToThkx1000(m.redLineTime, m.units, m.velocity, RESOLUTION_HIGH) / 1000.0;
}

GraphCursorPair GRAPHAXES_AScanCursorHome(double xMax, double yMax)
{
    // With xMax and yMax both 100 the cursors go to (5, 5) and (95, 95); the y minimum of -10
    // plays no part.
    return {{0.05 * xMax, 0.05 * yMax}, {0.95 * xMax, 0.95 * yMax}};
}

std::string GRAPHAXES_AScanCursorReadout(std::int32_t units, double x1, double x2)
{
    const int w = readoutWidth(units);
    const int p = readoutDecimals(units);
    // The distance is absolute, so the order of the cursors does not matter.
    return formatText("c1 = %*.*f\nc2 = %*.*f\n d = %*.*f", w, p, x1, w, p, x2, w, p,
                      std::fabs(x1 - x2));
}

std::string GRAPHAXES_LoggedPointReadout(const SurveyMPoint &point)
{
    const Measurement &m = point.measurement;
    ThicknessValueObj thk;
    CONVERT_TimeToThicknessValueObj(m.echoTime, m.units, m.velocity, m.resolution, &thk);
    return formatText("Point Name : %s\rThickness : %s", fieldText(point.name).c_str(), thk.acText);
}

// --- B-scans ----------------------------------------------------------------------------------

BScanAxes GRAPHAXES_BScanInitAxes(std::int32_t units)
{
    BScanAxes axes;
    axes.x = {0.0, 10.0, 0, kBScanDivisions};
    axes.y = {0.0, isInch(units) ? 1.0 : 100.0, 0, kBScanDivisions};
    axes.topShown = false;
    return axes;
}

BScanAxes GRAPHAXES_BScanAxes(const SurveyBScan &b)
{
    BScanAxes axes;
    // scanTime is in ms, so 5000 gives a 5 s axis.
    axes.x = {0.0, b.scanTime / 1000.0, 1, kBScanDivisions};
    axes.y = {0.0, b.rangeThickness, CONVERT_UnitsToMeasurementPrecision(b.units), kBScanDivisions};
    // The top axis is filled only when the B-scan has a length; otherwise it keeps its defaults.
    axes.topShown = b.scanLength > 0;
    if (axes.topShown) axes.top = {0.0, b.scanLength, isInch(b.units) ? 3 : 0, kBScanDivisions};
    return axes;
}

BScanHomeRanges GRAPHAXES_BScanHomeRanges(const BScanAxes &axes)
{
    // A hidden top axis gives 0, which the reset leaves alone.
    return {axes.x.max, axes.y.max, axes.topShown ? axes.top.max : 0.0};
}

std::size_t GRAPHAXES_BScanPointCount(const SurveyBScan &b)
{
    // A non-positive count or a null list gives 0, and the count is capped at the list's size.
    if (b.nPoints <= 0 || !b.points) return 0;
    return std::min(static_cast<std::size_t>(b.nPoints), b.points->size());
}

GraphTrace GRAPHAXES_BScanTrace(const SurveyBScan &b)
{
    GraphTrace trace;
    const std::size_t n = GRAPHAXES_BScanPointCount(b);
    if (n == 0) return trace;
    // 5000 ms over 100 points gives a step of 0.05 s.
    const double step = (b.scanTime / 1000.0) / static_cast<double>(n);
    trace.x.reserve(n);
    trace.y.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Measurement &point = (*b.points)[i];
        trace.x.push_back(static_cast<double>(i) * step);
        trace.y.push_back(CONVERT_TimensToThicknessValueDbl(point.echoTime, &point));
    }
    return trace;
}

GraphCursorPair GRAPHAXES_BScanCursorHome(double xMin, double xMax, double yMin, double yMax)
{
    // For x from 2 to 12, cursor 1 goes to 2.5 and cursor 2 to 11.4.
    return {{xMin + 0.05 * (xMax - xMin), yMin + 0.05 * (yMax - yMin)}, {0.95 * xMax, 0.95 * yMax}};
}

std::string GRAPHAXES_BScanCursorReadout(std::int32_t units, GraphPoint c1, GraphPoint c2)
{
    const int w = readoutWidth(units);
    const int p = readoutDecimals(units);
    const char *u = GRAPHAXES_UnitsText(units);
    return formatText("c1 = %*.*f %s @ %4.1f s\nc2 = %*.*f %s @ %4.1f s\n d = %*.*f %s   %4.1f s",
                      w, p, c1.y, u, c1.x, w, p, c2.y, u, c2.x, w, p, std::fabs(c1.y - c2.y), u,
                      std::fabs(c1.x - c2.x));
}

std::string GRAPHAXES_BScanReadout(const SurveyBScan &b)
{
    ThicknessValueObj minimum;
    // The minimum is always shown at Med resolution, whatever the points used.
    CONVERT_TimeToThicknessValueObj(b.minThicknessTime, b.units, b.velocity, RESOLUTION_MED, &minimum);
    return formatText("B-Scan Name : %s\rTime : %3.1f s\rMinimum : %s", fieldText(b.name).c_str(),
                      b.scanTime / 1000.0, minimum.acText);
}

const char *GRAPHAXES_UnitsText(std::int32_t units) { return TEXT_Get(apcTEXT_UnitsShort, units); }

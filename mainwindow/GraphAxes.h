#pragma once
// The arithmetic behind the A-scan and B-scan graphs: axis ranges, trace points, echo-marker and
// red-line positions, cursor home positions and the read-out texts. All pure, so every number the
// graphs show can be checked without a window; AScanGraph and BScanGraph only apply the results.

#include "data/Measurement.h"
#include "data/Surveys.h"

#include <cstdint>
#include <string>
#include <vector>

// One manually scaled axis: its range, the decimals of its labels and the number of divisions
// between its first and last tick.
struct GraphAxisSetup {
    double min = 0;
    double max = 0;
    int precision = 0;
    int divisions = 1;

    bool operator==(const GraphAxisSetup &) const = default;
};

struct GraphAxes {
    GraphAxisSetup x;
    GraphAxisSetup y;

    bool operator==(const GraphAxes &) const = default;
};

// A trace as points, ready for a line plot.
struct GraphTrace {
    std::vector<double> x;
    std::vector<double> y;
};

struct GraphPoint {
    double x = 0;
    double y = 0;

    bool operator==(const GraphPoint &) const = default;
};

struct GraphCursorPair {
    GraphPoint c1;
    GraphPoint c2;
};

// Colours of the graphs and of their buttons (0xRRGGBB).
constexpr std::uint32_t ASCAN_LIVE_TRACE_COLOUR = 0x00FF00;
constexpr std::uint32_t ASCAN_LOGGED_TRACE_COLOUR = 0x3399FF;
constexpr std::uint32_t ASCAN_MARKER_COLOUR = 0xFFFF00;
constexpr std::uint32_t ASCAN_RED_LINE_COLOUR = 0xFF0000;
constexpr std::uint32_t BSCAN_TRACE_COLOUR = 0xFF9933;
constexpr std::uint32_t BSCAN_TOP_AXIS_COLOUR = 0xFF6666;
constexpr std::uint32_t GRAPH_CURSOR1_COLOUR = 0xFFFF00;
constexpr std::uint32_t GRAPH_CURSOR2_COLOUR = 0x00FFFF;
constexpr std::uint32_t GRAPH_CURSORS_ON_COLOUR = 0xFFFF00;
constexpr std::uint32_t GRAPH_BUTTON_OFF_COLOUR = 0xB0B0B0;
constexpr std::uint32_t ASCAN_FREEZE_ON_COLOUR = 0x00FFFF;

// --- A-scans ----------------------------------------------------------------------------------

// Every A-scan plots its samples on a 0..100 scale over a y axis from -10, so the red line at -1
// stays visible below the trace.
constexpr double ASCAN_Y_MIN = -10.0;
constexpr double ASCAN_Y_MAX = 100.0;
constexpr double ASCAN_RED_LINE_Y = -1.0;

// The empty A-scan axes: 0..4.0 in inches, else 0..100, both with 0 decimals and 10 divisions.
GraphAxes GRAPHAXES_AScanInitAxes(std::int32_t units);
// The live A-scan's x maximum: the thickness of the A-scan span at the reading's units, velocity
// and resolution (rounded to the resolution step like every thickness the program shows).
double GRAPHAXES_LiveAScanXMax(const Measurement &m);
// The live axes for an x maximum: 1 decimal in inches, else 0; 10 divisions.
GraphAxes GRAPHAXES_LiveAScanAxes(std::int32_t units, double xMax);
// The logged A-scan's x maximum: span x velocity in floating point, not rounded, so a logged
// A-scan keeps the exact scale it was taken with.
double GRAPHAXES_LoggedAScanXMax(std::int32_t ascanSpan, std::uint16_t velocity, std::int32_t units);
// The logged axes: 1 decimal in inches, else 0; 8 divisions.
GraphAxes GRAPHAXES_LoggedAScanAxes(std::int32_t units, double xMax);
// Sample i at x = i x (xMax / count) and y = sample x 100 / 255. The count is nSamples, but
// never more than the 640 samples a Measurement holds; 0 samples give an empty trace.
GraphTrace GRAPHAXES_AScanTrace(const Measurement &m, double xMax);
// x of each echo marker whose time is not 0, in marker order. Markers are placed at High
// resolution whatever the reading's resolution, so they sit where the echo really is.
std::vector<double> GRAPHAXES_EchoMarkerX(const Measurement &m);
// The red line runs at y -1 from 0 to this x (its time at High resolution).
double GRAPHAXES_RedLineX(const Measurement &m);
// Cursor 1 at 5 % and cursor 2 at 95 % of the axis maxima.
GraphCursorPair GRAPHAXES_AScanCursorHome(double xMax, double yMax);
// "c1 = ..\nc2 = ..\n d = ..": the two cursor x values and their distance; width 6 and 3
// decimals in inches (units 1), else width 5 and 2 decimals.
std::string GRAPHAXES_AScanCursorReadout(std::int32_t units, double x1, double x2);
// "Point Name : <name>\rThickness : <thickness>" of a logged point.
std::string GRAPHAXES_LoggedPointReadout(const SurveyMPoint &point);

// --- B-scans ----------------------------------------------------------------------------------

struct BScanAxes {
    GraphAxisSetup x;         // bottom: seconds
    GraphAxisSetup y;         // thickness
    bool topShown = false;    // top: scan length, shown only when the B-scan has one
    GraphAxisSetup top;
};

// The reset-zoom targets; 0 leaves that axis alone.
struct BScanHomeRanges {
    double xMax = 0;
    double yMax = 0;
    double topMax = 0;

    bool operator==(const BScanHomeRanges &) const = default;
};

// The empty B-scan: 0..10 s and 0..1.0 in (units 1) or 0..100, 0 decimals, 8 divisions each.
BScanAxes GRAPHAXES_BScanInitAxes(std::int32_t units);
// The axes of a B-scan: 0..scanTime s (1 decimal), 0..rangeThickness (3 decimals in inches,
// else 2), and the scan length along the top when it is above 0 (3 decimals in inches, else 0).
BScanAxes GRAPHAXES_BScanAxes(const SurveyBScan &b);
BScanHomeRanges GRAPHAXES_BScanHomeRanges(const BScanAxes &axes);
// The number of points the B-scan really holds: nPoints, but never below 0 nor beyond the
// points its list holds.
std::size_t GRAPHAXES_BScanPointCount(const SurveyBScan &b);
// Thickness of point i (from 0) at x = i x (seconds / count), each from the point's own echo
// time, units, velocity and resolution.
GraphTrace GRAPHAXES_BScanTrace(const SurveyBScan &b);
// Cursor 1 at 5 % into the visible ranges, cursor 2 at 95 % of their maxima.
GraphCursorPair GRAPHAXES_BScanCursorHome(double xMin, double xMax, double yMin, double yMax);
// "c1 = <thk> <unit> @ <s> s\nc2 = ...\n d = <|dthk|> <unit>   <|ds|> s", with the cursor y
// values as thickness and the x values as seconds.
std::string GRAPHAXES_BScanCursorReadout(std::int32_t units, GraphPoint c1, GraphPoint c2);
// "B-Scan Name : <name>\rTime : <s> s\rMinimum : <thickness at Med resolution>".
std::string GRAPHAXES_BScanReadout(const SurveyBScan &b);
// "in" for inches, "mm" for metric; a units value that names neither shows "?".
const char *GRAPHAXES_UnitsText(std::int32_t units);

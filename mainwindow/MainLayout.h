#pragma once
// Placement of the main window's and the compact view's controls, worked out from the window's
// size and the splitter's position. Pure arithmetic: the windows only apply the rectangles.

#include <array>

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const LayoutRect &) const = default;
};

struct MainLayout {
    int usableHeight = 0;  // H - 40
    int upperHeight = 0;   // 30 % of the usable height
    int lowerTop = 0;      // top of the two tab controls
    int lowerHeight = 0;   // their height
    LayoutRect splitter, readingHeading, reading;
    std::array<LayoutRect, 5> labels;  // units, mode, Layerpass, velocity, gain
    LayoutRect logButton, logToLabel;
    LayoutRect treeHeading, recordTree, surveyTabs, surveyPageControl;
    LayoutRect graphTabs, graphTabsContent;  // the left tab control, and its lower height below
    LayoutRect graph;                         // control 2 on every graph page
    // Graph page 0: freeze, cursors, cursor read-out, log-cursor, probe zero.
    std::array<LayoutRect, 5> livePage;
    // Graph page 1: point read-out, cursors, cursor read-out.
    std::array<LayoutRect, 3> loggedPage;
    // Graph page 2: B-scan read-out, cursors, reset zoom, cursor read-out.
    std::array<LayoutRect, 4> bscanPage;
    // Status fields from left to right: count, gauge model, serial, probe, mode, status text,
    // battery or humidity.
    std::array<LayoutRect, 7> status;
};

// The whole main window for width W, height H and the splitter at x S.
MainLayout MAINLAYOUT_Compute(int W, int H, int S);
// The row of five labels under the reading, given the row (x, y, width, height) and the width each
// label's text needs: equal fifths while every text fits its fifth; otherwise each label gets what
// its text needs and the room left over is shared equally, so a long velocity in inch units does
// not run into its neighbour. Texts that need more than the whole row share it in proportion.
std::array<LayoutRect, 5> MAINLAYOUT_LabelRow(const LayoutRect &row, const std::array<int, 5> &needs);
// The window never gets smaller than 900 x 600.
void MAINLAYOUT_ClampWindowSize(int &W, int &H);
// The splitter stays within the middle third of the width.
int MAINLAYOUT_ClampSplitter(int S, int W);
// A splitter drop outside the middle third is refused.
bool MAINLAYOUT_SplitterDropAccepted(int S, int W);

struct CompactLayout {
    LayoutRect reading, graph;
    int readingPointSize = 0;
};
// The compact view is 100..200 wide and 75..150 high when the user sizes it.
void COMPACTLAYOUT_ClampSize(int &W, int &H);
CompactLayout COMPACTLAYOUT_Compute(int W, int H);

#include <ostream>
inline std::ostream &operator<<(std::ostream &os, const LayoutRect &r)
{
    return os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

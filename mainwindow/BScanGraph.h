#pragma once
// The B-scan graph (graph page 2): a survey B-scan as thickness over time, with the scan length
// along the top when the B-scan has one, two cursors, CTRL-drag zoom and a reset-zoom button.
// Main thread only; every operation does nothing while no page is attached.

#include "mainwindow/GraphAxes.h"

class BScanPageUI;
class QTabWidget;
struct SurveyBScan;

// Takes the graph tab control (may be null) and its B-scan page and connects the page's buttons,
// cursors and zoom. Passing nulls detaches.
void BSCANGRAPH_AttachWidgets(QTabWidget *graphTabs, BScanPageUI *page);

// Empties the graph with the axes of the current units and switches its cursors off.
void BSCANGRAPH_InitGraph();
// Shows page 2 with the B-scan. 1 when its range is 0 (it cannot be scaled), else 0.
int BSCANGRAPH_UpdateGraph(const SurveyBScan *bscan);
void BSCANGRAPH_SetControlsDimming(int dimmed);
void BSCANGRAPH_ShowCursors(int on);
void BSCANGRAPH_UpdateCursorReadout();
int BSCANGRAPH_GetCursorsOn();
// The ranges the reset-zoom button returns to.
BScanHomeRanges BSCANGRAPH_GetHomeRanges();

// The graph's tool tip once a B-scan is shown.
constexpr const char *BSCANGRAPH_ZOOM_TOOL_TIP =
    "To Zoom: Hold the CTRL key down and draw a rectangle \rusing the mouse while pressing the left "
    "mouse button.";

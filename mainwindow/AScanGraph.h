#pragma once
// The A-scan graphs: the live A-scan of the connected gauge (on graph page 0, or in the compact
// view while that is showing) and the A-scan stored with a logged point (graph page 1), with
// their cursors, freeze and read-outs. Main thread only.
//
// The main window creates the pages (panels/GraphPagesUI) and hands them over once with
// ASCAN_AttachWidgets; every operation does nothing on a graph that is not attached.

#include <cstdint>

class GraphPlotUI;
class LiveAScanPageUI;
class LoggedAScanPageUI;
class QTabWidget;
struct Measurement;
struct SurveyMPoint;

// What the live graph reads of the live panel data on each status.
struct LiveAScanData {
    const Measurement *measurement = nullptr;  // the panel data's measurement
    std::int32_t ascanFreeze = 0;               // the panel data's A-scan freeze flag
    std::uint32_t probeFlags = 0;               // the panel data's probe-block flags
};

// Probe-block flags the live graph looks at.
constexpr std::uint32_t ASCAN_PROBE_PRESENT = 0x1;
constexpr std::uint32_t ASCAN_PROBE_ZERO_NEEDED = 0x4;
constexpr std::uint32_t ASCAN_PROBE_FAULT = 0x8;

// Takes the graph tab control (for showing and undimming pages; may be null), its live and
// logged pages and the compact view's graph, and connects their buttons and cursors. Passing
// nulls detaches.
void ASCAN_AttachWidgets(QTabWidget *graphTabs, LiveAScanPageUI *live, LoggedAScanPageUI *logged,
                         GraphPlotUI *compact);

// Empties the live, compact and logged graphs with the axes of the current units, switches
// their cursors off and shows page 0 with the logged page's controls dimmed.
void ASCAN_InitAScanGraphs();

// Plots the live A-scan of a status. 1 when its span is 0 (it cannot be scaled), else 0.
int ASCAN_Live_UpdateAScanGraph(const LiveAScanData *data);
int ASCAN_Live_ClearGraph();
// The compact view's graph while the view mode is 1, else page 0's.
GraphPlotUI *ASCAN_Live_GetGraphHandle();
void ASCAN_Live_SetControlsDimming(int dimmed);
void ASCAN_Live_ShowCursors(int on);
void ASCAN_Live_UpdateCursorReadout();
int ASCAN_Live_GetCursorsOn();

// Shows page 1 with a logged point's A-scan. 1 when its span is 0, else 0.
int ASCAN_Logged_UpdateAScanGraph(const SurveyMPoint *point);
int ASCAN_Logged_ClearGraph();
void ASCAN_Logged_SetControlsDimming(int dimmed);
void ASCAN_Logged_ShowCursors(int on);
void ASCAN_Logged_UpdateCursorReadout();
int ASCAN_Logged_GetCursorsOn();

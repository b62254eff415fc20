/*
 * Drives the live and logged A-scan graphs. ASCAN_AttachWidgets records the tab widget, both pages
 * and the compact graph, and wires their buttons and cursor signals; ASCAN_InitAScanGraphs then
 * resets axes, cursors and dimming. Live statuses go through ASCAN_Live_UpdateAScanGraph, which
 * checks the gauge option, samples, freeze and probe flags before scaling and plotting into the
 * graph the view mode selects. Logged points go through ASCAN_Logged_UpdateAScanGraph, which
 * switches to the logged page and keeps the point's units for its cursor read-out.
 */
#include "mainwindow/AScanGraph.h"

#include "data/AppSettings.h"
#include "data/Measurement.h"
#include "data/Surveys.h"
#include "mainwindow/GraphAxes.h"
#include "mainwindow/GraphHost.h"
#include "panels/GraphPagesUI.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <optional>
#include <vector>

namespace {

// A QPointer reads as null once its widget is destroyed, so uses below check it first.
QPointer<QTabWidget> gGraphTabs;
QPointer<LiveAScanPageUI> gLivePage;
QPointer<LoggedAScanPageUI> gLoggedPage;
QPointer<GraphPlotUI> gCompactGraph;
// Connections made by ASCAN_AttachWidgets, kept so a later attach can undo them.
std::vector<QMetaObject::Connection> gConnections;

// Cursor switches, 0 off and nonzero on; the buttons toggle them and ASCAN_InitAScanGraphs forces
// them to 0.
std::int32_t giLiveCursorsOn = 0;
std::int32_t giLoggedCursorsOn = 0;
// Units of the point on the logged page; its cursor read-out follows them, not the live units.
std::int32_t giLoggedUnits = 0;

// QColor::fromRgb ignores the alpha byte of a QRgb, so these colours are opaque.
QColor colour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

GraphPlotUI *liveGraph() { return gLivePage ? gLivePage->graph : nullptr; }
GraphPlotUI *loggedGraph() { return gLoggedPage ? gLoggedPage->graph : nullptr; }

void showGraphPage(QWidget *page)
{
    // A page the tab widget doesn't hold (indexOf gives -1) changes nothing.
    if (!gGraphTabs || !page) return;
    const int index = gGraphTabs->indexOf(page);
    if (index >= 0) gGraphTabs->setCurrentIndex(index);
}

void undimTab(QWidget *page)
{
    if (!gGraphTabs || !page) return;
    const int index = gGraphTabs->indexOf(page);
    // Asked with every live status; the tab bar repaints on each call.
    if (index >= 0 && !gGraphTabs->isTabEnabled(index)) gGraphTabs->setTabEnabled(index, true);
}

void setDimmed(QWidget *w, int dimmed)
{
    // Any nonzero dimmed disables the widget; a null widget is skipped.
    if (w) w->setEnabled(dimmed == 0);
}

void applyAxes(GraphPlotUI *graph, const GraphAxes &axes)
{
    GraphPlotUI::setAxisManual(graph->xAxis, axes.x.min, axes.x.max, axes.x.precision, axes.x.divisions);
    GraphPlotUI::setAxisManual(graph->yAxis, axes.y.min, axes.y.max, axes.y.precision, axes.y.divisions);
}

// The A-scan trace with its echo markers (and the live graph's red line, when given) on a graph
// already scaled to xMax, in place of what it showed. A graph showing the same kind of picture
// gets the new data into the plots it has, which draws the same as making them anew.
void plotAScan(GraphPlotUI *graph, const Measurement &m, double xMax, std::uint32_t traceColour,
               std::optional<double> redLineX = std::nullopt)
{
    const GraphTrace trace = GRAPHAXES_AScanTrace(m, xMax);
    const QVector<double> x(trace.x.begin(), trace.x.end()), y(trace.y.begin(), trace.y.end());
    const std::vector<double> markers = GRAPHAXES_EchoMarkerX(m);
    // The red line runs along ASCAN_RED_LINE_Y from x = 0 to the given x; with no red line these
    // vectors go unused.
    const QVector<double> redX{0.0, redLineX.value_or(0.0)}, redY{ASCAN_RED_LINE_Y, ASCAN_RED_LINE_Y};
    QStringList names{QStringLiteral("AScan")};
    if (redLineX) names << QStringLiteral("RedLine");

    // Reuse needs the same plot names and marker count: plot 0 is the trace, plot 1 the red line,
    // annotation i marker i.
    if (graph->holdsPlots(names, static_cast<int>(markers.size()))) {
        graph->setLinePlotData(0, x, y, colour(traceColour));
        for (std::size_t i = 0; i < markers.size(); ++i) graph->setAnnotationPosition(static_cast<int>(i), markers[i], 0.0);
        if (redLineX) graph->setLinePlotData(1, redX, redY, colour(ASCAN_RED_LINE_COLOUR));
        return;
    }
    // The rebuild adds the trace first and the red line second, giving the indices the reuse path
    // writes to.
    graph->clearPlotsAndAnnotations();
    graph->addLinePlot(x, y, colour(traceColour), names[0]);
    for (double mx : markers) graph->addAnnotation(mx, 0.0);
    graph->setAnnotationColour(colour(ASCAN_MARKER_COLOUR));
    if (redLineX) graph->addLinePlot(redX, redY, colour(ASCAN_RED_LINE_COLOUR), names[1]);
}

void initGraph(GraphPlotUI *graph, const GraphAxes &axes)
{
    if (!graph) return;
    applyAxes(graph, axes);
    // The graph stays empty, on the new axes, until the first A-scan is drawn.
    graph->clearPlotsAndAnnotations();
    graph->replot();
}

// Cursors on an A-scan: 5 % and 95 % of the axis maxima.
void placeAScanCursors(GraphPlotUI *graph)
{
    graph->showCursors(colour(GRAPH_CURSOR1_COLOUR), colour(GRAPH_CURSOR2_COLOUR));
    // Home positions come from the current axis maxima, so cursors placed after new axes land at 5
    // % and 95 % of the new range.
    const GraphCursorPair home =
        GRAPHAXES_AScanCursorHome(graph->xAxis->range().upper, graph->yAxis->range().upper);
    graph->setCursorPosition(0, home.c1.x, home.c1.y);
    graph->setCursorPosition(1, home.c2.x, home.c2.y);
}

void updateAScanReadout(GraphPlotUI *graph, QLabel *readout, std::int32_t units)
{
    if (!graph || !readout) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // No cursors, nothing to read.
    if (!graph->cursorPosition(0, x1, y1) || !graph->cursorPosition(1, x2, y2)) return;
    // Callers pass the live units or the logged point's units, which set the read-out's wording.
    GRAPHPAGES_SetReadoutText(readout, GRAPHAXES_AScanCursorReadout(units, x1, x2));
}

std::uint32_t cursorsButtonColour(std::int32_t on)
{
    return on ? GRAPH_CURSORS_ON_COLOUR : GRAPH_BUTTON_OFF_COLOUR;
}

// --- callbacks ----------------------------------------------------------------------------------

void cbLiveAScanGraph() { ASCAN_Live_UpdateCursorReadout(); }
void cbLoggedAScanGraph() { ASCAN_Logged_UpdateCursorReadout(); }

void cbLiveAScanControls(int control)
{
    // Guards against the live page having been destroyed since the buttons were wired.
    if (!gLivePage) return;
    switch (control) {
    case LIVE_ASCAN_PROBE_ZERO:
        GRAPHHOST_DoProbeZero();
        break;
    case LIVE_ASCAN_CURSORS:
        // The flag is toggled first; the graph's cursors and the button colour then follow it.
        giLiveCursorsOn = !giLiveCursorsOn;
        ASCAN_Live_ShowCursors(giLiveCursorsOn);
        GRAPHPAGES_SetButtonColour(gLivePage->cursorsButton, cursorsButtonColour(giLiveCursorsOn));
        break;
    case LIVE_ASCAN_FREEZE: {
        // Freeze toggles from the host's stored state, so the button stays right after a
        // disconnect clears it.
        const int freeze = !GRAPHHOST_GetAScanFreeze();
        GRAPHHOST_SetAScanFreeze(freeze);
        GRAPHPAGES_SetButtonColour(gLivePage->freezeButton,
                                   freeze ? ASCAN_FREEZE_ON_COLOUR : GRAPH_BUTTON_OFF_COLOUR);
        break;
    }
    default:  // the log-cursor button has no action
        break;
    }
}

void cbLoggedAScanControls(int control)
{
    // Only the cursors button acts on the logged page.
    if (!gLoggedPage || control != LOGGED_ASCAN_CURSORS) return;
    giLoggedCursorsOn = !giLoggedCursorsOn;
    ASCAN_Logged_ShowCursors(giLoggedCursorsOn);
    GRAPHPAGES_SetButtonColour(gLoggedPage->cursorsButton, cursorsButtonColour(giLoggedCursorsOn));
}

template <typename Page> void connectButton(Page *page, QPushButton *button, void (*cb)(int), int control)
{
    // With the page as context, Qt drops the connection when the page is destroyed; the handle is
    // kept so ASCAN_AttachWidgets can disconnect it first.
    gConnections.push_back(QObject::connect(button, &QPushButton::clicked, page, [cb, control] { cb(control); }));
}

} // namespace

void ASCAN_AttachWidgets(QTabWidget *graphTabs, LiveAScanPageUI *live, LoggedAScanPageUI *logged,
                         GraphPlotUI *compact)
{
    // Old connections go first so attaching again doesn't fire each callback twice.
    for (const QMetaObject::Connection &c : gConnections) QObject::disconnect(c);
    gConnections.clear();
    gGraphTabs = graphTabs;
    gLivePage = live;
    gLoggedPage = logged;
    gCompactGraph = compact;
    // A null page gets no wiring, and its QPointer stays null so the functions below skip it.
    if (live) {
        gConnections.push_back(QObject::connect(live->graph, &GraphPlotUI::cursorMoved, live, cbLiveAScanGraph));
        connectButton(live, live->probeZeroButton, cbLiveAScanControls, LIVE_ASCAN_PROBE_ZERO);
        connectButton(live, live->logCursorButton, cbLiveAScanControls, LIVE_ASCAN_LOG_CURSOR);
        connectButton(live, live->cursorsButton, cbLiveAScanControls, LIVE_ASCAN_CURSORS);
        connectButton(live, live->freezeButton, cbLiveAScanControls, LIVE_ASCAN_FREEZE);
    }
    if (logged) {
        gConnections.push_back(
            QObject::connect(logged->graph, &GraphPlotUI::cursorMoved, logged, cbLoggedAScanGraph));
        connectButton(logged, logged->cursorsButton, cbLoggedAScanControls, LOGGED_ASCAN_CURSORS);
    }
}

void ASCAN_InitAScanGraphs()
{
    undimTab(gLoggedPage);
    // Every graph, the compact one included, starts on the axes for the host's current units.
    const GraphAxes axes = GRAPHAXES_AScanInitAxes(GRAPHHOST_GetUnits());
    initGraph(liveGraph(), axes);
    initGraph(gCompactGraph, axes);
    initGraph(loggedGraph(), axes);

    // The cursor switches restart off, so the cursors and the buttons go off with them: a
    // cursor left on the graph under an "off" switch would need two presses to come back.
    giLiveCursorsOn = 0;
    ASCAN_Live_ShowCursors(0);
    if (gLivePage) GRAPHPAGES_SetButtonColour(gLivePage->cursorsButton, GRAPH_BUTTON_OFF_COLOUR);
    giLoggedCursorsOn = 0;
    ASCAN_Logged_ShowCursors(0);
    if (gLoggedPage) {
        gLoggedPage->pointReadout->hide();
        GRAPHPAGES_SetButtonColour(gLoggedPage->cursorsButton, GRAPH_BUTTON_OFF_COLOUR);
    }

    // Ends with the logged controls dimmed, which also enables the live tab, and the live page
    // shown.
    ASCAN_Logged_SetControlsDimming(1);
    showGraphPage(gLivePage);
}

int ASCAN_Live_UpdateAScanGraph(const LiveAScanData *data)
{
    // Returns 1 only when there are samples but no span; every other path returns 0, whether or
    // not it drew.
    if (!data || !data->measurement) return 0;
    const Measurement &m = *data->measurement;
    // With live A-scan off in the gauge options the controls are dimmed and nothing is drawn.
    if (!(*APPSETTINGS_GetGaugeOptions() & GO_LIVE_ASCAN)) {
        ASCAN_Live_SetControlsDimming(1);
        return 0;
    }
    // No samples changes nothing, not even the dimming.
    if (m.nSamples == 0) return 0;
    if (m.ascanSpan == 0) return 1;
    ASCAN_Live_SetControlsDimming(0);
    // The button shows the freeze the panel data really holds: a disconnect clears the flag
    // without going through the button.
    if (gLivePage)
        GRAPHPAGES_SetButtonColour(gLivePage->freezeButton,
                                   data->ascanFreeze ? ASCAN_FREEZE_ON_COLOUR : GRAPH_BUTTON_OFF_COLOUR);
    // A frozen A-scan keeps its last picture, but the button colour above is still refreshed.
    if (data->ascanFreeze) return 0;

    const std::uint32_t flags = data->probeFlags;
    // No probe, or a probe needing a zero or at fault, clears the graph instead of drawing.
    if (!(flags & ASCAN_PROBE_PRESENT) || (flags & (ASCAN_PROBE_ZERO_NEEDED | ASCAN_PROBE_FAULT))) {
        ASCAN_Live_ClearGraph();
        return 0;
    }

    GraphPlotUI *graph = ASCAN_Live_GetGraphHandle();
    if (!graph) return 0;
    const double xMax = GRAPHAXES_LiveAScanXMax(m);
    // An xMax of 0 would leave no x range, so nothing is drawn.
    if (xMax == 0.0) return 0;
    applyAxes(graph, GRAPHAXES_LiveAScanAxes(m.units, xMax));
    plotAScan(graph, m, xMax, ASCAN_LIVE_TRACE_COLOUR, GRAPHAXES_RedLineX(m));
    // The statuses between two A-scans carry the last one again: the graph already shows it.
    graph->replotPlotsIfChanged();
    return 0;
}

int ASCAN_Live_ClearGraph()
{
    if (GraphPlotUI *graph = ASCAN_Live_GetGraphHandle()) {
        graph->clearPlotsAndAnnotations();
        graph->replotPlotsIfChanged();
    }
    return 0;
}

GraphPlotUI *ASCAN_Live_GetGraphHandle()
{
    // View mode 1 draws into the compact graph; any other mode uses the live page's graph.
    return GRAPHHOST_GetViewMode() == 1 ? gCompactGraph.data() : liveGraph();
}

void ASCAN_Live_SetControlsDimming(int dimmed)
{
    // Dimming or undimming the live controls also enables the logged tab.
    undimTab(gLoggedPage);
    if (!gLivePage) return;
    setDimmed(gLivePage->graph, dimmed);
    setDimmed(gLivePage->cursorsButton, dimmed);
    setDimmed(gLivePage->freezeButton, dimmed);
    setDimmed(gLivePage->logCursorButton, dimmed);
}

void ASCAN_Live_ShowCursors(int on)
{
    GraphPlotUI *graph = liveGraph();
    if (!graph) return;
    if (!on) {
        // Hiding the cursors also hides the log-cursor button; gLivePage is non-null here because
        // liveGraph returned a graph.
        graph->removeCursors();
        gLivePage->cursorReadout->hide();
        gLivePage->logCursorButton->hide();
    } else {
        // Cursors go back to their home positions each time they are turned on.
        placeAScanCursors(graph);
        gLivePage->cursorReadout->show();
        ASCAN_Live_UpdateCursorReadout();
    }
    graph->replot();
}

void ASCAN_Live_UpdateCursorReadout()
{
    if (!gLivePage) return;
    updateAScanReadout(gLivePage->graph, gLivePage->cursorReadout, GRAPHHOST_GetUnits());
}

int ASCAN_Live_GetCursorsOn() { return giLiveCursorsOn; }

int ASCAN_Logged_UpdateAScanGraph(const SurveyMPoint *point)
{
    if (!point) return 0;
    const Measurement &m = point->measurement;
    if (m.nSamples == 0) return 0;
    if (m.ascanSpan == 0) return 1;

    // Showing a logged point switches to its page and marks the logged A-scan active before
    // drawing.
    showGraphPage(gLoggedPage);
    GRAPHHOST_SetLoggedAScanActive(1);
    ASCAN_Logged_SetControlsDimming(0);
    // Kept for the logged cursor read-out, which follows this point's units.
    giLoggedUnits = m.units;
    GraphPlotUI *graph = loggedGraph();
    if (!graph) return 0;
    gLoggedPage->pointReadout->show();
    GRAPHPAGES_SetReadoutText(gLoggedPage->pointReadout, GRAPHAXES_LoggedPointReadout(*point));

    // The x range comes from the point's own span, velocity and units, not from the live status.
    const double xMax = GRAPHAXES_LoggedAScanXMax(m.ascanSpan, m.velocity, m.units);
    applyAxes(graph, GRAPHAXES_LoggedAScanAxes(m.units, xMax));
    plotAScan(graph, m, xMax, ASCAN_LOGGED_TRACE_COLOUR);
    // Replots every time, where the live path replots only on change.
    graph->replotPlots();
    return 0;
}

int ASCAN_Logged_ClearGraph()
{
    GraphPlotUI *graph = loggedGraph();
    if (!graph) return 0;
    graph->clearPlotsAndAnnotations();
    graph->replot();
    gLoggedPage->pointReadout->hide();
    // Hidden and emptied, so a later show starts blank.
    gLoggedPage->pointReadout->clear();
    return 0;
}

void ASCAN_Logged_SetControlsDimming(int dimmed)
{
    // Logged dimming also enables the live tab.
    undimTab(gLivePage);
    if (!gLoggedPage) return;
    setDimmed(gLoggedPage->graph, dimmed);
    setDimmed(gLoggedPage->cursorsButton, dimmed);
}

void ASCAN_Logged_ShowCursors(int on)
{
    GraphPlotUI *graph = loggedGraph();
    if (!graph) return;
    // No log-cursor button to hide on this page.
    if (!on) {
        graph->removeCursors();
        gLoggedPage->cursorReadout->hide();
    } else {
        placeAScanCursors(graph);
        gLoggedPage->cursorReadout->show();
        ASCAN_Logged_UpdateCursorReadout();
    }
    graph->replot();
}

void ASCAN_Logged_UpdateCursorReadout()
{
    if (!gLoggedPage) return;
    // Uses giLoggedUnits, set from the last logged point shown.
    updateAScanReadout(gLoggedPage->graph, gLoggedPage->cursorReadout, giLoggedUnits);
}

int ASCAN_Logged_GetCursorsOn() { return giLoggedCursorsOn; }

/*
 * Draws a survey B-scan on the graph page and handles its cursors and zoom. The attach call stores
 * the tab control and page, and records the signal connections so that a later attach drops them.
 * InitGraph resets the axes, home ranges and cursor switch to the current-unit defaults.
 * UpdateGraph switches to the page, lays out the axes from the B-scan, records them as the
 * reset-zoom home and draws the trace. Cursor moves and zooms refresh the cursor readout, which is
 * given the units of the last B-scan shown.
 */
#include "mainwindow/BScanGraph.h"

#include "data/Surveys.h"
#include "mainwindow/GraphHost.h"
#include "panels/GraphPagesUI.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

namespace {

// These are QPointers, so they turn null when their widget is destroyed; the `!gPage` checks also
// cover a page deleted after attach.
QPointer<QTabWidget> gGraphTabs;
QPointer<BScanPageUI> gPage;
// Kept so that a re-attach, or a detach with nulls, disconnects the previous page's signals before
// any new ones are made.
std::vector<QMetaObject::Connection> gConnections;

// Flipped by the cursors button; while it is 0 the readout update returns at once.
std::int32_t giCursorsOn = 0;
// Set only by UpdateGraph and left alone by InitGraph, so the cursor readout keeps the units of
// the B-scan last drawn.
std::int32_t giUnitsShown = 0;
// A max of 0 or less makes resetZoom leave that axis at its current range.
BScanHomeRanges gHome;

// QColor::fromRgb(QRgb) ignores the alpha byte, so every colour here comes out opaque.
QColor colour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

void applyAxis(QCPAxis *axis, const GraphAxisSetup &s)
{
    GraphPlotUI::setAxisManual(axis, s.min, s.max, s.precision, s.divisions);
}

void showTopAxis(GraphPlotUI *graph, const GraphAxisSetup &s)
{
    QCPAxis *top = graph->xAxis2;
    const QColor c = colour(BSCAN_TOP_AXIS_COLOUR);
    top->setVisible(true);
    top->setTickLabels(true);
    top->setBasePen(QPen(c));
    top->setTickPen(QPen(c));
    top->setSubTickPen(QPen(c));
    top->setTickLabelColor(c);
    top->setLabelColor(c);
    applyAxis(top, s);
}

void cbBScanGraph() { BSCANGRAPH_UpdateCursorReadout(); }

void resetZoom()
{
    if (!gPage) return;
    GraphPlotUI *graph = gPage->graph;
    // Each axis restarts at 0; only the upper end comes from the home ranges.
    if (gHome.xMax > 0) graph->xAxis->setRange(0.0, gHome.xMax);
    if (gHome.yMax > 0) graph->yAxis->setRange(0.0, gHome.yMax);
    if (gHome.topMax > 0) graph->xAxis2->setRange(0.0, gHome.topMax);
    graph->replot();
}

void cbLiveBScanControls(int control)
{
    if (!gPage) return;
    if (control == BSCAN_CURSORS) {
        giCursorsOn = !giCursorsOn;
        BSCANGRAPH_ShowCursors(giCursorsOn);
        GRAPHPAGES_SetButtonColour(gPage->cursorsButton,
                                   giCursorsOn ? GRAPH_CURSORS_ON_COLOUR : GRAPH_BUTTON_OFF_COLOUR);
    } else if (control == BSCAN_RESET_ZOOM) {
        resetZoom();
    }
}

} // namespace

void BSCANGRAPH_AttachWidgets(QTabWidget *graphTabs, BScanPageUI *page)
{
    // The stored handles are dropped before the new page is taken, so detaching with nulls leaves
    // no connection behind.
    for (const QMetaObject::Connection &c : gConnections) QObject::disconnect(c);
    gConnections.clear();
    gGraphTabs = graphTabs;
    gPage = page;
    if (!page) return;
    // A zoom rectangle scales the scan length along the top with the time below it.
    page->graph->axisRect()->setRangeZoomAxes({page->graph->xAxis, page->graph->xAxis2},
                                              {page->graph->yAxis});
    // The page is the context object, so these connections also end if the page is destroyed.
    gConnections.push_back(QObject::connect(page->graph, &GraphPlotUI::cursorMoved, page, cbBScanGraph));
    gConnections.push_back(QObject::connect(page->graph, &GraphPlotUI::zoomed, page, cbBScanGraph));
    gConnections.push_back(QObject::connect(page->cursorsButton, &QPushButton::clicked, page,
                                            [] { cbLiveBScanControls(BSCAN_CURSORS); }));
    gConnections.push_back(QObject::connect(page->resetZoomButton, &QPushButton::clicked, page,
                                            [] { cbLiveBScanControls(BSCAN_RESET_ZOOM); }));
}

void BSCANGRAPH_InitGraph()
{
    const BScanAxes axes = GRAPHAXES_BScanInitAxes(GRAPHHOST_GetUnits());
    // The top home range stays: reset-zoom only ever applies it to a top axis that is shown.
    gHome.xMax = axes.x.max;
    gHome.yMax = axes.y.max;
    // The cursor switch restarts off, so the cursors and the button go off with it.
    giCursorsOn = 0;
    if (!gPage) return;
    GraphPlotUI *graph = gPage->graph;
    graph->xAxis2->setVisible(false);
    applyAxis(graph->xAxis, axes.x);
    applyAxis(graph->yAxis, axes.y);
    graph->clearPlotsAndAnnotations();
    graph->removeCursors();
    graph->replot();
    gPage->bscanReadout->hide();
    gPage->cursorReadout->hide();
    GRAPHPAGES_SetButtonColour(gPage->cursorsButton, GRAPH_BUTTON_OFF_COLOUR);
    BSCANGRAPH_SetControlsDimming(1);
}

int BSCANGRAPH_UpdateGraph(const SurveyBScan *bscan)
{
    // A point count that is negative or beyond the points the list holds counts only the
    // points really there.
    if (!bscan || GRAPHAXES_BScanPointCount(*bscan) == 0) return 0;
    // A zero thickness range is reported as 1 before the page is checked, so the caller learns of
    // it even with no page attached.
    if (bscan->rangeThickness == 0.0) return 1;
    if (!gPage) return 0;
    GraphPlotUI *graph = gPage->graph;

    if (gGraphTabs) {
        // indexOf gives -1 when the page is not in this tab control; the current tab is then left
        // as it is.
        const int index = gGraphTabs->indexOf(gPage);
        if (index >= 0) gGraphTabs->setCurrentIndex(index);
    }
    GRAPHHOST_SetBScanActive(1);
    BSCANGRAPH_SetControlsDimming(0);
    graph->setToolTip(GRAPHPAGES_DisplayText(BSCANGRAPH_ZOOM_TOOL_TIP));

    gPage->bscanReadout->show();
    GRAPHPAGES_SetReadoutText(gPage->bscanReadout, GRAPHAXES_BScanReadout(*bscan));
    // The readout formats cursor positions in these units, since the B-scan pointer is not kept.
    giUnitsShown = bscan->units;

    const BScanAxes axes = GRAPHAXES_BScanAxes(*bscan);
    if (axes.topShown)
        showTopAxis(graph, axes.top);
    else
        graph->xAxis2->setVisible(false);
    applyAxis(graph->xAxis, axes.x);
    applyAxis(graph->yAxis, axes.y);
    // The home ranges are taken from the axes just applied, so reset-zoom returns to this layout.
    gHome = GRAPHAXES_BScanHomeRanges(axes);

    const GraphTrace trace = GRAPHAXES_BScanTrace(*bscan);
    graph->clearPlotsAndAnnotations();
    graph->addLinePlot(QVector<double>(trace.x.begin(), trace.x.end()),
                       QVector<double>(trace.y.begin(), trace.y.end()), colour(BSCAN_TRACE_COLOUR),
                       QStringLiteral("BScan"), 2);
    graph->setCtrlDragZoom(true);
    graph->replot();
    return 0;
}

void BSCANGRAPH_SetControlsDimming(int dimmed)
{
    if (!gPage) return;
    if (gGraphTabs) {
        const int index = gGraphTabs->indexOf(gPage);
        // The tab itself is always enabled; only the graph and cursors button follow `dimmed`, and
        // the reset-zoom button is not touched.
        if (index >= 0) gGraphTabs->setTabEnabled(index, true);
    }
    gPage->graph->setEnabled(dimmed == 0);
    gPage->cursorsButton->setEnabled(dimmed == 0);
}

void BSCANGRAPH_ShowCursors(int on)
{
    if (!gPage) return;
    GraphPlotUI *graph = gPage->graph;
    if (!on) {
        graph->removeCursors();
        gPage->cursorReadout->hide();
    } else {
        graph->showCursors(colour(GRAPH_CURSOR1_COLOUR), colour(GRAPH_CURSOR2_COLOUR));
        gPage->cursorReadout->show();
        const QCPRange x = graph->xAxis->range();
        const QCPRange y = graph->yAxis->range();
        // The home positions come from the visible ranges, so switching cursors on in a zoomed
        // view places them inside it.
        const GraphCursorPair home = GRAPHAXES_BScanCursorHome(x.lower, x.upper, y.lower, y.upper);
        graph->setCursorPosition(0, home.c1.x, home.c1.y);
        graph->setCursorPosition(1, home.c2.x, home.c2.y);
        BSCANGRAPH_UpdateCursorReadout();
    }
    graph->replot();
}

void BSCANGRAPH_UpdateCursorReadout()
{
    if (!gPage || !giCursorsOn) return;
    GraphPoint c1, c2;
    // Nothing is written when either cursor position cannot be read, such as after removeCursors.
    if (!gPage->graph->cursorPosition(0, c1.x, c1.y) || !gPage->graph->cursorPosition(1, c2.x, c2.y))
        return;
    GRAPHPAGES_SetReadoutText(gPage->cursorReadout, GRAPHAXES_BScanCursorReadout(giUnitsShown, c1, c2));
}

int BSCANGRAPH_GetCursorsOn() { return giCursorsOn; }
BScanHomeRanges BSCANGRAPH_GetHomeRanges() { return gHome; }

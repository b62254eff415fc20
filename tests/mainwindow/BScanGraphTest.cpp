/*
 * Tests for the B-scan graph page. Each test drives the BSCANGRAPH_ functions and the page's
 * buttons through GraphFixture, then reads back axis ranges, precisions, divisions, the plotted
 * trace, the read-out labels and the home ranges. Home ranges and the cursors switch persist
 * between calls, so each test orders its calls deliberately: init resets the page, update shows a
 * scan and sets the home ranges, and reset zoom returns to them. The last two tests render the
 * plot and send synthetic mouse events to check that only a CTRL-drag zooms and that its rectangle
 * is actually drawn.
 */
#include "mainwindow/BScanGraph.h"
#include "tests/mainwindow/GraphFixture.h"
#include "tests/mainwindow/GraphTestData.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

using graphtest::GraphFixture;
using graphtest::SampleBScan;

namespace {

// Fixture for these tests; graph() reaches the plot widget on the B-scan page, while pages and pd
// come from GraphFixture.
class BScanGraphs : public GraphFixture {
protected:
    GraphPlotUI *graph() const { return pages.bscan->graph; }

    // Checks both ends with EXPECT_DOUBLE_EQ and tags each failure with `what`, so failures inside
    // a loop can be told apart.
    static void expectRange(const QCPAxis *axis, double min, double max, const char *what)
    {
        EXPECT_DOUBLE_EQ(axis->range().lower, min) << what;
        EXPECT_DOUBLE_EQ(axis->range().upper, max) << what;
    }
};

} // namespace

TEST_F(BScanGraphs, InitShowsAnEmptyDimmedGraph)
{
    // Runs once for each value of pd.units; the expected y maximum is 100 for 0 and 1 for 1.
    for (int units : {0, 1}) {
        SurveyBScan b = SampleBScan();
        b.scanLength = 40.0;
        // A scan with length 40 is shown before init, so init must replace x and y but keep the
        // top maximum of 40.
        BSCANGRAPH_UpdateGraph(&b);
        pd.units = units;
        // Init comes after pd.units is set because the y range it picks depends on the units.
        BSCANGRAPH_InitGraph();
        SCOPED_TRACE(units);
        expectRange(graph()->xAxis, 0.0, 10.0, "x");
        expectRange(graph()->yAxis, 0.0, units ? 1.0 : 100.0, "y");
        EXPECT_EQ(graph()->xAxis->numberPrecision(), 0);
        EXPECT_EQ(GraphPlotUI::axisDivisions(graph()->xAxis), 8);
        EXPECT_EQ(graph()->yAxis->numberPrecision(), 0);
        EXPECT_EQ(GraphPlotUI::axisDivisions(graph()->yAxis), 8);
        EXPECT_FALSE(graph()->xAxis2->visible());
        EXPECT_EQ(graph()->graphCount(), 0);
        EXPECT_TRUE(pages.bscan->bscanReadout->isHidden());
        EXPECT_TRUE(pages.bscan->cursorReadout->isHidden());
        EXPECT_FALSE(graph()->isEnabled());
        EXPECT_FALSE(pages.bscan->cursorsButton->isEnabled());
        // The top home range outlives the reset; only a shown B-scan replaces it.
        EXPECT_EQ(BSCANGRAPH_GetHomeRanges(), (BScanHomeRanges{10.0, units ? 1.0 : 100.0, 40.0}));
    }
}

TEST_F(BScanGraphs, UpdateShowsPageTwoWithTheScan)
{
    // The expected x maximum of 12.5 equals 50 points times the 0.25 key step seen at index 1.
    SurveyBScan b = SampleBScan(50);
    EXPECT_EQ(BSCANGRAPH_UpdateGraph(&b), 0);
    EXPECT_EQ(tabs->currentIndex(), GRAPH_PAGE_BSCAN);
    EXPECT_EQ(pd.bscanActive, 1);
    EXPECT_TRUE(graph()->isEnabled());
    EXPECT_TRUE(pages.bscan->cursorsButton->isEnabled());
    EXPECT_EQ(graph()->toolTip(), QStringLiteral("To Zoom: Hold the CTRL key down and draw a rectangle \n"
                                                 "using the mouse while pressing the left mouse button."));
    EXPECT_FALSE(pages.bscan->bscanReadout->isHidden());
    EXPECT_EQ(pages.bscan->bscanReadout->text(),
              QStringLiteral("B-Scan Name : Scan 1\nTime : 12.5 s\nMinimum : 10.00"));

    expectRange(graph()->xAxis, 0.0, 12.5, "x");
    EXPECT_EQ(graph()->xAxis->numberPrecision(), 1);
    expectRange(graph()->yAxis, 0.0, 25.0, "y");
    EXPECT_EQ(graph()->yAxis->numberPrecision(), 2);
    EXPECT_FALSE(graph()->xAxis2->visible());
    EXPECT_EQ(BSCANGRAPH_GetHomeRanges(), (BScanHomeRanges{12.5, 25.0, 0.0}));

    ASSERT_EQ(graph()->graphCount(), 1);
    QCPGraph *trace = graph()->graph(0);
    EXPECT_EQ(trace->pen().color(), QColor(0xFF, 0x99, 0x33));
    ASSERT_EQ(trace->dataCount(), 50);
    EXPECT_DOUBLE_EQ(trace->data()->at(1)->key, 0.25);
    EXPECT_DOUBLE_EQ(trace->data()->at(0)->value, 10.0);
    EXPECT_TRUE(graph()->ctrlDragZoom());

    // With a scan length the top axis shows it.
    b.units = UNITS_IMPERIAL;
    // With imperial units and a thickness of 1.0, the y maximum becomes 1.0 and y precision goes
    // from 2 to 3.
    b.rangeThickness = 1.0;
    b.scanLength = 48.0;
    BSCANGRAPH_UpdateGraph(&b);
    EXPECT_TRUE(graph()->xAxis2->visible());
    expectRange(graph()->xAxis2, 0.0, 48.0, "top");
    EXPECT_EQ(graph()->xAxis2->numberPrecision(), 3);
    EXPECT_EQ(GraphPlotUI::axisDivisions(graph()->xAxis2), 8);
    EXPECT_EQ(graph()->xAxis2->basePen().color(), QColor(0xFF, 0x66, 0x66));
    EXPECT_EQ(graph()->yAxis->numberPrecision(), 3);
    EXPECT_EQ(BSCANGRAPH_GetHomeRanges(), (BScanHomeRanges{12.5, 1.0, 48.0}));

    // A zero scan length hides the top axis again and clears topMax to 0.
    b.scanLength = 0;
    BSCANGRAPH_UpdateGraph(&b);
    EXPECT_FALSE(graph()->xAxis2->visible());
    EXPECT_EQ(BSCANGRAPH_GetHomeRanges().topMax, 0.0);
}

TEST_F(BScanGraphs, UpdatesThatLeaveThePageAsItWas)
{
    // Each case overrides the count, optionally drops the point list and sets the thickness;
    // result is the expected return code.
    struct Case {
        const char *what;
        std::int32_t nPoints;
        bool noList;
        double range;
        int result;
    };
    const Case cases[] = {
        {"no points", 0, false, 25.0, 0},
        {"negative count", -5, false, 25.0, 0},
        {"no point list", 50, true, 25.0, 0},
        {"no range", 50, false, 0.0, 1},
    };
    // Every case must leave the live page current, bscanActive at 0 and no trace; only a zero
    // range returns 1 instead of 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurveyBScan b = SampleBScan(50);
        b.nPoints = c.nPoints;
        b.rangeThickness = c.range;
        if (c.noList) b.points.reset();
        EXPECT_EQ(BSCANGRAPH_UpdateGraph(&b), c.result);
        EXPECT_EQ(tabs->currentIndex(), GRAPH_PAGE_LIVE);
        EXPECT_EQ(pd.bscanActive, 0);
        EXPECT_EQ(graph()->graphCount(), 0);
        EXPECT_TRUE(pages.bscan->bscanReadout->isHidden());
    }
    // A count beyond the list plots the points the list holds.
    SurveyBScan b = SampleBScan(30);
    // The count is far above the 30 stored points, yet only the 30 points the list holds are
    // plotted.
    b.nPoints = 5000;
    EXPECT_EQ(BSCANGRAPH_UpdateGraph(&b), 0);
    ASSERT_EQ(graph()->graphCount(), 1);
    EXPECT_EQ(graph()->graph(0)->dataCount(), 30);
}

TEST_F(BScanGraphs, ResetZoomReturnsToTheHomeRanges)
{
    // expect holds the home ranges; a topMax of 0 means the top axis must keep whatever range it
    // had.
    struct Case {
        int units;
        double scanLength;
        bool showScan;
        BScanHomeRanges expect;
    };
    const Case cases[] = {
        {0, 0, false, {10.0, 100.0, 0}},   // after init
        {1, 0, false, {10.0, 1.0, 0}},
        {0, 0, true, {12.5, 25.0, 0}},     // no scan length: the top axis is left alone
        {0, 60.0, true, {12.5, 25.0, 60.0}},
    };
    for (const Case &c : cases) {
        // Packs both inputs into one trace value: units 1 with length 0 gives 100, and units 0
        // with length 60 gives 60.
        SCOPED_TRACE(c.units * 100 + c.scanLength);
        pd.units = c.units;
        BSCANGRAPH_InitGraph();
        SurveyBScan b = SampleBScan();
        b.scanLength = c.scanLength;
        if (c.showScan) BSCANGRAPH_UpdateGraph(&b);
        // Moves every axis away from home, so a passing check proves the reset moved it back; top
        // stays at 7 to 8 when topMax is 0.
        graph()->xAxis->setRange(3, 4);
        graph()->yAxis->setRange(5, 6);
        graph()->xAxis2->setRange(7, 8);
        pages.bscan->resetZoomButton->click();
        expectRange(graph()->xAxis, 0.0, c.expect.xMax, "x");
        expectRange(graph()->yAxis, 0.0, c.expect.yMax, "y");
        if (c.expect.topMax > 0)
            expectRange(graph()->xAxis2, 0.0, c.expect.topMax, "top");
        else
            expectRange(graph()->xAxis2, 7.0, 8.0, "top");
    }
}

TEST_F(BScanGraphs, CursorsAndReadout)
{
    SurveyBScan b = SampleBScan();
    BSCANGRAPH_UpdateGraph(&b);
    pages.bscan->cursorsButton->click();
    EXPECT_EQ(BSCANGRAPH_GetCursorsOn(), 1);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.bscan->cursorsButton), GRAPH_CURSORS_ON_COLOUR);
    double x1, y1, x2, y2;
    ASSERT_TRUE(graph()->cursorPosition(0, x1, y1));
    ASSERT_TRUE(graph()->cursorPosition(1, x2, y2));
    // The cursors sit at 5% and 95% of each visible range: 0.05 × 12.5 = 0.625 and 0.95 × 25 =
    // 23.75.
    EXPECT_DOUBLE_EQ(x1, 0.625);
    EXPECT_DOUBLE_EQ(y1, 1.25);
    EXPECT_DOUBLE_EQ(x2, 11.875);
    EXPECT_DOUBLE_EQ(y2, 23.75);
    EXPECT_FALSE(pages.bscan->cursorReadout->isHidden());
    // The read-out shows y in mm to two decimals and x in s to one, so 0.625 shows as 0.6 and the
    // 11.25 s difference as 11.2.
    EXPECT_EQ(pages.bscan->cursorReadout->text(),
              QStringLiteral("c1 =  1.25 mm @  0.6 s\nc2 = 23.75 mm @ 11.9 s\n d = 22.50 mm   11.2 s"));

    // A B-scan whose units name no unit says so neutrally.
    b.units = 6;
    BSCANGRAPH_UpdateGraph(&b);
    BSCANGRAPH_UpdateCursorReadout();
    EXPECT_TRUE(pages.bscan->cursorReadout->text().contains(QStringLiteral(" ? @")));

    // Cursors follow the visible ranges when switched on.
    pages.bscan->cursorsButton->click();
    // This second click switches the cursors off, which removes both of them and hides the
    // read-out.
    EXPECT_EQ(graph()->cursorCount(), 0);
    EXPECT_TRUE(pages.bscan->cursorReadout->isHidden());
    // The ranges change while the cursors are off, so the next switch-on places them from 2..10
    // and 1..5: 2 + 0.05 × 8 = 2.4 and 1 + 0.05 × 4 = 1.2.
    graph()->xAxis->setRange(2, 10);
    graph()->yAxis->setRange(1, 5);
    pages.bscan->cursorsButton->click();
    ASSERT_TRUE(graph()->cursorPosition(0, x1, y1));
    EXPECT_DOUBLE_EQ(x1, 2.4);
    EXPECT_DOUBLE_EQ(y1, 1.2);

    // Re-initialising takes the cursors away with the switch.
    BSCANGRAPH_InitGraph();
    // Init also clears the cursors switch and resets the button colour; a later update plus click
    // restores both cursors.
    EXPECT_EQ(BSCANGRAPH_GetCursorsOn(), 0);
    EXPECT_EQ(graph()->cursorCount(), 0);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.bscan->cursorsButton), GRAPH_BUTTON_OFF_COLOUR);
    BSCANGRAPH_UpdateGraph(&b);
    pages.bscan->cursorsButton->click();
    EXPECT_EQ(BSCANGRAPH_GetCursorsOn(), 1);
    EXPECT_EQ(graph()->cursorCount(), 2);
}

// While a CTRL-drag lasts, its rectangle shows over the plot area as QCustomPlot draws it.
TEST_F(BScanGraphs, TheZoomRectangleShowsWhileTheDragLasts)
{
    SurveyBScan b = SampleBScan();
    BSCANGRAPH_UpdateGraph(&b);
    showPage(GRAPH_PAGE_BSCAN);
    GraphPlotUI *g = graph();
    // pixelOf turns data coordinates into widget pixels; the drag spans time 3 to 6 and range 16
    // down to 8.
    const QPointF from = pixelOf(g, 3.0, 16.0), to = pixelOf(g, 6.0, 8.0);
    QApplication::processEvents();
    // Events are processed first, so this image shows the plot as it was before the drag.
    const QImage before = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
    mouse(g, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::ControlModifier);
    mouse(g, QEvent::MouseMove, to, Qt::NoButton, Qt::ControlModifier);
    QApplication::processEvents();
    // shown is what the widget puts on screen; drawn is QCustomPlot's own render, and the two must
    // agree inside the axis rect.
    const QImage shown = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = g->toPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    // The button is released only after both captures, so the zoom is not applied while they are
    // compared.
    mouse(g, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::ControlModifier);

    // The rectangle's edge, halfway along its top.
    const QPoint edge((from.toPoint().x() + to.toPoint().x()) / 2, from.toPoint().y());
    int differing = 0, onEdge = 0;
    const QRect area = g->axisRect()->rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = shown.pixelColor(x, y), c = drawn.pixelColor(x, y);
            // Over the whole axis rect a small colour tolerance of 2 per channel is allowed; the
            // 17×3-pixel box on the edge below must match exactly.
            if (std::abs(a.red() - c.red()) > 2 || std::abs(a.green() - c.green()) > 2 || std::abs(a.blue() - c.blue()) > 2)
                ++differing;
        }
    for (int dx = -8; dx <= 8; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shown.pixelColor(edge + QPoint(dx, dy)) != drawn.pixelColor(edge + QPoint(dx, dy))) ++onEdge;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(onEdge, 0);
    // And it is there to see: before the drag the place looked otherwise.
    int changed = 0;
    // Compares the same edge box against the pre-drag image; at least one changed pixel shows the
    // rectangle really appears.
    for (int dx = -8; dx <= 8; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (before.pixelColor(edge + QPoint(dx, dy)) != shown.pixelColor(edge + QPoint(dx, dy))) ++changed;
    EXPECT_GT(changed, 0) << "no rectangle drawn";
}

TEST_F(BScanGraphs, OnlyACtrlDragZooms)
{
    SurveyBScan b = SampleBScan();
    BSCANGRAPH_UpdateGraph(&b);
    b.scanLength = 50.0;
    // A second update with scan length 50 makes the top axis visible while the time axis keeps 0
    // to 12.5.
    BSCANGRAPH_UpdateGraph(&b);
    showPage(GRAPH_PAGE_BSCAN);
    // Cursors are on, so the plain drag below starts and ends away from them and must neither move
    // a cursor nor zoom.
    pages.bscan->cursorsButton->click();
    GraphPlotUI *g = graph();

    // A plain drag away from the cursors leaves the axes alone.
    drag(g, pixelOf(g, 3.0, 8.0), pixelOf(g, 6.0, 16.0));
    expectRange(g->xAxis, 0.0, 12.5, "x after a plain drag");
    expectRange(g->yAxis, 0.0, 25.0, "y after a plain drag");

    // Seeds the read-out with text the zoom must overwrite, so the later check proves the zoom
    // refreshed it.
    pages.bscan->cursorReadout->setText(QStringLiteral("stale"));
    drag(g, pixelOf(g, 3.0, 16.0), pixelOf(g, 6.0, 8.0), Qt::ControlModifier);
    // The tolerances allow for the drag ends snapping to whole pixels.
    EXPECT_NEAR(g->xAxis->range().lower, 3.0, 0.1);
    EXPECT_NEAR(g->xAxis->range().upper, 6.0, 0.1);
    EXPECT_NEAR(g->yAxis->range().lower, 8.0, 0.2);
    EXPECT_NEAR(g->yAxis->range().upper, 16.0, 0.2);
    // The scan length along the top zooms with the time below it.
    EXPECT_NEAR(g->xAxis2->range().lower, 12.0, 0.5);
    EXPECT_NEAR(g->xAxis2->range().upper, 24.0, 0.5);
    // Divisions stay as set.
    EXPECT_EQ(GraphPlotUI::axisDivisions(g->xAxis), 8);
    // The zoom event refreshed the cursor read-out.
    EXPECT_TRUE(pages.bscan->cursorReadout->text().startsWith(QStringLiteral("c1 = ")));

    // The reset restores the time axis and the top axis to its scan length of 50.
    pages.bscan->resetZoomButton->click();
    expectRange(g->xAxis, 0.0, 12.5, "x after reset");
    expectRange(g->xAxis2, 0.0, 50.0, "top after reset");
}

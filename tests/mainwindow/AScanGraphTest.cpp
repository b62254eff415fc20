#include "mainwindow/AScanGraph.h"
#include "mainwindow/GraphAxes.h"
#include "tests/mainwindow/GraphFixture.h"
#include "tests/mainwindow/GraphTestData.h"

#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <functional>

using graphtest::GraphFixture;
using graphtest::SampleAScan;
using graphtest::SamplePoint;

namespace {

class AScanGraphs : public GraphFixture {
protected:
    // A status as the panel data holds it: the reading, its freeze flag and a present probe.
    int live(const Measurement &m, int freeze = 0, std::uint32_t probeFlags = ASCAN_PROBE_PRESENT)
    {
        const LiveAScanData data{&m, freeze, probeFlags};
        return ASCAN_Live_UpdateAScanGraph(&data);
    }

    static QCPGraph *plot(GraphPlotUI *g, const char *name)
    {
        for (int i = 0; i < g->graphCount(); ++i)
            if (g->graph(i)->name() == QLatin1String(name)) return g->graph(i);
        return nullptr;
    }

    static int pointsOf(GraphPlotUI *g) { return g->graphCount() ? g->graph(0)->dataCount() : 0; }

    static void expectAxis(const QCPAxis *axis, double min, double max, int precision, int divisions,
                           const char *what)
    {
        EXPECT_DOUBLE_EQ(axis->range().lower, min) << what;
        EXPECT_DOUBLE_EQ(axis->range().upper, max) << what;
        EXPECT_EQ(axis->numberPrecision(), precision) << what;
        EXPECT_EQ(GraphPlotUI::axisDivisions(axis), divisions) << what;
    }

    bool liveControlsDimmed() const
    {
        return !pages.live->graph->isEnabled() && !pages.live->cursorsButton->isEnabled() &&
               !pages.live->freezeButton->isEnabled() && !pages.live->logCursorButton->isEnabled();
    }
    bool liveControlsUndimmed() const
    {
        return pages.live->graph->isEnabled() && pages.live->cursorsButton->isEnabled() &&
               pages.live->freezeButton->isEnabled() && pages.live->logCursorButton->isEnabled();
    }
};


} // namespace

TEST_F(AScanGraphs, InitEmptiesTheGraphsWithTheAxesOfTheUnits)
{
    struct Case {
        int units;
        double xMax;
    };
    for (const Case c : {Case{0, 100.0}, Case{1, 4.0}}) {
        const Measurement m = SampleAScan();
        const SurveyMPoint point = SamplePoint("P1", m);
        live(m);
        ASCAN_Logged_UpdateAScanGraph(&point);
        pd.units = c.units;
        ASCAN_InitAScanGraphs();
        for (GraphPlotUI *g : {pages.live->graph, compact, pages.logged->graph}) {
            SCOPED_TRACE(g->objectName().toStdString() + " units " + std::to_string(c.units));
            // Whole numbers on the empty axes, in inches too.
            expectAxis(g->xAxis, 0.0, c.xMax, 0, 10, "x");
            expectAxis(g->yAxis, -10.0, 100.0, 0, 11, "y");
            EXPECT_EQ(g->graphCount(), 0);
            EXPECT_TRUE(g->annotations().isEmpty());
        }
        EXPECT_EQ(tabs->currentIndex(), GRAPH_PAGE_LIVE);
        EXPECT_TRUE(pages.live->cursorReadout->isHidden());
        EXPECT_TRUE(pages.live->logCursorButton->isHidden());
        EXPECT_TRUE(pages.logged->pointReadout->isHidden());
        EXPECT_TRUE(pages.logged->cursorReadout->isHidden());
        EXPECT_FALSE(pages.logged->graph->isEnabled());
        EXPECT_FALSE(pages.logged->cursorsButton->isEnabled());
        EXPECT_TRUE(tabs->isTabEnabled(GRAPH_PAGE_LOGGED));
    }
}

TEST_F(AScanGraphs, InitSwitchesCursorsOffTogetherWithTheirSwitches)
{
    const SurveyMPoint point = SamplePoint("P1", SampleAScan());
    live(SampleAScan());
    ASCAN_Logged_UpdateAScanGraph(&point);
    pages.live->cursorsButton->click();
    pages.logged->cursorsButton->click();
    ASSERT_EQ(pages.live->graph->cursorCount(), 2);
    ASSERT_EQ(pages.logged->graph->cursorCount(), 2);

    ASCAN_InitAScanGraphs();
    ASCAN_Logged_SetControlsDimming(0);
    struct Case {
        const char *what;
        GraphPlotUI *graph;
        QPushButton *button;
        QLabel *readout;
        int (*on)();
    };
    const Case cases[] = {
        {"live", pages.live->graph, pages.live->cursorsButton, pages.live->cursorReadout, ASCAN_Live_GetCursorsOn},
        {"logged", pages.logged->graph, pages.logged->cursorsButton, pages.logged->cursorReadout,
         ASCAN_Logged_GetCursorsOn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.on(), 0);
        EXPECT_EQ(c.graph->cursorCount(), 0);
        EXPECT_EQ(GRAPHPAGES_ButtonColour(c.button), GRAPH_BUTTON_OFF_COLOUR);
        EXPECT_TRUE(c.readout->isHidden());
        // One press brings them back, as the button says.
        c.button->click();
        EXPECT_EQ(c.on(), 1);
        EXPECT_EQ(c.graph->cursorCount(), 2);
        EXPECT_EQ(GRAPHPAGES_ButtonColour(c.button), GRAPH_CURSORS_ON_COLOUR);
        EXPECT_FALSE(c.readout->isHidden());
    }
}

TEST_F(AScanGraphs, LivePlotsTraceMarkersAndRedLine)
{
    Measurement m = SampleAScan();
    EXPECT_EQ(live(m), 0);
    GraphPlotUI *g = pages.live->graph;
    // 10134 ns at 5920 m/s is 29996 um, 30.00 mm at High resolution.
    expectAxis(g->xAxis, 0.0, 30.0, 0, 10, "metric x");
    expectAxis(g->yAxis, -10.0, 100.0, 0, 11, "y");

    QCPGraph *trace = plot(g, "AScan");
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->dataCount(), 640);
    EXPECT_EQ(trace->pen().color(), QColor(0x00, 0xFF, 0x00));
    EXPECT_DOUBLE_EQ(trace->data()->at(320)->key, 15.0);
    EXPECT_DOUBLE_EQ(trace->data()->at(320)->value, m.samples[320] * 100.0 / 255.0);
    EXPECT_EQ(trace->scatterStyle().shape(), QCPScatterStyle::ssNone);

    QCPGraph *red = plot(g, "RedLine");
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(red->dataCount(), 2);
    EXPECT_EQ(red->pen().color(), QColor(0xFF, 0x00, 0x00));
    EXPECT_DOUBLE_EQ(red->data()->at(0)->key, 0.0);
    EXPECT_DOUBLE_EQ(red->data()->at(1)->key, 2.96);
    EXPECT_DOUBLE_EQ(red->data()->at(1)->value, -1.0);

    // Markers 1 and 3 (marker 2's time is 0), at (x, 0) in yellow.
    const QList<QCPItemTracer *> markers = g->annotations();
    ASSERT_EQ(markers.size(), 2);
    EXPECT_DOUBLE_EQ(markers[0]->position->coords().x(), 10.0);
    EXPECT_DOUBLE_EQ(markers[1]->position->coords().x(), 20.0);
    EXPECT_DOUBLE_EQ(markers[0]->position->coords().y(), 0.0);
    for (QCPItemTracer *t : markers) EXPECT_EQ(t->pen().color(), QColor(0xFF, 0xFF, 0x00));

    // In inches the x labels get one decimal.
    m.units = UNITS_IMPERIAL;
    m.velocity = 2330;
    live(m);
    EXPECT_EQ(g->xAxis->numberPrecision(), 1);
    EXPECT_EQ(GraphPlotUI::axisDivisions(g->xAxis), 10);
    EXPECT_DOUBLE_EQ(g->xAxis->range().upper, 1.181);
}

TEST_F(AScanGraphs, LiveUpdatesThatLeaveTheTraceAlone)
{
    const Measurement first = SampleAScan();
    ASSERT_EQ(live(first), 0);
    GraphPlotUI *g = pages.live->graph;
    ASSERT_EQ(pointsOf(g), 640);

    Measurement next = SampleAScan();
    next.nSamples = 100;  // would plot 100 points if it were drawn

    // Without the live A-scan option the controls dim and the trace stays.
    gAppSettings.ulGaugeOptions = 0;
    EXPECT_EQ(live(next), 0);
    EXPECT_TRUE(liveControlsDimmed());
    EXPECT_EQ(pointsOf(g), 640);
    gAppSettings.ulGaugeOptions = GO_LIVE_ASCAN;

    // No samples, or a span that cannot be scaled: nothing changes, the dimming included.
    Measurement none = next;
    none.nSamples = 0;
    EXPECT_EQ(live(none), 0);
    Measurement noSpan = next;
    noSpan.ascanSpan = 0;
    EXPECT_EQ(live(noSpan), 1);
    EXPECT_TRUE(liveControlsDimmed());
    EXPECT_EQ(pointsOf(g), 640);

    // Frozen: the controls come back but the trace stays.
    EXPECT_EQ(live(next, 1), 0);
    EXPECT_TRUE(liveControlsUndimmed());
    EXPECT_EQ(pointsOf(g), 640);

    // No velocity: no x axis to draw on.
    Measurement noVelocity = next;
    noVelocity.velocity = 0;
    EXPECT_EQ(live(noVelocity), 0);
    EXPECT_EQ(pointsOf(g), 640);

    EXPECT_EQ(live(next), 0);
    EXPECT_EQ(pointsOf(g), 100);
}

TEST_F(AScanGraphs, ProbeStateClearsTheLiveGraph)
{
    struct Case {
        std::uint32_t flags;
        bool cleared;
    };
    const Case cases[] = {
        {0, true},                                               // no probe
        {ASCAN_PROBE_PRESENT | ASCAN_PROBE_ZERO_NEEDED, true},   // probe zero needed
        {ASCAN_PROBE_PRESENT | ASCAN_PROBE_FAULT, true},         // probe fault
        {ASCAN_PROBE_PRESENT, false},
        {ASCAN_PROBE_PRESENT | 0x2, false},                      // auto-detection on
    };
    for (const Case &c : cases) {
        live(SampleAScan());
        ASSERT_EQ(pages.live->graph->graphCount(), 2);
        EXPECT_EQ(live(SampleAScan(), 0, c.flags), 0);
        EXPECT_EQ(pages.live->graph->graphCount(), c.cleared ? 0 : 2) << c.flags;
        EXPECT_EQ(pages.live->graph->annotations().isEmpty(), c.cleared) << c.flags;
    }
}

TEST_F(AScanGraphs, SampleCountBeyondTheArrayPlotsOnlyTheArray)
{
    Measurement m = SampleAScan();
    m.nSamples = 1000;
    EXPECT_EQ(live(m), 0);
    EXPECT_EQ(pointsOf(pages.live->graph), 640);
    const SurveyMPoint point = SamplePoint("P1", m);
    ASCAN_Logged_UpdateAScanGraph(&point);
    EXPECT_EQ(pointsOf(pages.logged->graph), 640);
}

TEST_F(AScanGraphs, CompactViewTakesTheLiveTraceInViewModeOne)
{
    pd.viewMode = 1;
    EXPECT_EQ(ASCAN_Live_GetGraphHandle(), compact);
    live(SampleAScan());
    EXPECT_EQ(pointsOf(compact), 640);
    EXPECT_EQ(pages.live->graph->graphCount(), 0);

    pd.viewMode = 0;
    EXPECT_EQ(ASCAN_Live_GetGraphHandle(), pages.live->graph);
    live(SampleAScan());
    pd.viewMode = 1;
    ASCAN_Live_ClearGraph();
    EXPECT_EQ(compact->graphCount(), 0);
    EXPECT_EQ(pages.live->graph->graphCount(), 2);
}

TEST_F(AScanGraphs, LiveCursorsAndReadout)
{
    live(SampleAScan());
    showPage(GRAPH_PAGE_LIVE);
    GraphPlotUI *g = pages.live->graph;
    pages.live->cursorsButton->click();
    EXPECT_EQ(ASCAN_Live_GetCursorsOn(), 1);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.live->cursorsButton), GRAPH_CURSORS_ON_COLOUR);
    double x1, y1, x2, y2;
    ASSERT_TRUE(g->cursorPosition(0, x1, y1));
    ASSERT_TRUE(g->cursorPosition(1, x2, y2));
    EXPECT_DOUBLE_EQ(x1, 1.5);
    EXPECT_DOUBLE_EQ(y1, 5.0);
    EXPECT_DOUBLE_EQ(x2, 28.5);
    EXPECT_DOUBLE_EQ(y2, 95.0);
    EXPECT_EQ(g->cursorColour(0), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(g->cursorColour(1), QColor(0x00, 0xFF, 0xFF));
    EXPECT_FALSE(pages.live->cursorReadout->isHidden());
    EXPECT_EQ(pages.live->cursorReadout->text(), QStringLiteral("c1 =  1.50\nc2 = 28.50\n d = 27.00"));

    // Dragging cursor 1 moves it and refreshes the read-out.
    drag(g, pixelOf(g, 1.5, 5.0), pixelOf(g, 10.0, 50.0));
    ASSERT_TRUE(g->cursorPosition(0, x1, y1));
    EXPECT_NEAR(x1, 10.0, 0.2);
    EXPECT_NEAR(y1, 50.0, 0.5);
    EXPECT_EQ(pages.live->cursorReadout->text(),
              GRAPHPAGES_DisplayText(GRAPHAXES_AScanCursorReadout(0, x1, 28.5)));

    // A new trace and clearing it leave the cursors where they are.
    live(SampleAScan());
    ASCAN_Live_ClearGraph();
    EXPECT_EQ(g->cursorCount(), 2);

    pages.live->cursorsButton->click();
    EXPECT_EQ(g->cursorCount(), 0);
    EXPECT_TRUE(pages.live->cursorReadout->isHidden());
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.live->cursorsButton), GRAPH_BUTTON_OFF_COLOUR);
}

TEST_F(AScanGraphs, FreezeButtonTogglesThePanelDataFlag)
{
    live(SampleAScan());
    pages.live->freezeButton->click();
    EXPECT_EQ(pd.freeze, 1);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.live->freezeButton), ASCAN_FREEZE_ON_COLOUR);
    pages.live->freezeButton->click();
    EXPECT_EQ(pd.freeze, 0);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.live->freezeButton), GRAPH_BUTTON_OFF_COLOUR);

    // A disconnect clears the flag behind the button's back; the next status shows the truth.
    pages.live->freezeButton->click();
    pd.freeze = 0;
    live(SampleAScan(), pd.freeze);
    EXPECT_EQ(GRAPHPAGES_ButtonColour(pages.live->freezeButton), GRAPH_BUTTON_OFF_COLOUR);
}

TEST_F(AScanGraphs, ProbeZeroAndLogCursorButtons)
{
    pages.live->probeZeroButton->click();
    EXPECT_EQ(pd.probeZeroCalls, 1);
    // The log-cursor button stays hidden and does nothing.
    pages.live->logCursorButton->click();
    EXPECT_TRUE(pages.live->logCursorButton->isHidden());
    EXPECT_EQ(pd.probeZeroCalls, 1);
    EXPECT_EQ(pd.freeze, 0);
}

TEST_F(AScanGraphs, LoggedPointShowsPageOneWithItsOwnScale)
{
    Measurement m = SampleAScan();
    m.resolution = RESOLUTION_LOW;
    const SurveyMPoint point = SamplePoint("P-001", m);
    EXPECT_EQ(ASCAN_Logged_UpdateAScanGraph(&point), 0);
    EXPECT_EQ(tabs->currentIndex(), GRAPH_PAGE_LOGGED);
    EXPECT_EQ(pd.loggedAScanActive, 1);
    EXPECT_TRUE(pages.logged->graph->isEnabled());
    EXPECT_TRUE(pages.logged->cursorsButton->isEnabled());
    EXPECT_FALSE(pages.logged->pointReadout->isHidden());
    // 9998 um at Low resolution is 10.0.
    EXPECT_EQ(pages.logged->pointReadout->text(), QStringLiteral("Point Name : P-001\nThickness : 10.0"));

    GraphPlotUI *g = pages.logged->graph;
    // Not rounded to the resolution: 10134 x 5920 / 2e6.
    expectAxis(g->xAxis, 0.0, 29.99664, 0, 8, "x");
    expectAxis(g->yAxis, -10.0, 100.0, 0, 11, "y");
    ASSERT_EQ(g->graphCount(), 1);  // no red line
    EXPECT_EQ(g->graph(0)->pen().color(), QColor(0x33, 0x99, 0xFF));
    EXPECT_EQ(g->annotations().size(), 2);

    Measurement inch = SampleAScan();
    inch.units = UNITS_IMPERIAL;
    inch.velocity = 2330;
    const SurveyMPoint inchPoint = SamplePoint("P-002", inch);
    ASCAN_Logged_UpdateAScanGraph(&inchPoint);
    EXPECT_EQ(g->xAxis->numberPrecision(), 1);
    EXPECT_EQ(GraphPlotUI::axisDivisions(g->xAxis), 8);

    EXPECT_EQ(ASCAN_Logged_ClearGraph(), 0);
    EXPECT_EQ(g->graphCount(), 0);
    EXPECT_TRUE(g->annotations().isEmpty());
    EXPECT_TRUE(pages.logged->pointReadout->isHidden());
    EXPECT_TRUE(pages.logged->pointReadout->text().isEmpty());
}

TEST_F(AScanGraphs, LoggedUpdatesThatChangeNothing)
{
    Measurement m = SampleAScan();
    m.nSamples = 0;
    SurveyMPoint point = SamplePoint("P", m);
    EXPECT_EQ(ASCAN_Logged_UpdateAScanGraph(&point), 0);
    m = SampleAScan();
    m.ascanSpan = 0;
    point = SamplePoint("P", m);
    EXPECT_EQ(ASCAN_Logged_UpdateAScanGraph(&point), 1);
    EXPECT_EQ(tabs->currentIndex(), GRAPH_PAGE_LIVE);
    EXPECT_EQ(pd.loggedAScanActive, 0);
    EXPECT_EQ(pages.logged->graph->graphCount(), 0);
    EXPECT_TRUE(pages.logged->pointReadout->isHidden());
}

TEST_F(AScanGraphs, LoggedCursorReadoutFollowsThePointsUnits)
{
    struct Case {
        int liveUnits;
        int pointUnits;
        std::uint16_t velocity;
        const char *readout;
    };
    const Case cases[] = {
        // 10134 ns at 2330 is 1.18061 in: cursors at 0.05903 and 1.12158.
        {0, UNITS_IMPERIAL, 2330, "c1 =  0.059\nc2 =  1.122\n d =  1.063"},
        {1, UNITS_METRIC, 5920, "c1 =  1.50\nc2 = 28.50\n d = 27.00"},
    };
    for (const Case &c : cases) {
        pd.units = c.liveUnits;
        Measurement m = SampleAScan();
        m.units = c.pointUnits;
        m.velocity = c.velocity;
        const SurveyMPoint point = SamplePoint("P", m);
        ASCAN_Logged_UpdateAScanGraph(&point);
        pages.logged->cursorsButton->click();
        EXPECT_EQ(pages.logged->cursorReadout->text(), QString::fromLatin1(c.readout)) << c.pointUnits;
        pages.logged->cursorsButton->click();
    }
}

TEST_F(AScanGraphs, LiveAScanPicture)
{
    // The page as a person sees it: a 10 mm back-wall echo and its repeat, with cursors on.
    tabs->resize(700, 480);
    showPage(GRAPH_PAGE_LIVE);
    ASSERT_EQ(live(SampleAScan()), 0);
    pages.live->cursorsButton->click();
    QApplication::processEvents();

    const QImage image = pages.live->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString folder = QString::fromStdString(testsupport::ArtifactsFolder());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/ascan_live.png");
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    std::printf("A-scan picture: %s\n", path.toLocal8Bit().constData());

    // The trace is drawn in green, through the echo's peak.
    GraphPlotUI *g = pages.live->graph;
    const QPoint peak = g->mapTo(pages.live, pixelOf(g, 10.0, 50.0).toPoint());
    int green = 0;
    for (int y = g->y(); y < g->y() + g->height(); ++y)
        for (int dx = -3; dx <= 3; ++dx)
            if (const QColor c = image.pixelColor(peak.x() + dx, y);
                c.green() > 150 && c.red() < 100 && c.blue() < 100)
                ++green;
    EXPECT_GT(green, 20);
}

// A status redraws only the plots' layer of the live graph (trace, markers, red line and
// cursors), starting from a picture of the layers beneath it kept from the last whole drawing.
// Whatever it showed before (a trace up to the top edge, other axes, other colours, cursors
// switched on), the graph then shows exactly what it shows drawn whole from nothing.
TEST_F(AScanGraphs, AStatusDrawsWhatAWholeDrawingDraws)
{
    tabs->resize(700, 480);
    showPage(GRAPH_PAGE_LIVE);
    GraphPlotUI *g = pages.live->graph;
    int wholeDrawings = 0;  // replots of the whole graph
    QObject::connect(g, &QCustomPlot::afterReplot, g, [&wholeDrawings] { ++wholeDrawings; });
    const auto picture = [g] {
        QApplication::processEvents();
        return g->grab().toImage();
    };

    Measurement echo = SampleAScan();
    Measurement loud = echo;  // saturated from one end to the other: it touches the top edge
    for (int i = 0; i < 640; ++i) loud.samples[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : 0);
    loud.markers[0] = {5000, 100};
    Measurement inch = echo;
    inch.units = UNITS_IMPERIAL;
    inch.velocity = 2330;

    struct Step {
        const char *what;
        std::function<void()> before;  // what the graph showed first
        bool sameAxes;                 // the status keeps the axes: only its layer is drawn
    };
    QColor background(0x33, 0x33, 0x33);
    const Step steps[] = {
        {"after another trace", [&] {
             live(loud);
             live(echo);
             live(loud);
         }, true},
        {"after other axes", [&] { live(inch); }, false},
        {"after other colours", [&] {
             background = QColor(0x50, 0x10, 0x10);
             g->setColourScheme(QColor(0x20, 0x20, 0x60), background, Qt::yellow, Qt::cyan);
             g->replot();
             live(loud);
         }, true},
        {"with the cursors on", [&] {
             pages.live->cursorsButton->click();
             live(loud);
         }, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        picture();
        wholeDrawings = 0;
        ASSERT_EQ(live(echo), 0);
        const QImage shown = picture();
        EXPECT_EQ(wholeDrawings == 0, step.sameAxes) << wholeDrawings << " whole drawings";
        EXPECT_EQ(QColor(shown.pixel(1, 1)), background);

        // Plots made anew, in new buffers (a new size) drawn whole from nothing.
        g->clearPlotsAndAnnotations();
        const QSize size = g->size();
        g->resize(size.width() + 1, size.height());
        g->resize(size);
        ASSERT_EQ(live(echo), 0);
        EXPECT_TRUE(shown == picture());
    }
}

// The window shows the plots painted between the pictures of the layers beneath and above them;
// QCustomPlot's own drawing (every layer in turn onto one picture) must look the same, on the
// plain colours and on others (a plot area that is not opaque is painted over the background).
TEST_F(AScanGraphs, TheGraphShowsWhatQCustomPlotDraws)
{
    tabs->resize(700, 480);
    showPage(GRAPH_PAGE_LIVE);
    GraphPlotUI *g = pages.live->graph;
    pages.live->cursorsButton->click();
    struct Scheme {
        const char *what;
        QColor plotArea, background;
    };
    const Scheme schemes[] = {
        {"the live colours", QColor(0x40, 0x40, 0x40), QColor(0x33, 0x33, 0x33)},
        {"a see-through plot area", QColor(0x20, 0x20, 0x60, 0x80), QColor(0x50, 0x10, 0x10)},
    };
    for (const Scheme &scheme : schemes) {
        SCOPED_TRACE(scheme.what);
        g->setColourScheme(scheme.plotArea, scheme.background, Qt::white, QColor(0x80, 0x80, 0x80));
        g->replot();
        Measurement m = SampleAScan();
        ASSERT_EQ(live(m), 0);
        QApplication::processEvents();
        m.samples[200] = 250;  // a status that changes only the plots
        ASSERT_EQ(live(m), 0);
        QApplication::processEvents();
        // What the status painted into the window, not a new painting of the whole graph.
        const QPoint at = g->mapTo(g->window(), QPoint(0, 0));
        const QImage shown = g->screen()->grabWindow(g->window()->winId(), at.x(), at.y(), g->width(), g->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = g->toPixmap().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), drawn.size());

        // The tick numbers are drawn from cached pictures in the window and as text here: the
        // plot area and the background beside it are compared, to a rounding of the blending.
        const QRect area = g->axisRect()->rect().adjusted(0, -1, 0, 1);
        int worst = 0, traced = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor a = shown.pixelColor(x, y), b = drawn.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
                if (a.green() > 150 && a.red() < 100) ++traced;
            }
        EXPECT_LE(worst, 2);
        EXPECT_GT(traced, 100) << "no trace";
        EXPECT_EQ(shown.pixelColor(1, 1), drawn.pixelColor(1, 1));
        EXPECT_EQ(shown.pixelColor(1, 1), scheme.background);
    }
}

// The statuses between two A-scans carry the last one again. A status whose A-scan the graph
// already shows paints nothing; any change the graph shows is drawn, and the graph then shows
// exactly what it shows drawn whole from nothing.
TEST_F(AScanGraphs, ARepeatedAScanPaintsNothingAndEveryChangeIsDrawn)
{
    tabs->resize(700, 480);
    showPage(GRAPH_PAGE_LIVE);
    GraphPlotUI *g = pages.live->graph;
    // Paints of the window, not those of taking its picture.
    struct PaintCounter : QObject {
        int paints = 0;
        bool grabbing = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !grabbing) ++paints;
            return false;
        }
    } counter;
    g->installEventFilter(&counter);
    const auto picture = [&] {
        QApplication::processEvents();
        counter.grabbing = true;
        const QImage image = g->grab().toImage();
        counter.grabbing = false;
        return image;
    };
    const auto fromNothing = [&](const Measurement &m, std::uint32_t probe) {
        g->clearPlotsAndAnnotations();
        const QSize size = g->size();
        g->resize(size.width() + 1, size.height());
        g->resize(size);
        live(m, 0, probe);
        return picture();
    };

    const Measurement echo = SampleAScan();
    struct Change {
        const char *what;
        std::function<void(Measurement &)> status;  // what the next status changes
        std::function<void()> user;                 // or what the user does before it
        std::uint32_t probe = ASCAN_PROBE_PRESENT;
    };
    const Change changes[] = {
        {"one sample", [](Measurement &m) { m.samples[300] = static_cast<std::uint8_t>(m.samples[300] + 120); }, {}},
        {"an echo marker", [](Measurement &m) { m.markers[0].time += 1500; }, {}},
        {"an echo marker more", [](Measurement &m) { m.markers[1] = {5000, 90}; }, {}},
        {"the red line", [](Measurement &m) { m.redLineTime += 2000; }, {}},
        {"the units", [](Measurement &m) {
             m.units = UNITS_IMPERIAL;
             m.velocity = 2330;
         }, {}},
        {"the probe taken away", {}, {}, 0},
        {"the cursors switched on", {}, [&] { pages.live->cursorsButton->click(); }},
        {"a cursor dragged", {}, [&] { drag(g, pixelOf(g, 1.5, 5.0), pixelOf(g, 10.0, 50.0)); }},
        {"the cursors switched off", {}, [&] { pages.live->cursorsButton->click(); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_EQ(live(echo), 0);
        const QImage before = picture();
        counter.paints = 0;
        ASSERT_EQ(live(echo), 0);
        EXPECT_TRUE(before == picture());
        EXPECT_EQ(counter.paints, 0) << "the same A-scan painted again";

        Measurement next = echo;
        if (change.status) change.status(next);
        if (change.user) change.user();
        ASSERT_EQ(live(next, 0, change.probe), 0);
        const int paintsBefore = counter.paints;
        const QImage shown = picture();
        EXPECT_GT(counter.paints, paintsBefore) << "the change not painted";
        EXPECT_FALSE(shown == before) << "the change is not shown";
        counter.paints = 0;
        ASSERT_EQ(live(next, 0, change.probe), 0);
        EXPECT_TRUE(shown == picture());
        EXPECT_EQ(counter.paints, 0) << "the changed A-scan painted again";
        EXPECT_TRUE(shown == fromNothing(next, change.probe));
    }
}

TEST(GraphPlotLabels, NumbersThinOutWhenTheAxisIsShort)
{
    struct Case {
        int length, divisions, extent, every;
    };
    const Case cases[] = {
        {380, 10, 20, 1},  // the main window's graph numbers every division
        {160, 10, 20, 2},  // the compact view's: every other one
        {160, 10, 40, 3},
        {40, 11, 13, 5},   // a 40-pixel-high axis of 11 divisions
        {10, 4, 100, 4},   // never fewer than the first number
    };
    for (const Case &c : cases)
        EXPECT_EQ(GRAPHPLOT_LabelEvery(c.length, c.divisions, c.extent), c.every)
            << c.length << " px, " << c.divisions << " divisions, labels " << c.extent << " px";
}

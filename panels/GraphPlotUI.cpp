#include "panels/GraphPlotUI.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// How close (in pixels) to a cursor's lines a press has to be to pick the cursor up.
constexpr double kCursorGrabPixels = 6.0;
constexpr double kAnnotationSize = 9.0;

} // namespace

// --- ticker -----------------------------------------------------------------------------------

double GraphDivisionsTicker::getTickStep(const QCPRange &range) { return range.size() / m_divisions; }

int GraphDivisionsTicker::getSubTickCount(double) { return 0; }

QVector<double> GraphDivisionsTicker::createTickVector(double tickStep, const QCPRange &range)
{
    QVector<double> ticks;
    ticks.reserve(m_divisions + 1);
    for (int i = 0; i <= m_divisions; ++i) {
        double t = range.lower + i * tickStep;
        // A tick that should be 0 but lands a rounding error beside it would print as "-0".
        if (std::fabs(t) < std::fabs(tickStep) * 1e-9) t = 0.0;
        ticks.append(t);
    }
    return ticks;
}

QVector<QString> GraphDivisionsTicker::createLabelVector(const QVector<double> &ticks, const QLocale &locale,
                                                         QChar formatChar, int precision)
{
    QVector<QString> labels = QCPAxisTicker::createLabelVector(ticks, locale, formatChar, precision);
    for (int i = 0; i < labels.size(); ++i)
        if (i % m_labelEvery != 0) labels[i].clear();
    return labels;
}

int GRAPHPLOT_LabelEvery(int axisLength, int divisions, int labelExtent)
{
    if (axisLength <= 0 || divisions <= 0) return 1;
    const double pitch = static_cast<double>(axisLength) / divisions;
    int every = 1;
    // A gap of a few pixels between neighbours keeps them apart to the eye.
    while (every < divisions && every * pitch < labelExtent + 4) ++every;
    return every;
}

// --- plot -------------------------------------------------------------------------------------

GraphPlotUI::GraphPlotUI(QWidget *parent) : QCustomPlot(parent)
{
    // Axis labels always use a decimal point, like every other number the program shows.
    setLocale(QLocale::c());
    for (QCPAxis *axis : {xAxis, yAxis, xAxis2}) {
        axis->setTicker(QSharedPointer<GraphDivisionsTicker>::create());
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(0);
    }
    xAxis2->setVisible(false);
    setSelectionRectMode(QCP::srmNone);
    setColourScheme(QColor(0x40, 0x40, 0x40), QColor(0x33, 0x33, 0x33), Qt::white,
                    QColor(0x80, 0x80, 0x80));
    // The legend is never shown; plots kept out of it cost no legend items to lay out.
    setAutoAddPlottableToLegend(false);
    // A replot draws into the graph's buffers and asks for a paint, which Qt makes together with
    // the labels a status changed: one paint and one flush of the window per status, not one for
    // the graph at once and another for the rest.
    setPlottingHint(QCP::phImmediateRefresh, false);
    // Plots, annotations and cursors are all on the main layer, in the order they were made.
    // Given a buffer of its own, it splits the rest of the graph into a picture of the layers
    // beneath it (background, grid) and one of those above (axes, zoom rectangle), kept until
    // the axes or the size change; a paint lays the plots straight onto the widget between them.
    m_plotLayer = layer(QStringLiteral("main"));
    m_plotLayer->setMode(QCPLayer::lmBuffered);
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        m_axesDrawn = axesNow();
        m_plotsChanged = false;
    });
    // A small graph (the compact view) cannot number every division: thin the numbers out to
    // what the axis length holds, each time before the graph is drawn.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { thinTickLabels(); });
    // The axis lengths are known for certain only once the layout is done (a page shown for the
    // first time, a resize): draw once more when they ask for other spacing than was used.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        if (thinTickLabels()) replot(QCustomPlot::rpQueuedReplot);
    });
}

bool GraphPlotUI::thinTickLabels()
{
    bool changed = false;
    for (QCPAxis *axis : {xAxis, yAxis, xAxis2}) {
        auto ticker = axis->ticker().dynamicCast<GraphDivisionsTicker>();
        if (!ticker) continue;
        const QFontMetrics fm(axis->tickLabelFont());
        const QCPRange r = axis->range();
        int extent = fm.height();
        if (axis->orientation() == Qt::Horizontal) {
            const QString a = QString::number(r.lower, 'f', axis->numberPrecision());
            const QString b = QString::number(r.upper, 'f', axis->numberPrecision());
            extent = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
        }
        const int length = axis->orientation() == Qt::Horizontal ? axisRect()->width() : axisRect()->height();
        const int every = GRAPHPLOT_LabelEvery(length, ticker->divisions(), extent);
        changed = changed || every != ticker->labelEvery();
        ticker->setLabelEvery(every);
    }
    return changed;
}

void GraphPlotUI::setAxisManual(QCPAxis *axis, double min, double max, int precision, int divisions)
{
    if (!axis) return;
    auto ticker = axis->ticker().dynamicCast<GraphDivisionsTicker>();
    // A live graph is given the same scale with every status; setting a number format again
    // would have the next whole drawing measure the tick labels anew.
    if (ticker && ticker->divisions() == divisions && axis->numberFormat() == QLatin1String("f") &&
        axis->numberPrecision() == precision && axis->range().lower == min && axis->range().upper == max)
        return;
    if (!ticker) {
        ticker = QSharedPointer<GraphDivisionsTicker>::create();
        axis->setTicker(ticker);
    }
    ticker->setDivisions(divisions);
    axis->setNumberFormat(QStringLiteral("f"));
    axis->setNumberPrecision(precision);
    axis->setRange(min, max);
}

int GraphPlotUI::axisDivisions(const QCPAxis *axis)
{
    if (!axis) return 0;
    const auto ticker = axis->ticker().dynamicCast<GraphDivisionsTicker>();
    return ticker ? ticker->divisions() : 0;
}

void GraphPlotUI::clearPlotsAndAnnotations()
{
    const QList<QCPItemTracer *> list = annotations();
    if (graphCount() == 0 && list.isEmpty()) return;
    clearGraphs();
    for (QCPItemTracer *item : list) removeItem(item);
    m_plotsChanged = true;
}

QCPGraph *GraphPlotUI::addLinePlot(const QVector<double> &x, const QVector<double> &y, QColor colour,
                                   const QString &name, int width)
{
    QCPGraph *graph = addGraph(xAxis, yAxis);
    graph->setName(name);
    graph->setPen(QPen(colour, width));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    graph->setData(x, y, true);
    m_plotsChanged = true;
    return graph;
}

bool GraphPlotUI::holdsPlots(const QStringList &names, int annotationCount) const
{
    if (graphCount() != names.size() || annotations().size() != annotationCount) return false;
    for (int i = 0; i < graphCount(); ++i)
        if (graph(i)->name() != names[i]) return false;
    // Plots made anew lie above the cursors. Cursors switched on after the plots were made lie
    // above them: the plots are then made anew once, to be drawn as before.
    const QList<QCPLayerable *> order = m_plotLayer->children();
    int lastCursor = -1;
    for (const QPointer<QCPItemTracer> &cursor : m_cursors)
        if (cursor) lastCursor = std::max(lastCursor, static_cast<int>(order.indexOf(cursor.data())));
    for (int i = 0; i < graphCount(); ++i)
        if (order.indexOf(graph(i)) < lastCursor) return false;
    for (QCPItemTracer *annotation : annotations())
        if (order.indexOf(annotation) < lastCursor) return false;
    return true;
}

void GraphPlotUI::setLinePlotData(int index, const QVector<double> &x, const QVector<double> &y, QColor colour)
{
    QCPGraph *plot = graph(index);
    if (!plot) return;
    if (plot->pen().color() != colour) {
        plot->setPen(QPen(colour, plot->pen().width()));
        m_plotsChanged = true;
    }
    const QSharedPointer<QCPGraphDataContainer> held = plot->data();
    bool same = held->size() == x.size() && x.size() == y.size();
    auto point = held->constBegin();
    for (qsizetype i = 0; same && i < x.size(); ++i, ++point) same = point->key == x[i] && point->value == y[i];
    if (same) return;
    plot->setData(x, y, true);
    m_plotsChanged = true;
}

void GraphPlotUI::setAnnotationPosition(int index, double x, double y)
{
    const QList<QCPItemTracer *> list = annotations();
    if (index < 0 || index >= list.size() || list[index]->position->coords() == QPointF(x, y)) return;
    list[index]->position->setCoords(x, y);
    m_plotsChanged = true;
}

GraphPlotUI::AxesDrawn GraphPlotUI::axesNow() const
{
    AxesDrawn a;
    const QCPAxis *axes[3] = {xAxis, yAxis, xAxis2};
    for (int i = 0; i < 3; ++i) {
        a.range[i] = axes[i]->range();
        a.precision[i] = axes[i]->numberPrecision();
        a.divisions[i] = axisDivisions(axes[i]);
        a.visible[i] = axes[i]->visible();
    }
    a.viewport = viewport();
    return a;
}

namespace {

// QCPLayer draws its layerables in order, each clipped and antialiased as it asks. That function
// is protected: it is reached through a type derived from the layer.
struct LayerPainter : QCPLayer {
    static void paint(QCPLayer *layer, QCPPainter *painter)
    {
        void (QCPLayer::*draw)(QCPPainter *) = &LayerPainter::draw;
        (layer->*draw)(painter);
    }
};

} // namespace

bool GraphPlotUI::plotsPaintedDirectly() const
{
    // QCustomPlot gives a buffered layer a buffer of its own and each run of logical layers
    // around it a shared one.
    if (mPaintBuffers.size() != 3 || layerCount() < 3 || layer(0) == m_plotLayer ||
        layer(layerCount() - 1) == m_plotLayer)
        return false;
    for (int i = 0; i < layerCount(); ++i)
        if ((layer(i) == m_plotLayer) != (layer(i)->mode() == QCPLayer::lmBuffered)) return false;
    return true;
}

QRect GraphPlotUI::plotArea() const
{
    for (int i = 0; i < itemCount(); ++i)
        if (!item(i)->clipToAxisRect() || item(i)->clipAxisRect() != axisRect()) return rect();
    // Plots and items clipped to the axis rectangle are drawn one pixel higher than it.
    return axisRect()->rect().adjusted(0, -1, 0, 0) & rect();
}

void GraphPlotUI::paintEvent(QPaintEvent *event)
{
    if (!plotsPaintedDirectly()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    if (mBackgroundBrush.style() != Qt::NoBrush) {
        // An opaque plot-area background, in the picture beneath the plots, covers its part.
        QRegion around = event->region() & mViewport;
        const QBrush plotArea = axisRect()->backgroundBrush();
        if (plotArea.style() == Qt::SolidPattern && plotArea.color().alpha() == 255 && axisRect()->background().isNull())
            around -= axisRect()->rect();
        for (const QRect &r : around) painter.fillRect(r, mBackgroundBrush);
    }
    drawBackground(&painter);
    mPaintBuffers.at(0)->draw(&painter);
    LayerPainter::paint(m_plotLayer, &painter);
    mPaintBuffers.at(2)->draw(&painter);
}

void GraphPlotUI::replotPlots()
{
    // A plot added or removed, or a new size, puts the buffers out of date: the whole graph is
    // drawn anew.
    if (plotsPaintedDirectly() && !hasInvalidatedPaintBuffers() && m_axesDrawn && *m_axesDrawn == axesNow())
        update(plotArea());
    else
        replot();
    m_plotsChanged = false;
}

void GraphPlotUI::replotPlotsIfChanged()
{
    if (m_plotsChanged || !m_axesDrawn || *m_axesDrawn != axesNow() || hasInvalidatedPaintBuffers())
        replotPlots();
}

QCPItemTracer *GraphPlotUI::addAnnotation(double x, double y)
{
    auto *tracer = new QCPItemTracer(this);  // owned by the plot
    tracer->setObjectName(QStringLiteral("Annotation"));
    tracer->setStyle(QCPItemTracer::tsCircle);
    tracer->setSize(kAnnotationSize);
    tracer->position->setType(QCPItemPosition::ptPlotCoords);
    tracer->position->setAxes(xAxis, yAxis);
    tracer->position->setCoords(x, y);
    m_plotsChanged = true;
    return tracer;
}

void GraphPlotUI::setAnnotationColour(QColor colour)
{
    for (QCPItemTracer *item : annotations()) {
        item->setPen(QPen(colour, 2));
        item->setBrush(Qt::NoBrush);
        m_plotsChanged = true;
    }
}

QList<QCPItemTracer *> GraphPlotUI::annotations() const
{
    QList<QCPItemTracer *> list;
    for (int i = 0; i < itemCount(); ++i) {
        auto *tracer = qobject_cast<QCPItemTracer *>(item(i));
        if (!tracer) continue;
        if (std::find(std::begin(m_cursors), std::end(m_cursors), tracer) != std::end(m_cursors))
            continue;
        list.append(tracer);
    }
    return list;
}

void GraphPlotUI::showCursors(QColor colour1, QColor colour2)
{
    removeCursors();
    const QColor colours[kMaxCursors] = {colour1, colour2};
    for (int i = 0; i < kMaxCursors; ++i) {
        auto *cursor = new QCPItemTracer(this);  // owned by the plot
        cursor->setObjectName(QStringLiteral("Cursor%1").arg(i + 1));
        cursor->setStyle(QCPItemTracer::tsCrosshair);
        cursor->setPen(QPen(colours[i], 1));
        cursor->position->setType(QCPItemPosition::ptPlotCoords);
        cursor->position->setAxes(xAxis, yAxis);
        m_cursors[i] = cursor;
    }
    m_plotsChanged = true;
}

void GraphPlotUI::removeCursors()
{
    m_dragged = -1;
    for (QPointer<QCPItemTracer> &cursor : m_cursors) {
        if (cursor) {
            removeItem(cursor.data());
            m_plotsChanged = true;
        }
        cursor = nullptr;
    }
}

int GraphPlotUI::cursorCount() const
{
    return static_cast<int>(std::count_if(std::begin(m_cursors), std::end(m_cursors),
                                          [](const QPointer<QCPItemTracer> &c) { return !c.isNull(); }));
}

bool GraphPlotUI::cursorPosition(int index, double &x, double &y) const
{
    if (index < 0 || index >= kMaxCursors || !m_cursors[index]) return false;
    const QPointF p = m_cursors[index]->position->coords();
    x = p.x();
    y = p.y();
    return true;
}

void GraphPlotUI::setCursorPosition(int index, double x, double y)
{
    if (index < 0 || index >= kMaxCursors || !m_cursors[index] || m_cursors[index]->position->coords() == QPointF(x, y))
        return;
    m_cursors[index]->position->setCoords(x, y);
    m_plotsChanged = true;
}

QColor GraphPlotUI::cursorColour(int index) const
{
    if (index < 0 || index >= kMaxCursors || !m_cursors[index]) return {};
    return m_cursors[index]->pen().color();
}

void GraphPlotUI::setColourScheme(QColor plotArea, QColor background, QColor axes, QColor grid)
{
    setBackground(background);
    m_plotsChanged = true;
    // An opaque background covers the whole widget (its viewport) at every paint: nothing
    // beneath it need be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, background.alpha() == 255);
    axisRect()->setBackground(plotArea);
    for (QCPAxis *axis : {xAxis, yAxis}) {
        axis->setBasePen(QPen(axes));
        axis->setTickPen(QPen(axes));
        axis->setSubTickPen(QPen(axes));
        axis->setTickLabelColor(axes);
        axis->setLabelColor(axes);
        axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
    }
}

int GraphPlotUI::cursorNear(const QPointF &pos) const
{
    int best = -1;
    double bestDistance = kCursorGrabPixels;
    for (int i = 0; i < kMaxCursors; ++i) {
        if (!m_cursors[i]) continue;
        const QPointF p = m_cursors[i]->position->pixelPosition();
        // A crosshair is grabbed anywhere along either of its lines.
        const double d = std::min(std::fabs(p.x() - pos.x()), std::fabs(p.y() - pos.y()));
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void GraphPlotUI::moveDraggedCursor(const QPointF &pos)
{
    if (m_dragged < 0 || !m_cursors[m_dragged]) return;
    const QCPRange xr = xAxis->range();
    const QCPRange yr = yAxis->range();
    const double x = std::clamp(xAxis->pixelToCoord(pos.x()), xr.lower, xr.upper);
    const double y = std::clamp(yAxis->pixelToCoord(pos.y()), yr.lower, yr.upper);
    m_cursors[m_dragged]->position->setCoords(x, y);
    replotPlots();  // the cursors are on the plots' layer
    emit cursorMoved();
}

void GraphPlotUI::mousePressEvent(QMouseEvent *event)
{
    const bool zoomDrag = m_ctrlDragZoom && event->button() == Qt::LeftButton &&
                          (event->modifiers() & Qt::ControlModifier);
    if (!zoomDrag && event->button() == Qt::LeftButton && axisRect()->rect().contains(event->pos())) {
        m_dragged = cursorNear(event->position());
        if (m_dragged >= 0) {
            moveDraggedCursor(event->position());
            event->accept();
            return;
        }
    }
    // Only a CTRL-drag draws the zoom rectangle; any other drag leaves the axes alone.
    setSelectionRectMode(zoomDrag ? QCP::srmZoom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void GraphPlotUI::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged >= 0) {
        moveDraggedCursor(event->position());
        event->accept();
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void GraphPlotUI::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragged >= 0) {
        m_dragged = -1;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void GraphPlotUI::processRectZoom(QRect rect, QMouseEvent *event)
{
    QCustomPlot::processRectZoom(rect, event);
    emit zoomed();
}

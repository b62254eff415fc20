#pragma once
// The graph control of the A-scan and B-scan pages: a QCustomPlot with manually scaled axes that
// keep a fixed number of divisions, up to two cursors the user drags, annotations, and a zoom
// that only a CTRL-drag starts. Widgets only: what is plotted is decided in mainwindow/.

#include <qcustomplot.h>

#include <QColor>
#include <QList>
#include <QPointer>

#include <cstdint>
#include <optional>

// Ticks at both ends of the range and at `divisions` equal steps between them, whatever the
// range, so a zoomed axis keeps its divisions.
class GraphDivisionsTicker : public QCPAxisTicker {
public:
    void setDivisions(int divisions) { m_divisions = divisions > 0 ? divisions : 1; }
    int divisions() const { return m_divisions; }
    // Only every n-th tick (from the first) carries its number; the ticks themselves all stay.
    void setLabelEvery(int n) { m_labelEvery = n > 0 ? n : 1; }
    int labelEvery() const { return m_labelEvery; }

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &locale, QChar formatChar,
                                       int precision) override;

private:
    int m_divisions = 10;
    int m_labelEvery = 1;
};

// How many divisions apart two numbers of an axis must stand so they do not run into each
// other: labels `labelExtent` pixels long (wide on a horizontal axis, high on a vertical one)
// on an axis `axisLength` pixels long with `divisions` divisions.
int GRAPHPLOT_LabelEvery(int axisLength, int divisions, int labelExtent);

class GraphPlotUI : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kMaxCursors = 2;

    explicit GraphPlotUI(QWidget *parent = nullptr);

    // Manual scaling of one axis: range, label decimals and divisions.
    static void setAxisManual(QCPAxis *axis, double min, double max, int precision, int divisions);
    // The divisions of an axis set up by setAxisManual; 0 for any other ticker.
    static int axisDivisions(const QCPAxis *axis);

    // Deletes every plot and annotation; the cursors stay.
    void clearPlotsAndAnnotations();
    // A line plot without point markers.
    QCPGraph *addLinePlot(const QVector<double> &x, const QVector<double> &y, QColor colour,
                          const QString &name, int width = 1);
    // An annotation without caption at (x, y), drawn as a small glyph.
    QCPItemTracer *addAnnotation(double x, double y);
    void setAnnotationColour(QColor colour);
    QList<QCPItemTracer *> annotations() const;

    // A live graph draws the same plots with new data many times a second. When the graph holds
    // exactly these plots (by name, in this order) and this many annotations, drawn above any
    // cursors, the caller may give them their new data in place (setLinePlotData,
    // setAnnotationPosition) instead of deleting and adding them: what is drawn is the same,
    // the objects are kept.
    bool holdsPlots(const QStringList &names, int annotationCount) const;
    void setLinePlotData(int index, const QVector<double> &x, const QVector<double> &y, QColor colour);
    void setAnnotationPosition(int index, double x, double y);
    // Draws a change of the plots, annotations and cursors alone: while the axes and the size are
    // as last drawn, only the plot area is painted again; otherwise the whole graph is drawn.
    void replotPlots();
    // The same, but only when the picture would change: a plot, annotation or cursor was changed
    // through this class since the graph was last drawn, or the axes or the size were. A gauge
    // repeats its last A-scan in every status between two A-scans; drawing the same picture
    // again is work for nothing.
    void replotPlotsIfChanged();

    // Two free cursors (not tied to a plot) in these colours, replacing any there were.
    void showCursors(QColor colour1, QColor colour2);
    void removeCursors();
    int cursorCount() const;
    // Position of cursor `index` (0 or 1) in axis coordinates; false when it does not exist.
    bool cursorPosition(int index, double &x, double &y) const;
    void setCursorPosition(int index, double x, double y);
    QColor cursorColour(int index) const;

    // Lets the user zoom by holding CTRL and dragging a rectangle with the left button.
    void setCtrlDragZoom(bool enabled) { m_ctrlDragZoom = enabled; }
    bool ctrlDragZoom() const { return m_ctrlDragZoom; }

    // Plot area, outer background, axis and label colour, grid colour.
    void setColourScheme(QColor plotArea, QColor background, QColor axes, QColor grid);

signals:
    // The user moved a cursor (the graph's value-changed event).
    void cursorMoved();
    // The user zoomed with a CTRL-drag.
    void zoomed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void processRectZoom(QRect rect, QMouseEvent *event) override;

private:
    // What the axes of the last whole drawing looked like; a plot drawn alone on top of them
    // must find them unchanged.
    struct AxesDrawn {
        QCPRange range[3];
        int precision[3] = {};
        int divisions[3] = {};
        bool visible[3] = {};
        QRect viewport;
        bool operator==(const AxesDrawn &) const = default;
    };
    AxesDrawn axesNow() const;

    // Sets how many ticks apart each axis numbers; true when that changed.
    bool thinTickLabels();
    // Whether the graph's paint buffers are the three paintEvent expects: the layers beneath the
    // plots, the plots' own (never shown), the layers above them.
    bool plotsPaintedDirectly() const;
    // The part of the widget the plots' layer draws in.
    QRect plotArea() const;
    int cursorNear(const QPointF &pos) const;
    void moveDraggedCursor(const QPointF &pos);

    QPointer<QCPItemTracer> m_cursors[kMaxCursors];
    // The layer of the plots, annotations and cursors: painted straight onto the widget, between
    // the pictures of the layers beneath and above it.
    QCPLayer *m_plotLayer = nullptr;
    std::optional<AxesDrawn> m_axesDrawn;
    // Something on the plots' layer changed through this class since it was last drawn.
    bool m_plotsChanged = true;
    int m_dragged = -1;
    bool m_ctrlDragZoom = false;
};

#pragma once
// The three pages of the main window's graph tab control (live A-scan, logged A-scan, B-scan)
// and the compact view's live A-scan graph. Widgets only: mainwindow/AScanGraph and
// mainwindow/BScanGraph fill them and react to their buttons.
//
// Each page places its controls from the size of the tab control that holds it (or from its own
// size when it stands alone), so resizing the tab control lays the page out again.

#include "panels/GraphPlotUI.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

// Page numbers within the graph tab control.
enum GraphPageIndex { GRAPH_PAGE_LIVE = 0, GRAPH_PAGE_LOGGED = 1, GRAPH_PAGE_BSCAN = 2 };

// Control numbers within the pages.
enum LiveAScanPageControl {
    LIVE_ASCAN_GRAPH = 2,
    LIVE_ASCAN_PROBE_ZERO = 3,
    LIVE_ASCAN_LOG_CURSOR = 4,
    LIVE_ASCAN_CURSORS = 5,
    LIVE_ASCAN_FREEZE = 6,
    LIVE_ASCAN_CURSOR_READOUT = 7,
};
enum LoggedAScanPageControl {
    LOGGED_ASCAN_GRAPH = 2,
    LOGGED_ASCAN_CURSORS = 3,
    LOGGED_ASCAN_POINT_READOUT = 4,
    LOGGED_ASCAN_CURSOR_READOUT = 5,
};
enum BScanPageControl {
    BSCAN_GRAPH = 2,
    BSCAN_CURSORS = 3,
    BSCAN_RESET_ZOOM = 4,
    BSCAN_READOUT = 5,
    BSCAN_CURSOR_READOUT = 6,
};

struct GraphPageControlRect {
    int control;
    int x, y, width, height;

    bool operator==(const GraphPageControlRect &) const = default;
};

// Where each control of a page goes, from the width and height of the graph tab control. An
// unknown page gives no rectangles.
std::vector<GraphPageControlRect> GRAPHPAGES_Layout(int page, int tabWidth, int tabHeight);

// Button colours are the buttons' state display, so they are kept readable for the program.
void GRAPHPAGES_SetButtonColour(QPushButton *button, std::uint32_t rgb);
std::uint32_t GRAPHPAGES_ButtonColour(const QPushButton *button);
// Shows a read-out text; a "\r" in it starts a new line, as it does in the program's popups.
void GRAPHPAGES_SetReadoutText(QLabel *label, const std::string &text);
QString GRAPHPAGES_DisplayText(const std::string &text);

class GraphPageUI : public QWidget {
    Q_OBJECT
public:
    GraphPageUI(int page, QWidget *parent);
    int page() const { return m_page; }
    // The control with this number on the page, or null.
    virtual QWidget *control(int number) const = 0;
    // Lays the page out for a tab control of this size.
    void placeControls(int tabWidth, int tabHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    QPushButton *makeButton(const char *objectName, const QString &caption);
    QLabel *makeReadout(const char *objectName);

private:
    int m_page;
};

class LiveAScanPageUI : public GraphPageUI {
    Q_OBJECT
public:
    explicit LiveAScanPageUI(QWidget *parent = nullptr);
    QWidget *control(int number) const override;

    GraphPlotUI *graph;
    QPushButton *probeZeroButton;
    QPushButton *logCursorButton;
    QPushButton *cursorsButton;
    QPushButton *freezeButton;
    QLabel *cursorReadout;
};

class LoggedAScanPageUI : public GraphPageUI {
    Q_OBJECT
public:
    explicit LoggedAScanPageUI(QWidget *parent = nullptr);
    QWidget *control(int number) const override;

    GraphPlotUI *graph;
    QPushButton *cursorsButton;
    QLabel *pointReadout;
    QLabel *cursorReadout;
};

class BScanPageUI : public GraphPageUI {
    Q_OBJECT
public:
    explicit BScanPageUI(QWidget *parent = nullptr);
    QWidget *control(int number) const override;

    GraphPlotUI *graph;
    QPushButton *cursorsButton;
    QPushButton *resetZoomButton;
    QLabel *bscanReadout;
    QLabel *cursorReadout;
};

struct GraphPages {
    LiveAScanPageUI *live = nullptr;
    LoggedAScanPageUI *logged = nullptr;
    BScanPageUI *bscan = nullptr;
};

// Creates the three pages as pages 0, 1 and 2 of `tabs`, with their captions and label colours.
GraphPages GRAPHPAGES_AddToTabControl(QTabWidget *tabs);
// The compact view's live A-scan graph (control 2 of the compact view).
GraphPlotUI *GRAPHPAGES_CreateCompactGraph(QWidget *parent);

#pragma once
// The main window and the compact view: widgets only, placed by absolute geometry (the main
// window computes every rectangle from its size); the behaviour lives in mainwindow/.

#include "panels/ProgressPanelUI.h"

#include <QDialog>
#include <QFrame>
#include <QMainWindow>
#include <QWidget>

#include <functional>
#include <map>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QMenu;
class QMenuBar;

// Events a panel reports to its callback.
enum PanelEvent { EVENT_CLOSE = 1, EVENT_PANEL_SIZE = 2, EVENT_PANEL_MOVE = 3 };

// The vertical bar between the two columns. A drag is offered to `dropRequested` when the mouse
// is released; the bar moves only when that accepts the new position.
class SplitterBar : public QFrame {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget *parent);
    std::function<bool(int newX)> dropRequested;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_pressOffset = 0;
};

class MainPanelUI : public QMainWindow {
    Q_OBJECT
public:
    explicit MainPanelUI(QWidget *parent = nullptr);

    // Receives close, size and move events. Closing never happens by itself: the callback
    // decides (it runs the exit command).
    std::function<void(PanelEvent)> callback;

    QWidget *content = nullptr;      // everything below the menu bar
    SplitterBar *splitter = nullptr; // 2
    QTabWidget *graphTabs = nullptr; // 3
    QLabel *treeHeading = nullptr;   // 4
    QLabel *unitsLabel = nullptr;    // 5
    QLabel *modeLabel = nullptr;     // 6
    QLabel *layerpassLabel = nullptr;// 7
    QLabel *statusText = nullptr;    // 8
    QLabel *logToLabel = nullptr;    // 9
    QLabel *gainLabel = nullptr;     // 10
    QLabel *velocityLabel = nullptr; // 11
    QLabel *reading = nullptr;       // 12
    QPushButton *logButton = nullptr;// 13
    QTreeWidget *recordTree = nullptr;   // 14
    QLabel *statusCount = nullptr;   // 15
    QLabel *statusModel = nullptr;   // 16
    QLabel *statusBattery = nullptr; // 17
    QLabel *statusMode = nullptr;    // 18
    QLabel *statusProbe = nullptr;   // 19
    QLabel *statusSerial = nullptr;  // 20
    QTabWidget *surveyTabs = nullptr;// 21
    QTreeWidget *pointTree = nullptr;    // control 2 of survey tab page 0
    QTreeWidget *bscanTree = nullptr;    // control 2 of survey tab page 2
    QTimer *flashTimer = nullptr;    // 22
    QLabel *readingHeading = nullptr;// 23

    QMenuBar *menus() const;
    // Menu items by their number in the menu bar (see MainPanelUI.cpp for the table).
    QAction *menuItem(int number) const;
    QAction *menuFileExit = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::map<int, QAction *> m_menuItems;
};

class CompactPanelUI : public QWidget {
    Q_OBJECT
public:
    explicit CompactPanelUI(QWidget *parent = nullptr);
    std::function<void(PanelEvent)> callback;

    QLabel *reading = nullptr;      // 3
    QWidget *graphHost = nullptr;   // 2: the live A-scan graph goes in here

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
};

// Panel 8: the download of the records a gauge without a record file list sends in one stream.
class RecordDownloadUI : public ProgressPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_CANCEL = 2,
        CTRL_START = 3,
        CTRL_POINTS_PROGRESS = 4,
        CTRL_RECORDS_PROGRESS = 5,
        CTRL_INACTIVITY_TIMER = 7,
    };
    explicit RecordDownloadUI(QWidget *parent = nullptr);

    QPushButton *cancelButton = nullptr;
    QPushButton *startButton = nullptr;
    QProgressBar *pointsProgress = nullptr;
    QProgressBar *recordsProgress = nullptr;
    QTimer *inactivityTimer = nullptr;

    // Escape presses Cancel.
    void reject() override;
};

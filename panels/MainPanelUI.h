#pragma once
// The main window (panel 5 of MainPanelUI) and the compact view (panel 2): widgets only; the
// behaviour lives in mainwindow/.

#include <QMainWindow>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;

// Events a panel reports to its callback.
enum PanelEvent { EVENT_CLOSE = 1, EVENT_PANEL_SIZE = 2, EVENT_PANEL_MOVE = 3 };

class MainPanelUI : public QMainWindow {
    Q_OBJECT
public:
    explicit MainPanelUI(QWidget *parent = nullptr);

    // Receives the panel's close, size and move events. Closing never happens by itself: the
    // callback decides (it runs the exit command).
    std::function<void(PanelEvent)> callback;

    QAction *menuFileExit = nullptr;
    QLabel *statusText = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
};

class CompactPanelUI : public QWidget {
    Q_OBJECT
public:
    explicit CompactPanelUI(QWidget *parent = nullptr);
    std::function<void(PanelEvent)> callback;

protected:
    void closeEvent(QCloseEvent *event) override;
};

#pragma once
// Panels of the record transfer: widgets only; the behaviour lives in gaugefiles/.
//
// Panel 1, the Record File List: the gauge's record files in a tree with a tick box per file.
// Panel 2, the record transfer progress: per-file and files progress bars, Abort and the
// watchdog timer. The B-scan panels (BScanUI) share both layouts with their own control numbers.
//
// Controls keep the numbers under which the gauge-file modules address them; every widget and
// timer has an object name for tests.

#include "panels/ProgressPanelUI.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// A gauge file list dialog (panel 1 of RecordXferUI and of BScanUI).
class GaugeFileListUI : public QDialog {
    Q_OBJECT
public:
    enum Event {
        EVENT_COMMIT = 1,       // a button was pressed, the check box clicked
        EVENT_CLOSE = 3,        // the window's close box
        EVENT_TIMER_TICK = 4,   // the list time-out timer
        EVENT_LEFT_CLICK = 5,   // a row of the tree, with its column
        EVENT_RIGHT_CLICK = 6,
    };
    // The control number of each role; 0 where the panel has no such control.
    struct Controls {
        int selectAll;
        int refresh;
        int transfer;
        int close;
        int tree;
        int count;
        int timer;
        int deleteBox;
    };

    const Controls controls;

    // Buttons, the check box and the timer.
    std::function<void(int control, int event)> controlCallback;
    // Clicks in the tree: the row's position (from 0) and the column; -1 for no row.
    std::function<void(int event, int row, int column)> treeCallback;
    // Without a panel callback the close box rejects the dialog.
    std::function<void(int event)> panelCallback;

    QPushButton *selectAllButton = nullptr;  // records only
    QPushButton *refreshButton = nullptr;
    QPushButton *transferButton = nullptr;
    QPushButton *closeButton = nullptr;
    QTreeWidget *tree = nullptr;
    QLabel *countText = nullptr;
    QTimer *timer = nullptr;
    QCheckBox *deleteBox = nullptr;

    // Escape counts as the close box.
    void reject() override;

protected:
    GaugeFileListUI(const Controls &controls, const QString &objectName, const QString &title,
                    const QString &deleteText, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;

private:
    void report(int control, int event);
};

class RecordFileListUI : public GaugeFileListUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_SELECT_ALL = 2,
        CTRL_REFRESH = 3,
        CTRL_TRANSFER = 4,
        CTRL_CLOSE = 5,
        CTRL_TREE = 6,
        CTRL_COUNT = 7,
        CTRL_TIMER = 8,
        CTRL_DELETE = 9,
    };
    explicit RecordFileListUI(QWidget *parent = nullptr);
};

// A transfer progress panel (panel 2 of RecordXferUI and of BScanUI; the same control numbers on
// both).
class GaugeTransferUI : public ProgressPanelUI {
    Q_OBJECT
public:
    enum Control {
        CTRL_FILE_PROGRESS = 2,
        CTRL_FILES_PROGRESS = 3,
        CTRL_ABORT = 4,
        CTRL_WATCHDOG = 5,
    };

    QProgressBar *fileProgress = nullptr;
    QProgressBar *filesProgress = nullptr;
    QPushButton *abortButton = nullptr;
    QTimer *watchdog = nullptr;

    // Escape counts as the close box, which aborts the transfer.
    void reject() override;

protected:
    GaugeTransferUI(const QString &objectName, const QString &title, QWidget *parent);
};

class RecordTransferUI : public GaugeTransferUI {
    Q_OBJECT
public:
    explicit RecordTransferUI(QWidget *parent = nullptr);
};

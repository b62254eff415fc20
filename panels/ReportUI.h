#pragma once
// Panels of the report popups: widgets only; the behaviour lives in reports/.
//
// Panel 1: the report progress popup: 2 progress bar (its label shows the stage), 3 Cancel.
// Panel 3: the PDF report options: 2 OK, 3 Cancel, 4 B-scan graphs, 5 A-scan graphs.
// Panel 2: the CSV report options. Controls keep their panel numbers so the report module can
// address them as it always has: 2 OK, 3 Cancel, 4 one file per record, 6 table layout,
// 7 list layout. Every widget has an object name for tests.

#include <QDialog>

#include <functional>
#include <map>

class QAbstractButton;
class QCheckBox;
class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// What the two report option popups share: OK (2) and Cancel (3) below tick boxes and choices
// addressed by their control numbers. A button press reaches the control callback as
// EVENT_COMMIT, a change of a tick box or choice (the user's or the program's) as
// EVENT_VALUE_CHANGED; the close box and Escape reach the panel callback as EVENT_CLOSE (without
// one they reject the dialog).
class ReportOptionsUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_OK = 2, CTRL_CANCEL = 3 };
    enum Event {
        EVENT_COMMIT = 1,        // a button was pressed
        EVENT_VALUE_CHANGED = 2, // a check box or choice changed, by the user or the program
        EVENT_CLOSE = 3,         // the window's close box
    };

    // Escape: what the close box does.
    void reject() override;

    std::function<void(int control, int event)> controlCallback;
    std::function<void(int event)> panelCallback;

    // Value of a check box or choice: 1 ticked, 0 not; 0 for any other control.
    int value(int control) const;
    // Sets a check box or choice; a change reports EVENT_VALUE_CHANGED like a user's.
    void setValue(int control, int value);

    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

protected:
    ReportOptionsUI(const QString &objectName, const QString &title, QWidget *parent);
    // Makes a check box or choice control n.
    template <typename B> B *addChoice(int control, B *button)
    {
        registerChoice(control, button);
        return button;
    }
    // OK and Cancel, made after the choices so that Tab reaches the choices first; the caller
    // places the row last.
    QHBoxLayout *makeButtons();
    void closeEvent(QCloseEvent *event) override;

private:
    void registerChoice(int control, QAbstractButton *button);
    void report(int control, int event);
    std::map<int, QAbstractButton *> m_choices;
};

// Panel 2.
class ReportCSVOptionsUI : public ReportOptionsUI {
    Q_OBJECT
public:
    // OK and Cancel are the base's.
    enum Control {
        CTRL_ONE_FILE_PER_RECORD = 4,
        CTRL_TABLE_LAYOUT = 6,
        CTRL_LIST_LAYOUT = 7,
    };

    explicit ReportCSVOptionsUI(QWidget *parent = nullptr);

    QCheckBox *oneFilePerRecord = nullptr;
    QRadioButton *tableLayout = nullptr;
    QRadioButton *listLayout = nullptr;
};

// Panel 3.
class ReportPDFOptionsUI : public ReportOptionsUI {
    Q_OBJECT
public:
    // OK and Cancel are the base's.
    enum Control {
        CTRL_BSCAN_GRAPHS = 4,
        CTRL_ASCAN_GRAPHS = 5,
    };

    explicit ReportPDFOptionsUI(QWidget *parent = nullptr);

    QCheckBox *bscanGraphs = nullptr;
    QCheckBox *ascanGraphs = nullptr;
};

// Shown without a modal loop of its own: the report keeps running and processes events at each
// step, which is when a press of Cancel arrives.
class ReportProgressUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_PROGRESS = 2, CTRL_CANCEL = 3 };
    enum Event { EVENT_COMMIT = 1, EVENT_CLOSE = 3 };

    explicit ReportProgressUI(QWidget *parent = nullptr);

    std::function<void(int control, int event)> controlCallback;
    std::function<void(int event)> panelCallback;

    QProgressBar *progress = nullptr;
    QLabel *stage = nullptr;  // the progress bar's label
    QPushButton *cancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;  // Escape behaves like the close box
};

#pragma once
// What the progress popups of the gauge transfers share (the record download and the file
// transfers): labelled progress bars above a row of buttons, and a timer, each addressed by its
// control number. A button press reaches the control callback as EVENT_COMMIT, the timer as
// EVENT_TIMER_TICK; the close box reaches the panel callback as EVENT_CLOSE (without one it
// rejects the dialog). Escape is each panel's own.

#include <QDialog>

#include <functional>
#include <map>

class QCloseEvent;
class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;
class QPushButton;
class QTimer;

class ProgressPanelUI : public QDialog {
    Q_OBJECT
public:
    enum Event {
        EVENT_COMMIT = 1,
        EVENT_CLOSE = 3,
        EVENT_TIMER_TICK = 4,
    };

    std::function<void(int control, int event)> controlCallback;
    std::function<void(int event)> panelCallback;

    // Progress bars: values are kept within the bar's range, so a count beyond the announced
    // maximum shows a full bar.
    void setMaximum(int control, int maximum);
    void setValue(int control, int value);
    int value(int control) const;
    int maximum(int control) const;

protected:
    ProgressPanelUI(const QString &objectName, const QString &title, QWidget *parent);
    // In the order they are shown: bars top to bottom, buttons left to right (after a stretch).
    QProgressBar *addBar(int control, const QString &label, const QString &objectName);
    QPushButton *addButton(int control, const QString &text, const QString &objectName);
    QTimer *addTimer(int control, const QString &objectName);
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *bar(int control) const;
    std::map<int, QProgressBar *> m_bars;
    QVBoxLayout *m_rows = nullptr;     // the bars, then the row of buttons, which stays last
    QHBoxLayout *m_buttons = nullptr;
};

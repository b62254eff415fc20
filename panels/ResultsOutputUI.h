#pragma once
// The results output setup panel: widgets only; the behaviour lives in
// mainwindow/ResultsOutputSetup. Controls keep their panel numbers: 2 enable, 3 COM port,
// 4 port test, 5 port test result, 6 baud rate, 7 hardware handshake, 8 start character,
// 9 separator, 10 terminator, 11 to 15 the include switches (validity, thickness, units,
// velocity, mode), 16 test line, 17 OK, 18 Cancel, 19 Defaults, 21 the settings group, 26 the
// include group. Every widget has an object name for tests.

#include <QDialog>

#include <functional>
#include <map>

class QWidget;

class ResultsOutputUI : public QDialog {
    Q_OBJECT
public:
    enum Control {
        CTRL_ENABLE = 2,
        CTRL_COM_PORT = 3,
        CTRL_TEST_PORT = 4,
        CTRL_TEST_RESULT = 5,
        CTRL_BAUD_RATE = 6,
        CTRL_HANDSHAKE = 7,
        CTRL_START_CHAR = 8,
        CTRL_SEPARATOR = 9,
        CTRL_TERMINATOR = 10,
        CTRL_INCLUDE_VALIDITY = 11,
        CTRL_INCLUDE_THICKNESS = 12,
        CTRL_INCLUDE_UNITS = 13,
        CTRL_INCLUDE_VELOCITY = 14,
        CTRL_INCLUDE_MODE = 15,
        CTRL_TEST_LINE = 16,
        CTRL_OK = 17,
        CTRL_CANCEL = 18,
        CTRL_DEFAULTS = 19,
        CTRL_SETTINGS_GROUP = 21,
        CTRL_INCLUDE_GROUP = 26,
    };
    enum Event { EVENT_COMMIT = 1, EVENT_CLOSE = 3 };

    explicit ResultsOutputUI(QWidget *parent = nullptr);

    std::function<void(int control, int event)> controlCallback;
    std::function<void(int event)> panelCallback;

    // Switches: 1/0; port and baud rate: the number; character controls: the character code
    // (0 for no start character). A character not among the choices is added to them.
    int value(int control) const;
    void setValue(int control, int value);
    void setText(int control, const QString &text);
    QString text(int control) const;
    void setDimmed(int control, bool dimmed);
    QWidget *control(int control) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::map<int, QWidget *> m_controls;
};

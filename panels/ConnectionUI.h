#pragma once
// Panels of the Connect menu: widgets only; the behaviour lives in mainwindow/ConnectionPanels.
//
// AutoDetectUI: 2 the close button, 3 the stop button, 4 the text box, 5 the port indicator.
// ConnectionSettingsUI: 2 the auto switch, 3 the COM port, 4 the baud rate, 5 the gauge type,
// 6 Cancel, 7 OK. Every widget has an object name for tests.

#include "panels/NumberedPanel.h"

class AutoDetectUI : public NumberedPanel {
    Q_OBJECT
public:
    enum Control { CTRL_CLOSE = 2, CTRL_STOP = 3, CTRL_TEXT = 4, CTRL_PORT = 5 };
    explicit AutoDetectUI(QWidget *parent = nullptr);

    void resetText(const QString &text);
    // Appends text; a "\r" starts a new line.
    void appendText(const QString &text);
    QString text() const { return NumberedPanel::text(CTRL_TEXT); }
    void showPort(int port, bool open);
};

class ConnectionSettingsUI : public NumberedPanel {
    Q_OBJECT
public:
    enum Control {
        CTRL_AUTO = 2,
        CTRL_COM_PORT = 3,
        CTRL_BAUD = 4,
        CTRL_GAUGE_TYPE = 5,
        CTRL_CANCEL = 6,
        CTRL_OK = 7,
    };
    explicit ConnectionSettingsUI(QWidget *parent = nullptr);
};

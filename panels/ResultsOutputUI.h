#pragma once
// The results output setup panel: widgets only; the behaviour lives in
// mainwindow/ResultsOutputSetup. Controls keep their panel numbers: 2 enable, 3 COM port,
// 4 port test, 5 port test result, 6 baud rate, 7 hardware handshake, 8 start character,
// 9 separator, 10 terminator, 11 to 15 the include switches (validity, thickness, units,
// velocity, mode), 16 test line, 17 OK, 18 Cancel, 19 Defaults, 21 the settings group, 26 the
// include group. Every widget has an object name for tests.

#include "panels/NumberedPanel.h"

class ResultsOutputUI : public NumberedPanel {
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
    explicit ResultsOutputUI(QWidget *parent = nullptr);
};

#pragma once
// The Connect menu's popups: the gauge scan and the connection settings dialog.

#include "data/AppSettings.h"

#include <memory>

class AutoDetectPortIO;

// Runs the modal scan popup until the user closes it (or a found gauge has been shown for 2 s).
// The result is read with AutoDetectGauge_GetGaugeType/ComPort/BaudRate (link/AutoDetectGauge.h).
// `io` replaces the real COM ports (tests). Returns 0.
int AutoDetectGauge(std::shared_ptr<AutoDetectPortIO> io = nullptr);

// The modal connection settings dialog on a copy of *settings: 0 after OK (*settings updated,
// handshake and transmit enable following the gauge type), 1 after Cancel or the close box
// (*settings untouched).
int ConnectionSettings_DisplayPanel(ConnectionSettings *settings);
// 115200 for types 1, 3, 9, 11, 12 and 15; 460800 for 5, 6 and 10; 2400 for any other value.
int ConnectionSettings_DefaultBaudForType(int gaugeType);

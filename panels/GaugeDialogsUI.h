#pragma once
// The panels of the small gauge dialogs: widgets and their control numbers only; the behaviour
// lives in mainwindow/GaugeDialogs.

#include "panels/NumberedPanel.h"

// Gauge settings: 2 power mode ring, 3 OK, 4 Cancel.
NumberedPanel *GAUGEDIALOGSUI_GaugeSettings(QWidget *parent);
// Gauge status: 4 depth, 5 operating time, 6 temperature, 7 humidity, 8 gauge type, 9 gauge id,
// 10 gauge word A, 11 gauge word B, 12 firmware version, 13 serial number (read-only texts);
// 2 Refresh, 3 Close.
NumberedPanel *GAUGEDIALOGSUI_GaugeStatus(QWidget *parent);
// Calibration: 2 measured thickness (text), 3 known thickness (numeric), 4 Calibrate,
// 5 velocity (numeric), 6 OK, 7 Cancel, 8 message text.
NumberedPanel *GAUGEDIALOGSUI_Calibration(QWidget *parent);
// File locations: 2 PDF report folder, 3 Excel report folder, 5 Excel template folder; 4, 6, 7
// their browse buttons; 9 OK, 8 Cancel.
NumberedPanel *GAUGEDIALOGSUI_FileLocations(QWidget *parent);
// Measurement settings: 2 units ring, 3 measure mode ring, 4 manual gain (dB), 5 velocity
// (real), 6 material ring, 7 Layerpass toggle, 8 A-scan range ring, 9 probe type ring, 10 OK,
// 11 Cancel, 12 probe auto-detection switch, 13 gain mode switch.
NumberedPanel *GAUGEDIALOGSUI_MeasurementSettings(QWidget *parent);
// Probe settings: 2 (dimmed), 3 measure mode ring (dimmed), 4 probe gain A, 5 probe gain B,
// 6 a read-only figure, 7 OK, 8 Cancel.
NumberedPanel *GAUGEDIALOGSUI_ProbeSettings(QWidget *parent);

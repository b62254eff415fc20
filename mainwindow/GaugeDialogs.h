#pragma once
// The small modal dialogs of the Gauge and Setup menus: the gauge's power mode, the gauge's
// status, the velocity calibration and the report folders.

#include "link/PanelData.h"

#include <string>

int GaugeSettings_DisplayPanel();
int GaugeStatus_DisplayPanel();
int Calibration_DisplayPanel();
// 0 after OK (the settings' folders replaced), 1 after Cancel or the close box.
int SetFileLocations_DisplayPanel();

// The gauge status texts for controls 4 to 13 (index = control number; empty: the field keeps
// what it shows) from a PanelData record and the gauge options.
struct GaugeStatusTexts {
    std::string field[14];
};
GaugeStatusTexts GaugeStatus_Texts(const PanelData &pd, unsigned options);
// Which of the identity fields 8 to 13 are enabled for a configured gauge type (index = control).
struct GaugeStatusEnabled {
    bool field[14] = {};
};
GaugeStatusEnabled GaugeStatus_Enabled(int gaugeType, unsigned options);

// The velocity a known thickness and an echo time give, clamped to the units' range: in inch
// units in/us (0.039 to 0.3543), in mm m/s (1000 to 9000). `clamped` is -1 below, +1 above, 0.
double Calibration_Velocity(double knownThickness, double echoTimeNs, int units, int *clamped);

#pragma once
// The measurement settings and probe settings dialogs. Neither talks to the gauge: on OK each
// changed setting goes to its PanelData setter, which stores it and sends it while the gauge is
// connected. While a dialog is open the gauge's status records are dropped (UI mode held);
// however it is closed (OK, Cancel, Escape, the close box) the readings are live again.

#include <functional>
#include <string>
#include <utility>
#include <vector>

int MeasurementSettings_DisplayPanel();
int ProbeSettings_DisplayPanel();

// Where the material ring's entries come from: (name, velocity in m/s) in list order.
using MaterialSource = std::function<std::vector<std::pair<std::string, double>>()>;
void MeasurementSettings_SetMaterialSource(MaterialSource source);

// The measure modes a gauge type offers with a probe configuration (ProbeConfigurationEnum).
std::vector<int> MeasurementSettings_ModeItems(int gaugeType, int probeConfiguration);
// The A-scan range ring for a gauge type and units: (label, AScanRangeEnum value).
std::vector<std::pair<std::string, int>> MeasurementSettings_AScanRangeItems(int gaugeType, int units,
                                                                             bool startOptionBit0);
// The probe types offered for the connected gauge's type (empty: the ring is hidden).
std::vector<int> MeasurementSettings_ProbeTypeItems(int connectedGaugeType);
// The velocity numeric's value when the units ring changes (m/s <-> in/us).
double MeasurementSettings_ConvertVelocity(double velocity, int toUnits);
// The message that refuses a velocity outside the gauges' range, in the dialog's units.
const char *MeasurementSettings_VelocityRangeText(int units);

#pragma once
// Thickness, time and velocity conversions and the clamps that turn raw gauge values into the
// program's enums.
//
// A reading is kept as its echo time with units, velocity and resolution. Its thickness is
// always derived by the same fixed-point arithmetic (thickness x 1000, rounded to the step of
// the resolution), so the screen, the survey file, the reports and the gauge agree.
//
// The functions that return text hand back a module-level buffer that the next call of the same
// function overwrites: use them from the main thread only. Everything else is pure.

#include "data/Measurement.h"

#include <cstdint>

constexpr int THICKNESS_TEXT_LEN = 8;

// A thickness ready for display (in memory only).
struct ThicknessValueObj {
    std::int32_t lTime = 0;             // round-trip echo time, ns
    std::int32_t eUnits = 0;            // UnitsModeEnum
    std::int32_t lThkx1000 = 0;         // um, or thousandths of an inch
    double dThk = 0;                    // lThkx1000 / 1000.0, in mm or inches
    char acText[THICKNESS_TEXT_LEN] = {}; // CONVERT_Valuex1000ToString of lThkx1000
};

// --- thickness and time -----------------------------------------------------------------------

// Thickness x 1000 of an echo time, rounded to the resolution's step (metric 100/50/10 um,
// imperial 5/2/1 thousandths; an unknown resolution counts as Low). Saturates at the int32
// limits for times no gauge produces.
std::int32_t CONVERT_TimeToThkx1000(std::int32_t timeNs, std::int32_t units, std::uint16_t velocity,
                                    std::int32_t resolution);
// Decimals shown: 3 for imperial; metric 2 for Med and High, else 1.
int CONVERT_ResolutionToPrecision(std::int32_t units, std::int32_t resolution);
// Writes the display text of a thickness x 1000 into `text` (THICKNESS_TEXT_LEN bytes): the
// units digit always, then exactly the precision's decimals, no further rounding. Values that
// do not fit the display (negative, or from 1000 mm / 100 in up) give pcTEXT_Unknown.
void CONVERT_Valuex1000ToString(char *text, std::int32_t units, std::int32_t valuex1000,
                                std::int32_t resolution);
ThicknessValueObj *CONVERT_TimeToThicknessValueObj(std::int32_t timeNs, std::int32_t units,
                                                   std::uint16_t velocity, std::int32_t resolution,
                                                   ThicknessValueObj *out);
ThicknessValueObj *CONVERT_MeasurementToThicknessValueObj(const Measurement *m,
                                                          ThicknessValueObj *out);
// Another echo time (an echo marker) with m's units, velocity and resolution.
ThicknessValueObj *CONVERT_EchoTimeValueUsingMeasurementToThicknessValueObj(
    std::int32_t timeNs, const Measurement *m, ThicknessValueObj *out);
double CONVERT_TimensToThicknessValueDbl(std::int32_t timeNs, const Measurement *m);
// Round-trip time of a thickness, to the nearest ns; the velocity is first limited to its
// valid range (1000..9000 m/s, 390..3543 imperial).
std::int32_t CONVERT_ThicknesstoNsTime(double thickness, std::int32_t units, std::uint16_t velocity);
// The same from a thickness x 1000, with the velocity as given; 0 for velocity 0.
std::int32_t CONVERT_Thkx1000toNsTime(std::int32_t valuex1000, std::int32_t units,
                                      std::uint16_t velocity);
// Gauge time (seconds from 2000-01-01) to calendar time (from 1900-01-01), modulo 2^32.
std::uint32_t CONVERT_ZELTimeToANSICTime(std::uint32_t gaugeTime);

// --- velocity and other values ----------------------------------------------------------------

double CONVERT_VelocityToDouble(std::uint16_t velocity, std::int32_t units);
// The texts below live in a buffer of the calling thread, valid until its next call.
const char *CONVERT_VelocityToString(std::uint16_t velocity, std::int32_t units);
// Rounded to the stored form; saturates at 0 and 65535.
std::uint16_t CONVERT_VelocityDoubleToUI16(double velocity, std::int32_t units);
const char *CONVERT_RefMinRealToString(double value, std::int32_t units);
// 1 when v lies in the imperial range 0.039..0.3543 in/us, else 0.
int CONVERT_GetVelocityUnits(double velocity);
double CONVERT_CoerceVelocityRange(double velocity);
// Whether every gauge takes this velocity in these units: 1000 to 9000 m/s (units 0), 0.039 to
// 0.3543 in/us (units 1), bounds included.
bool CONVERT_VelocityInRange(double velocity, std::int32_t units);
const char *CONVERT_TempCompToString(std::int32_t degrees);
int CONVERT_UnitsToMeasurementPrecision(std::int32_t units);
// Velocity in m/s or in/us (not the stored ten-thousandths) from one unit system to another.
double CONVERT_VelocityUnitsDbl(double velocity, std::int32_t from, std::int32_t to);
// Stored velocity from one unit system to another; saturates at 65535.
std::uint16_t CONVERT_VelocityUnits(std::uint16_t velocity, std::int32_t from, std::int32_t to);

// --- clamps of raw gauge values -----------------------------------------------------------------
// Each passes a value that names an enum entry and gives 0 for anything else, so a gauge's odd
// byte can never index a text table.

std::int32_t CONVERT_ToTessaraGaugeTypeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraProbeTypeEnum(std::int32_t value);
// Also maps 0 to 4 (Auto).
std::int32_t CONVERT_ToTessaraMeasureModeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraUnitsModeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraResolutionModeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraLayerpassModeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraValidMeasurementEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraMPointTypeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraValueTypeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraMPointSourceEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraLogSourceEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraGroupProtectionStateEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraGridTypeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraRecordTypeEnum(std::int32_t value);
std::int32_t CONVERT_ToTessaraRectifyModeEnum(std::int32_t value);

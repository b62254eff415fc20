#include "data/TextStrings.h"

const char *const apcTEXT_GaugeType[GAUGE_TYPE_COUNT + 1] = {
    "--",       "NERIT-A", "ZEL-VOSK", "KIRSO-A", "ZEL-VARN", "ZELTA",  "ZEL-ORBI", "DRAV-MO",
    "DRAV-PIK", "NERIT-B", "ZEL-QUAT", "LUNTA-B", "ZELDRA",   "WENZO-A", "ZELMO",   "ZELPIK",
    nullptr,
};

const char *const apcTEXT_GaugeTypeName[GAUGE_TYPE_COUNT + 1] = {
    "--",           "NERIT",        "ZEL-VOSK", "KIRSO-A", "ZEL-VARN", "Vorlane Alto",
    "Vorlane Orbi", "Submersa",     "DRAV-PIK", "NERIT",   "Vorlane Quat", "LUNTA",
    "SONDA",        "Floodra",      "Submersa", "ZEL-TOR", nullptr,
};

const char *const apcTEXT_ProbeType[PROBE_TYPE_COUNT + 1] = {
    "---",   "PX-01", "PX-02", "PX-03", "PX-04", "PX-05", "PX-06", "PX-07", "PX-08",
    "PX-09", "PX-10", "PX-11", "PX-12", "PX-13", "PX-14", "PX-15", "PX-16", nullptr,
};

const char *const apcTEXT_ProbeStatus[4] = {"Zero Probe", "Probe Fault", "No Probe", nullptr};

const char *const apcTEXT_MeasureMode[MEASURE_MODE_COUNT + 1] = {
    "-", "Single Echo", "Echo-Echo", "Multiple Echo", "Auto SE/EE/ME", nullptr,
};
const char *const apcTEXT_MeasureModeShort[MEASURE_MODE_COUNT + 1] = {
    "--", "SE", "EE", "ME", "AU", nullptr,
};

const char *const apcTEXT_Units[UNITS_COUNT + 1] = {"mm", "Inch", nullptr};
const char *const apcTEXT_UnitsShort[UNITS_COUNT + 1] = {"mm", "in", nullptr};

const char *const apcTEXT_ResolutionMode[RESOLUTION_COUNT + 1] = {"Low", "Med", "High", nullptr};

const char *const apcTEXT_Layerpass[LAYERPASS_COUNT + 1] = {"", "Layerpass", nullptr};
const char *const apcTEXT_LayerpassOnOff[LAYERPASS_COUNT + 1] = {"Off", "On", nullptr};

const char *const apcTEXT_MPointType[MPOINT_TYPE_COUNT + 1] = {"Normal", "Radial", nullptr};

const char *const apcTEXT_ValueType[VALUE_TYPE_COUNT + 1] = {
    "--", "Valid", "Obstructed", "No reading", nullptr,
};
const char *const apcTEXT_ValueTypeShort[VALUE_TYPE_COUNT + 1] = {
    "--", "Val", "Obs", "NoR", nullptr,
};

const char *const apcTEXT_MPointSource[MPOINT_SOURCE_COUNT + 1] = {
    "Spot Thickness", "B-Scan", nullptr,
};

const char *const apcTEXT_LogSource[LOG_SOURCE_COUNT + 1] = {"Gauge", "Tessara", "Cursors", nullptr};

const char *const apcTEXT_GroupProtect[GROUP_PROTECTION_COUNT + 1] = {
    "Open", "Uploaded", "Protected", nullptr,
};
const char *const apcTEXT_LockedState[3] = {"Open", "Protected", nullptr};

const char *const apcTEXT_GridType[GRID_TYPE_COUNT + 1] = {
    "RD,RD", "LD,LD", "RU,RU", "LU,LU", "DR,DR", "DL,DL", "UR,UR", "UL,UL",
    "RD,LD", "LD,RD", "RU,LU", "LU,RU", "UR,DR", "UL,DL", "DR,UR", "DL,UL",
    nullptr,
};

const char *const apcTEXT_GridTypeLong[GRID_TYPE_COUNT + 1] = {
    "Right Down, Right Down",
    "Left Down, Left Down",
    "Right Up, Right Up",
    "Left Up, Left Up",
    "Down Right, Down Right",
    "Down Left, Down Left",
    "Up Right, Up Right",
    "Up Left, Up Left",
    "Right Down, Left Down",
    "Left Down, Right Down",
    "Right Up, Left Up",
    "Left Up, Right Up",
    "Up Right, Down Right",
    "Up Left, Down Left",
    "Down Right, Up Right",
    "Down Left, Up Left",
    nullptr,
};

const char *const apcTEXT_RecordType[RECORD_TYPE_COUNT + 1] = {
    "--", "Linear", "Grid 2D", "Template", "Multipoint", nullptr,
};

const char *const apcTEXT_RectifyMode[RECTIFY_MODE_COUNT + 1] = {
    "---", "RF", "FW", "+HW", "-HW", nullptr,
};

const char *const apcTEXT_UserFieldType[USER_FIELD_TYPE_COUNT + 1] = {
    "Text", "Numeric", "Date DMY", "Date MDY", "List", "Yes/No", nullptr,
};

const char *const apcTEXT_ManualGainCtrl[3] = {"Gain", "Auto", nullptr};

const char *const pcTEXT_Yes = "Yes";
const char *const pcTEXT_No = "No";
const char *const pcTEXT_Non = "Non";
const char *const pcTEXT_Unknown = "?";

const char *TEXT_GetAppName() { return "Tessara"; }

const char *TEXT_LockedState(std::int32_t protectionState)
{
    return apcTEXT_LockedState[protectionState == GROUP_PROTECTED ? 1 : 0];
}

#pragma once
// The enums of the survey data and their display texts.
//
// Every enum here crosses a file or a frame, so each is a plain integer enum whose values never
// change. Each `apcTEXT_*` table is indexed by the enum value and ends with a null entry.
// Values read from a gauge or a file may be anything, so look texts up through TEXT_Get, which
// answers pcTEXT_Unknown ("?") for an index outside the table instead of reading past it.

#include <cstddef>
#include <cstdint>

enum GaugeTypeEnum : std::int32_t {
    GAUGE_TYPE_NONE = 0,
    GAUGE_TYPE_NERIT_A = 1,
    GAUGE_TYPE_ZEL_VOSK = 2,
    GAUGE_TYPE_KIRSO_A = 3,
    GAUGE_TYPE_ZEL_VARN = 4,
    GAUGE_TYPE_ZELTA = 5,
    GAUGE_TYPE_ZEL_ORBI = 6,
    GAUGE_TYPE_DRAV_MO = 7,
    GAUGE_TYPE_DRAV_PIK = 8,
    GAUGE_TYPE_NERIT_B = 9,
    GAUGE_TYPE_ZEL_QUAT = 10,
    GAUGE_TYPE_LUNTA_B = 11,
    GAUGE_TYPE_ZELDRA = 12,
    GAUGE_TYPE_WENZO_A = 13,
    GAUGE_TYPE_ZELMO = 14,
    GAUGE_TYPE_ZELPIK = 15,
    GAUGE_TYPE_COUNT = 16,
};

// 0 none, 1 to 16 the probe types "PX-01" to "PX-16".
enum ProbeTypeEnum : std::int32_t {
    PROBE_TYPE_NONE = 0,
    PROBE_TYPE_PX01 = 1,
    PROBE_TYPE_PX02,
    PROBE_TYPE_PX03,
    PROBE_TYPE_PX04,
    PROBE_TYPE_PX05,
    PROBE_TYPE_PX06,
    PROBE_TYPE_PX07,
    PROBE_TYPE_PX08,
    PROBE_TYPE_PX09,
    PROBE_TYPE_PX10,
    PROBE_TYPE_PX11,
    PROBE_TYPE_PX12,
    PROBE_TYPE_PX13,
    PROBE_TYPE_PX14,
    PROBE_TYPE_PX15,
    PROBE_TYPE_PX16,
    PROBE_TYPE_COUNT = 17,
};

enum ProbeStatusEnum : std::int32_t {
    PROBE_STATUS_ZERO_NEEDED = 0,
    PROBE_STATUS_FAULT = 1,
    PROBE_STATUS_NO_PROBE = 2,
};

enum MeasureModeEnum : std::int32_t {
    MEASURE_MODE_NONE = 0,
    MEASURE_MODE_SE = 1,
    MEASURE_MODE_EE = 2,
    MEASURE_MODE_ME = 3,
    MEASURE_MODE_AUTO = 4,
    MEASURE_MODE_COUNT = 5,
};

// Metric: mm and m/s. Imperial: inches, velocity in units of 0.0001 in/us.
enum UnitsModeEnum : std::int32_t {
    UNITS_METRIC = 0,
    UNITS_IMPERIAL = 1,
    UNITS_COUNT = 2,
};

enum ResolutionModeEnum : std::int32_t {
    RESOLUTION_LOW = 0,
    RESOLUTION_MED = 1,
    RESOLUTION_HIGH = 2,
    RESOLUTION_COUNT = 3,
};

enum LayerpassModeEnum : std::int32_t {
    LAYERPASS_OFF = 0,
    LAYERPASS_ON = 1,
    LAYERPASS_COUNT = 2,
};

enum ValidMeasurementEnum : std::int32_t {
    MEASUREMENT_NOT_VALID = 0,
    MEASUREMENT_VALID = 1,
    VALID_MEASUREMENT_COUNT = 2,
};

enum MPointTypeEnum : std::int32_t {
    MPOINT_TYPE_NORMAL = 0,
    MPOINT_TYPE_RADIAL = 1,
    MPOINT_TYPE_COUNT = 2,
};

enum ValueTypeEnum : std::int32_t {
    VALUE_TYPE_NONE = 0,
    VALUE_TYPE_VALID = 1,
    VALUE_TYPE_OBSTRUCTED = 2,
    VALUE_TYPE_NO_READING = 3,
    VALUE_TYPE_COUNT = 4,
};

enum MPointSourceEnum : std::int32_t {
    MPOINT_SOURCE_SPOT = 0,
    MPOINT_SOURCE_BSCAN = 1,
    MPOINT_SOURCE_COUNT = 2,
};

enum LogSourceEnum : std::int32_t {
    LOG_SOURCE_GAUGE = 0,
    LOG_SOURCE_PROGRAM = 1,
    LOG_SOURCE_CURSORS = 2,
    LOG_SOURCE_COUNT = 3,
};

enum GroupProtectionStateEnum : std::int32_t {
    GROUP_OPEN = 0,
    GROUP_UPLOADED = 1,
    GROUP_PROTECTED = 2,
    GROUP_PROTECTION_COUNT = 3,
};

// The grid walking patterns: the direction within a line and the step to the next line, then
// the same for the line after.
enum GridTypeEnum : std::int32_t {
    GRID_RD_RD = 0,
    GRID_LD_LD = 1,
    GRID_RU_RU = 2,
    GRID_LU_LU = 3,
    GRID_DR_DR = 4,
    GRID_DL_DL = 5,
    GRID_UR_UR = 6,
    GRID_UL_UL = 7,
    GRID_RD_LD = 8,
    GRID_LD_RD = 9,
    GRID_RU_LU = 10,
    GRID_LU_RU = 11,
    GRID_UR_DR = 12,
    GRID_UL_DL = 13,
    GRID_DR_UR = 14,
    GRID_DL_UL = 15,
    GRID_TYPE_COUNT = 16,
};

enum RecordTypeEnum : std::int32_t {
    RECORD_TYPE_NONE = 0,
    RECORD_TYPE_LINEAR = 1,
    RECORD_TYPE_GRID2D = 2,
    RECORD_TYPE_TEMPLATE = 3,
    RECORD_TYPE_MULTIPOINT = 4,
    RECORD_TYPE_COUNT = 5,
};

enum RectifyModeEnum : std::int32_t {
    RECTIFY_NONE = 0,
    RECTIFY_RF = 1,
    RECTIFY_FULL_WAVE = 2,
    RECTIFY_POSITIVE_HALF = 3,
    RECTIFY_NEGATIVE_HALF = 4,
    RECTIFY_MODE_COUNT = 5,
};

// 0 to 5: 15, 30, 60, 100, 200, 400 mm (0.6, 1.2, 2.4, 4.0, 8.0, 16.0 in); no texts.
enum AScanRangeEnum : std::int32_t {
    ASCAN_RANGE_15MM = 0,
    ASCAN_RANGE_30MM = 1,
    ASCAN_RANGE_60MM = 2,
    ASCAN_RANGE_100MM = 3,
    ASCAN_RANGE_200MM = 4,
    ASCAN_RANGE_400MM = 5,
    ASCAN_RANGE_AUTO = 6,
};

enum UserFieldTypeEnum : std::int32_t {
    USER_FIELD_TEXT = 0,
    USER_FIELD_NUMERIC = 1,
    USER_FIELD_DATE_DMY = 2,
    USER_FIELD_DATE_MDY = 3,
    USER_FIELD_LIST = 4,
    USER_FIELD_YES_NO = 5,
    USER_FIELD_TYPE_COUNT = 6,
};

// The mode byte of the gain setting: 0 is automatic gain, any other value manual gain.
enum ManualGainCtrlEnum : std::int32_t {
    MANUAL_GAIN_AUTO = 0,
    MANUAL_GAIN_MANUAL = 1,
};

extern const char *const apcTEXT_GaugeType[GAUGE_TYPE_COUNT + 1];
extern const char *const apcTEXT_GaugeTypeName[GAUGE_TYPE_COUNT + 1];
extern const char *const apcTEXT_ProbeType[PROBE_TYPE_COUNT + 1];
extern const char *const apcTEXT_ProbeStatus[4];
extern const char *const apcTEXT_MeasureMode[MEASURE_MODE_COUNT + 1];
extern const char *const apcTEXT_MeasureModeShort[MEASURE_MODE_COUNT + 1];
extern const char *const apcTEXT_Units[UNITS_COUNT + 1];
extern const char *const apcTEXT_UnitsShort[UNITS_COUNT + 1];
extern const char *const apcTEXT_ResolutionMode[RESOLUTION_COUNT + 1];
extern const char *const apcTEXT_Layerpass[LAYERPASS_COUNT + 1];
extern const char *const apcTEXT_LayerpassOnOff[LAYERPASS_COUNT + 1];
extern const char *const apcTEXT_MPointType[MPOINT_TYPE_COUNT + 1];
extern const char *const apcTEXT_ValueType[VALUE_TYPE_COUNT + 1];
extern const char *const apcTEXT_ValueTypeShort[VALUE_TYPE_COUNT + 1];
extern const char *const apcTEXT_MPointSource[MPOINT_SOURCE_COUNT + 1];
extern const char *const apcTEXT_LogSource[LOG_SOURCE_COUNT + 1];
extern const char *const apcTEXT_GroupProtect[GROUP_PROTECTION_COUNT + 1];
// Indexed by whether a record is Protected: TEXT_LockedState does that.
extern const char *const apcTEXT_LockedState[3];
extern const char *const apcTEXT_GridType[GRID_TYPE_COUNT + 1];
extern const char *const apcTEXT_GridTypeLong[GRID_TYPE_COUNT + 1];
extern const char *const apcTEXT_RecordType[RECORD_TYPE_COUNT + 1];
extern const char *const apcTEXT_RectifyMode[RECTIFY_MODE_COUNT + 1];
extern const char *const apcTEXT_UserFieldType[USER_FIELD_TYPE_COUNT + 1];
// Not indexed by ManualGainCtrlEnum: the gain read-out's label and its automatic value.
extern const char *const apcTEXT_ManualGainCtrl[3];
constexpr int TEXT_MANUAL_GAIN_LABEL = 0;  // "Gain"
constexpr int TEXT_MANUAL_GAIN_AUTO = 1;   // "Auto"

extern const char *const pcTEXT_Yes;
extern const char *const pcTEXT_No;
extern const char *const pcTEXT_Non;
// What every text lookup answers for a value outside its table.
extern const char *const pcTEXT_Unknown;

// The program's name, also the title of confirmation popups.
const char *TEXT_GetAppName();

// table[index] when index names an entry of the table, else pcTEXT_Unknown. Takes any integer
// or enum type, so a gauge's byte or a file's int32 can be passed as it is.
template <std::size_t N, typename Index>
const char *TEXT_Get(const char *const (&table)[N], Index index)
{
    static_assert(N >= 1, "a text table ends with a null entry");
    const long long i = static_cast<long long>(index);
    if (i < 0 || static_cast<unsigned long long>(i) >= N - 1 || !table[i]) return pcTEXT_Unknown;
    return table[i];
}

// "Protected" for a Protected record (state 2), "Open" for any other state.
const char *TEXT_LockedState(std::int32_t protectionState);

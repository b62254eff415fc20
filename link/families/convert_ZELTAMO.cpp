/*
 * Converts ZELTA and ZELMO values. Paired public functions share private helpers, so both families
 * decode samples, time stamps, FAT file times and enum codes alike, except where their tables
 * differ (record types, A-scan range).
 */
#include "link/families/convert_ZELTAMO.h"

#include "data/TextStrings.h"
#include "platform/CalTime.h"

#include <cstdlib>
#include <ctime>

namespace {

std::uint8_t ascanValue(std::int8_t v)
{
    // -100 and 100 give 255, 40 gives 102; -128 gives 326 before the cap.
    const int scaled = std::abs(static_cast<int>(v)) * 255 / 100;
    return static_cast<std::uint8_t>(scaled > 255 ? 255 : scaled);
}

std::uint32_t gaugeTime(std::uint32_t t)
{
    // The shift to the calendar epoch is added in 64 bits, then cut back to 32.
    const std::uint32_t cal = static_cast<std::uint32_t>(t + static_cast<std::uint64_t>(platform::kSeconds1900To2000));
    std::tm local{};
    // An hour comes off only when local conversion succeeds and reports daylight-saving time;
    // otherwise the shifted time stands.
    if (platform::CALTIME_ToLocal(cal, local) && local.tm_isdst > 0) return cal - 3600;
    return cal;
}

std::uint32_t fatTime(std::uint16_t date, std::uint16_t time)
{
    std::tm t{};
    // FAT fields by bits: date day 0-4, month 5-8, years from 1980 in 9-15; time word 0x6A4F gives
    // hour 13, minute 18, second 30.
    t.tm_mday = date & 0x1F;
    // FAT months count from 1, tm_mon from 0.
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_year = 1980 + (date >> 9) - 1900;
    // FAT stores seconds halved, so only even seconds come out.
    t.tm_sec = 2 * (time & 0x1F);
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_hour = (time >> 11) & 0x1F;
    return platform::CALTIME_FromLocal(t);
}

std::int32_t measureMode(std::int32_t code)
{
    switch (code) {
    case 0: return MEASURE_MODE_SE;
    case 1: return MEASURE_MODE_EE;
    case 2: return MEASURE_MODE_ME;
    case 3: return MEASURE_MODE_AUTO;
    default: return MEASURE_MODE_NONE;
    }
}

std::int32_t keepIn(std::int32_t code, std::int32_t lo, std::int32_t hi)
{
    // Out-of-range codes give 0, e.g. resolution code 3 or grid pattern 16.
    return code >= lo && code <= hi ? code : 0;
}

} // namespace

std::uint8_t CONVERT_ZELTA_ToTessaraAScanValue(std::int8_t v) { return ascanValue(v); }
std::uint8_t CONVERT_ZELMO_ToTessaraAScanValue(std::int8_t v) { return ascanValue(v); }
std::uint32_t CONVERT_ZELTA_TimespampToANSICTime(std::uint32_t t) { return gaugeTime(t); }
std::uint32_t CONVERT_ZELMO_TimestampToANSICTime(std::uint32_t t) { return gaugeTime(t); }
std::uint32_t CONVERT_ZELTA_FileDateTimeToANSICTime(std::uint16_t date, std::uint16_t time)
{
    return fatTime(date, time);
}
std::uint32_t CONVERT_ZELMO_VADFileTimeToANSICTime(std::uint32_t dateTime)
{
    // E.g. dateTime 0x12346A4F splits into date word 0x1234 and time word 0x6A4F.
    return fatTime(static_cast<std::uint16_t>(dateTime >> 16), static_cast<std::uint16_t>(dateTime));
}

std::int32_t CONVERT_ZELTA_ToTessaraRecordTypeEnum(std::int32_t code)
{
    switch (code) {
    case 1: return RECORD_TYPE_LINEAR;
    case 2: return RECORD_TYPE_GRID2D;
    case 3: return RECORD_TYPE_MULTIPOINT;
    default: return RECORD_TYPE_NONE;
    }
}
std::int32_t CONVERT_ZELMO_ToTessaraRecordTypeEnum(std::int32_t code)
{
    // ZELMO has no multipoint code; 3 falls to none like any other.
    return code == 1 ? RECORD_TYPE_LINEAR : code == 2 ? RECORD_TYPE_GRID2D : RECORD_TYPE_NONE;
}
std::int32_t CONVERT_ZELTA_ToTessaraMeasureModeEnum(std::int32_t code) { return measureMode(code); }
std::int32_t CONVERT_ZELMO_ToTessaraMeasureModeEnum(std::int32_t code) { return measureMode(code); }
std::int32_t CONVERT_ZELMO_FromTessaraMeasureModeEnum(std::int32_t mode)
{
    switch (mode) {
    case MEASURE_MODE_SE: return 0;
    case MEASURE_MODE_EE: return 1;
    case MEASURE_MODE_ME: return 2;
    // Auto and every other mode go to code 3.
    default: return 3;
    }
}
std::int32_t CONVERT_ZELTA_ToTessaraUnitsEnum(std::int32_t code) { return code == 1 ? UNITS_IMPERIAL : UNITS_METRIC; }
std::int32_t CONVERT_ZELTA_ToTessaraResolutionEnum(std::int32_t code) { return keepIn(code, 1, 2); }
std::int32_t CONVERT_ZELMO_ToTessaraResolutionEnum(std::int32_t code) { return keepIn(code, 1, 2); }
std::int32_t CONVERT_ZELTA_ToTessaraValueTypeEnum(std::int32_t code) { return keepIn(code, 1, 3); }
std::int32_t CONVERT_ZELMO_ToTessaraValueTypeEnum(std::int32_t code) { return keepIn(code, 1, 3); }
std::int32_t CONVERT_ZELTA_ToTessaraGridPatternEnum(std::int32_t code) { return keepIn(code, 1, 15); }
std::int32_t CONVERT_ZELMO_ToTessaraGridPatternEnum(std::int32_t code) { return keepIn(code, 1, 15); }
std::int32_t CONVERT_ZELMO_ToTessaraAScanRangeEnum(std::int32_t code)
{
    // Codes 1 to 6 give enum 0 to 5; 0 and anything else give Auto.
    return code >= 1 && code <= 6 ? code - 1 : ASCAN_RANGE_AUTO;
}
std::int32_t CONVERT_ZELMO_FromTessaraAScanRangeEnum(std::int32_t range)
{
    return range >= 0 && range <= 5 ? range + 1 : 0;
}

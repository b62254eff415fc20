#pragma once
// Value conversions of the file-based gauges: ZELTA (gauge type 5) and ZELMO (gauge type 14).
// Codes outside a table give the stated fallback, never an out-of-range enum.

#include <cstdint>

// Signed percent sample to 0-255: |v| x 255 / 100, at most 255.
std::uint8_t CONVERT_ZELTA_ToTessaraAScanValue(std::int8_t v);
std::uint8_t CONVERT_ZELMO_ToTessaraAScanValue(std::int8_t v);
// Gauge time stamp (seconds from 2000-01-01) to calendar time; an hour earlier when that moment
// falls in local daylight-saving time.
std::uint32_t CONVERT_ZELTA_TimespampToANSICTime(std::uint32_t gaugeTime);
std::uint32_t CONVERT_ZELMO_TimestampToANSICTime(std::uint32_t gaugeTime);
// FAT date and time words (local time) to calendar time; 0 when they name no valid moment.
std::uint32_t CONVERT_ZELTA_FileDateTimeToANSICTime(std::uint16_t date, std::uint16_t time);
// One word: high 16 bits FAT date, low 16 bits FAT time.
std::uint32_t CONVERT_ZELMO_VADFileTimeToANSICTime(std::uint32_t dateTime);

std::int32_t CONVERT_ZELTA_ToTessaraRecordTypeEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraRecordTypeEnum(std::int32_t code);
std::int32_t CONVERT_ZELTA_ToTessaraMeasureModeEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraMeasureModeEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_FromTessaraMeasureModeEnum(std::int32_t mode);
std::int32_t CONVERT_ZELTA_ToTessaraUnitsEnum(std::int32_t code);
std::int32_t CONVERT_ZELTA_ToTessaraResolutionEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraResolutionEnum(std::int32_t code);
std::int32_t CONVERT_ZELTA_ToTessaraValueTypeEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraValueTypeEnum(std::int32_t code);
std::int32_t CONVERT_ZELTA_ToTessaraGridPatternEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraGridPatternEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_ToTessaraAScanRangeEnum(std::int32_t code);
std::int32_t CONVERT_ZELMO_FromTessaraAScanRangeEnum(std::int32_t range);

#pragma once
// Value codes of the ZELPIK gauge (gauge type 15).

#include <cstdint>

// A signed sample in percent of full scale to 0..255.
std::uint8_t CONVERT_ZELPIK_ToTessaraAScanValue(std::int8_t percent);
// Gauge range codes 1 to 5 are AScanRangeEnum 0 to 4; any other code (0 included) is Auto.
std::int32_t CONVERT_ZELPIK_ToTessaraAScanRangeEnum(std::int32_t code);
// AScanRangeEnum 0 to 4 to gauge codes 1 to 5; anything else (400 mm, Auto) to 0 (Auto).
std::int32_t CONVERT_ZELPIK_FromTessaraAScanRangeEnum(std::int32_t range);
// Gauge mode codes 0 to 3 are SE, EE, ME and Auto; anything else none.
std::int32_t CONVERT_ZELPIK_ToMeasureModeEnum(std::int32_t code);
// SE, EE, ME to gauge codes 0 to 2; anything else to 3 (Auto).
std::int32_t CONVERT_ZELPIK_FromTessaraMeasureModeEnum(std::int32_t mode);
// Gauge resolution codes 1 and 2 as they are; anything else Low.
std::int32_t CONVERT_ZELPIK_ToResolutionEnum(std::int32_t code);

/*
 * Maps ZELPIK gauge codes to and from the program's enums; codes outside each table fall to Auto,
 * none or Low.
 */
#include "link/families/convert_ZELPIK.h"

#include "data/TextStrings.h"

#include <algorithm>
#include <cstdlib>

std::uint8_t CONVERT_ZELPIK_ToTessaraAScanValue(std::int8_t percent)
{
    // Magnitude only: -50 and 50 both give 127 (50 x 255 / 100, truncated); -128 gives 326, capped
    // at 255.
    return static_cast<std::uint8_t>(std::min(255, std::abs(static_cast<int>(percent)) * 255 / 100));
}

std::int32_t CONVERT_ZELPIK_ToTessaraAScanRangeEnum(std::int32_t code)
{
    return code >= 1 && code <= 5 ? code - 1 : ASCAN_RANGE_AUTO;
}

std::int32_t CONVERT_ZELPIK_FromTessaraAScanRangeEnum(std::int32_t range)
{
    // Enum plus one: enum 2 gives gauge code 3.
    return range >= ASCAN_RANGE_15MM && range <= ASCAN_RANGE_200MM ? range + 1 : 0;
}

std::int32_t CONVERT_ZELPIK_ToMeasureModeEnum(std::int32_t code)
{
    return code >= 0 && code <= 3 ? code + 1 : MEASURE_MODE_NONE;
}

std::int32_t CONVERT_ZELPIK_FromTessaraMeasureModeEnum(std::int32_t mode)
{
    return mode >= MEASURE_MODE_SE && mode <= MEASURE_MODE_ME ? mode - 1 : 3;
}

std::int32_t CONVERT_ZELPIK_ToResolutionEnum(std::int32_t code)
{
    return code == RESOLUTION_MED || code == RESOLUTION_HIGH ? code : RESOLUTION_LOW;
}

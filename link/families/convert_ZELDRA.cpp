#include "link/families/convert_ZELDRA.h"

#include "data/TextStrings.h"
#include "data/convert.h"

#include <array>

namespace {
// Per range code: millimetres, and tenths of an inch.
constexpr std::array<std::int64_t, 7> kLengthMm = {15, 30, 60, 100, 200, 400, 0};
constexpr std::array<std::int64_t, 7> kLengthTenthsInch = {6, 12, 24, 40, 80, 160, 0};
} // namespace

std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangeEnum(std::uint8_t code)
{
    if ((code & 0x80) || (code & 0x7F) > 4) return ASCAN_RANGE_AUTO;
    return code;
}

std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangens(std::uint8_t code, std::int32_t units,
                                                  std::uint16_t velocity, std::int32_t /*mode*/)
{
    if (velocity == 0) return 2;
    std::size_t index = code & 0x7F;
    if (index >= 7) index = 5;
    const std::int64_t length = units == UNITS_IMPERIAL ? kLengthTenthsInch[index] : kLengthMm[index];
    return static_cast<std::int32_t>(length * 2000000 / velocity);
}

std::int32_t CONVERT_ZELDRA_AScanRangensToRangeEnum(std::int32_t timeNs, std::int32_t units,
                                                    std::uint16_t velocity, std::int32_t /*mode*/)
{
    const double thickness = CONVERT_TimeToThkx1000(timeNs, units, velocity, RESOLUTION_HIGH) / 1000.0;
    const double metric[] = {16, 31, 61, 101};
    const double imperial[] = {0.61, 1.21, 2.41, 4.1};
    const double *limits = units == UNITS_IMPERIAL ? imperial : metric;
    for (std::int32_t code = 0; code < 4; ++code)
        if (thickness <= limits[code]) return code;
    return 4;
}

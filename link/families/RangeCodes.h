#pragma once
// The A-scan range codes the NERIT and ZELDRA gauges share: codes 0 to 6 stand for 15, 30, 60,
// 100, 200 and 400 mm (or 0.6, 1.2, 2.4, 4.0, 8.0 and 16.0 in) and Auto, and bit 7 is set when
// the gauge chose the range itself. Each family's conversions add what is its own (the NERIT
// span depends on the measure mode).

#include "data/TextStrings.h"
#include "data/convert.h"

#include <array>
#include <cstdint>

namespace rangecodes {

// Bit 7 set or a code above 4 gives Auto (6); 0 to 4 stay as they are.
inline std::int32_t ToRangeEnum(std::uint8_t code)
{
    if ((code & 0x80) || (code & 0x7F) > 4) return ASCAN_RANGE_AUTO;
    return code;
}

// The time a single echo takes across the range's length and back, in ns: millimetres with m/s,
// or tenths of an inch with 0.0001 in/us. Codes 7 and up count as 400 mm; a velocity of 0 gives 2.
inline std::int64_t SpanNs(std::uint8_t code, std::int32_t units, std::uint16_t velocity)
{
    constexpr std::array<std::int64_t, 7> kLengthMm = {15, 30, 60, 100, 200, 400, 0};
    constexpr std::array<std::int64_t, 7> kLengthTenthsInch = {6, 12, 24, 40, 80, 160, 0};
    if (velocity == 0) return 2;
    std::size_t index = code & 0x7F;
    if (index >= 7) index = 5;
    const std::int64_t length = units == UNITS_IMPERIAL ? kLengthTenthsInch[index] : kLengthMm[index];
    return length * 2000000 / velocity;
}

// The code whose range first covers the thickness of a single echo of `timeNs` (resolution
// High): 0 to 3, else 4.
inline std::int32_t CodeFor(std::int32_t timeNs, std::int32_t units, std::uint16_t velocity)
{
    const double thickness = CONVERT_TimeToThkx1000(timeNs, units, velocity, RESOLUTION_HIGH) / 1000.0;
    const double metric[] = {16, 31, 61, 101};
    const double imperial[] = {0.61, 1.21, 2.41, 4.1};
    const double *limits = units == UNITS_IMPERIAL ? imperial : metric;
    for (std::int32_t code = 0; code < 4; ++code)
        if (thickness <= limits[code]) return code;
    return 4;
}

} // namespace rangecodes

/*
 * Converts NERIT range codes through the shared rangecodes helpers, scaling by the measure mode's
 * echo count in both directions.
 */
#include "link/families/convert_NERIT.h"

#include "data/TextStrings.h"
#include "link/families/RangeCodes.h"

namespace {

// One factor serves both ways: spans are multiplied by it, times divided by it; it is never 0.
std::int32_t modeDivisor(std::int32_t mode)
{
    switch (mode) {
    case MEASURE_MODE_SE:
    case MEASURE_MODE_AUTO: return 1;
    case MEASURE_MODE_EE: return 2;
    default: return 4;
    }
}

} // namespace

std::int32_t CONVERT_NERIT_ToTessaraAScanRangeEnum(std::uint8_t code) { return rangecodes::ToRangeEnum(code); }

// The span of the mode's echoes: one (SE, Auto), two (EE) or four (ME) times the range.
std::int32_t CONVERT_NERIT_ToTessaraAScanRangens(std::uint8_t code, std::int32_t units,
                                                 std::uint16_t velocity, std::int32_t mode)
{
    if (velocity == 0) return 2;
    return static_cast<std::int32_t>(rangecodes::SpanNs(code, units, velocity) * modeDivisor(mode));
}

std::int32_t CONVERT_NERIT_FromTessaraAScanRangens(std::int32_t timeNs, std::int32_t units,
                                                   std::uint16_t velocity, std::int32_t mode)
{
    // EE halves the time before the lookup: 2000 ns in EE picks the code covering 1000 ns.
    return rangecodes::CodeFor(timeNs / modeDivisor(mode), units, velocity);
}

/*
 * Passes ZELDRA range conversions straight to the shared rangecodes helpers; the mode argument is
 * ignored, so spans are equal in every mode.
 */
#include "link/families/convert_ZELDRA.h"

#include "link/families/RangeCodes.h"

std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangeEnum(std::uint8_t code) { return rangecodes::ToRangeEnum(code); }

std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangens(std::uint8_t code, std::int32_t units,
                                                  std::uint16_t velocity, std::int32_t /*mode*/)
{
    return static_cast<std::int32_t>(rangecodes::SpanNs(code, units, velocity));
}

std::int32_t CONVERT_ZELDRA_AScanRangensToRangeEnum(std::int32_t timeNs, std::int32_t units,
                                                    std::uint16_t velocity, std::int32_t /*mode*/)
{
    return rangecodes::CodeFor(timeNs, units, velocity);
}

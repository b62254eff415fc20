#pragma once
// A-scan range codes of the ZELDRA gauge (gauge type 12): codes 0 to 6 (15, 30, 60, 100, 200,
// 400 mm and Auto), bit 7 set when the gauge chose the range itself.

#include <cstdint>

// Bit 7 set or a code above 4 gives Auto (6); 0 to 4 stay as they are.
std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangeEnum(std::uint8_t code);
// The time the samples span: the range's length there and back at `velocity`, whatever the
// measure mode. Codes 7 and up count as 400 mm; a velocity of 0 gives 2 ns.
std::int32_t CONVERT_ZELDRA_ToTessaraAScanRangens(std::uint8_t code, std::int32_t units,
                                                  std::uint16_t velocity, std::int32_t mode);
// The range code whose length first covers the thickness of `timeNs`: 0 to 4.
std::int32_t CONVERT_ZELDRA_AScanRangensToRangeEnum(std::int32_t timeNs, std::int32_t units,
                                                    std::uint16_t velocity, std::int32_t mode);

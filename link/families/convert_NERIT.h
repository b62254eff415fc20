#pragma once
// A-scan range codes of the NERIT gauges. The gauge sends a range code (0 to 6, bit 7 set when
// the gauge chose the range itself); the program shows an AScanRangeEnum and needs the span of
// the samples in ns.

#include <cstdint>

// Bit 7 set or a code above 4 gives Auto (6); 0 to 4 stay as they are.
std::int32_t CONVERT_NERIT_ToTessaraAScanRangeEnum(std::uint8_t code);
// The time the samples span: the range's length (15, 30, 60, 100, 200, 400 mm, or 0 for code 6;
// the same in tenths of an inch when imperial) there and back at `velocity`, times 1 for SE and
// Auto, 2 for EE and 4 for ME or any other mode. Codes 7 and up count as 400 mm. A velocity of
// 0 gives 2 ns.
std::int32_t CONVERT_NERIT_ToTessaraAScanRangens(std::uint8_t code, std::int32_t units,
                                                 std::uint16_t velocity, std::int32_t mode);
// The range code whose length first covers the thickness of `timeNs` (reduced by the mode as
// above): 0 to 4.
std::int32_t CONVERT_NERIT_FromTessaraAScanRangens(std::int32_t timeNs, std::int32_t units,
                                                   std::uint16_t velocity, std::int32_t mode);

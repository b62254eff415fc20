#pragma once
// Probe codes of the ZELNOR gauges (gauge types 6 and 10).

#include <cstdint>

// The ProbeTypeEnum of a probe code text as these gauges send it: the whole text must equal one
// of the probe's display codes or part codes; anything else (and null) gives 0, no probe type.
std::int32_t CONVERT_ZELFOR_ToTessaraProbeType(const char *code);

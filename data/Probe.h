#pragma once
// Probe types: the configuration of each type, the probe code texts and the probe codes of the
// gauge families.

#include <cstdint>

enum ProbeConfigurationEnum : std::int32_t {
    PROBE_CONFIG_TWIN_ELEMENT = 0,
    PROBE_CONFIG_SINGLE_ELEMENT = 1,
    PROBE_CONFIG_DELAY_LINE = 2,
};

// Room a probe code text needs, with its zero (the Measurement's `probeCode` field).
constexpr int PROBE_CODE_LEN = 9;

// Types 2 to 6 are single-element, 14 and 15 delay-line, every other value twin-element.
ProbeConfigurationEnum PROBE_GetProbeConfiguration(std::int32_t probeType);
int PROBE_GetIsTwinElementProbe(std::int32_t probeType);
int PROBE_GetIsSingleElementProbe(std::int32_t probeType);
int PROBE_GetIsDelayLineProbe(std::int32_t probeType);

// 0 when `probeCode` is the text of probe type 1 to 6, 14 or 15, else 1. Type 1 counts as not
// twin here although its configuration is twin element; callers rely on that.
int PROBE_IsTwinElementProbe(const char *probeCode);

// Copies the probe code text of a type into dst (PROBE_CODE_LEN bytes): 0, or for a type
// outside 0 to 16 the text "---" and TSR_ERR_INVALID_ARG.
int PROBE_GetProbeNameFromTessaraProbeType(char *dst, std::int32_t probeType);
// The type whose text equals `name` in its first 8 characters; 0 when none does.
std::int32_t PROBE_GetTessaraProbeTypeFromProbeName(const char *name);

// The probe codes each gauge family reports; an unknown code gives 0 (no probe type).
std::int32_t PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(std::uint16_t id);
std::int32_t PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(std::uint8_t code);
std::int32_t PROBE_CONVERT_ZELDRAProbeTypeToTessaraProbeTypeEnum(std::uint8_t code);

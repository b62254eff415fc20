/*
 * Maps probe types to their element configuration, and converts between probe types and the probe
 * code texts in apcTEXT_ProbeType. It also converts the probe codes that three gauge families
 * report into probe types. Type-to-text conversion indexes that text table directly. Text-to-type
 * conversion scans the whole table, and gauge codes go through a lookup table or a switch; an
 * unknown value gives PROBE_TYPE_NONE.
 */
#include "data/Probe.h"

#include "data/Measurement.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"

#include <cstring>

// A code copied with PROBE_CODE_LEN fills exactly the width of a Measurement's probe code field.
static_assert(PROBE_CODE_LEN == MEASUREMENT_PROBE_CODE_LEN);

namespace {

struct ProbeIdRow {
    std::uint16_t id;
    std::int32_t probeType;
};

// Searched linearly by the ZEL converter; the first row whose id matches gives the type.
constexpr ProbeIdRow kZELProbeIds[] = {
    {2866, 2},   {2868, 14},  {3104, 7},   {4916, 16},  {4976, 8},
    {5170, 3},   {6528, 11},  {6994, 4},   {8816, 9},   {9074, 5},
    {10610, 6},  {10864, 10}, {17008, 12}, {18992, 13}, {21360, 15},
};

// Probe codes are compared over the width that survives the code field with its zero.
constexpr std::size_t kProbeNameCompareLen = 8;

} // namespace

ProbeConfigurationEnum PROBE_GetProbeConfiguration(std::int32_t probeType)
{
    // Any value outside 2 to 6 and 14 to 15 falls to twin element, including negative and unknown
    // types.
    if (probeType >= 2 && probeType <= 6) return PROBE_CONFIG_SINGLE_ELEMENT;
    if (probeType == 14 || probeType == 15) return PROBE_CONFIG_DELAY_LINE;
    return PROBE_CONFIG_TWIN_ELEMENT;
}

int PROBE_GetIsTwinElementProbe(std::int32_t probeType)
{
    return PROBE_GetProbeConfiguration(probeType) == PROBE_CONFIG_TWIN_ELEMENT ? 1 : 0;
}

int PROBE_GetIsSingleElementProbe(std::int32_t probeType)
{
    return PROBE_GetProbeConfiguration(probeType) == PROBE_CONFIG_SINGLE_ELEMENT ? 1 : 0;
}

int PROBE_GetIsDelayLineProbe(std::int32_t probeType)
{
    return PROBE_GetProbeConfiguration(probeType) == PROBE_CONFIG_DELAY_LINE ? 1 : 0;
}

int PROBE_IsTwinElementProbe(const char *probeCode)
{
    // Goes through the text, so a code matching no table entry gives PROBE_TYPE_NONE, which lands
    // in the default case and counts as twin.
    switch (PROBE_GetTessaraProbeTypeFromProbeName(probeCode)) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 14: case 15:
        return 0;
    default:
        return 1;
    }
}

int PROBE_GetProbeNameFromTessaraProbeType(char *dst, std::int32_t probeType)
{
    if (!dst) return TSR_ERR_INVALID_ARG;
    if (probeType < 0 || probeType >= PROBE_TYPE_COUNT) {
        // Even on error dst receives a usable text, the none entry, so callers can display it
        // without checking the status.
        platform::copyText(dst, PROBE_CODE_LEN, apcTEXT_ProbeType[PROBE_TYPE_NONE]);
        return TSR_ERR_INVALID_ARG;
    }
    platform::copyText(dst, PROBE_CODE_LEN, apcTEXT_ProbeType[probeType]);
    return TSR_ERR_NONE;
}

std::int32_t PROBE_GetTessaraProbeTypeFromProbeName(const char *name)
{
    if (!name) return PROBE_TYPE_NONE;
    std::int32_t found = PROBE_TYPE_NONE;
    // The loop has no break, so the last type whose text matches wins. A name longer than 8
    // characters matches on its first 8 alone.
    for (std::int32_t t = 0; t < PROBE_TYPE_COUNT; ++t)
        if (std::strncmp(name, apcTEXT_ProbeType[t], kProbeNameCompareLen) == 0) found = t;
    return found;
}

std::int32_t PROBE_CONVERT_ZELProbeIDToTessaraProbeTypeEnum(std::uint16_t id)
{
    for (const ProbeIdRow &row : kZELProbeIds)
        if (row.id == id) return row.probeType;
    return PROBE_TYPE_NONE;
}

std::int32_t PROBE_CONVERT_NERITProbeTypeToTessaraProbeTypeEnum(std::uint8_t code)
{
    // Codes 5 and 6 map crosswise to types 6 and 5; the other listed codes keep their number.
    switch (code) {
    case 2: return 2;
    case 4: return 4;
    case 5: return 6;
    case 6: return 5;
    case 7: return 7;
    case 8: return 8;
    default: return PROBE_TYPE_NONE;
    }
}

std::int32_t PROBE_CONVERT_ZELDRAProbeTypeToTessaraProbeTypeEnum(std::uint8_t code)
{
    return code == 2 ? PROBE_TYPE_PX14 : PROBE_TYPE_NONE;
}

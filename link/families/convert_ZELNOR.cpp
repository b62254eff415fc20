#include "link/families/convert_ZELNOR.h"

#include "data/TextStrings.h"

#include <cstring>

namespace {

struct ZelnorProbeCode {
    const char *display;  // as the gauge shows it
    const char *part;     // as printed on the probe
    std::int32_t type;
};

// Searched in this order, the first match wins. "X-10" is what these gauges send for that
// probe, not a shortened "PX-10".
constexpr ZelnorProbeCode kProbeCodes[] = {
    {"PX-07", "QN-07", PROBE_TYPE_PX07}, {"PX-08", "QN-08", PROBE_TYPE_PX08},
    {"PX-11", "QN-11", PROBE_TYPE_PX11}, {"PX-09", "QN-09", PROBE_TYPE_PX09},
    {"X-10", "QN-10", PROBE_TYPE_PX10},  {"PX-12", "QN-12", PROBE_TYPE_PX12},
    {"PX-02", "QN-02", PROBE_TYPE_PX02}, {"PX-03", "QN-03", PROBE_TYPE_PX03},
    {"PX-04", "QN-04", PROBE_TYPE_PX04}, {"PX-05", "QN-05", PROBE_TYPE_PX05},
    {"PX-06", "QN-06", PROBE_TYPE_PX06},
};

} // namespace

std::int32_t CONVERT_ZELFOR_ToTessaraProbeType(const char *code)
{
    if (!code) return PROBE_TYPE_NONE;
    for (const ZelnorProbeCode &p : kProbeCodes)
        if (std::strcmp(code, p.display) == 0 || std::strcmp(code, p.part) == 0) return p.type;
    return PROBE_TYPE_NONE;
}

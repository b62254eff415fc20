/*
 * Holds one hook table and one timing set in file-scope copies; the setters replace each whole,
 * and GAUGEFILES_ImporterFor picks an importer from the table by gauge type and file kind.
 */
#include "gaugefiles/GaugeFileHooks.h"

#include "data/TextStrings.h"

namespace {
// Main thread only, like the panels that read them.
GaugeFileHooks gHooks;
GaugeFileTimings gTimings;
} // namespace

void GAUGEFILES_SetHooks(const GaugeFileHooks &hooks) { gHooks = hooks; }
const GaugeFileHooks &GAUGEFILES_GetHooks() { return gHooks; }

int (*GAUGEFILES_ImporterFor(std::int32_t gaugeType, int bscan))(const char *)
{
    switch (gaugeType) {
    case GAUGE_TYPE_ZELTA:
        return bscan ? gHooks.ZELTARECORDEXTRACT_BScan_OpenExtractIntoSurvey
                     : gHooks.ZELTARECORDEXTRACT_Record_OpenExtractIntoSurvey;
    case GAUGE_TYPE_ZELMO:
        // A ZELMO gauge has no B-scan importer in the table, so a B-scan request gives null as any
        // unknown type does.
        return bscan ? nullptr : gHooks.ZELMORECORDEXTRACT_Record_OpenExtractIntoSurvey;
    default:
        return nullptr;
    }
}

void GAUGEFILES_SetTimings(const GaugeFileTimings &timings) { gTimings = timings; }
const GaugeFileTimings &GAUGEFILES_GetTimings() { return gTimings; }

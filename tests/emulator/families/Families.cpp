/*
 * Fills the emulator's family registry with one factory per family name, so makeFamily finds
 * nothing until registerAllFamilies has run.
 */
#include "tests/emulator/families/Families.h"

#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/LiveOnlyFamilies.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/emulator/families/ZeltamoFamily.h"

namespace emu {

void registerAllFamilies()
{
    // Each gauge family the emulator plays registers itself here as it is added.
    registerFamily("nerit", [](int gaugeType) { return std::make_unique<NeritFamily>(gaugeType); });
    registerFamily("zeldra", [](int) { return std::make_unique<ZeldraFamily>(); });
    registerFamily("zelpik", [](int) { return std::make_unique<ZelpikFamily>(); });
    registerFamily("trv3", [](int gaugeType) { return std::make_unique<Trv3Family>(gaugeType); });
    registerFamily("zelnor", [](int gaugeType) { return std::make_unique<ZelnorFamily>(gaugeType); });
    // zelta and zelmo share one class and ignore the requested type, building it with 5 or 14.
    // zeldra and zelpik also ignore it; the others pass it through.
    registerFamily("zelta", [](int) { return std::make_unique<ZeltamoFamily>(5); });
    registerFamily("zelmo", [](int) { return std::make_unique<ZeltamoFamily>(14); });
}

} // namespace emu

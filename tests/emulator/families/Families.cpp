#include "tests/emulator/families/Families.h"

#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/emulator/families/ZeltamoFamily.h"

namespace emu {

void registerAllFamilies()
{
    // Each gauge family the emulator plays registers itself here as it is added.
    registerFamily("zelnor", [](int gaugeType) { return std::make_unique<ZelnorFamily>(gaugeType); });
    registerFamily("zelta", [](int) { return std::make_unique<ZeltamoFamily>(5); });
    registerFamily("zelmo", [](int) { return std::make_unique<ZeltamoFamily>(14); });
}

} // namespace emu

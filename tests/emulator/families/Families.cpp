#include "tests/emulator/families/Families.h"

namespace emu {

void registerAllFamilies()
{
    // Each gauge family the emulator plays registers itself here as it is added.
}

} // namespace emu

#pragma once
// Registers every gauge family the emulator can play (each family file adds itself here).

namespace emu {
void registerAllFamilies();
}

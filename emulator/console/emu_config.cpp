#include "emulator/console/emu_config.h"

namespace emu {

constinit EmuBitmap emuBitmap = {};
constinit EmuConfig emuConfig = emuConfigDefaults;
constinit uint8_t emuPortTypes[2] = {EMU_PORT_PAD, EMU_PORT_PAD};
constinit uint16_t emuPadWords[EMU_PAD_SLOTS] = {};

constinit EmuInputHook emuInputHook = emuNop;
constinit EmuSpriteLineHook emuSpriteLineHook = emuNopSpriteLine;
constinit EmuLine0Hook emuLine0Hook = emuNopLine0;

// emuNop() itself is defined once, with its overloads, in the 68000 core.
void emuNopSpriteLine(int32_t, uint32_t) {}
void emuNopLine0(void*, void*, void*) {}

void emuSetDefaults() {
  emuConfig = emuConfigDefaults;
  emuPortTypes[0] = EMU_PORT_PAD;
  emuPortTypes[1] = EMU_PORT_PAD;
}

} // namespace emu

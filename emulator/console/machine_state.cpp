// Restore of a machine-state image. Images come from data files: every field that selects
// a handler, a table entry or a mode is masked before use, and nothing is read past the
// layout's end.
#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/machine.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/state_reader.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

size_t stateImageCorrupt(const char*) { return 0; }

namespace {

void machineRestoreM68k(const uint8_t* p) {
  StateReader r{p, STATE_M68K_BYTES};
  for (uint32_t i = 0; i < 8; ++i) m68kSetReg(M68K_REG_D0 + i, r.u32());
  for (uint32_t i = 0; i < 8; ++i) m68kSetReg(M68K_REG_A0 + i, r.u32());
  m68kSetReg(M68K_REG_PC, r.u32());
  // SR may switch the active stack, so the two stack pointers come after it.
  m68kSetReg(M68K_REG_SR, r.u16());
  m68kSetReg(M68K_REG_USP, r.u32());
  m68kSetReg(M68K_REG_SSP, r.u32());
  m68k.cycles = r.u32();
  // Stored as level << 8; the STOP and halt bits of the stop word.
  m68k.intLevel = r.u32() & 0x700;
  m68k.stopped = r.u32() & (M68K_STOPPED_STOP | M68K_STOPPED_HALT);
}
static_assert(STATE_M68K_STOPPED + 4 == STATE_M68K_BYTES && STATE_M68K_SR + 2 == STATE_M68K_USP,
              "the 68000 section is read in this order");
static_assert(STATE_Z80_BANK == STATE_Z80_BUS_STATE + 1 && STATE_IO_REGS == STATE_Z80_BANK + 4,
              "the Z80 bus state byte, then its bank word");

} // namespace

size_t emuStateImageBytes(const uint8_t* image, size_t size) {
  if (!image) return stateImageCorrupt("no image");
  if (size <= STATE_SOUND) return stateImageCorrupt("image ends before its sound-layout flag");
  const size_t sound = image[STATE_SOUND] ? SOUND_STATE_BYTES_CYCLE : SOUND_STATE_BYTES_TABLE;
  return STATE_SOUND + sound + STATE_TAIL_BYTES;
}

size_t emuRestoreState(const uint8_t* image, size_t size) {
  const size_t need = emuStateImageBytes(image, size);
  if (need == 0) return 0;
  if (size < need) return stateImageCorrupt("image shorter than its layout");

  emuReset();

  std::memcpy(workRam, image + STATE_WORK_RAM, sizeof(workRam));
  std::memcpy(z80Ram, image + STATE_Z80_RAM, sizeof(z80Ram));
  StateReader bus{image + STATE_Z80_BUS_STATE, STATE_IO_REGS - STATE_Z80_BUS_STATE};
  const uint8_t busState = bus.u8();
  z80BusRestore(busState, bus.u32());

  std::memcpy(ioRegs, image + STATE_IO_REGS, IO_REGISTERS);
  ioRegs[0] = uint8_t(cartRegionCode | 0x20);

  size_t at = STATE_VIDEO;
  at += vdpRestoreState(image + at, size - at);
  const size_t sound = soundRestoreState(image + at, size - at);
  at += sound;
  psgConfig(0, emuConfig.psgPreamp, 0xFF);

  machineRestoreM68k(image + at);
  at += STATE_M68K_BYTES;

  z80RestoreState(image + at, size - at, z80IrqAck);
  at += STATE_Z80_BYTES;

  at += cartRestoreState(image + at, size - at);
  return at;
}

} // namespace emu

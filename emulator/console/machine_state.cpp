// Restore of a machine-state image. Images come from data files: every field that selects
// a handler, a table entry or a mode is masked before use, and nothing is read past the
// layout's end.
#include <cstring>

#include "emulator/console/cart.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/io.h"
#include "emulator/console/machine.h"
#include "emulator/console/sound/sound.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/z80/z80.h"
#include "emulator/console/z80_bus.h"
#include "emulator/m68k/m68k.h"

namespace emu {

namespace {

inline uint32_t stateLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t stateLe16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void machineRestoreM68k(const uint8_t* p) {
  for (uint32_t i = 0; i < 8; ++i) m68kSetReg(M68K_REG_D0 + i, stateLe32(p + STATE_M68K_D + 4 * i));
  for (uint32_t i = 0; i < 8; ++i) m68kSetReg(M68K_REG_A0 + i, stateLe32(p + STATE_M68K_A + 4 * i));
  m68kSetReg(M68K_REG_PC, stateLe32(p + STATE_M68K_PC));
  // SR may switch the active stack, so the two stack pointers come after it.
  m68kSetReg(M68K_REG_SR, stateLe16(p + STATE_M68K_SR));
  m68kSetReg(M68K_REG_USP, stateLe32(p + STATE_M68K_USP));
  m68kSetReg(M68K_REG_SSP, stateLe32(p + STATE_M68K_SSP));
  m68k.cycles = stateLe32(p + STATE_M68K_CYCLES);
  // Stored as level << 8; the STOP and halt bits of the stop word.
  m68k.intLevel = stateLe32(p + STATE_M68K_INT_LEVEL) & 0x700;
  m68k.stopped = stateLe32(p + STATE_M68K_STOPPED) & (M68K_STOPPED_STOP | M68K_STOPPED_HALT);
}

} // namespace

size_t emuStateImageBytes(const uint8_t* image, size_t size) {
  if (!image || size <= STATE_SOUND) return 0;
  const size_t sound = image[STATE_SOUND] ? SOUND_STATE_BYTES_CYCLE : SOUND_STATE_BYTES_TABLE;
  return STATE_SOUND + sound + STATE_TAIL_BYTES;
}

size_t emuRestoreState(const uint8_t* image, size_t size) {
  const size_t need = emuStateImageBytes(image, size);
  if (need == 0 || size < need) return 0;

  emuReset();

  std::memcpy(workRam, image + STATE_WORK_RAM, sizeof(workRam));
  std::memcpy(z80Ram, image + STATE_Z80_RAM, sizeof(z80Ram));
  z80BusRestore(image[STATE_Z80_BUS_STATE], stateLe32(image + STATE_Z80_BANK));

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

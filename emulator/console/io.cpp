#include "emulator/console/io.h"

#include "emulator/console/cart.h"
#include "emulator/console/emu_config.h"
#include "emulator/m68k/m68k.h"
#include "foundation/debug/assert.h"

namespace emu {

constinit uint8_t ioRegs[IO_REGISTERS] = {};
constinit PadSlot padSlots[8] = {};
constinit uint8_t multitapSelection = 0;
constinit IoPortOps ioPorts[3] = {{ioOpenPortRead, emuNopPortWrite},
                                  {ioOpenPortRead, emuNopPortWrite},
                                  {ioOpenPortRead, emuNopPortWrite}};

namespace {

// Kind 3 means "as the cartridge header says": a six-button pad when its I/O field lists
// one, else three buttons.
uint8_t ioResolveKind(uint8_t kind) {
  if (kind == 3) return cartHeader.sixButton ? IO_KIND_SIX_BUTTON : IO_KIND_THREE_BUTTON;
  return kind;
}

// The pad of a slot from code (0-7); a wrong slot asserts and is kept inside the table.
uint32_t ioSlotIndex(uint32_t slot) {
  PM_ASSERT(slot < EMU_PAD_SLOTS && "pad slot must be 0-7");
  return slot & 7;
}

} // namespace

// [SECTION] Set-up and reset

void ioAttachDevices() {
  for (uint32_t i = 0; i < 8; ++i) {
    padSlots[i].kind = IO_KIND_NONE;
    emuPadWords[i] = 0;
  }
  uint32_t portAPlayers = 1;
  if (emuPortTypes[0] == EMU_PORT_PAD) {
    padSlots[0].kind = ioResolveKind(emuConfig.padKinds[0]);
  } else if (emuPortTypes[0] == EMU_PORT_MULTITAP) {
    for (uint32_t i = 0; i < 4; ++i) padSlots[i].kind = emuConfig.padKinds[i] & 1;
    portAPlayers = 4;
  }
  if (emuPortTypes[1] == EMU_PORT_PAD) padSlots[4].kind = ioResolveKind(emuConfig.padKinds[portAPlayers]);
}

void ioInit() {
  ioAttachDevices();
  ioPorts[0] = {ioOpenPortRead, emuNopPortWrite};
  ioPorts[1] = {ioOpenPortRead, emuNopPortWrite};
  ioPorts[2] = {ioOpenPortRead, emuNopPortWrite};
  if (emuPortTypes[0] == EMU_PORT_PAD) ioPorts[0] = {padReadPortA, padWritePortA};
  else if (emuPortTypes[0] == EMU_PORT_MULTITAP) ioPorts[0] = {multitapRead, multitapWrite};
  if (emuPortTypes[1] == EMU_PORT_PAD) ioPorts[1] = {padReadPortB, padWritePortB};
  else if (emuPortTypes[1] == EMU_PORT_MULTITAP) ioPorts[1] = {ioOpenPortRead, multitapSelect};
}

void ioReset() {
  for (uint8_t& r : ioRegs) r = 0;
  ioRegs[0] = uint8_t(cartRegionCode | 0x20);  // no expansion unit, version 0
  ioRegs[7] = 0xFF;
  ioRegs[10] = 0xFF;
  ioRegs[13] = 0xFB;
  for (uint32_t i = 0; i < 8; ++i)
    if (padSlots[i].kind <= 2) padReset(i);
}

// [SECTION] Registers

uint8_t ioRead(uint32_t index) {
  index &= 0xF;
  if (index >= 1 && index <= 3) {
    const uint8_t mask = uint8_t(ioRegs[index + 3] | 0x80);
    return uint8_t((ioRegs[index] & mask) | (ioPorts[index - 1].read() & ~mask));
  }
  return ioRegs[index];
}

void ioWrite(uint32_t index, uint8_t data) {
  index &= 0xF;
  switch (index) {
    case 1: case 2: case 3:
      ioRegs[index] = data;
      ioPorts[index - 1].write(data, ioRegs[index + 3]);
      return;
    case 4: case 5: case 6:
      // The device sees only a real change of direction.
      if (ioRegs[index] == data) return;
      ioRegs[index] = data;
      ioPorts[index - 4].write(ioRegs[index - 3], data);
      return;
    case 7: case 10: case 13: ioRegs[index] = data; return;
    case 9: case 12: case 15: ioRegs[index] = data & 0xF8; return;
    default: return;  // version and serial receive registers are read-only
  }
}

void ioLineTick() {
  for (uint32_t i = 0; i < 8; ++i)
    if (padSlots[i].kind == IO_KIND_SIX_BUTTON) padLineTick(i);
}

void ioEndFrame(uint32_t frameLength) {
  for (uint32_t i = 0; i < 8; ++i)
    if (padSlots[i].kind <= IO_KIND_SIX_BUTTON) padEndFrame(i, frameLength);
}

// [SECTION] Pads

void padReset(uint32_t slot) {
  PadSlot& p = padSlots[ioSlotIndex(slot)];
  p.th = 0x40;
  p.step = 0;
  p.lines = 0;
  p.latchUntil = 0;
  multitapSelection = 0;
}

void padWrite(uint32_t slot, uint8_t data, uint8_t control) {
  PadSlot& p = padSlots[ioSlotIndex(slot)];
  if (control & 0x40) {
    p.latchUntil = 0;
    const uint8_t th = data & 0x40;
    if (p.kind == IO_KIND_SIX_BUTTON && p.step < 8 && p.th == 0 && th) {
      p.step = uint8_t(p.step + 2);
      p.lines = 0;
    }
    p.th = th;
  } else {
    // TH as input is pulled high, but the line takes a while to rise.
    if (p.th == 0) p.latchUntil = m68k.cycles + IO_TH_RELEASE_CLOCKS;
    p.th = 0x40;
  }
}

uint8_t padRead(uint32_t slot) {
  const uint32_t i = ioSlotIndex(slot);
  const PadSlot& s = padSlots[i];
  const uint32_t p = emuPadWords[i];
  const uint32_t mask = s.th | 0x3F;
  uint32_t index = s.step + (s.th ? 1 : 0);
  if (m68k.cycles < s.latchUntil) index &= ~1u;
  uint32_t bits;
  if (index == 7) bits = (p & 0x30) | ((p >> 8) & 0xF);          // B, C, Mode, X, Y, Z
  else if (index & 1) bits = p & 0x3F;                           // Up Down Left Right B C
  else if (index == 4) bits = ((p & 0xC0) | 0x3C) >> 2;          // 0 0 0 0 A Start
  else if (index == 6) bits = (p >> 2) & 0x30;                   // 1 1 1 1 A Start
  else bits = (p & 3) | (((p & 0xC0) | 0x30) >> 2);              // Up Down 0 0 A Start
  return uint8_t(~bits & mask);
}

void padLineTick(uint32_t slot) {
  PadSlot& p = padSlots[ioSlotIndex(slot)];
  if (p.lines > IO_SIX_BUTTON_TIMEOUT_LINES) {
    p.step = 0;
    p.lines = 0;
  } else {
    ++p.lines;
  }
}

void padEndFrame(uint32_t slot, uint32_t frameLength) {
  PadSlot& p = padSlots[ioSlotIndex(slot)];
  p.latchUntil = p.latchUntil > frameLength ? p.latchUntil - frameLength : 0;
}

uint8_t padReadPortA() { return padRead(0); }
void padWritePortA(uint8_t data, uint8_t control) { padWrite(0, data, control); }
uint8_t padReadPortB() { return padRead(4); }
void padWritePortB(uint8_t data, uint8_t control) { padWrite(4, data, control); }

// [SECTION] Four-way adapter

void multitapSelect(uint8_t data, uint8_t control) {
  // Selection needs bits 0-1 driven low by the console.
  if (((data | ~control) & 3) == 0) multitapSelection = (data >> 4) & 7;
}

uint8_t multitapRead() {
  if (multitapSelection & 4) return 0x7C;
  return padRead(multitapSelection);
}

void multitapWrite(uint8_t data, uint8_t control) { padWrite(multitapSelection & 3, data, control); }

uint8_t ioOpenPortRead() { return 0x7F; }
void emuNopPortWrite(uint8_t, uint8_t) {}

} // namespace emu

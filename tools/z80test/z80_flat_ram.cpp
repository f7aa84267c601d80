/*
 * Wires the core's bus to one static 64 KB array: attach calls z80Init first, then installs the
 * handlers and 64 fetch pages of 1024 bytes, page k starting at k * 1024 (page 3 at 0x0C00).
 */
#include "tools/z80test/z80_flat_ram.h"

#include "emulator/console/z80/z80.h"

namespace z80flat {

uint8_t ram[65536];

namespace {

uint8_t memRead(uint16_t a) { return ram[a]; }
void memWrite(uint16_t a, uint8_t v) { ram[a] = v; }
uint8_t openBusRead(uint16_t) { return 0xFF; }
void ignoreWrite(uint16_t, uint8_t) {}
uint32_t ack(uint32_t) { return 0xFFFFFFFFu; }

}  // namespace

void attach(PortReadFn portRead, PortWriteFn portWrite) {
  emu::z80Init(ack);
  emu::z80Bus.memRead = memRead;
  emu::z80Bus.memWrite = memWrite;
  emu::z80Bus.portRead = portRead ? portRead : openBusRead;
  emu::z80Bus.portWrite = portWrite ? portWrite : ignoreWrite;
  for (int k = 0; k < 64; ++k) emu::z80Bus.readPages[k] = ram + k * 1024;
}

}  // namespace z80flat

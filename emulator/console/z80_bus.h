// The Z80's bus: its 8 KB RAM, the 68000-side bus-request and reset registers that stop and
// start it, the bank register of its 32 KB window onto the 68000 bus, its memory and port
// callbacks and the bank-window handlers.
//
// Bus state (zstate): bit 0 reset released, bit 1 bus requested. The Z80
// runs only in state 1; the 68000 holds the bus only in state 3 (block 0xA0 then carries
// the granted handlers of mem_map.h, otherwise open bus). Transitions:
//   z80BusReqWrite  1 <-> 3 (granting catches the Z80 up first), 0 <-> 2
//   z80ResetWrite   0/2 -> 1/3 (Z80 and FM chip reset), 1/3 -> 0/2 (FM chip reset)
//   lock-up         any -> 0 (a Z80 access that would hang the real bus)
// Times are master clocks from the frame start (one Z80 T-state = 15).
#pragma once

#include <cstdint>

namespace emu {

inline constexpr uint32_t Z80_RAM_BYTES = 8192;
// Each Z80 access to the video window or the banked window costs 3 Z80 cycles.
inline constexpr uint32_t Z80_BANK_ACCESS_CLOCKS = 45;

extern uint8_t z80Ram[Z80_RAM_BYTES];
extern uint8_t zstate;  // bit 0 reset released, bit 1 bus requested
extern uint32_t zbank;   // 68000 address of the window, bits 15-23 only

// Installs the Z80's memory and port callbacks and its fetch pages (the 8 KB RAM mirrored
// over all 64 KB). Called by cartInit after z80Init.
void z80BusInit();

// Bus reset of every processor reset: state 0 (reset held, bus not requested), bank 0,
// block 0xA0 open bus.
void z80BusReset();

// State restore: bus state (masked to 2 bits) and bank (masked to bits 15-23) from the
// image, and the block 0xA0 handlers that match (granted exactly in state 3).
void z80BusRestore(uint8_t state, uint32_t bank);

// Runs the Z80 to target when the bus state is exactly 1; otherwise does nothing. The
// scheduler runs the Z80 only through this. A Z80 that stops itself (writes its own
// bus-request or reset register through the bank window) ends its slice there, at the
// clock of that write.
void z80BusRun(uint32_t target);

// 1 while the 68000 holds the Z80 bus (state 3).
uint32_t z80BusGranted();

// The 68000-side registers at 0xA11100 and 0xA11200 (also reachable from the Z80 through
// its window, with the Z80's clock). time is the writer's clock.
void z80BusReqWrite(uint32_t request, uint32_t time);
void z80ResetWrite(uint32_t release, uint32_t time);

// One bit of the serial bank register: nine writes, lowest address bit first.
void z80BankWrite(uint32_t bit);

// The Z80's callbacks.
uint8_t z80MemRead(uint16_t address);
void z80MemWrite(uint16_t address, uint8_t data);
uint8_t z80PortRead(uint16_t port);       // always 0xFF
void emuNopZ80Port(uint16_t port, uint8_t data);  // port writes go nowhere
uint32_t z80IrqAck(uint32_t line);        // 0xFFFFFFFF

// Bank-window handlers (entries of z80Map, cart.h). Lock-up: unless forceDtack, the Z80's
// counter becomes 0xFFFFFFFF and the bus state 0, so it stays stopped until the 68000
// writes the reset or bus-request register; lock-up reads give 0xFF.
uint32_t z80MapIoRead(uint32_t address);
void z80MapIoWrite(uint32_t address, uint32_t data);
uint32_t z80MapVdpRead(uint32_t address);
void z80MapVdpWrite(uint32_t address, uint32_t data);
uint32_t z80MapLockupRead(uint32_t address);
void z80MapLockupWrite(uint32_t address, uint32_t data);
uint32_t z80MapUnmappedRead(uint32_t address);  // 0xFF

} // namespace emu

// The bare machine the Z80 tools and benchmark run programs on: one flat 64 KB RAM that
// serves both the fetch pages and memRead/memWrite, so code, data and stack share it.
#pragma once

#include <cstdint>

namespace z80flat {

using PortReadFn = uint8_t (*)(uint16_t port);
using PortWriteFn = void (*)(uint16_t port, uint8_t value);

extern uint8_t ram[65536];

// Runs z80Init (the acknowledge callback returns 0xFFFFFFFF, the console's value) and
// attaches the RAM to every fetch page and the data handlers. A null port handler means
// reads of 0xFF and writes that vanish. The RAM's contents are left as they are.
void attach(PortReadFn portRead = nullptr, PortWriteFn portWrite = nullptr);

}  // namespace z80flat

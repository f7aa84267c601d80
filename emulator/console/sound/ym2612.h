// YM2612 table core: the console's FM chip (six four-operator channels, LFO, timers A
// and B with CSM key-on, channel 3 special mode, SSG-type envelopes, the channel 6 DAC)
// computed with lookup tables, one output sample per step. The front end runs it lazily
// at 1008 master clocks per sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct FmSample;

// Clears the context, builds the tables (once; they need the C maths library) and sets
// every operator mask to all ones.
void ym2612Init();
// Stores the chip variant: 0 and 1 clear the low 5 bits of each carrier's output (a
// 9-bit DAC), 2 and above keep them. Variant 0 also adds the output stage's offsets.
void ym2612Config(uint8_t variant);
void ym2612Reset();
// Port 0 latches an address in bank 0, port 2 in bank 1; ports 1 and 3 write data to the
// latched address (its bank bit decides the bank).
void ym2612Write(uint32_t port, uint8_t data);
// Status: bit 0 timer A, bit 1 timer B overflow (the busy bit is the front end's).
uint8_t ym2612Read();
// Renders n samples into out (n pairs of int32 left, right).
void ym2612Update(FmSample* out, int32_t n);

inline constexpr size_t YM2612_CONTEXT_BYTES = 3336;
inline constexpr size_t YM2612_STATE_BYTES = 3384;  // context + 24 detune entries
// Loads a table-core state (little-endian, field by field), rebuilds the detune rows and
// the routes, and sanitises every field used as an index, shift or loop bound.
// Returns 3384, or 0 when size is shorter.
size_t ym2612RestoreState(const uint8_t* image, size_t size);

} // namespace emu

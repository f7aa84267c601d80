// YM2612 cycle core: the console's FM chip modelled one internal cycle at a time (24
// cycles = one output sample, each cycle 42 master clocks), with the chip's log-sine and
// exponent ROMs, its 24-slot time multiplexing and its register pipeline.
//
// Two layers:
//  - the chip: ym2612CycReset / ym2612CycLatch / ym2612CycRead / ym2612CycClock over an
//    explicit Ym2612CycleState (1256 bytes, the layout machine-state images store);
//  - the unit the front end drives (one global chip plus the 24 stored cycle outputs and
//    their running sums): ym2612CycUnit* below. The front end syncs before each call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct FmSample;
struct Ym2612CycleState;

inline constexpr size_t YM2612_CYCLE_STATE_BYTES = 1256;
// Chip record + 24 stored output pairs + two sums + the cycle index.
inline constexpr size_t YM2612_CYCLE_UNIT_BYTES = 1364;
// Output pairs are summed over the 24 cycles of a sample and scaled by this.
inline constexpr int32_t YM2612_CYCLE_GAIN = 11;

// [SECTION] Chip

// Clears the record: every envelope level and output 1023 (silent), every envelope in
// release, every multiple 1, every pan on.
void ym2612CycReset(Ym2612CycleState* s);
// Bus write latch: port bit 1 selects bank 1, bit 0 set = data port. The write is
// consumed by the register path at the end of the next cycle.
void ym2612CycLatch(Ym2612CycleState* s, uint32_t port, uint8_t data);
// Status read. Any port reads the status on this chip type; the value then holds for
// 40000000 cycles (about 40 s) and reads 0 after that without a new read.
uint8_t ym2612CycRead(Ym2612CycleState* s, uint32_t port);
// One internal cycle; out receives this cycle's output pair (left, right).
void ym2612CycClock(Ym2612CycleState* s, int16_t out[2]);

// [SECTION] Unit driven by the front end (one cycle per FM sample, 42 master clocks)

void ym2612CycUnitInit();    // hardware init: record, stored pairs and sums cleared
void ym2612CycUnitReset();   // chip reset
void ym2612CycUnitWrite(uint32_t port, uint8_t data);
uint8_t ym2612CycUnitRead(uint32_t port);
// Renders n cycles: each stores its pair in the ring of 24; when the ring wraps both
// sums are rebuilt, and every output sample is (sumLeft x 11, sumRight x 11).
void ym2612CycUnitUpdate(FmSample* out, int32_t n);
// Loads the 1364-byte cycle-core layout of the sound section (little-endian). Every
// field used as an index, shift or counter bound is reduced to its range. Returns
// YM2612_CYCLE_UNIT_BYTES, or 0 (nothing changed) when size is shorter.
size_t ym2612CycUnitRestore(const uint8_t* data, size_t size);

} // namespace emu

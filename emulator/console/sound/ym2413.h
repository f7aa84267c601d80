// YM2413 table core: the FM unit of the console's 8-bit compatibility modes (nine
// two-operator channels, fifteen built-in instruments and one user instrument, or six
// channels plus five rhythm sounds), computed with lookup tables, one output sample per
// step. The front end runs it at 1080 master clocks per sample (about 49716 Hz).
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct FmSample;

inline constexpr size_t YM2413_STATE_BYTES = 5984;

// Builds the tables (once), clears the record and sets the LFO, envelope and noise
// increments.
void ym2413Init();
// Chip reset: envelope timer and counter 0, noise register 1, the instrument table
// reloaded, rhythm mode left, every channel register written with 0, every operator off.
void ym2413Reset();
// Port bit 1 set: enable register = data AND 1; else bit 0 set: data to the latched
// address; else the address latch = data.
void ym2413Write(uint32_t port, uint8_t data);
// One register write; addresses above 0x3F are ignored.
void ym2413WriteReg(uint32_t address, uint8_t data);
// The enable register (bit 0 of the last write through a port with bit 1 set).
uint8_t ym2413Enable();
// Renders n samples, the same value on both sides.
void ym2413Update(FmSample* out, int32_t n);
// The record as stored in machine-state images, and its size (5984).
const uint8_t* ym2413GetContext();
size_t ym2413GetContextSize();
// Loads a stored record (5984 bytes, little-endian) and reduces every field used as an
// index, shift or loop bound to its range. Returns 5984, or 0 (nothing changed) when
// size is shorter.
size_t ym2413RestoreState(const uint8_t* data, size_t size);

} // namespace emu

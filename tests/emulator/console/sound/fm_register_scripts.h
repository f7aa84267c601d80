// Register scripts and cases that several FM core tests drive the chips with.
#pragma once

#include <cstdint>

namespace emu::fmtest {

struct RhythmCase {
  const char* name;
  uint8_t keyBit;  // bit of register 0x0E that keys the sound
};

inline constexpr RhythmCase kYm2413RhythmCases[] = {
    {"bass", 0x10}, {"snare", 0x08}, {"tom", 0x04}, {"cymbal", 0x02}, {"hihat", 0x01}};

struct RegisterWrite {
  uint8_t address;
  uint8_t value;
};

// Channels 7, 8 and 6 at fnum 0x150, 0x1C0 and 0x120 in block 2 without key, and every
// rhythm volume at its loudest.
inline constexpr RegisterWrite kYm2413RhythmSetUp[] = {
    {0x17, 0x50}, {0x27, 0x05}, {0x18, 0xC0}, {0x28, 0x05}, {0x16, 0x20},
    {0x26, 0x05}, {0x36, 0x00}, {0x37, 0x00}, {0x38, 0x00}};

// YM2612 channel 1 as a single carrier, bank 0: algorithm 7, operator 4 alone with TL 0,
// AR 31, MUL 1, SL 0 and RR 15, at block 4 and fnum 1083 (440.13 Hz), keyed on.
inline constexpr RegisterWrite kYm2612PureCarrier[] = {
    {0xB0, 0x07}, {0x3C, 0x01}, {0x4C, 0x00}, {0x5C, 0x1F},
    {0x8C, 0x0F}, {0xA4, (4 << 3) | (1083 >> 8)}, {0xA0, 1083 & 0xFF}, {0x28, 0x80}};

} // namespace emu::fmtest

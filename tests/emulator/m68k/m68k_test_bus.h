// A small console-less bus for the 68000 tests: 1 MB of RAM at 0x000000, 64 KB of work RAM
// at 0xFF0000, a logging device block at 0xA00000 and a lock-up block at 0xB00000. Every
// other block reads zero through its storage. All of it is global, like the core.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/m68k/m68k_internal.h"

namespace emu::test {

struct BusEvent {
  char kind;  // 'b' byte read, 'w' word read, 'B' byte write, 'W' word write
  uint32_t address;
  uint32_t data;
  bool operator==(const BusEvent&) const = default;
};

struct TestBus {
  static inline std::vector<uint8_t> ram;       // blocks 0x00-0x0F
  static inline std::vector<uint8_t> work;      // block 0xFF
  static inline std::vector<uint8_t> device;    // storage of block 0xA0
  static inline std::vector<uint8_t> blank;     // every other block
  static inline std::vector<BusEvent> log;
  static inline uint32_t strayBits = 0;          // OR-ed into every value the device returns
  static inline void (*onDeviceWrite)(uint32_t address, uint32_t data) = nullptr;

  static uint16_t deviceWord(uint32_t a) {
    uint16_t w;
    std::memcpy(&w, device.data() + (a & 0xFFFE), 2);
    return w;
  }
  static uint32_t read8(uint32_t a) {
    log.push_back({'b', a, 0});
    return device[(a & 0xFFFF) ^ 1] | strayBits;
  }
  static uint32_t read16(uint32_t a) {
    log.push_back({'w', a, 0});
    return deviceWord(a) | strayBits;
  }
  static void write8(uint32_t a, uint32_t d) {
    log.push_back({'B', a, d});
    device[(a & 0xFFFF) ^ 1] = static_cast<uint8_t>(d);
    if (onDeviceWrite) onDeviceWrite(a, d);
  }
  static void write16(uint32_t a, uint32_t d) {
    log.push_back({'W', a, d});
    const uint16_t w = static_cast<uint16_t>(d);
    std::memcpy(device.data() + (a & 0xFFFE), &w, 2);
    if (onDeviceWrite) onDeviceWrite(a, d);
  }
  // Unmapped area that locks the bus: halts the processor and ends the run.
  static uint32_t lockRead(uint32_t) {
    m68kHalt();
    m68k.cycles = m68k.cycleEnd;
    return 0;
  }
  static void lockWrite(uint32_t a, uint32_t) { lockRead(a); }

  static void install() {
    ram.assign(1u << 20, 0);
    work.assign(1u << 16, 0);
    device.assign(1u << 16, 0);
    blank.assign(1u << 16, 0);
    log.clear();
    strayBits = 0;
    onDeviceWrite = nullptr;
    for (uint32_t b = 0; b < 256; ++b) m68kMemoryMap[b] = M68kMemoryMapEntry{blank.data(), nullptr, nullptr, nullptr, nullptr};
    for (uint32_t b = 0; b < 16; ++b) m68kMemoryMap[b].base = ram.data() + (b << 16);
    m68kMemoryMap[0xFF].base = work.data();
    m68kMemoryMap[0xA0] = M68kMemoryMapEntry{device.data(), read8, read16, write8, write16};
    m68kMemoryMap[0xB0] = M68kMemoryMapEntry{blank.data(), lockRead, lockRead, lockWrite, lockWrite};
  }

  // Emulated word at an even address, through the block storage.
  static uint16_t word(uint32_t a) {
    uint16_t w;
    std::memcpy(&w, m68kMemoryMap[(a >> 16) & 0xFF].base + (a & 0xFFFE), 2);
    return w;
  }
  static void setWord(uint32_t a, uint16_t v) { std::memcpy(m68kMemoryMap[(a >> 16) & 0xFF].base + (a & 0xFFFE), &v, 2); }
  static uint32_t longAt(uint32_t a) { return (static_cast<uint32_t>(word(a)) << 16) | word(a + 2); }
  static void setLong(uint32_t a, uint32_t v) {
    setWord(a, static_cast<uint16_t>(v >> 16));
    setWord(a + 2, static_cast<uint16_t>(v));
  }
  static void setWords(uint32_t a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) setWord(a, w), a += 2;
  }

  // Big-endian program image (as the assembler writes it) into RAM at `at`.
  static bool loadImage(const std::string& path, uint32_t at = 0) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() + at > ram.size()) return false;
    for (size_t i = 0; i + 1 < bytes.size() + 1; i += 2) {
      const uint8_t hi = bytes[i];
      const uint8_t lo = i + 1 < bytes.size() ? bytes[i + 1] : 0;
      setWord(at + static_cast<uint32_t>(i), static_cast<uint16_t>((hi << 8) | lo));
    }
    return true;
  }
};

// A fresh processor on a fresh bus: zero state, ratio 1.0, address errors on.
inline void freshCore() {
  std::memset(&m68k, 0, sizeof m68k);
  irqDelayGuard = 0;
  m68kInit();
  m68k.addressErrorEnable = 1;
  vdpAckIrq = m68kDefaultAckIrq;
  TestBus::install();
}

// Runs exactly one instruction (with the exceptions it causes); returns its master clocks.
inline uint32_t m68kStepOne() {
  const uint32_t before = m68k.cycles;
  m68kRun(before + 1);
  return m68k.cycles - before;
}

}  // namespace emu::test

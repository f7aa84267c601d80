// The console-less bus of the 68000 tests: 1 MB of RAM at 0x000000, 64 KB of work RAM at
// 0xFF0000, a logging device block at 0xA00000 and a lock-up block at 0xB00000. Every other
// block reads zero through a blank storage. All of it is global, like the core.
//
// The device block logs every access its handlers see, in order, with the data read or
// written; reads return the stored data (plus strayBits).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/m68k/m68k_internal.h"

namespace emu::test {

// What a device handler saw. The letters only make failure messages readable.
enum BusOp : char { kRead8 = 'r', kRead16 = 'R', kWrite8 = 'w', kWrite16 = 'W' };

struct BusEvent {
  BusOp op;
  uint32_t address;  // as the handler received it (24 bits)
  uint32_t data;     // the value read (before strayBits) or written
  bool operator==(const BusEvent&) const = default;
};

inline void PrintTo(const BusEvent& e, std::ostream* os) {
  *os << char(e.op) << " 0x" << std::hex << e.address << " = 0x" << e.data << std::dec;
}

struct TestBus {
  static constexpr uint32_t kDevice = 0xA00000;  // the handled block
  static constexpr uint32_t kLockup = 0xB00000;  // the block that locks the bus

  static inline std::vector<uint8_t> ram;       // blocks 0x00-0x0F
  static inline std::vector<uint8_t> work;      // block 0xFF
  static inline std::vector<uint8_t> device;    // storage of block 0xA0
  static inline std::vector<uint8_t> blank;     // every other block
  static inline std::vector<BusEvent> log;
  static inline uint32_t strayBits = 0;          // OR-ed into every value the device returns
  static inline void (*onDeviceWrite)(uint32_t address, uint32_t data) = nullptr;
  // When set, the next device write first runs one more instruction through the delayed
  // interrupt (as a video register write that enables a pending interrupt does).
  static inline bool delayOnNextWrite = false;

  static uint16_t deviceWord(uint32_t a) {
    uint16_t w;
    std::memcpy(&w, device.data() + (a & 0xFFFE), 2);
    return w;
  }
  static void beforeDeviceWrite() {
    if (!delayOnNextWrite) return;
    delayOnNextWrite = false;
    m68kSetIrqDelayed(0);
  }
  static uint32_t read8(uint32_t a) {
    const uint32_t v = device[(a & 0xFFFF) ^ 1];
    log.push_back({kRead8, a, v});
    return v | strayBits;
  }
  static uint32_t read16(uint32_t a) {
    const uint32_t v = deviceWord(a);
    log.push_back({kRead16, a, v});
    return v | strayBits;
  }
  static void write8(uint32_t a, uint32_t d) {
    beforeDeviceWrite();
    log.push_back({kWrite8, a, d});
    device[(a & 0xFFFF) ^ 1] = static_cast<uint8_t>(d);
    if (onDeviceWrite) onDeviceWrite(a, d);
  }
  static void write16(uint32_t a, uint32_t d) {
    beforeDeviceWrite();
    log.push_back({kWrite16, a, d});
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
    delayOnNextWrite = false;
    for (uint32_t b = 0; b < 256; ++b) m68kMemoryMap[b] = M68kMemoryMapEntry{blank.data(), nullptr, nullptr, nullptr, nullptr};
    for (uint32_t b = 0; b < 16; ++b) m68kMemoryMap[b].base = ram.data() + (b << 16);
    m68kMemoryMap[0xFF].base = work.data();
    m68kMemoryMap[kDevice >> 16] = M68kMemoryMapEntry{device.data(), read8, read16, write8, write16};
    m68kMemoryMap[kLockup >> 16] = M68kMemoryMapEntry{blank.data(), lockRead, lockRead, lockWrite, lockWrite};
  }

  // Emulated bytes and words through the block storage (no handler, no log).
  static uint8_t& byteRef(uint32_t a) { return m68kMemoryMap[(a >> 16) & 0xFF].base[(a & 0xFFFF) ^ 1]; }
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

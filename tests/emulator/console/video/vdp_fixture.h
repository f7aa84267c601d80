// Shared fixture of the video chip tests: a reset chip, recording interrupt outputs, fake
// links and a small 68000 memory map (128 KB of distinct source words at 0x000000, work RAM
// at 0xFF0000, a handler-read block at 0x200000).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/m68k/m68k.h"

namespace emu::vdptest {

struct IrqCall {
  bool delayed;
  uint32_t level;
  bool operator==(const IrqCall&) const = default;
};

inline std::vector<IrqCall> irqCalls;
inline uint32_t fakeZ80Irq = 0;
inline uint32_t fakeZ80Granted = 0;
inline uint32_t handlerReads = 0;

inline void recordIrq(uint32_t level) { irqCalls.push_back({false, level}); }
inline void recordIrqDelayed(uint32_t level) { irqCalls.push_back({true, level}); }
inline uint32_t fakeIoRead(uint32_t reg) { return 0x40 + reg; }
inline uint32_t fakeZ80IrqLine() { return fakeZ80Irq; }
inline uint32_t fakeZ80BusGranted() { return fakeZ80Granted; }
inline uint32_t handlerRead16(uint32_t address) {
  ++handlerReads;
  return 0xA000 | (address & 0x0FFF);
}

// Command words for access code cd (VDP_CD_* bits) and a 16-bit address.
inline uint16_t cmdFirst(uint32_t cd, uint32_t address) {
  return static_cast<uint16_t>(((cd & 3) << 14) | (address & 0x3FFF));
}
inline uint16_t cmdSecond(uint32_t cd, uint32_t address) {
  return static_cast<uint16_t>(((cd & 0x3C) << 2) | ((address >> 14) & 3));
}

class VdpTest : public ::testing::Test {
 protected:
  static inline uint16_t source[0x10000];   // 128 KB at 0x000000-0x01FFFF
  static inline uint16_t workRam[0x8000];   // 64 KB at 0xFF0000
  static inline uint16_t scratch[0x8000];   // every other block

  void SetUp() override {
    palFlag = 0;
    std::memset(&m68k, 0, sizeof m68k);
    m68k.ir = 0x4E71;  // NOP in progress for status reads
    vdpInit();
    vdpReset();
    vdpSetIrq = recordIrq;
    vdpSetIrqDelayed = recordIrqDelayed;
    vdpLinks = {fakeIoRead, fakeZ80BusGranted, fakeZ80IrqLine};
    irqCalls.clear();
    fakeZ80Irq = 0;
    fakeZ80Granted = 0;
    handlerReads = 0;
    lineStartClock = 0;

    for (uint32_t i = 0; i < 0x10000; ++i) source[i] = static_cast<uint16_t>(i * 0x9E37u + 0x1234u);
    for (uint32_t i = 0; i < 0x8000; ++i) workRam[i] = static_cast<uint16_t>(0xC000 | i);
    std::memset(scratch, 0, sizeof scratch);
    for (auto& e : m68kMemoryMap) e = {reinterpret_cast<uint8_t*>(scratch), nullptr, nullptr, nullptr, nullptr};
    m68kMemoryMap[0x00].base = reinterpret_cast<uint8_t*>(source);
    m68kMemoryMap[0x01].base = reinterpret_cast<uint8_t*>(source + 0x8000);
    m68kMemoryMap[0xFF].base = reinterpret_cast<uint8_t*>(workRam);
    m68kMemoryMap[0x20].read16 = handlerRead16;
  }

  void TearDown() override {
    for (auto& e : m68kMemoryMap) e = {};
  }

  // Mode 5, 224 lines, auto-increment 2. wide = 320 pixels.
  void mode5(bool wide, bool displayOn = true, bool dmaOn = true) {
    vdpWriteReg(1, 0x04 | (displayOn ? 0x40 : 0) | (dmaOn ? 0x10 : 0), 0);
    vdpWriteReg(12, wide ? 0x81 : 0x00, 0);
    vdpWriteReg(15, 2, 0);
    emuBitmap.viewHeight = 224;
    emuBitmap.viewWidth = wide ? 320 : 256;
  }

  // Active line n of an NTSC frame of 224 lines (38 blank lines come first).
  void activeLine(uint32_t n) {
    vCounter = static_cast<uint16_t>(n);
    lineStartClock = (38 + n) * EMU_LINE_CLOCKS;
    vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
    m68k.cycles = lineStartClock;
  }

  // First blank line, frame start.
  void firstBlankLine() {
    vCounter = 224;
    lineStartClock = 0;
    vdp.status |= VDP_STATUS_VBLANK;
    m68k.cycles = 0;
  }

  void command(uint32_t cd, uint32_t address) {
    vdpWriteControl(cmdFirst(cd, address));
    vdpWriteControl(cmdSecond(cd, address));
  }

  void dmaRegs(uint32_t length, uint32_t sourceWordAddress, uint32_t mode) {
    vdpWriteReg(19, length & 0xFF, 0);
    vdpWriteReg(20, (length >> 8) & 0xFF, 0);
    vdpWriteReg(21, sourceWordAddress & 0xFF, 0);
    vdpWriteReg(22, (sourceWordAddress >> 8) & 0xFF, 0);
    vdpWriteReg(23, ((sourceWordAddress >> 16) & 0x7F) | mode, 0);
  }

  // What the pattern cache refresh does: forget every dirty tile.
  static void clearDirty() {
    vdp.dirtyCount = 0;
    std::memset(vdp.dirtyMask, 0, sizeof vdp.dirtyMask);
  }

  static uint8_t vramByte(uint32_t a) { return vdpVramBytes()[(a & 0xFFFF) ^ 1]; }
};

}  // namespace emu::vdptest

// Shared fixture of the line renderer tests: a reset chip in mode 5 with the display on,
// recording sprite-line and line-0 hooks and line tap, and helpers that store VRAM words the
// way the chip does (SAT cache and dirty rows included).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render.h"
#include "emulator/console/video/vdp_render_internal.h"
#include "emulator/m68k/m68k.h"

namespace emu::rendertest {

struct SpriteLineCall {
  int32_t line;
  uint32_t spriteTable;
  bool operator==(const SpriteLineCall&) const = default;
};

inline std::vector<SpriteLineCall> spriteLineCalls;
inline uint32_t line0Calls = 0;
inline bool line0TablesZero = true;
inline void* line0Cram = nullptr;

// Last bytes the tap delivered for each line.
inline std::array<std::array<uint8_t, VDP_RENDER_MAX_WIDTH>, 256> tapped{};
inline std::array<uint32_t, 256> tapWidth{};
inline uint32_t tapCalls = 0;

inline void recordSpriteLine(int32_t line, uint32_t sat) { spriteLineCalls.push_back({line, sat}); }
inline void recordLine0(void* t4096, void* t768, void* cram) {
  ++line0Calls;
  const auto* a = static_cast<const uint8_t*>(t4096);
  const auto* b = static_cast<const uint8_t*>(t768);
  for (int i = 0; i < 4096; ++i) line0TablesZero = line0TablesZero && a[i] == 0;
  for (int i = 0; i < 768; ++i) line0TablesZero = line0TablesZero && b[i] == 0;
  line0Cram = cram;
}
inline void recordTap(uint32_t line, const uint8_t* pixels, uint32_t width) {
  ++tapCalls;
  if (line >= tapped.size() || width > VDP_RENDER_MAX_WIDTH) return;
  std::memcpy(tapped[line].data(), pixels, width);
  tapWidth[line] = width;
}
inline void noIrq(uint32_t) {}

namespace {
// Table rows print as their names in failure messages.
template <typename T>
  requires requires(const T& t) { t.name; }
void PrintTo(const T& row, std::ostream* os) {
  *os << row.name;
}
}  // namespace

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palFlag = 0;
    std::memset(&m68k, 0, sizeof m68k);
    m68k.ir = 0x4E71;
    vdpInit();
    vdpSetIrq = noIrq;
    vdpSetIrqDelayed = noIrq;
    emuBitmap.data = nullptr;
    emuBitmap.viewX = 0;
    vdpRenderInit();
    vdpRenderReset();
    vdpReset();
    lineStartClock = 0;
    spriteLineCalls.clear();
    line0Calls = 0;
    line0TablesZero = true;
    line0Cram = nullptr;
    tapCalls = 0;
    tapWidth.fill(0);
    emuSpriteLineHook = recordSpriteLine;
    emuLine0Hook = recordLine0;
    vdpLineTap = recordTap;
  }

  void TearDown() override {
    emuSpriteLineHook = emuNopSpriteLine;
    emuLine0Hook = emuNopLine0;
    vdpLineTap = nullptr;
    emuBitmap.data = nullptr;
  }

  // Mode 5, display on, 224 lines, address increment 2; wide = 320 pixels. The beam is left
  // in vertical blanking so register writes re-render nothing.
  void mode5(bool wide, bool displayOn = true) {
    vdpWriteReg(1, 0x04 | (displayOn ? 0x40 : 0), 0);
    vdpWriteReg(12, wide ? 0x81 : 0x00, 0);
    vdpWriteReg(15, 2, 0);
    emuBitmap.viewHeight = 224;
    emuBitmap.viewWidth = wide ? 320 : 256;
    vCounter = 224;
    vdp.status |= VDP_STATUS_VBLANK;
  }

  // A VRAM word stored as the data port stores it.
  static void pokeVram(uint32_t address, uint16_t word) {
    const uint32_t a = address & 0xFFFE;
    vdpVram[a >> 1] = word;
    if ((a & vdp.satMask) == vdp.satBase) vdpSatCache[(a & vdp.satAddrMask) >> 1] = word;
    vdpMarkDirty(a);
  }

  // Tile t filled with one colour index in every pixel.
  static void solidTile(uint32_t t, uint32_t colour) {
    const uint16_t w = static_cast<uint16_t>((colour & 0xF) * 0x1111);
    for (uint32_t i = 0; i < 16; ++i) pokeVram(t * 32 + i * 2, w);
  }

  // Sprite k of the table at the SAT base (register 5): y and x in sprite coordinates (128
  // = top/left edge), size = width-1 << 2 | height-1 in cells.
  static void setSprite(uint32_t k, uint32_t y, uint32_t size, uint32_t link, uint16_t pattern, uint32_t x) {
    const uint32_t a = vdp.satBase + k * 8;
    pokeVram(a, static_cast<uint16_t>(y));
    pokeVram(a + 2, static_cast<uint16_t>(((size & 0xF) << 8) | (link & 0x7F)));
    pokeVram(a + 4, pattern);
    pokeVram(a + 6, static_cast<uint16_t>(x));
  }

  // Builds the list for line and draws it (the list is made while the line before is drawn).
  static void parseAndRender(uint32_t line) {
    vdpParseSprites(line - 1);
    vdpRenderLine(line);
  }

  static const uint8_t* line0() { return vdpActivePixels(0); }
};

}  // namespace emu::rendertest

// Runs the demo cartridge frame by frame through the host entries (emu.h) for tests:
// loads the ROM and a start state, holds pad buttons, reads the mailbox, the RAM fields
// (game/zv_ram.h) and the sound of each frame. The emulator is global, so one CartRunner
// at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "content/cartridge/mailbox.h"
#include "emulator/console/emu.h"
#include "emulator/console/machine.h"
#include "emulator/m68k/m68k.h"
#include "game/zv_ram.h"
#include "tests/support/test_support.h"

namespace carttest {

// Pad buttons by host index (emuPadPress).
enum Button : uint32_t { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3, START = 4, A = 5, B = 6, C = 7 };
inline constexpr int32_t PAD1 = 0;
inline constexpr int32_t PAD2 = 4;  // the pad on port 2

inline std::vector<uint8_t> readOrEmpty(const std::string& path) { return testsupport::readFileBytes(path); }

class CartRunner {
 public:
  // Loads the ROM (false when missing or refused).
  bool load(const std::string& romPath) { return loadImage(readOrEmpty(romPath)); }
  bool loadImage(std::vector<uint8_t> rom) {
    rom_ = std::move(rom);
    if (rom_.empty()) return false;
    args_ = emu::EmuInitArgs{0, picture_.data(), samples_.data(), rom_.data(), int32_t(rom_.size())};
    emu::emuSetInputCallback(nullptr);
    emu::emuSetSpriteLineCallback(nullptr);
    emu::emuSetLine0Callback(nullptr);
    emu::emuLoadRom(&args_);
    return emu::emuIsRunning();
  }
  bool loadState(const std::vector<uint8_t>& image) {
    return !image.empty() && emu::emuLoadState(image.data(), uint32_t(image.size())) == 1;
  }
  ~CartRunner() {
    for (int32_t pad : {PAD1, PAD2})
      for (uint32_t b = 0; b < 8; ++b) emu::emuPadRelease(pad, b);
    emu::emuStop();
  }

  void hold(int32_t pad, Button b, bool on) {
    if (on) emu::emuPadPress(pad, b);
    else emu::emuPadRelease(pad, b);
  }
  void releaseAll() {
    for (int32_t pad : {PAD1, PAD2})
      for (uint32_t b = 0; b < 8; ++b) emu::emuPadRelease(pad, b);
  }

  // One frame. Counts frames whose work did not end in the program's wait for the next
  // interrupt (the 68000 not stopped when the frame ends).
  void frame() {
    int32_t w = 0, h = 0, n = 0;
    emu::emuRunFrame(&w, &h, &n);
    lastSamples_ = n;
    ++frames_;
    if (!(emu::m68k.stopped & 1)) ++overruns_;
  }
  void frames(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) frame();
  }
  // A button pressed for one frame and released for one.
  void tap(int32_t pad, Button b) {
    hold(pad, b, true);
    frame();
    hold(pad, b, false);
    frame();
  }

  uint8_t* ram() const { return emu::emuGetWorkRam(); }
  uint32_t mailByte(uint32_t field) const { return ram()[((MB_BASE + field) & 0xFFFF) ^ 1]; }
  uint32_t mailWord(uint32_t field) const {
    const uint32_t at = (MB_BASE + field) & 0xFFFF;
    return uint32_t(ram()[at] | (ram()[at + 1] << 8));
  }
  void command(uint16_t cmd, uint16_t a0 = 0, uint16_t a1 = 0, uint16_t a2 = 0) {
    for (auto [field, v] : {std::pair{MB_ARG0, a0}, {MB_ARG1, a1}, {MB_ARG2, a2}, {MB_COMMAND, cmd}}) {
      const uint32_t at = (MB_BASE + field) & 0xFFFF;
      ram()[at] = uint8_t(v);
      ram()[at + 1] = uint8_t(v >> 8);
    }
  }
  uint32_t phase() const { return mailByte(MB_PHASE); }
  uint32_t fault() const { return mailWord(MB_FAULT); }

  int32_t obj(uint32_t slot, zv::ZvObjectField f) const { return zv::zvRamObject(ram(), slot, f); }
  int32_t item(uint32_t slot, zv::ZvItemField f) const { return zv::zvRamItem(ram(), slot, f); }
  int32_t single(zv::ZvSingleField f) const { return zv::zvRamSingle(ram(), f); }

  std::vector<uint8_t> ramCopy() const { return std::vector<uint8_t>(ram(), ram() + zv::ZV_RAM_BYTES); }
  const int16_t* samples() const { return samples_.data(); }
  int32_t lastSamples() const { return lastSamples_; }
  uint32_t overruns() const { return overruns_; }
  // From here on: the boot's frames do not count as overruns.
  void resetOverruns() { overruns_ = 0; }

 private:
  std::vector<uint8_t> rom_;
  std::vector<uint8_t> picture_ = std::vector<uint8_t>(emu::EMU_FRAME_BUFFER_BYTES);
  std::vector<int16_t> samples_ = std::vector<int16_t>(size_t(emu::EMU_MAX_FRAME_SAMPLES) * 2);
  emu::EmuInitArgs args_{};
  int32_t lastSamples_ = 0;
  uint32_t frames_ = 0;
  uint32_t overruns_ = 0;
};

// A valid packed-BCD byte: both nibbles 0-9.
inline bool bcdByte(int32_t v) { return (v & 15) <= 9 && ((v >> 4) & 15) <= 9; }

} // namespace carttest

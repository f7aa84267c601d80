// A work-RAM sequence of the demo cartridge in play, recorded through the emulator for the
// HD frame's replay test and benchmark: the one-player start state, right held and A
// tapped every 16 frames. Only the ranges the HD layer reads are kept per frame (the loop
// marker and everything from the object slots up), so 2,000 frames stay near 9 MB.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/cartridge/mailbox.h"
#include "tests/content/support/cart_runner.h"

namespace hdreplay {

inline constexpr uint32_t kLowBytes = 4;                          // the loop marker words
inline constexpr uint32_t kHighFrom = zv::ZV_OBJECT_BASE;         // objects, items, singles
inline constexpr uint32_t kHighBytes = zv::ZV_RAM_BYTES - kHighFrom;
inline constexpr uint32_t kFrameBytes = kLowBytes + kHighBytes;

struct Recording {
  std::vector<uint8_t> bytes; // kFrameBytes per frame
  std::vector<uint8_t> playing; // 1 where the cartridge's phase was play
  uint32_t frames = 0;
  std::string error;

  // Frame f's ranges into a 65,536-byte RAM (the rest is left as it is).
  void apply(uint32_t f, uint8_t* ram) const {
    const uint8_t* at = bytes.data() + size_t(f) * kFrameBytes;
    std::memcpy(ram, at, kLowBytes);
    std::memcpy(ram + kHighFrom, at + kLowBytes, kHighBytes);
  }
};

// Records `frames` frames after the start state; error is set when the ROM or the state
// does not load or the program faults.
inline Recording record(const char* romPath, const char* statePath, uint32_t frames) {
  Recording r;
  carttest::CartRunner cart;
  if (!cart.load(romPath)) {
    r.error = std::string("the demo ROM does not load: ") + romPath;
    return r;
  }
  if (!cart.loadState(carttest::readOrEmpty(statePath))) {
    r.error = std::string("the start state does not load: ") + statePath;
    return r;
  }
  r.bytes.resize(size_t(frames) * kFrameBytes);
  r.playing.resize(frames);
  cart.hold(carttest::PAD1, carttest::RIGHT, true);
  for (uint32_t f = 0; f < frames; ++f) {
    cart.hold(carttest::PAD1, carttest::A, f % 16 < 2);
    cart.frame();
    if (cart.fault() != 0) {
      r.error = "the cartridge faulted at frame " + std::to_string(f);
      return r;
    }
    uint8_t* at = r.bytes.data() + size_t(f) * kFrameBytes;
    std::memcpy(at, cart.ram(), kLowBytes);
    std::memcpy(at + kLowBytes, cart.ram() + kHighFrom, kHighBytes);
    r.playing[f] = cart.phase() == MB_PHASE_PLAY ? 1 : 0;
    ++r.frames;
  }
  return r;
}

} // namespace hdreplay

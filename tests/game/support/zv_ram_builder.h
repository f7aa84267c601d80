// Builds a 65,536-byte work-RAM image in the emulator's host order, field by field through
// the names of game/zv_ram.h, for tests of the HD layer: words as little-endian pairs at
// their even host offsets, host bytes at exactly their offset.
#pragma once

#include <cstdint>
#include <vector>

#include "game/zv_ram.h"

namespace zvtest {

class ZvRamBuilder {
 public:
  ZvRamBuilder() : bytes_(zv::ZV_RAM_BYTES, 0) {}

  ZvRamBuilder& object(uint32_t slot, zv::ZvObjectField f, int32_t v) {
    if (slot < zv::ZV_OBJECT_SLOTS) store(zv::ZV_OBJECT_BASE + slot * zv::ZV_OBJECT_BYTES + f.offset, f.width, v);
    return *this;
  }
  ZvRamBuilder& item(uint32_t slot, zv::ZvItemField f, int32_t v) {
    if (slot < zv::ZV_ITEM_SLOTS) store(zv::ZV_ITEM_BASE + slot * zv::ZV_ITEM_BYTES + f.offset, f.width, v);
    return *this;
  }
  ZvRamBuilder& single(zv::ZvSingleField f, int32_t v) {
    store(f.offset, f.width, v);
    return *this;
  }
  // A decimal score 0-999999 as the slot's three packed-BCD bytes.
  ZvRamBuilder& score(uint32_t slot, uint32_t decimal) {
    if (slot >= zv::ZV_OBJECT_SLOTS) return *this;
    for (int i = 2; i >= 0; --i) {
      const uint32_t two = decimal % 100;
      decimal /= 100;
      bytes_[zv::ZV_OBJECT_BASE + slot * zv::ZV_OBJECT_BYTES + zv::ZV_OBJ_SCORE_HOST[i]] = uint8_t((two / 10) << 4 | two % 10);
    }
    return *this;
  }
  // Up to 8 characters in emulated order, NUL-padded.
  ZvRamBuilder& name(uint32_t slot, const char* text) {
    if (slot >= zv::ZV_OBJECT_SLOTS) return *this;
    for (uint32_t i = 0; i < zv::ZV_OBJ_NAME_BYTES; ++i) {
      const char c = *text ? *text++ : '\0';
      bytes_[zv::ZV_OBJECT_BASE + slot * zv::ZV_OBJECT_BYTES + ((zv::ZV_OBJ_NAME_EMULATED + i) ^ 1u)] = uint8_t(c);
    }
    return *this;
  }
  // Both loop-marker words 0x4000 (a completed loop), or both 0.
  ZvRamBuilder& loopMarker(bool done) {
    single(zv::ZV_LOOP_MARKER_0, done ? zv::ZV_LOOP_MARKER_DONE : 0);
    return single(zv::ZV_LOOP_MARKER_1, done ? zv::ZV_LOOP_MARKER_DONE : 0);
  }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void store(uint32_t at, zv::ZvWidth w, int32_t v) {
    bytes_[at] = uint8_t(v);
    if (w == zv::ZvWidth::Word) bytes_[at + 1] = uint8_t(uint32_t(v) >> 8);
  }

  std::vector<uint8_t> bytes_;
};

} // namespace zvtest

// A good bank and the table of ways to break it, shared by the engine's and the audio
// manager's corruption tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_bank_format.h"
#include "tests/platform/audio/audio_test_support.h"

namespace audiotest {

// Buses "bus:/" and a second bus whose path is 767 characters long (so its terminator is
// the last byte a path may use), a VCA on it, one event and one mono sample.
inline BankSpec corruptibleSpec() {
  // The edits in bankCorruptions() depend on how many items this spec holds. With two buses, index
  // 2 is the first that names no bus, and with one sound, index 1 is the first that names no
  // sample. Adding a bus or a sound here would turn those edits into valid references.
  BankSpec spec;
  // The root goes first because the edits expect it as bus record 0 and as the first text in the
  // strings section, where byte 3 is its colon.
  spec.buses.push_back({"bus:/", "", 1.0f});
  // The 5 is the length of "bus:/", so 768 - 1 - 5 gives 762 letters. The text is expected at byte
  // 6 of the strings section, after the root's five characters and terminator, which puts its own
  // terminator at 6 + 767 = 773, the byte that the 768-character edit overwrites.
  spec.buses.push_back({"bus:/" + std::string(AUDIO_BANK_PATH_CHARS - 1 - 5, 'L'), "bus:/", 1.0f});
  // The list holds a single bus, so raising its count to 2 is enough to run past the end of the
  // bus lists.
  spec.vcas.push_back({"vca:/SFX", {spec.buses[1].path}, 1.0f});
  BankEventSpec e;
  e.path = "event:/Beep";
  e.bus = spec.buses[1].path;
  spec.events.push_back(e);
  // 480 frames at 48000 Hz last 10 ms, which is ten whole cycles of the tone.
  spec.sounds.push_back(mono(sine(1000.0, 48000.0, 0.5, 480)));
  return spec;
}

// The section table starts at byte 12 with eight bytes per section, the offset first and then the
// count. Section 2, for example, has its offset at byte 28 and its count at byte 32.
inline uint32_t sectionOffset(const std::vector<uint8_t>& b, int s) {
  uint32_t v;
  // Copying the bytes avoids an unaligned 32-bit read from the byte buffer.
  std::memcpy(&v, b.data() + 12 + 8 * s, 4);
  return v;
}
// For the strings section this number is a length in bytes, since the edits add it to the offset
// to find the section's end.
inline uint32_t sectionCount(const std::vector<uint8_t>& b, int s) {
  uint32_t v;
  std::memcpy(&v, b.data() + 16 + 8 * s, 4);
  return v;
}
// Overwrites in place in the host's byte order and never grows the image, so all four bytes from
// `at` must already exist.
inline void poke32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// The narrower write changes a 16-bit field, such as a sample's channel count, and leaves the two
// bytes after it intact.
inline void poke16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// Keeps the first n bytes (the good bank is always longer).
inline void truncateTo(std::vector<uint8_t>& b, size_t n) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(n), b.end()); }
// Finds where record i of section s begins, and callers add the field's offset within the record.
// The section table must still be intact, and i is not checked against the count.
inline size_t recordAt(const std::vector<uint8_t>& b, int s, uint32_t i) {
  // Widening i first keeps the product from wrapping at 32 bits where size_t is wider.
  return sectionOffset(b, s) + static_cast<size_t>(i) * AUDIO_BANK_RECORD_BYTES[s];
}

struct BankCorruption {
  const char* name;
  // Edits the image in place and may shorten or even empty it, so each row needs its own copy of
  // the good bank.
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* reason; // a part of the loader's reason
};

// Each edit should break one rule and leave the earlier checks satisfied, so that the expected
// reason is the one reported. That is why the truncated body also gets its size field rewritten:
// otherwise the size mismatch could be reported instead. The extreme values probe 32-bit
// arithmetic: 0xFFFFFFF0 plus 16 wraps to 0, which would look like a small offset.
inline std::vector<BankCorruption> bankCorruptions() {
  return {
      {"truncated header", [](auto& b) { truncateTo(b, 40); }, "truncated header"},
      {"zero size", [](auto& b) { b.clear(); }, "truncated header"},
      {"bad magic", [](auto& b) { b[0] = 'Q'; }, "bad magic"},
      {"version 2", [](auto& b) { poke32(b, 4, 2); }, "version"},
      {"size field", [](auto& b) { poke32(b, 8, static_cast<uint32_t>(b.size() + 4)); }, "file size"},
      {"truncated body", [](auto& b) { truncateTo(b, b.size() - 8); poke32(b, 8, static_cast<uint32_t>(b.size())); },
       "past the end"},
      {"section past the end",
       [](auto& b) { poke32(b, 12 + 8 * AUDIO_BANK_SAMPLE_DATA, static_cast<uint32_t>(b.size())); }, "past the end"},
      {"section offset near 2^32",
       [](auto& b) { poke32(b, 12 + 8 * AUDIO_BANK_EVENTS, 0xFFFFFFF0u); }, "past the end"},
      {"overflowing count",
       [](auto& b) { poke32(b, 16 + 8 * AUDIO_BANK_EVENTS, 0x80000001u); }, "count over its limit"},
      {"count whose bytes pass the end",
       [](auto& b) { poke32(b, 16 + 8 * AUDIO_BANK_VCA_BUS_LISTS, 0x3FFF); }, "past the end"},
      {"section inside the header",
       [](auto& b) { poke32(b, 12 + 8 * AUDIO_BANK_BUSES, 8); }, "inside the header"},
      {"string without NUL",
       [](auto& b) {
         // One past the section's last byte, so end - 1 is the terminator of the last string.
         const uint32_t end = sectionOffset(b, AUDIO_BANK_STRINGS) + sectionCount(b, AUDIO_BANK_STRINGS);
         b[end - 1] = 'x';
       },
       "without terminator"},
      {"string of 768 characters",
       [](auto& b) { b[sectionOffset(b, AUDIO_BANK_STRINGS) + 6 + AUDIO_BANK_PATH_CHARS - 1] = 'x'; },
       "without terminator or too long"},
      {"path offset past the strings",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0), sectionCount(b, AUDIO_BANK_STRINGS)); },
       "without terminator"},
      {"bus 0 not bus:/",
       [](auto& b) { b[sectionOffset(b, AUDIO_BANK_STRINGS) + 3] = 'z'; }, "bus 0"},
      {"bus parent not below its index",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_BUSES, 1) + 4, 1); }, "parent not below"},
      {"bus 0 with a parent", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_BUSES, 0) + 4, 0); }, "has a parent"},
      {"bus volume NaN", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_BUSES, 1) + 8, 0x7FC00000u); }, "volume"},
      {"VCA names a missing bus",
       [](auto& b) { poke32(b, sectionOffset(b, AUDIO_BANK_VCA_BUS_LISTS), 2); }, "missing bus"},
      {"VCA bus list past its end",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_VCAS, 0) + 8, 2); }, "bus list past the end"},
      {"event names a missing bus",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0) + 4, 2); }, "missing bus"},
      {"event names a missing sample",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0) + 8, 1); }, "missing sample"},
      {"event volume infinite",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0) + 12, 0x7F800000u); }, "volume"},
      {"unknown event flag", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0) + 16, 2); }, "flags"},
      {"fade-out over 60 s",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_EVENTS, 0) + 20, 60001); }, "fade-out"},
      {"sample data past the end",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_SAMPLES, 0) + 4, 0x7FFFFFFFu); }, "sample data past"},
      {"sample data offset past the end",
       [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_SAMPLES, 0), 0xFFFFFFFEu); }, "sample data past"},
      {"sample without frames", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_SAMPLES, 0) + 4, 0); }, "without frames"},
      {"3 channels", [](auto& b) { poke16(b, recordAt(b, AUDIO_BANK_SAMPLES, 0) + 8, 3); }, "channels"},
      {"rate 44100", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_SAMPLES, 0) + 12, 44100); }, "48000"},
      {"odd sample offset", [](auto& b) { poke32(b, recordAt(b, AUDIO_BANK_SAMPLES, 0), 1); }, "odd"},
  };
}

} // namespace audiotest

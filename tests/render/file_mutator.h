// The mutations the font and atlas corruption fuzz tests apply to valid images: flipped
// bytes, truncations, offsets past the end, huge and negative counts, unterminated
// names, page index 2, "..", unsorted tables and small values anywhere.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace filesamples {

class Mutator {
public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }

  void mutate(std::vector<uint8_t>& m) {
    const int rounds = 1 + static_cast<int>(below(3));
    for (int r = 0; r < rounds && !m.empty(); ++r) once(m);
  }

private:
  size_t word(const std::vector<uint8_t>& m) { return m.size() >= 4 ? 4 * below(static_cast<uint32_t>(m.size() / 4)) : 0; }

  void put(std::vector<uint8_t>& m, size_t at, uint32_t v) {
    if (at + 4 <= m.size()) std::memcpy(m.data() + at, &v, 4);
  }

  void once(std::vector<uint8_t>& m) {
    const uint32_t size = static_cast<uint32_t>(m.size());
    switch (below(9)) {
      case 0: // flipped bytes
        for (uint32_t i = 0, n = 1 + below(4); i < n; ++i) m[below(size)] ^= static_cast<uint8_t>(1 + below(255));
        break;
      case 1: // truncation
        m.erase(m.begin() + below(size), m.end());
        break;
      case 2: { // an offset past the end
        const uint32_t past[] = {size, size + below(64), size - 1 - below(8), 0xFFFFFFFFu - below(64)};
        put(m, word(m), past[below(4)]);
        break;
      }
      case 3: { // huge and negative counts
        const uint32_t counts[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x40000000u, size, size / 4, 3};
        put(m, word(m), counts[below(7)]);
        break;
      }
      case 4: { // unterminated names: NULs in a stretch become letters
        const uint32_t from = below(size);
        for (uint32_t i = from; i < size && i < from + 80; ++i) {
          if (m[i] == 0) m[i] = 'A';
        }
        break;
      }
      case 5: // page index 2 (or -1)
        put(m, word(m), below(2) ? 2u : 0xFFFFFFFFu);
        break;
      case 6: { // ".." or a leading separator
        const uint32_t at = below(size);
        const char* texts[] = {"..", "/", "\\", "a/../"};
        const char* t = texts[below(4)];
        for (size_t i = 0; t[i] && at + i < size; ++i) m[at + i] = static_cast<uint8_t>(t[i]);
        break;
      }
      case 7: { // unsorted tables: two words swapped
        const size_t a = word(m), b = word(m);
        if (a + 4 <= m.size() && b + 4 <= m.size()) {
          uint32_t x, y;
          std::memcpy(&x, m.data() + a, 4);
          std::memcpy(&y, m.data() + b, 4);
          put(m, a, y);
          put(m, b, x);
        }
        break;
      }
      default: // a small value anywhere (counts, pages, codes)
        put(m, word(m), below(8));
        break;
    }
  }

  std::mt19937 rng_;
};

} // namespace filesamples

// 10,000 mutations each of a valid family, font and atlas image: every one is refused or
// reads safely through every accessor and search. Run under the sanitizers, each mutated
// image lives in a block of exactly its size, so a read past its end is caught; the
// charge against shared tables keeps each check linear, so nothing hangs.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "tests/render/file_samples.h"

namespace {

constexpr int kMutations = 10000;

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

// A copy of exactly m.size() bytes (no slack for an over-read to hide in).
std::unique_ptr<uint8_t[]> exactCopy(const std::vector<uint8_t>& m) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[m.size()]);
  if (!m.empty()) std::memcpy(copy.get(), m.data(), m.size());
  return copy;
}

struct Tally {
  int accepted = 0;
  int refused = 0;
};

void exerciseFamily(const FontFamilyView& v) {
  volatile size_t sink = std::strlen(v.baseName);
  for (int32_t i = 0; i < v.pointCount; ++i) sink = sink + fontFamilyFilePointSize(v, i);
  for (int32_t s = 0; s < v.setCount; ++s) {
    const FontSizeSet set = fontFamilyFileSet(v, s);
    ASSERT_EQ(set.fontCount, v.pointCount);
    for (int32_t f = 0; f < v.pointCount; ++f) sink = sink + fontFamilyFileFontNumber(v, s, f);
  }
  for (const int32_t p : {0, 4, 12, 30, INT32_MAX, -1, INT32_MIN}) {
    const int32_t index = fontFamilyFilePointIndex(v, p);
    ASSERT_TRUE(v.pointCount ? index >= 0 && index < v.pointCount : index == -1);
  }
  for (const int64_t h : {int64_t(-1), int64_t(0), int64_t(1080), int64_t(INT64_MAX)}) {
    const int32_t set = fontFamilyFileSetForHeight(v, h, 0);
    ASSERT_TRUE(v.setCount ? set >= 0 && set < v.setCount : set == -1);
    const int32_t chosen = fontFamilyFileChooseSet(v, h);
    ASSERT_TRUE(v.setCount ? chosen >= 0 && chosen < v.setCount : chosen == -1);
  }
}

void exerciseFont(const FontView& v) {
  volatile size_t sink = 0;
  for (int32_t p = 0; p < v.pageCount; ++p) sink = sink + std::strlen(fontFilePageName(v, p));
  for (int32_t i = 0; i < v.glyphCount; ++i) {
    const FontGlyph g = fontFileGlyph(v, i);
    ASSERT_EQ(fontFileFindGlyph(v, g.code), i);
    ASSERT_TRUE(g.page == 0 || g.page == 1);
    for (int32_t k = 0; k < g.kerningCount; ++k) {
      const FontKerning e = fontFileKerning(v, g, k);
      FontKerning found{};
      ASSERT_EQ(fontFileFindKerning(v, g, e.previous, &found), 1);
      sink = sink + found.previous;
    }
    fontFileFindKerning(v, g, 0xFFFFFFFFu, nullptr);
  }
  fontFileFindGlyph(v, 0);
  fontFileFindGlyph(v, 0xFFFFFFFFu);
}

void exerciseAtlas(const AtlasFileView& v) {
  volatile size_t sink = std::strlen(v.baseName);
  ASSERT_TRUE(v.pageCount >= 0 && v.pageCount <= ATLAS_MAX_PAGES);
  for (int32_t i = 0; i < v.entryCount; ++i) {
    const AtlasFileEntry e = atlasFileEntry(v, i);
    ASSERT_EQ(atlasFileFindEntry(v, e.nameHash), i);
    sink = sink + static_cast<size_t>(e.page);
  }
  atlasFileFindEntry(v, INT32_MIN);
  atlasFileFindEntry(v, INT32_MAX);
}

template <typename View, typename Check, typename Exercise>
Tally fuzz(const std::vector<uint8_t>& seed, uint32_t rngSeed, Check check, Exercise exercise) {
  Mutator mutator(rngSeed);
  Tally tally;
  for (int n = 0; n < kMutations; ++n) {
    std::vector<uint8_t> m = seed;
    mutator.mutate(m);
    const std::unique_ptr<uint8_t[]> image = exactCopy(m);
    View view;
    char reason[160];
    if (check(image.get(), m.size(), &view, reason, sizeof reason)) {
      ++tally.accepted;
      exercise(view);
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "mutation " << n;
        return tally;
      }
    } else {
      ++tally.refused;
      EXPECT_NE(reason[0], '\0') << "a refusal says why (mutation " << n << ")";
    }
  }
  return tally;
}

TEST(FileFuzz, FamilyMutationsAreRefusedOrSafe) {
  const Tally t = fuzz<FontFamilyView>(filesamples::familyImage(), 1, fontFamilyFileView, exerciseFamily);
  EXPECT_GT(t.accepted, 100);
  EXPECT_GT(t.refused, 1000);
}

TEST(FileFuzz, FontMutationsAreRefusedOrSafe) {
  const Tally t = fuzz<FontView>(filesamples::fontImage(), 2, fontFileView, exerciseFont);
  EXPECT_GT(t.accepted, 100);
  EXPECT_GT(t.refused, 1000);
}

TEST(FileFuzz, AtlasMutationsAreRefusedOrSafe) {
  const Tally t = fuzz<AtlasFileView>(filesamples::atlasImage(), 3, atlasFileView, exerciseAtlas);
  EXPECT_GT(t.accepted, 100);
  EXPECT_GT(t.refused, 1000);
}

} // namespace

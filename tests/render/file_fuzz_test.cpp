// 10,000 mutations each of a valid family, font and atlas image: every one is refused or
// reads safely through every accessor and search. Run under the sanitizers, each mutated
// image lives in a block of exactly its size, so a read past its end is caught; the
// charge against shared tables keeps each check linear, so nothing hangs.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/render/file_mutator.h"
#include "tests/render/file_samples.h"

namespace {

// Each test repeatedly damages a valid image, copies it into a block of its exact size and hands
// it to a check function, which either fills a view or gives a reason for refusing. An accepted
// view goes to an exercise function that calls the accessors and searches and asserts that their
// results agree. The image block has to outlive the view, since the accessors read from it.
// Tallies of both outcomes show that neither path went untested.
constexpr int kMutations = 10000;

using filesamples::Mutator;

// A copy of exactly m.size() bytes (no slack for an over-read to hide in).
std::unique_ptr<uint8_t[]> exactCopy(const std::vector<uint8_t>& m) {
  // A truncation can leave no bytes at all. A new array of length 0 still gives a non-null
  // pointer, and the copy is skipped because data() of an empty vector may be null.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[m.size()]);
  if (!m.empty()) std::memcpy(copy.get(), m.data(), m.size());
  return copy;
}

struct Tally {
  int accepted = 0;
  int refused = 0;
};

void exerciseFamily(const FontFamilyView& v) {
  // Writes to a volatile cannot be optimized away, so the reads that feed it really take place.
  volatile size_t sink = std::strlen(v.baseName);
  for (int32_t i = 0; i < v.pointCount; ++i) sink = sink + fontFamilyFilePointSize(v, i);
  for (int32_t s = 0; s < v.setCount; ++s) {
    const FontSizeSet set = fontFamilyFileSet(v, s);
    ASSERT_EQ(set.fontCount, v.pointCount);
    for (int32_t f = 0; f < v.pointCount; ++f) sink = sink + fontFamilyFileFontNumber(v, s, f);
  }
  for (const int32_t p : {0, 4, 12, 30, INT32_MAX, -1, INT32_MIN}) {
    const int32_t index = fontFamilyFilePointIndex(v, p);
    // Any requested size, even a negative one, must yield a usable index; -1 is allowed only when
    // the family has no points.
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
    // Finding the same index again means that an accepted font has no duplicate codes and is in an
    // order the search can follow.
    ASSERT_EQ(fontFileFindGlyph(v, g.code), i);
    ASSERT_TRUE(g.page == 0 || g.page == 1);
    for (int32_t k = 0; k < g.kerningCount; ++k) {
      const FontKerning e = fontFileKerning(v, g, k);
      FontKerning found{};
      ASSERT_EQ(fontFileFindKerning(v, g, e.previous, &found), 1);
      sink = sink + found.previous;
    }
    // This covers a search with no place for the result; the return value is ignored because a
    // mutated table may really hold this code.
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
    // Each round starts from the intact seed, so damage does not pile up over the rounds.
    std::vector<uint8_t> m = seed;
    mutator.mutate(m);
    const std::unique_ptr<uint8_t[]> image = exactCopy(m);
    View view;
    char reason[160];
    if (check(image.get(), m.size(), &view, reason, sizeof reason)) {
      ++tally.accepted;
      exercise(view);
      // An ASSERT inside exercise only leaves that function, so the loop checks for it and stops
      // at the first failing mutation.
      if (::testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "mutation " << n;
        return tally;
      }
    } else {
      ++tally.refused;
      // The buffer is not initialized here, so the check function must write a reason whenever it
      // refuses.
      EXPECT_NE(reason[0], '\0') << "a refusal says why (mutation " << n << ")";
    }
  }
  return tally;
}

TEST(FileFuzz, FamilyMutationsAreRefusedOrSafe) {
  const Tally t = fuzz<FontFamilyView>(filesamples::familyImage(), 1, fontFamilyFileView, exerciseFamily);
  // The lower bounds guard the test itself: if nearly every image were refused, the accessors
  // would hardly run.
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

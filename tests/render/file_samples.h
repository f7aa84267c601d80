// Small valid font family, font and atlas images made with the writers, and the byte
// helpers the corruption tables and the fuzz test patch them with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/atlas_file.h"
#include "render/atlas_file_writer.h"
#include "render/font_file.h"
#include "render/font_file_writer.h"

namespace filesamples {

// Copies the bytes out rather than casting the pointer, so an offset of any alignment can be read.
// The value comes in the host's byte order, and nothing is bounds-checked: at + 4 must not exceed
// v.size().
inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x = 0;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}
inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

// The family of the size-search examples: point sizes 24, 28, 36; sets for 720, 1080 and
// 2160 pixels; font number = 10 x set + size index.
inline FontWriterFamily familyModel(std::vector<uint32_t> points = {24, 28, 36}, std::vector<uint32_t> heights = {720, 1080, 2160}) {
  FontWriterFamily f;
  f.familyName = "QuixExt";
  f.baseName = "QuixExt";
  f.pointSizes = points;
  for (size_t s = 0; s < heights.size(); ++s) {
    FontWriterSet set;
    set.targetHeight = heights[s];
    for (size_t i = 0; i < points.size(); ++i) set.fontNumbers.push_back(static_cast<uint32_t>(10 * s + i));
    f.sets.push_back(set);
  }
  return f;
}

inline std::vector<uint8_t> familyImage(const FontWriterFamily& model = familyModel()) {
  std::vector<uint8_t> image;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. After a failure the caller still gets image as the writer left it.
  EXPECT_TRUE(fontWriterBuildFamily(model, &image, &error)) << error;
  return image;
}

// Glyphs for "AVT ao" with kerning A-V, V-A, T-o and a-o, on two pages; fallback '?'.
inline FontWriterFont fontModel() {
  FontWriterFont f;
  f.name = "QuixExt_1";
  f.lineHeight = 28.0f;
  f.startLineHeight = 27.0f;
  f.fallback = '?';
  f.pages = {"QuixExt_1_0", "QuixExt_1_1"};
  const char* codes = "oTVA ?a"; // deliberately unsorted
  for (int i = 0; codes[i]; ++i) {
    // The position i makes the glyphs' numbers differ, so a record read from the wrong glyph
    // shows: 'V' at i = 2 gets advance 12, width 10 and page 0. The UV steps are exact in binary,
    // so tests can compare them for equality.
    FontWriterGlyph g;
    g.code = static_cast<uint8_t>(codes[i]);
    g.advanceX = 10.0f + i;
    g.width = codes[i] == ' ' ? 0.0f : 8.0f + i;
    g.height = codes[i] == ' ' ? 0.0f : 12.0f;
    g.offsetX = 1.0f;
    g.offsetY = 4.0f + i;
    g.u0 = 0.125f * i;
    g.v0 = 0.0f;
    g.u1 = 0.125f * i + 0.0625f;
    g.v1 = 0.5f;
    g.page = i % 2;
    f.glyphs.push_back(g);
  }
  // The entry goes to the second glyph of a pair and is keyed by the one before it. 'o' collects
  // T, a, V in that order, so its table has to be sorted to read back as T, V, a.
  auto kern = [&](char glyph, char previous, float x) {
    for (FontWriterGlyph& g : f.glyphs) {
      if (g.code == static_cast<uint8_t>(glyph)) g.kerning.push_back({static_cast<uint8_t>(previous), x, 0.5f});
    }
  };
  kern('V', 'A', -2.0f);
  kern('A', 'V', -1.5f);
  kern('o', 'T', -3.0f);
  kern('o', 'a', -0.25f);
  kern('o', 'V', -1.0f);
  return f;
}

inline std::vector<uint8_t> fontImage(const FontWriterFont& model = fontModel()) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(fontWriterBuildFont(model, &image, &error)) << error;
  return image;
}

inline AtlasFileEntry atlasEntry(const char* name, int32_t page, float size) {
  AtlasFileEntry e{};
  e.nameHash = nameHash(name);
  e.page = page;
  e.u0 = 0.25f;
  e.v0 = 0.5f;
  e.u1 = 0.75f;
  e.v1 = 1.0f;
  e.width = size;
  e.height = size + 1;
  e.fullWidth = size + 4;
  e.fullHeight = size + 5;
  e.offsetX = 2;
  e.offsetY = 3;
  return e;
}

// Names whose hashes fall on both sides of 0.
inline const std::vector<std::string>& atlasNames() {
  static const std::vector<std::string> names = {"IM-Button", "IM-Frame", "IM-Arrow", "IM-Face1", "IM-Face2",
                                                 "IM-Bar", "IM-Life", "IM-Time", "IM-Score"};
  return names;
}

inline AtlasWriterAtlas atlasModel() {
  AtlasWriterAtlas a;
  a.baseName = "TexturesUI";
  a.pageCount = 3;
  int i = 0;
  for (const std::string& n : atlasNames()) {
    // Nine names spread over three pages: "IM-Score" at i = 8 lands on page 2 with width 16 and
    // full height 21.
    a.entries.push_back(atlasEntry(n.c_str(), i % 3, 8.0f + i));
    ++i;
  }
  return a;
}

inline std::vector<uint8_t> atlasImage(const AtlasWriterAtlas& model = atlasModel()) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(atlasWriterBuild(model, &image, &error)) << error;
  return image;
}

} // namespace filesamples

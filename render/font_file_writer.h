// Font family and font image writers (font_file.h describes the images). Shared by
// tools/fontgen and the tests, which make their fonts at test time; not used by the
// running engine.
//
// Bytes written, in order: .eff: header, point-size table, point sizes, size-set table,
// size sets, then per set its font table and font entries. .ecf: header, glyph table,
// page-name table, glyph records, then per glyph its kerning table and entries, then the
// page names. Reserved words are 0; the bytes depend only on the model. Every image is
// checked with its view before it is handed back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontWriterKerning {
  uint32_t previous = 0;
  float x = 0.0f;
  float y = 0.0f;
};

struct FontWriterGlyph {
  uint32_t code = 0;
  float advanceX = 0.0f;
  float advanceY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
  int32_t page = 0;
  std::vector<FontWriterKerning> kerning; // any order; written ascending
};

struct FontWriterFont {
  std::string name; // its nameHash goes into the header
  float lineHeight = 0.0f;
  float startLineHeight = 0.0f;
  uint16_t fallback = '?';
  std::vector<std::string> pages;       // at most 2 names below "ImagesFonts/"
  std::vector<FontWriterGlyph> glyphs;  // any order; written ascending by code
};

struct FontWriterSet {
  uint32_t targetHeight = 0;
  std::vector<uint32_t> fontNumbers; // one per point size, in point-size order
};

struct FontWriterFamily {
  std::string familyName; // its nameHash goes into the family-hash word
  std::string baseName;   // the fonts are "<baseName>_<number>"
  std::vector<uint32_t> pointSizes;
  std::vector<FontWriterSet> sets;
};

// The .ecf image of font. false with *error for more than 2 pages, a page name or glyph
// page the view would refuse, two glyphs of one code or two kerning entries of one
// previous character.
bool fontWriterBuildFont(const FontWriterFont& font, std::vector<uint8_t>* image, std::string* error);
// The .eff image of family. false with *error for a base name of 64 bytes or more or one
// the view would refuse, or a set whose font count is not the point-size count.
bool fontWriterBuildFamily(const FontWriterFamily& family, std::vector<uint8_t>* image, std::string* error);

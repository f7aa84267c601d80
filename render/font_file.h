// Font family (.eff) and font (.ecf) images: one check-and-view function per format, the
// accessors that read a checked image in place, and the searches the font loader, the
// text layout, the tools and the fuzz tests share. No device, no allocation.
//
// Both images are little-endian and stay read-only: offsets are byte offsets from byte 0
// and are resolved through these accessors, never written over. Every header offset
// field is followed by 4 bytes that are written as 0 and never read. Offset tables are
// consecutive u32 offsets.
//
// .eff family image:
//   header   0x00 size-set table   0x08 point-size table   0x10 i32 set count
//            0x14 i32 point-size count   0x18 char[64] base name (NUL inside)
//            0x58 i32 family hash (the writer stores nameHash of the family; the loader
//            keeps its own copy in the family record and never reads this)     0x5C bytes
//   point size  u32 point size                                                   4 bytes
//   size set    0x00 font table   0x08 i32 font count (= point-size count)
//               0x0C u32 target screen height in pixels                         16 bytes
//   set font    0x00-0x3F not read (the writer puts the font's name there)
//               0x40 u32 font number: the font is "<base name>_<number>"        0x44 bytes
// .ecf font image:
//   header   0x00 glyph table   0x08 page-name table   0x10 i32 glyph count
//            0x14 i32 page count (0-2)   0x18 i32 nameHash of the font's name
//            0x20 f32 line height   0x24 f32 starting line height
//            0x28 u16 fallback character   0x2A 2 bytes 0                      0x2C bytes
//   glyph    0x00 kerning table   0x08 u32 character   0x0C f32 advance x
//            0x10 f32 advance y   0x14 f32 quad width   0x18 f32 quad height
//            0x1C f32 x offset from the pen   0x20 f32 y offset from the line top
//            0x24 f32 u0, v0 (top left)   0x2C f32 u1, v1 (bottom right)
//            0x34 i32 page (0 or 1)   0x38 i32 kerning count                    0x3C bytes
//   kerning  0x00 u32 previous character   0x04 f32 x   0x08 f32 y              12 bytes
//   page name   NUL-terminated texture name below "ImagesFonts/", no extension
//
// What the views refuse (a refused image is refused whole; the reason says why):
//   - a header, table or record not wholly inside the image; a negative count;
//   - a name without a NUL inside the image (inside its 64 bytes for the base name);
//     a base name or page name that holds "..", starts with a separator or would not
//     fit an engine path with its folder and suffix (asset_name.h);
//   - a set whose font count is not the point-size count; a page count outside 0-2; a
//     glyph page outside 0-1;
//   - glyphs not in strictly ascending character order, or a glyph's kerning entries
//     not in strictly ascending previous-character order (unsigned);
//   - structures that add up to more bytes than the image: the writer never shares a
//     table between two owners, and sharing would let a small file multiply the work of
//     checking it.
// Counts of 0 are valid (an empty family or font checks; the searches then answer -1).
//
// [SECTION] Format    sizes and field positions
// [SECTION] Family    FontFamilyView, fontFamilyFileView and its accessors and searches
// [SECTION] Font      FontView, fontFileView, glyphs, kerning and page names
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Format

constexpr uint32_t FONT_FAMILY_HEADER_BYTES = 0x5C;
constexpr uint32_t FONT_FAMILY_SET_TABLE_AT = 0x00;
constexpr uint32_t FONT_FAMILY_POINT_TABLE_AT = 0x08;
constexpr uint32_t FONT_FAMILY_SET_COUNT_AT = 0x10;
constexpr uint32_t FONT_FAMILY_POINT_COUNT_AT = 0x14;
constexpr uint32_t FONT_FAMILY_NAME_AT = 0x18;
constexpr uint32_t FONT_FAMILY_NAME_BYTES = 64;
constexpr uint32_t FONT_FAMILY_HASH_AT = 0x58;
constexpr uint32_t FONT_POINT_SIZE_BYTES = 4;
constexpr uint32_t FONT_SIZE_SET_BYTES = 16;
constexpr uint32_t FONT_SIZE_SET_FONTS_AT = 0x00;
constexpr uint32_t FONT_SIZE_SET_COUNT_AT = 0x08;
constexpr uint32_t FONT_SIZE_SET_HEIGHT_AT = 0x0C;
constexpr uint32_t FONT_SET_FONT_BYTES = 0x44;
constexpr uint32_t FONT_SET_FONT_NUMBER_AT = 0x40;

constexpr uint32_t FONT_HEADER_BYTES = 0x2C;
constexpr uint32_t FONT_GLYPH_TABLE_AT = 0x00;
constexpr uint32_t FONT_PAGE_TABLE_AT = 0x08;
constexpr uint32_t FONT_GLYPH_COUNT_AT = 0x10;
constexpr uint32_t FONT_PAGE_COUNT_AT = 0x14;
constexpr uint32_t FONT_NAME_HASH_AT = 0x18;
constexpr uint32_t FONT_LINE_HEIGHT_AT = 0x20;
constexpr uint32_t FONT_START_LINE_HEIGHT_AT = 0x24;
constexpr uint32_t FONT_FALLBACK_AT = 0x28;
constexpr uint32_t FONT_GLYPH_BYTES = 0x3C;
constexpr uint32_t FONT_GLYPH_KERNING_TABLE_AT = 0x00;
constexpr uint32_t FONT_GLYPH_CODE_AT = 0x08;
constexpr uint32_t FONT_GLYPH_ADVANCE_X_AT = 0x0C;
constexpr uint32_t FONT_GLYPH_ADVANCE_Y_AT = 0x10;
constexpr uint32_t FONT_GLYPH_WIDTH_AT = 0x14;
constexpr uint32_t FONT_GLYPH_HEIGHT_AT = 0x18;
constexpr uint32_t FONT_GLYPH_OFFSET_X_AT = 0x1C;
constexpr uint32_t FONT_GLYPH_OFFSET_Y_AT = 0x20;
constexpr uint32_t FONT_GLYPH_UV0_AT = 0x24;
constexpr uint32_t FONT_GLYPH_UV1_AT = 0x2C;
constexpr uint32_t FONT_GLYPH_PAGE_AT = 0x34;
constexpr uint32_t FONT_GLYPH_KERNING_COUNT_AT = 0x38;
constexpr uint32_t FONT_KERNING_BYTES = 12;

constexpr int32_t FONT_MAX_PAGES = 2;
// Folders the names of the two images are read under.
constexpr const char* FONT_FOLDER = "Fonts/";
constexpr const char* FONT_PAGE_FOLDER = "ImagesFonts/";

// [SECTION] Family

struct FontFamilyView {
  const uint8_t* image; // the checked image (the caller's; must outlive the view)
  size_t size;
  uint32_t setTable;
  int32_t setCount;
  uint32_t pointTable;
  int32_t pointCount;
  const char* baseName; // inside the image, NUL-terminated
};

struct FontSizeSet {
  uint32_t fontTable;
  int32_t fontCount; // always the point-size count in a checked image
  uint32_t targetHeight; // pixels
};

// Checks image[0 .. size) whole. 1 with *out filled; 0 with *out zeroed and the reason
// in reason[0 .. reasonChars) (always terminated; reason may be null).
int32_t fontFamilyFileView(const uint8_t* image, size_t size, FontFamilyView* out, char* reason, size_t reasonChars);

// Accessors of a checked view; an index outside its table is the caller's mistake
// (asserted) and reads as 0.
uint32_t fontFamilyFilePointSize(const FontFamilyView& view, int32_t index);
FontSizeSet fontFamilyFileSet(const FontFamilyView& view, int32_t index);
uint32_t fontFamilyFileFontNumber(const FontFamilyView& view, int32_t set, int32_t font);

// The point-size index for a requested size: the first entry equal to pointSize; else the
// first entry of the largest size from pointSize - 1 down to 4; else the first entry of
// the smallest size above pointSize that is below the largest of 2 x pointSize, the
// first entry and the last entry; else 0. Bounds are signed 64-bit and each search is
// one pass over the table, so any pointSize (0, negative, 2^31 - 1) answers at once.
// -1 for a family without point sizes.
int32_t fontFamilyFilePointIndex(const FontFamilyView& view, int32_t pointSize);
// The size set for a canvas made for setHeight pixels: chosenSet when setHeight is -1;
// else the set with the largest target height not above setHeight; when every set is
// above it, the one with the smallest target height; the earlier set wins a tie. -1 for
// a family without sets.
int32_t fontFamilyFileSetForHeight(const FontFamilyView& view, int64_t setHeight, int32_t chosenSet);
// The set a family chooses for a back buffer of backBufferHeight pixels: the first set,
// replaced by a later one only when that one's target is at least the height and
// strictly closer to it. -1 for a family without sets.
int32_t fontFamilyFileChooseSet(const FontFamilyView& view, int64_t backBufferHeight);

// [SECTION] Font

struct FontView {
  const uint8_t* image; // the checked image (the caller's; must outlive the view)
  size_t size;
  uint32_t glyphTable;
  int32_t glyphCount;
  uint32_t pageTable;
  int32_t pageCount; // 0-2
  int32_t nameHash;
  float lineHeight;      // the height of every word, space and line-break token
  float startLineHeight; // the height of a line before any token is added
  uint16_t fallback;     // drawn for characters without a glyph
};

struct FontGlyph {
  uint32_t code; // a UTF-16 code unit
  float advanceX;
  float advanceY;
  float width; // 0 (with height 0) for a glyph that draws nothing
  float height;
  float offsetX; // from the pen
  float offsetY; // from the line top
  float u0, v0;  // top left
  float u1, v1;  // bottom right
  int32_t page;  // 0 or 1
  uint32_t kerningTable;
  int32_t kerningCount;
};

struct FontKerning {
  uint32_t previous; // applies when the glyph follows this character
  float x;
  float y;
};

// Checks image[0 .. size) whole. 1 with *out filled; 0 with *out zeroed and the reason
// (as fontFamilyFileView).
int32_t fontFileView(const uint8_t* image, size_t size, FontView* out, char* reason, size_t reasonChars);

// Glyph `index` (0 .. glyphCount - 1) of a checked view; outside, the caller's mistake
// (asserted), a zeroed glyph.
FontGlyph fontFileGlyph(const FontView& view, int32_t index);
// The index of the glyph of `code` (bisection, unsigned), or -1.
int32_t fontFileFindGlyph(const FontView& view, uint32_t code);
// Kerning entry `index` (0 .. glyph.kerningCount - 1) of a glyph of a checked view.
FontKerning fontFileKerning(const FontView& view, const FontGlyph& glyph, int32_t index);
// The glyph's entry for `previous` (bisection, unsigned): 1 with *out filled, else 0.
int32_t fontFileFindKerning(const FontView& view, const FontGlyph& glyph, uint32_t previous, FontKerning* out);
// Page name `page` (0 .. pageCount - 1) inside the image, NUL-terminated; null outside.
const char* fontFilePageName(const FontView& view, int32_t page);

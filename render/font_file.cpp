// Font family and font images: the whole-image checks, the in-place accessors and the
// searches over the sorted tables.

#include "render/font_file.h"

#include <cstring>

#include "foundation/debug/assert.h"
#include "render/file_image_internal.h"

using fileimage::f32;
using fileimage::i32;
using fileimage::u16;
using fileimage::u32;

// [SECTION] Family

namespace {

// Fills the view while it checks, so after a failure the view is half written and must be
// discarded, as fontFamilyFileView does. Point sizes are checked before the sets because each
// set's font count is compared with the point-size count.
bool checkFamily(const uint8_t* image, size_t size, FontFamilyView* view, char* reason, size_t reasonChars) {
  fileimage::Checker c(image, size, reason, reasonChars);
  if (!image || size < FONT_FAMILY_HEADER_BYTES) return c.fail("the file is shorter than the family header");
  // The header counts towards the byte total first, so the tables and records that follow have to
  // fit in what the image has left.
  c.charge(FONT_FAMILY_HEADER_BYTES);
  view->image = image;
  view->size = size;
  view->setTable = c.u32(FONT_FAMILY_SET_TABLE_AT);
  view->pointTable = c.u32(FONT_FAMILY_POINT_TABLE_AT);
  view->setCount = c.i32(FONT_FAMILY_SET_COUNT_AT);
  view->pointCount = c.i32(FONT_FAMILY_POINT_COUNT_AT);
  // Room is kept for both a number suffix and an extension because the base name is later extended
  // to "<base name>_<number>" and then to a file name.
  if (!c.pathName(FONT_FAMILY_NAME_AT, FONT_FAMILY_NAME_BYTES, FONT_FOLDER, ASSET_NUMBER_SUFFIX_CHARS + ASSET_EXTENSION_CHARS,
                  "base name", 0, false)) {
    return false;
  }
  // Points into the image without copying; the name check above has already found a NUL within the
  // 64 bytes.
  view->baseName = reinterpret_cast<const char*>(image + FONT_FAMILY_NAME_AT);
  if (!c.table(view->pointTable, view->pointCount, "point-size")) return false;
  for (int32_t i = 0; i < view->pointCount; ++i) {
    // The table holds offsets, not sizes, so each entry is read first and the record it leads to
    // is checked next. The 4ull makes the sum 64-bit, so a table offset near 2^32 cannot wrap
    // round to a small one.
    if (!c.record(c.u32(view->pointTable + 4ull * i), FONT_POINT_SIZE_BYTES, "point size", i)) return false;
  }
  if (!c.table(view->setTable, view->setCount, "size-set")) return false;
  for (int32_t s = 0; s < view->setCount; ++s) {
    const uint32_t set = c.u32(view->setTable + 4ull * s);
    if (!c.record(set, FONT_SIZE_SET_BYTES, "size set", s)) return false;
    const uint32_t fonts = c.u32(set + FONT_SIZE_SET_FONTS_AT);
    const int32_t count = c.i32(set + FONT_SIZE_SET_COUNT_AT);
    // Equal counts let one point-size index pick the matching font in every set;
    // fontFamilyFileFontNumber relies on this when it tests the font index against pointCount
    // alone.
    if (count != view->pointCount) return c.fail("size set %d lists %d fonts for %d point sizes", s, count, view->pointCount);
    if (!c.table(fonts, count, "set font")) return false;
    for (int32_t f = 0; f < count; ++f) {
      if (!c.record(c.u32(fonts + 4ull * f), FONT_SET_FONT_BYTES, "set font", f)) return false;
    }
  }
  return true;
}

} // namespace

// Works on a local view so that the caller gets either a fully checked one or zeros. A zeroed view
// has counts of 0, which the searches answer with -1.
int32_t fontFamilyFileView(const uint8_t* image, size_t size, FontFamilyView* out, char* reason, size_t reasonChars) {
  FontFamilyView view{};
  const bool good = checkFamily(image, size, &view, reason, reasonChars);
  *out = good ? view : FontFamilyView{};
  return good ? 1 : 0;
}

uint32_t fontFamilyFilePointSize(const FontFamilyView& view, int32_t index) {
  PM_ASSERT(index >= 0 && index < view.pointCount && "fontFamilyFilePointSize: index outside the point sizes");
  if (index < 0 || index >= view.pointCount) return 0;
  // Two reads: the inner one fetches the record's offset from the table, the outer one the size
  // stored there.
  return u32(view.image, u32(view.image, view.pointTable + 4ull * index));
}

FontSizeSet fontFamilyFileSet(const FontFamilyView& view, int32_t index) {
  PM_ASSERT(index >= 0 && index < view.setCount && "fontFamilyFileSet: index outside the size sets");
  if (index < 0 || index >= view.setCount) return FontSizeSet{};
  const uint32_t at = u32(view.image, view.setTable + 4ull * index);
  return FontSizeSet{u32(view.image, at + FONT_SIZE_SET_FONTS_AT), i32(view.image, at + FONT_SIZE_SET_COUNT_AT),
                     u32(view.image, at + FONT_SIZE_SET_HEIGHT_AT)};
}

uint32_t fontFamilyFileFontNumber(const FontFamilyView& view, int32_t set, int32_t font) {
  PM_ASSERT(set >= 0 && set < view.setCount && font >= 0 && font < view.pointCount &&
            "fontFamilyFileFontNumber: set or font outside the family");
  if (set < 0 || set >= view.setCount || font < 0 || font >= view.pointCount) return 0;
  const FontSizeSet s = fontFamilyFileSet(view, set);
  // With a font table at 0x100, font 2 has its record offset at 0x108, and the number lies 0x40
  // bytes into that record.
  return u32(view.image, u32(view.image, s.fontTable + 4ull * font) + FONT_SET_FONT_NUMBER_AT);
}

// Prefers an exact size, then a smaller one, then a larger one, however close the larger is. With
// sizes 20, 10, 14: a request for 16 gives index 2 (14), and a request for 8 finds nothing smaller
// and gives index 1 (10).
int32_t fontFamilyFilePointIndex(const FontFamilyView& view, int32_t pointSize) {
  const int32_t n = view.pointCount;
  if (n <= 0) return -1;
  // Widened before doubling: 2 x (2^31 - 1) does not fit in 32 bits.
  const int64_t p = pointSize;
  // Counting s down from p - 1 to 4 and taking the first size met is taking the largest
  // size in [4, p); counting up is taking the smallest size in (p, bound). One pass each.
  int32_t below = -1;
  int32_t above = -1;
  const int64_t first = fontFamilyFilePointSize(view, 0);
  const int64_t last = fontFamilyFilePointSize(view, n - 1);
  // The bound is exclusive, and for 0 or a negative request it comes from the first or last entry
  // when either is larger. With the single size 40 and a request for 10 the bound is 40, so 40
  // itself is not taken as larger, and the final return 0 supplies it.
  int64_t bound = 2 * p;
  if (first > bound) bound = first;
  if (last > bound) bound = last;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t size = fontFamilyFilePointSize(view, i);
    if (size == p) return i;
    // The strict comparison with the current best keeps the earlier of two equal sizes. A size
    // under 4 never counts as a smaller match.
    if (size >= 4 && size < p && (below < 0 || size > static_cast<int64_t>(fontFamilyFilePointSize(view, below)))) below = i;
    if (size > p && size < bound && (above < 0 || size < static_cast<int64_t>(fontFamilyFilePointSize(view, above)))) above = i;
  }
  if (below >= 0) return below;
  if (above >= 0) return above;
  return 0;
}

int32_t fontFamilyFileSetForHeight(const FontFamilyView& view, int64_t setHeight, int32_t chosenSet) {
  if (view.setCount <= 0) return -1;
  // Has to come before the loop: taken as a height, -1 lies below every unsigned target and would
  // give the smallest set.
  if (setHeight == -1) return chosenSet;
  int32_t best = -1;     // largest target not above setHeight
  int32_t smallest = 0;  // smallest target overall
  for (int32_t i = 0; i < view.setCount; ++i) {
    const int64_t target = fontFamilyFileSet(view, i).targetHeight;
    // With targets 1080, 720, 2160: height 1440 gives index 0 (1080), while height 480 leaves best
    // at -1 and falls back to index 1 (720).
    if (target <= setHeight && (best < 0 || target > static_cast<int64_t>(fontFamilyFileSet(view, best).targetHeight))) best = i;
    if (target < static_cast<int64_t>(fontFamilyFileSet(view, smallest).targetHeight)) smallest = i;
  }
  return best >= 0 ? best : smallest;
}

// Leans upwards, where fontFamilyFileSetForHeight rounds down. With targets 720, 1080, 2160:
// height 1000 moves from 720 (280 away) to 1080 (80 away); height 900 stays on 720 because both
// are 180 away; height 4000 stays on the first set because no target reaches it.
int32_t fontFamilyFileChooseSet(const FontFamilyView& view, int64_t backBufferHeight) {
  if (view.setCount <= 0) return -1;
  const auto distance = [&](int32_t i) {
    const int64_t d = static_cast<int64_t>(fontFamilyFileSet(view, i).targetHeight) - backBufferHeight;
    return d < 0 ? -d : d;
  };
  int32_t candidate = 0;
  for (int32_t i = 1; i < view.setCount; ++i) {
    const int64_t target = fontFamilyFileSet(view, i).targetHeight;
    if (target >= backBufferHeight && distance(i) < distance(candidate)) candidate = i;
  }
  return candidate;
}

// [SECTION] Font

namespace {

// Checks pages first, then each glyph together with its kerning, and leaves a half-written view on
// failure, which fontFileView replaces with zeros.
bool checkFont(const uint8_t* image, size_t size, FontView* view, char* reason, size_t reasonChars) {
  fileimage::Checker c(image, size, reason, reasonChars);
  if (!image || size < FONT_HEADER_BYTES) return c.fail("the file is shorter than the font header");
  c.charge(FONT_HEADER_BYTES);
  view->image = image;
  view->size = size;
  view->glyphTable = c.u32(FONT_GLYPH_TABLE_AT);
  view->pageTable = c.u32(FONT_PAGE_TABLE_AT);
  view->glyphCount = c.i32(FONT_GLYPH_COUNT_AT);
  view->pageCount = c.i32(FONT_PAGE_COUNT_AT);
  view->nameHash = c.i32(FONT_NAME_HASH_AT);
  // Read directly from the image: the size test at the top covers these fields, the last of which
  // ends at 0x2A.
  view->lineHeight = f32(image, FONT_LINE_HEIGHT_AT);
  view->startLineHeight = f32(image, FONT_START_LINE_HEIGHT_AT);
  view->fallback = u16(image, FONT_FALLBACK_AT);

  // Must hold before the loader uses the count, since a Font has only FONT_MAX_PAGES texture
  // slots.
  if (view->pageCount < 0 || view->pageCount > FONT_MAX_PAGES) return c.fail("page count %d is not 0-2", view->pageCount);
  if (!c.table(view->pageTable, view->pageCount, "page-name")) return false;
  for (int32_t p = 0; p < view->pageCount; ++p) {
    // The NUL may lie anywhere up to the end of the image, unlike the 64-byte base name. Only an
    // extension is added later, so no room is kept for a number.
    if (!c.pathName(c.u32(view->pageTable + 4ull * p), size, FONT_PAGE_FOLDER, ASSET_EXTENSION_CHARS, "page name", p)) return false;
  }

  if (!c.table(view->glyphTable, view->glyphCount, "glyph")) return false;
  uint32_t previousCode = 0;
  for (int32_t g = 0; g < view->glyphCount; ++g) {
    const uint32_t at = c.u32(view->glyphTable + 4ull * g);
    if (!c.record(at, FONT_GLYPH_BYTES, "glyph", g)) return false;
    const uint32_t code = c.u32(at + FONT_GLYPH_CODE_AT);
    // Lookups halve the table: out of order, glyphs would silently vanish.
    if (g > 0 && code <= previousCode) return c.fail("glyph %d (0x%X) is not above glyph %d (0x%X)", g, code, g - 1, previousCode);
    previousCode = code;
    const int32_t page = c.i32(at + FONT_GLYPH_PAGE_AT);
    // Tested against the slot count, not pageCount: a glyph may name page 1 in a one-page font,
    // and that slot then stays null.
    if (page < 0 || page >= FONT_MAX_PAGES) return c.fail("glyph %d names page %d", g, page);
    const uint32_t kerning = c.u32(at + FONT_GLYPH_KERNING_TABLE_AT);
    const int32_t count = c.i32(at + FONT_GLYPH_KERNING_COUNT_AT);
    if (!c.table(kerning, count, "kerning")) return false;
    uint32_t previousChar = 0;
    for (int32_t k = 0; k < count; ++k) {
      const uint32_t entry = c.u32(kerning + 4ull * k);
      if (!c.record(entry, FONT_KERNING_BYTES, "kerning entry", k)) return false;
      const uint32_t before = c.u32(entry);
      // Equal neighbours are refused as well, so a search has at most one entry to find. The k > 0
      // test lets the first entry be character 0.
      if (k > 0 && before <= previousChar) return c.fail("glyph %d: kerning entry %d is out of order", g, k);
      previousChar = before;
    }
  }
  return true;
}

} // namespace

int32_t fontFileView(const uint8_t* image, size_t size, FontView* out, char* reason, size_t reasonChars) {
  FontView view{};
  const bool good = checkFont(image, size, &view, reason, reasonChars);
  *out = good ? view : FontView{};
  return good ? 1 : 0;
}

// Copies the metrics, but kerningTable remains an offset into this image, so the result works only
// with the same view in the kerning functions.
FontGlyph fontFileGlyph(const FontView& view, int32_t index) {
  PM_ASSERT(index >= 0 && index < view.glyphCount && "fontFileGlyph: index outside the glyphs");
  if (index < 0 || index >= view.glyphCount) return FontGlyph{};
  const uint8_t* m = view.image;
  const uint32_t at = u32(m, view.glyphTable + 4ull * index);
  FontGlyph g;
  g.code = u32(m, at + FONT_GLYPH_CODE_AT);
  g.advanceX = f32(m, at + FONT_GLYPH_ADVANCE_X_AT);
  g.advanceY = f32(m, at + FONT_GLYPH_ADVANCE_Y_AT);
  g.width = f32(m, at + FONT_GLYPH_WIDTH_AT);
  g.height = f32(m, at + FONT_GLYPH_HEIGHT_AT);
  g.offsetX = f32(m, at + FONT_GLYPH_OFFSET_X_AT);
  g.offsetY = f32(m, at + FONT_GLYPH_OFFSET_Y_AT);
  g.u0 = f32(m, at + FONT_GLYPH_UV0_AT);
  g.v0 = f32(m, at + FONT_GLYPH_UV0_AT + 4);
  g.u1 = f32(m, at + FONT_GLYPH_UV1_AT);
  g.v1 = f32(m, at + FONT_GLYPH_UV1_AT + 4);
  g.page = i32(m, at + FONT_GLYPH_PAGE_AT);
  g.kerningTable = u32(m, at + FONT_GLYPH_KERNING_TABLE_AT);
  g.kerningCount = i32(m, at + FONT_GLYPH_KERNING_COUNT_AT);
  return g;
}

// For codes 0x20, 0x41, 0x42, 0x61 a search for 0x61 tests indices 1, 2 and 3 and returns 3. An
// empty font starts with hi at -1, skips the loop and returns -1.
int32_t fontFileFindGlyph(const FontView& view, uint32_t code) {
  int32_t lo = 0;
  int32_t hi = view.glyphCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t at = u32(view.image, view.glyphTable + 4ull * mid);
    const uint32_t c = u32(view.image, at + FONT_GLYPH_CODE_AT);
    if (c == code) return mid;
    if (c < code) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

FontKerning fontFileKerning(const FontView& view, const FontGlyph& glyph, int32_t index) {
  PM_ASSERT(index >= 0 && index < glyph.kerningCount && "fontFileKerning: index outside the glyph's kerning");
  if (index < 0 || index >= glyph.kerningCount) return FontKerning{};
  const uint32_t at = u32(view.image, glyph.kerningTable + 4ull * index);
  return FontKerning{u32(view.image, at), f32(view.image, at + 4), f32(view.image, at + 8)};
}

// Bisects the offset table, so the entries themselves may lie anywhere in the image. A null out
// only asks whether an entry exists; on a miss *out is left untouched.
int32_t fontFileFindKerning(const FontView& view, const FontGlyph& glyph, uint32_t previous, FontKerning* out) {
  int32_t lo = 0;
  int32_t hi = glyph.kerningCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t at = u32(view.image, glyph.kerningTable + 4ull * mid);
    const uint32_t c = u32(view.image, at);
    if (c == previous) {
      if (out) *out = FontKerning{c, f32(view.image, at + 4), f32(view.image, at + 8)};
      return 1;
    }
    if (c < previous) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return 0;
}

// Has no assert, unlike the indexed accessors above: a page outside the count is an ordinary
// question answered with null. The returned name lives only as long as the image.
const char* fontFilePageName(const FontView& view, int32_t page) {
  if (page < 0 || page >= view.pageCount) return nullptr;
  return reinterpret_cast<const char*>(view.image + u32(view.image, view.pageTable + 4ull * page));
}

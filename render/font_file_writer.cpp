// Font family and font image writers.

#include "render/font_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "render/asset_name.h"
#include "render/font_file.h"

namespace {

// Builds a font image or a font family image in memory from a plain model. Both builders check the
// model first, then append zeroed blocks to a local byte vector and patch counts, values and
// offsets into them. Offsets are 32-bit distances from the start of the image. A finished image
// must pass the matching view function before it is moved to the caller, so a failed build leaves
// the caller's vector as it was and puts the reason in the error string.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Copies with memcpy because positions in the image need not be aligned for the value. The bytes
// must already exist: nothing here enlarges the vector, so grow comes first.
void put32(std::vector<uint8_t>* image, size_t at, uint32_t value) { std::memcpy(image->data() + at, &value, 4); }
void putF(std::vector<uint8_t>* image, size_t at, float value) { std::memcpy(image->data() + at, &value, 4); }

// Appends n zero bytes; returns where they start.
size_t grow(std::vector<uint8_t>* image, size_t n) {
  const size_t at = image->size();
  // The resize may move the bytes, so callers keep positions, never pointers, from one grow to the
  // next.
  image->resize(at + n, 0);
  return at;
}

} // namespace

bool fontWriterBuildFont(const FontWriterFont& font, std::vector<uint8_t>* image, std::string* error) {
  if (font.pages.size() > static_cast<size_t>(FONT_MAX_PAGES)) return fail(error, "a font has at most 2 pages");
  for (const std::string& page : font.pages) {
    if (!assetNameFitsPath(page.c_str(), page.size(), FONT_PAGE_FOLDER, ASSET_EXTENSION_CHARS)) {
      return fail(error, "page name \"" + page + "\" cannot be a path below " + FONT_PAGE_FOLDER);
    }
  }
  // Sorts pointers because the font is const and the glyphs own kerning vectors that would be
  // costly to move around.
  std::vector<const FontWriterGlyph*> glyphs;
  for (const FontWriterGlyph& g : font.glyphs) glyphs.push_back(&g);
  std::sort(glyphs.begin(), glyphs.end(), [](const FontWriterGlyph* a, const FontWriterGlyph* b) { return a->code < b->code; });
  // After the sort, equal codes are neighbours, so one comparison with the previous glyph finds
  // any duplicate: 65, 66, 65 becomes 65, 65, 66 and fails at i = 1.
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0 && glyphs[i]->code == glyphs[i - 1]->code) return fail(error, "two glyphs for character " + std::to_string(glyphs[i]->code));
    if (glyphs[i]->page < 0 || glyphs[i]->page >= FONT_MAX_PAGES) return fail(error, "glyph page " + std::to_string(glyphs[i]->page) + " is not 0 or 1");
  }

  std::vector<uint8_t> out(FONT_HEADER_BYTES, 0);
  const size_t glyphCount = glyphs.size();
  // Both tables get their room now and their entries later, once the records and names they point
  // to have a position. With 3 glyphs the page table starts 12 bytes after the glyph table.
  const size_t glyphTable = grow(&out, 4 * glyphCount);
  const size_t pageTable = grow(&out, 4 * font.pages.size());
  put32(&out, FONT_GLYPH_TABLE_AT, static_cast<uint32_t>(glyphTable));
  put32(&out, FONT_PAGE_TABLE_AT, static_cast<uint32_t>(pageTable));
  put32(&out, FONT_GLYPH_COUNT_AT, static_cast<uint32_t>(glyphCount));
  put32(&out, FONT_PAGE_COUNT_AT, static_cast<uint32_t>(font.pages.size()));
  put32(&out, FONT_NAME_HASH_AT, static_cast<uint32_t>(nameHash(font.name.c_str())));
  putF(&out, FONT_LINE_HEIGHT_AT, font.lineHeight);
  putF(&out, FONT_START_LINE_HEIGHT_AT, font.startLineHeight);
  // The fallback character is a 16-bit field, so only 2 bytes are copied; put32 would write over
  // the 2 bytes after it.
  std::memcpy(out.data() + FONT_FALLBACK_AT, &font.fallback, 2);

  // Makes room for all glyph records before any kerning is appended. This keeps the records in one
  // unbroken run, and the next loop fills them through these saved positions.
  std::vector<size_t> records(glyphCount);
  for (size_t i = 0; i < glyphCount; ++i) {
    records[i] = grow(&out, FONT_GLYPH_BYTES);
    put32(&out, glyphTable + 4 * i, static_cast<uint32_t>(records[i]));
  }
  for (size_t i = 0; i < glyphCount; ++i) {
    const FontWriterGlyph& g = *glyphs[i];
    // Works on a copy, since the model is const and its kerning may come in any order. Sorting
    // also puts two entries for the same previous character side by side for the check below.
    std::vector<FontWriterKerning> kerning = g.kerning;
    std::sort(kerning.begin(), kerning.end(), [](const FontWriterKerning& a, const FontWriterKerning& b) { return a.previous < b.previous; });
    for (size_t k = 1; k < kerning.size(); ++k) {
      if (kerning[k].previous == kerning[k - 1].previous) {
        return fail(error, "glyph " + std::to_string(g.code) + ": two kerning entries after " + std::to_string(kerning[k].previous));
      }
    }
    // The table comes before its entries: with 2 entries and a table at 500, the first entry
    // starts at 508. Without kerning nothing is appended, and the offset is simply the current end
    // of the image, paired with a count of 0.
    const size_t table = grow(&out, 4 * kerning.size());
    for (size_t k = 0; k < kerning.size(); ++k) {
      const size_t entry = grow(&out, FONT_KERNING_BYTES);
      put32(&out, table + 4 * k, static_cast<uint32_t>(entry));
      put32(&out, entry, kerning[k].previous);
      putF(&out, entry + 4, kerning[k].x);
      putF(&out, entry + 8, kerning[k].y);
    }
    const size_t at = records[i];
    put32(&out, at + FONT_GLYPH_KERNING_TABLE_AT, static_cast<uint32_t>(table));
    put32(&out, at + FONT_GLYPH_CODE_AT, g.code);
    putF(&out, at + FONT_GLYPH_ADVANCE_X_AT, g.advanceX);
    putF(&out, at + FONT_GLYPH_ADVANCE_Y_AT, g.advanceY);
    putF(&out, at + FONT_GLYPH_WIDTH_AT, g.width);
    putF(&out, at + FONT_GLYPH_HEIGHT_AT, g.height);
    putF(&out, at + FONT_GLYPH_OFFSET_X_AT, g.offsetX);
    putF(&out, at + FONT_GLYPH_OFFSET_Y_AT, g.offsetY);
    putF(&out, at + FONT_GLYPH_UV0_AT, g.u0);
    putF(&out, at + FONT_GLYPH_UV0_AT + 4, g.v0);
    putF(&out, at + FONT_GLYPH_UV1_AT, g.u1);
    putF(&out, at + FONT_GLYPH_UV1_AT + 4, g.v1);
    put32(&out, at + FONT_GLYPH_PAGE_AT, static_cast<uint32_t>(g.page));
    put32(&out, at + FONT_GLYPH_KERNING_COUNT_AT, static_cast<uint32_t>(kerning.size()));
  }
  for (size_t p = 0; p < font.pages.size(); ++p) {
    // The extra byte is already zero from grow and ends the name, so only the characters
    // themselves are copied.
    const size_t at = grow(&out, font.pages[p].size() + 1);
    std::memcpy(out.data() + at, font.pages[p].c_str(), font.pages[p].size());
    put32(&out, pageTable + 4 * p, static_cast<uint32_t>(at));
  }
  // The offsets above were cast to 32 bits without a check. Each lies within the image, so this
  // one test on the total size shows that none was cut; a larger image is dropped whole.
  if (out.size() > UINT32_MAX) return fail(error, "the font image is over 4 GiB");

  char reason[160];
  FontView view;
  // Runs the view on the finished bytes as a last check. The view itself is not kept, as it was
  // made over the local vector.
  if (!fontFileView(out.data(), out.size(), &view, reason, sizeof reason)) return fail(error, std::string("the font image is refused: ") + reason);
  *image = std::move(out);
  return true;
}

// Follows the same pattern as fontWriterBuildFont, but keeps the point sizes and sets in the order
// given, because font number f of a set belongs to point size f.
bool fontWriterBuildFamily(const FontWriterFamily& family, std::vector<uint8_t>* image, std::string* error) {
  // At most 63 bytes are let through, so the copy into the zeroed 64-byte name field leaves at
  // least one zero to end it.
  if (family.baseName.size() >= FONT_FAMILY_NAME_BYTES) return fail(error, "the base name has 64 bytes or more");
  // Also reserves room for the number suffix, because the path is built from the base name plus
  // "_" and a font number, not from the base name alone.
  if (!assetNameFitsPath(family.baseName.c_str(), family.baseName.size(), FONT_FOLDER, ASSET_NUMBER_SUFFIX_CHARS + ASSET_EXTENSION_CHARS)) {
    return fail(error, "base name \"" + family.baseName + "\" cannot be a path below " + FONT_FOLDER);
  }
  const size_t points = family.pointSizes.size();
  for (size_t s = 0; s < family.sets.size(); ++s) {
    // The writing loops below index fontNumbers up to the point-size count, so a shorter list
    // would be read past its end.
    if (family.sets[s].fontNumbers.size() != points) return fail(error, "size set " + std::to_string(s) + " does not list one font per point size");
    for (const uint32_t number : family.sets[s].fontNumbers) {
      // Loaders print the number signed.
      if (number > INT32_MAX) return fail(error, "font number " + std::to_string(number) + " is above 2^31 - 1");
    }
  }

  std::vector<uint8_t> out(FONT_FAMILY_HEADER_BYTES, 0);
  std::memcpy(out.data() + FONT_FAMILY_NAME_AT, family.baseName.c_str(), family.baseName.size());
  // The family name is stored only as its hash; the readable name in the header is the base name.
  put32(&out, FONT_FAMILY_HASH_AT, static_cast<uint32_t>(nameHash(family.familyName.c_str())));
  put32(&out, FONT_FAMILY_SET_COUNT_AT, static_cast<uint32_t>(family.sets.size()));
  put32(&out, FONT_FAMILY_POINT_COUNT_AT, static_cast<uint32_t>(points));

  const size_t pointTable = grow(&out, 4 * points);
  put32(&out, FONT_FAMILY_POINT_TABLE_AT, static_cast<uint32_t>(pointTable));
  for (size_t i = 0; i < points; ++i) {
    const size_t at = grow(&out, FONT_POINT_SIZE_BYTES);
    put32(&out, pointTable + 4 * i, static_cast<uint32_t>(at));
    put32(&out, at, family.pointSizes[i]);
  }
  const size_t setTable = grow(&out, 4 * family.sets.size());
  put32(&out, FONT_FAMILY_SET_TABLE_AT, static_cast<uint32_t>(setTable));
  // As with the glyph records, all set records are placed first and filled afterwards, once each
  // set's font table has a position.
  std::vector<size_t> sets(family.sets.size());
  for (size_t s = 0; s < family.sets.size(); ++s) {
    sets[s] = grow(&out, FONT_SIZE_SET_BYTES);
    put32(&out, setTable + 4 * s, static_cast<uint32_t>(sets[s]));
  }
  for (size_t s = 0; s < family.sets.size(); ++s) {
    const FontWriterSet& set = family.sets[s];
    const size_t fonts = grow(&out, 4 * points);
    put32(&out, sets[s] + FONT_SIZE_SET_FONTS_AT, static_cast<uint32_t>(fonts));
    put32(&out, sets[s] + FONT_SIZE_SET_COUNT_AT, static_cast<uint32_t>(points));
    put32(&out, sets[s] + FONT_SIZE_SET_HEIGHT_AT, set.targetHeight);
    for (size_t f = 0; f < points; ++f) {
      const size_t at = grow(&out, FONT_SET_FONT_BYTES);
      put32(&out, fonts + 4 * f, static_cast<uint32_t>(at));
      // The unread bytes carry the font's name, for people reading a dump.
      std::snprintf(reinterpret_cast<char*>(out.data() + at), FONT_SET_FONT_NUMBER_AT, "%s_%u", family.baseName.c_str(), set.fontNumbers[f]);
      // The text above is limited to the bytes before this word, so a long name is cut and still
      // ends in a zero. Base name "Menu" with number 12 gives the text "Menu_12" and the value 12
      // here.
      put32(&out, at + FONT_SET_FONT_NUMBER_AT, set.fontNumbers[f]);
    }
  }
  if (out.size() > UINT32_MAX) return fail(error, "the family image is over 4 GiB");

  char reason[160];
  FontFamilyView view;
  if (!fontFamilyFileView(out.data(), out.size(), &view, reason, sizeof reason)) return fail(error, std::string("the family image is refused: ") + reason);
  *image = std::move(out);
  return true;
}

// Fonts and font families: loading from the package, the two pools, page textures and
// the lookups (see font.h).

#include "render/font.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "render/asset_name.h"
#include "render/asset_read_internal.h"
#include "render/render_gfx.h"
#include "render/texture.h"

namespace {

IndexedPool<Font, FONT_POOL> g_fonts;
IndexedPool<FontFamily, FONT_FAMILY_POOL> g_families;
// Both pools are linked before first use, whether or not start-up has run yet.
bool g_linked = false;

// Links both pools on the first call only; linking again would lose the records of loaded fonts.
void linkOnce() {
  if (g_linked) return;
  indexedPoolInit(g_fonts);
  indexedPoolInit(g_families);
  g_linked = true;
}

// "<base>_<number>", the name of font `number` of a family; false when it does not fit.
bool familyFontName(char* out, size_t chars, const char* base, uint32_t number) {
  // Base "menu" and number 12 give "menu_12". snprintf returns the length it wanted to write, so a
  // value of chars or more means the name was cut.
  const int n = std::snprintf(out, chars, "%s_%d", base, static_cast<int32_t>(number));
  return n > 0 && static_cast<size_t>(n) < chars;
}

// Frees what the record owns and resets it, keeping its pool index. The caller must still give the
// record back to the pool. The page textures are not released here.
void releaseFont(Font* font) {
  if (font->glyphs) heapFree(font->heapIndex, font->glyphs);
  if (font->entry) archiveCloseEntry(font->entry);
  const int32_t poolIndex = font->poolIndex;
  *font = Font{};
  font->poolIndex = poolIndex;
}

// The same for a family; the fonts it loaded are separate records and stay.
void releaseFamily(FontFamily* family) {
  if (family->entry) archiveCloseEntry(family->entry);
  const int32_t poolIndex = family->poolIndex;
  *family = FontFamily{};
  family->poolIndex = poolIndex;
}

// The glyphs and all kerning entries of a checked font in one block: glyphs first, then
// the kerning entries of each glyph in glyph order. Null when the heap refuses it (or
// for a font without glyphs, which needs none).
Glyph* decodeGlyphs(const FontView& view, int32_t heap, bool* refused) {
  *refused = false;
  if (view.glyphCount <= 0) return nullptr;
  uint64_t kerning = 0;
  // A first pass adds up the kerning entries, so that one allocation can hold everything and one
  // free releases it.
  for (int32_t i = 0; i < view.glyphCount; ++i) kerning += static_cast<uint64_t>(fontFileGlyph(view, i).kerningCount);
  // A checked image holds every record, so both counts are bounded by its size.
  const uint64_t bytes = sizeof(Glyph) * static_cast<uint64_t>(view.glyphCount) + sizeof(FontKerning) * kerning;
  auto* block = static_cast<uint8_t*>(heapAllocAligned(heap, static_cast<size_t>(bytes), alignof(Glyph)));
  // The flag tells a failed allocation from a font without glyphs, as both return null.
  if (!block) {
    *refused = true;
    return nullptr;
  }
  auto* glyphs = reinterpret_cast<Glyph*>(block);
  // The kerning area starts right behind the last glyph. With kerning counts 2, 0 and 1, glyph 0
  // points at entry 0, glyph 1 gets null and glyph 2 points at entry 2.
  auto* entries = reinterpret_cast<FontKerning*>(block + sizeof(Glyph) * static_cast<size_t>(view.glyphCount));
  for (int32_t i = 0; i < view.glyphCount; ++i) {
    const FontGlyph g = fontFileGlyph(view, i);
    for (int32_t k = 0; k < g.kerningCount; ++k) entries[k] = fontFileKerning(view, g, k);
    glyphs[i] = Glyph{g.code, g.advanceX, g.advanceY, g.width, g.height, g.offsetX, g.offsetY, g.u0, g.v0,
                      g.u1, g.v1, g.page, g.kerningCount, g.kerningCount ? entries : nullptr};
    entries += g.kerningCount;
  }
  return glyphs;
}

// Hash 0 stands for no name and never matches.
Font* findFontByHash(int32_t hash) {
  if (hash == 0) return nullptr;
  for (int32_t i = 0; i < g_fonts.used; ++i) {
    if (g_fonts.pointers[i]->nameHash == hash) return g_fonts.pointers[i];
  }
  return nullptr;
}

FontFamily* findFamilyByHash(int32_t hash) {
  if (hash == 0) return nullptr;
  for (int32_t i = 0; i < g_families.used; ++i) {
    if (g_families.pointers[i]->nameHash == hash) return g_families.pointers[i];
  }
  return nullptr;
}

// The integer part of the back-buffer height the renderer stores (0 when there is none).
int64_t backBufferHeight() {
  // The range is tested before the cast, because converting a NaN or an out-of-range float to an
  // integer is undefined. 1080.5 gives 1080.
  const float h = renderGfx().backBufferHeight;
  return std::isfinite(h) && h > 0.0f && h < 1.0e9f ? static_cast<int64_t>(h) : 0;
}

// Runs once the view is accepted, since the page names come from it. Pages beyond FONT_MAX_PAGES
// are ignored.
void loadPages(Font* font) {
  for (int32_t page = 0; page < font->view.pageCount && page < FONT_MAX_PAGES; ++page) {
    char name[ASSET_PATH_CHARS];
    const int n = std::snprintf(name, sizeof name, "%s%s", FONT_PAGE_FOLDER, fontFilePageName(font->view, page));
    // The view checked that every page name fits a path below the folder.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name) continue;
    // The result is not used: the lookup by name below decides what the page holds.
    textureLoad(name, 1, HEAP_SYSTEM_SLOW);
    // The texture registered under that name, whoever loaded it.
    font->pages[page] = textureFind(name);
  }
}

} // namespace

// [SECTION] Loading

int32_t fontPoolInit() {
  // Linking comes first so that the used count is valid even when nothing was loaded before.
  linkOnce();
  // Takes the first used record until none is left, which relies on each release lowering the used
  // count.
  while (g_fonts.used > 0) {
    Font* font = g_fonts.pointers[0];
    releaseFont(font);
    indexedPoolRelease(g_fonts, font);
  }
  indexedPoolInit(g_fonts);
  return 1;
}

int32_t fontFamilyPoolInit() {
  linkOnce();
  while (g_families.used > 0) {
    FontFamily* family = g_families.pointers[0];
    releaseFamily(family);
    indexedPoolRelease(g_families, family);
  }
  indexedPoolInit(g_families);
  return 1;
}

// Every Font, FontFamily and Glyph pointer handed out earlier is invalid after this.
void fontUnloadAll() {
  fontPoolInit();
  fontFamilyPoolInit();
}

int32_t fontCount() { return g_linked ? g_fonts.used : 0; }
int32_t fontFamilyCount() { return g_linked ? g_families.used : 0; }

// Returns the font already loaded under this name, whatever heap was asked for, or reads and
// decodes it. Null means a bad name, a full pool, a failed read, a refused file or no memory.
Font* fontLoad(const char* fontName, int32_t heapIndex) {
  linkOnce();
  if (!fontName || !fontName[0]) return nullptr;
  const int32_t hash = nameHash(fontName);
  if (hash == 0) return nullptr;
  if (Font* loaded = findFontByHash(hash)) return loaded;
  char path[ASSET_PATH_CHARS];
  if (!assetPathJoin(path, sizeof path, FONT_FOLDER, fontName, ".ecf")) return nullptr;
  // The record is taken before the file is read, so each failure from here on has to hand it back.
  Font* font = indexedPoolTake(g_fonts);
  if (!font) return nullptr;
  AssetRead read;
  if (!assetReadWhole(path, heapIndex, &read)) {
    indexedPoolRelease(g_fonts, font);
    return nullptr;
  }
  // Entry and heap are stored before the checks, because releaseFont needs them to clean up after
  // a refusal.
  font->entry = read.entry;
  font->heapIndex = heapIndex;
  char reason[160];
  bool refused = false;
  if (!fontFileView(read.bytes, read.size, &font->view, reason, sizeof reason)) {
    gfxDebugLine("font: \"%s\" refused: %s", path, reason);
    refused = true;
  } else {
    font->glyphs = decodeGlyphs(font->view, heapIndex, &refused);
    if (refused) gfxDebugLine("font: \"%s\": no memory for %d glyphs", path, font->view.glyphCount);
  }
  if (refused) {
    releaseFont(font);
    indexedPoolRelease(g_fonts, font);
    return nullptr;
  }
  // The name is set only after the file is accepted, so lookups cannot return a half-loaded font
  // under it.
  font->nameHash = hash;
  font->letterSpacing = 0.0f;
  font->loaded = 1;
  loadPages(font);
  return font;
}

// Loads the family file and then every font it names. A family that is already loaded is returned
// as it is, without loading its fonts again.
FontFamily* fontFamilyLoadNamed(const char* familyName) {
  linkOnce();
  if (!familyName || !familyName[0]) return nullptr;
  const int32_t hash = nameHash(familyName);
  if (hash == 0) return nullptr;
  if (FontFamily* loaded = findFamilyByHash(hash)) return loaded;
  char path[ASSET_PATH_CHARS];
  if (!assetPathJoin(path, sizeof path, FONT_FOLDER, familyName, ".eff")) return nullptr;
  FontFamily* family = indexedPoolTake(g_families);
  if (!family) return nullptr;
  AssetRead read;
  if (!assetReadWhole(path, HEAP_SYSTEM_SLOW, &read)) {
    indexedPoolRelease(g_families, family);
    return nullptr;
  }
  family->entry = read.entry;
  family->heapIndex = HEAP_SYSTEM_SLOW;
  char reason[160];
  if (!fontFamilyFileView(read.bytes, read.size, &family->view, reason, sizeof reason)) {
    gfxDebugLine("font: family \"%s\" refused: %s", path, reason);
    releaseFamily(family);
    indexedPoolRelease(g_families, family);
    return nullptr;
  }
  // The choice uses the back-buffer height at load time and is kept in the record; fontFind passes
  // it on with each lookup.
  family->chosenSet = fontFamilyFileChooseSet(family->view, backBufferHeight());
  // The fonts of all sets are loaded, not just the chosen one, because fontFind may pick another
  // set for the height it is given. A font that fails to load does not fail the family; its lookup
  // gives null later.
  for (int32_t set = 0; set < family->view.setCount; ++set) {
    for (int32_t index = 0; index < family->view.pointCount; ++index) {
      char name[ASSET_PATH_CHARS];
      if (familyFontName(name, sizeof name, family->view.baseName, fontFamilyFileFontNumber(family->view, set, index))) {
        fontLoad(name, HEAP_SYSTEM_SLOW);
      }
    }
  }
  // Kept in the record: the image stays as read.
  family->nameHash = hash;
  family->loaded = 1;
  return family;
}

void fontFamilyLoad() { fontFamilyLoadNamed(FONT_FAMILY_NAME); }

// [SECTION] Lookups

Font* fontFind(int32_t familyHash, int32_t pointSize, int64_t setHeight, int32_t* outPointSize) {
  // Goes from family to point index and set, then to a font number, and finds the font by the hash
  // of the name built from it, the same name the family load used. It never loads anything.
  if (!g_linked) return nullptr;
  const FontFamily* family = findFamilyByHash(familyHash);
  if (!family) return nullptr;
  const int32_t index = fontFamilyFilePointIndex(family->view, pointSize);
  const int32_t set = fontFamilyFileSetForHeight(family->view, setHeight, family->chosenSet);
  if (index < 0 || set < 0) return nullptr;
  char name[ASSET_PATH_CHARS];
  if (!familyFontName(name, sizeof name, family->view.baseName, fontFamilyFileFontNumber(family->view, set, index))) return nullptr;
  Font* font = findFontByHash(nameHash(name));
  // The size reported is that of the point entry picked. It is written only when a font is found,
  // so the caller's value survives a failed lookup.
  if (font && outPointSize) *outPointSize = static_cast<int32_t>(fontFamilyFilePointSize(family->view, index));
  return font;
}

Font* fontFindByName(const char* fontName) {
  if (!g_linked || !fontName) return nullptr;
  return findFontByHash(nameHash(fontName));
}

// Binary search, so the glyphs must be in ascending code order. Among codes 32, 65, 66, 97 and 98,
// a search for 97 tests 66 first, moves lo to 3 and finds it there.
const Glyph* fontFindGlyph(const Font* font, uint32_t character) {
  if (!font || !font->glyphs) return nullptr;
  int32_t lo = 0, hi = font->view.glyphCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t code = font->glyphs[mid].code;
    if (code == character) return &font->glyphs[mid];
    if (code < character) {
      lo = mid + 1;
    } else {
      // hi can reach -1 when the character is below the first code, which is why the indices are
      // signed.
      hi = mid - 1;
    }
  }
  return nullptr;
}

// The same search over one glyph's kerning entries, which must ascend by the preceding character.
// A glyph without entries has a null list and ends here at once.
const FontKerning* glyphFindKerning(const Glyph* glyph, uint32_t previousCharacter) {
  if (!glyph || !glyph->kerning) return nullptr;
  int32_t lo = 0, hi = glyph->kerningCount - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t previous = glyph->kerning[mid].previous;
    if (previous == previousCharacter) return &glyph->kerning[mid];
    if (previous < previousCharacter) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return nullptr;
}

// A valid page number can still give null when the font has no texture for it.
ClTexture* fontPage(const Font* font, int32_t page) {
  if (!font || page < 0 || page >= FONT_MAX_PAGES) return nullptr;
  return font->pages[page];
}

// Fonts: the font family "QuixExt" and its fonts loaded from the package, their page
// textures, and the searches text layout and the UI use: a font by family and point
// size, a glyph by character, a kerning entry by previous character.
//
//  - A family image (.eff, Fonts/<family>.eff) lists point sizes and, per target screen
//    height, a size set of one font per point size; each font (.ecf,
//    Fonts/<base>_<number>.ecf) holds glyph metrics, kerning and at most two page names
//    (textures below "ImagesFonts/"). font_file.h describes and checks both images; a
//    file its view refuses loads nothing (one debug line).
//  - The images stay as read, owned by their package entries. A font's glyphs and kerning
//    are decoded once at load into one side block (heap 4), so lookups are bisections over
//    plain arrays and no character costs an allocation.
//  - Pools: 32 families and 128 fonts; past that, loads are refused silently. A family or
//    font is keyed by nameHash of the name it was loaded under; loading a key already
//    loaded reads nothing.
//  - Page textures go through the texture manager (single level, heap 4) under
//    "ImagesFonts/<page name>"; a page that does not load leaves its slot null and its
//    glyphs are not drawn. fontUnloadAll leaves them to the texture manager.
//  - The size set a family uses by default is chosen at load from the back-buffer height
//    the renderer stores (renderGfx().backBufferHeight).
//
// Life cycle: fontPoolInit + fontFamilyPoolInit (start-up) -> fontFamilyLoad (the load
// mode's atlas job) -> fontFind / fontFindGlyph / glyphFindKerning -> fontUnloadAll
// (shut-down). Main thread only, no locks.
//
// [SECTION] Records   Glyph, Font, FontFamily
// [SECTION] Loading   fontPoolInit, fontFamilyPoolInit, fontFamilyLoad, fontLoad, fontUnloadAll
// [SECTION] Lookups   fontFind, fontFindByName, fontFindGlyph, glyphFindKerning, fontPage
#pragma once

#include <cstdint>

#include "render/font_file.h"

class ClTexture;
struct ArchiveOpenEntry;

// [SECTION] Records

constexpr int32_t FONT_FAMILY_POOL = 32;
constexpr int32_t FONT_POOL = 128;
// The one family the renderer loads.
constexpr const char* FONT_FAMILY_NAME = "QuixExt";

// A glyph of a loaded font: the file's metrics and its kerning entries.
struct Glyph {
  uint32_t code; // a UTF-16 code unit
  float advanceX;
  float advanceY;
  float width;   // 0 (with height 0) for a glyph that draws nothing
  float height;
  float offsetX; // from the pen
  float offsetY; // from the line top
  float u0, v0;  // top left
  float u1, v1;  // bottom right
  int32_t page;  // 0 or 1
  int32_t kerningCount;
  const FontKerning* kerning; // by previous character, ascending
};

struct Font {
  ArchiveOpenEntry* entry; // holds the image
  FontView view;           // of the image
  int32_t loaded;
  int32_t nameHash;        // of the name it was loaded under
  float letterSpacing;     // added to every glyph advance when drawing; 0 at load
  int32_t heapIndex;
  ClTexture* pages[FONT_MAX_PAGES]; // null past the page count or for a page that failed
  Glyph* glyphs;           // view.glyphCount, by code ascending (the side block)
  int32_t poolIndex;
};

struct FontFamily {
  ArchiveOpenEntry* entry;
  FontFamilyView view;
  int32_t loaded;
  int32_t nameHash;  // of the family name (the image's own word is not trusted)
  int32_t heapIndex;
  int32_t chosenSet; // the set for the back-buffer height at load; -1 without sets
  int32_t poolIndex;
};

// [SECTION] Loading

// Empty the pools, first unloading whatever they hold (as fontUnloadAll). Each returns 1.
int32_t fontPoolInit();
int32_t fontFamilyPoolInit();

// Loads the family "QuixExt" and every font of every size set (fontFamilyLoadNamed).
void fontFamilyLoad();
// Loads Fonts/<family>.eff and every font it lists, in set order; a font that fails is
// skipped. The family, or null when the file is missing or refused, the pool is full or
// family is empty. A family already loaded is returned without reading anything.
FontFamily* fontFamilyLoadNamed(const char* family);
// Loads Fonts/<fontName>.ecf on heapIndex and its pages. The font (also one already
// loaded under that name, without reading), or null when the file is missing or refused
// (more than two pages among the reasons), the name does not fit a path, or the pool is
// full.
Font* fontLoad(const char* fontName, int32_t heapIndex);
// Frees every font's and family's side block and image, closes their package entries and
// empties both pools. Page textures stay registered with the texture manager.
void fontUnloadAll();

// Loaded records (diagnosis and tests).
int32_t fontCount();
int32_t fontFamilyCount();

// [SECTION] Lookups

// The font of family familyHash for pointSize on a canvas whose art is made for
// setHeight pixels (-1: the family's chosen set), or null (no such family, a family
// without sizes or sets, or the font it names is not loaded). *outPointSize (may be
// null) receives the point size chosen. Any pointSize answers at once.
Font* fontFind(int32_t familyHash, int32_t pointSize, int64_t setHeight, int32_t* outPointSize);
// The loaded font named fontName, or null.
Font* fontFindByName(const char* fontName);
// The glyph of character, or null (also for a null font).
const Glyph* fontFindGlyph(const Font* font, uint32_t character);
// The glyph's kerning entry for previousCharacter, or null (also for a null glyph).
const FontKerning* glyphFindKerning(const Glyph* glyph, uint32_t previousCharacter);
// Page texture `page` of font, or null (no texture, a page outside 0-1, a null font).
ClTexture* fontPage(const Font* font, int32_t page);

// Text layout: tokens, lines, the right-to-left post-pass and glyph emission.
//
// [SECTION] Switches
// [SECTION] Tokens      textNextToken
// [SECTION] Shaping     the right-to-left text a layout owns
// [SECTION] Layout      textLayoutCreate, textLayoutDestroy
// [SECTION] Drawing     textLayoutDraw
#include "render/text_layout.h"

#include <cmath>
#include <new>

#include "foundation/containers/hash_map.h"
#include "foundation/memory/heap.h"
#include "render/draw_list.h"
#include "render/font.h"
#include "render/shader.h"
#include "render/text_arabic.h"
#include "render/text_arabic_internal.h"
#include "render/text_codes.h"
#include "render/texture.h"
#include "render/texture_internal.h"

namespace {

int32_t g_colourCodes = 1;
int32_t g_rightToLeft = 0;
// The character measured last: kerning of the next one is looked up against it, across
// token boundaries. Reset at the start of every line.
uint16_t g_previous = 0;

constexpr char16_t kSpace = 0x20;
constexpr char16_t kTab = 0x09;
constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kReturn = 0x0D;
constexpr char16_t kNoBreakSpace = 0xA0;

bool isBlank(char16_t c) { return c == kSpace || c == kTab; }

// The length of a line break at p: 1 for LF, 2 for CR LF and for backslash + 'n', else 0.
int32_t lineBreakAt(const char16_t* p) {
  if (p[0] == kLineFeed) return 1;
  if (p[0] == kReturn && p[1] == kLineFeed) return 2;
  if (p[0] == u'\\' && p[1] == u'n') return 2;
  return 0;
}

// Adds the measured advance of unit to *width: its glyph, else the space glyph, kerned
// against the previous character; the unit becomes the previous character.
void measureUnit(const Font* font, char16_t unit, float* width) {
  const Glyph* glyph = fontFindGlyph(font, unit);
  if (!glyph) glyph = fontFindGlyph(font, kSpace);
  if (glyph) {
    *width += glyph->advanceX;
    if (const FontKerning* kerning = glyphFindKerning(glyph, g_previous)) *width += kerning->x;
  }
  g_previous = unit;
}

float lineHeightOf(const Font* font) { return font ? font->view.lineHeight : 0.0f; }

} // namespace

// [SECTION] Switches

int32_t textColourCodesSet(int32_t on) {
  const int32_t previous = g_colourCodes;
  g_colourCodes = on ? 1 : 0;
  return previous;
}

int32_t textColourCodesOn() { return g_colourCodes; }

int32_t textRightToLeftSet(int32_t on) {
  const int32_t previous = g_rightToLeft;
  g_rightToLeft = on ? 1 : 0;
  return previous;
}

int32_t textRightToLeftOn() { return g_rightToLeft; }

// [SECTION] Tokens

TextToken textNextToken(const char16_t** textPointer, const Font* font) {
  const char16_t* p = *textPointer;
  TextToken token{};
  token.start = p;
  const char16_t c = *p;
  if (c == 0) {
    token.type = TEXT_TOKEN_END;
    return token;
  }
  if (isBlank(c)) {
    token.type = TEXT_TOKEN_WHITESPACE;
    token.height = lineHeightOf(font);
    while (isBlank(*p)) measureUnit(font, *p++, &token.width);
    token.count = static_cast<int32_t>(p - token.start);
    *textPointer = p;
    return token;
  }
  if (const int32_t breakUnits = lineBreakAt(p)) {
    token.type = TEXT_TOKEN_LINE_BREAK;
    token.height = lineHeightOf(font);
    token.count = breakUnits;
    *textPointer = p + breakUnits;
    return token;
  }
  if (g_colourCodes) {
    TextColourCode code{};
    if (const char16_t* after = textReadColourCode(p, &code)) {
      token.type = TEXT_TOKEN_COLOUR;
      token.colourReset = code.reset;
      token.colour = code.colour;
      token.count = static_cast<int32_t>(after - p);
      *textPointer = after;
      return token;
    }
  }
  // A word: at least its first unit, so "##" not followed by a code still moves on.
  token.type = TEXT_TOKEN_WORD;
  token.height = lineHeightOf(font);
  measureUnit(font, *p++, &token.width);
  while (*p != 0 && !isBlank(*p) && !lineBreakAt(p) && !(p[0] == u'#' && p[1] == u'#')) {
    measureUnit(font, *p++, &token.width);
  }
  token.count = static_cast<int32_t>(p - token.start);
  *textPointer = p;
  return token;
}

// [SECTION] Shaping

namespace {

bool isPlaceholderOrBreak(char16_t first, char16_t second) {
  if (first == u'%') return second == u'd' || second == u'D' || second == u's' || second == u'S';
  return first == u'\\' && second == u'n';
}

// Writes unit for display at out[*n]: the removed alef as a space, every space twice.
void putDisplayUnit(char16_t* out, size_t* n, char16_t unit) {
  if (unit == ARABIC_REMOVED) unit = kSpace;
  out[(*n)++] = unit;
  if (unit == kSpace) out[(*n)++] = kSpace;
}

// The shaped text walked from its end, piece by piece: placeholders (%d %D %s %S) and
// the written line break, and runs of units below 255 between them, each copied in its
// own order; anything else unit by unit. The removed alef becomes a space and every
// space is doubled. Empty when heap 4 refuses the work block.
StringW rightToLeftText(const char16_t* text) {
  const StringW shaped = textShapeBidi(text, textArabicStoredKeepDiacritics(), textArabicStoredIndicDigits());
  const char16_t* s = shaped.data;
  const size_t length = static_cast<size_t>(shaped.length > 0 ? shaped.length : 0);
  // Every unit comes out once or, as a space, twice.
  auto* out = static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(char16_t) * (2 * length + 1)));
  if (!out) return StringW();
  size_t n = 0;
  size_t i = length; // one past the unit looked at
  while (i > 0) {
    if (i >= 2 && isPlaceholderOrBreak(s[i - 2], s[i - 1])) {
      out[n++] = s[i - 2];
      out[n++] = s[i - 1];
      i -= 2;
    } else if (s[i - 1] < 255) {
      // A run ends at a placeholder, which is a piece of its own.
      size_t first = i - 1;
      while (first > 0 && s[first - 1] < 255 && !(first >= 2 && isPlaceholderOrBreak(s[first - 2], s[first - 1]))) --first;
      for (size_t k = first; k < i; ++k) putDisplayUnit(out, &n, s[k]);
      i = first;
    } else {
      putDisplayUnit(out, &n, s[--i]);
    }
  }
  out[n] = 0;
  StringW result(out);
  heapFree(HEAP_SYSTEM_SLOW, out);
  return result;
}

} // namespace

// [SECTION] Layout

namespace {

TextLine startLine(const Font* font) {
  TextLine line{};
  growArrayConstruct(&line.tokens);
  line.width = 0.0f;
  line.height = font->view.startLineHeight;
  g_previous = 0;
  return line;
}

void freeLineTokens(TextLine* line) {
  for (int32_t i = 0; i < line->tokens.count; ++i) heapFree(HEAP_SYSTEM_SLOW, line->tokens.data[i]);
  growArrayFree(&line->tokens);
}

void addToken(TextLine* line, const TextToken& token) {
  auto* copy = static_cast<TextToken*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextToken)));
  if (!copy) return;
  *copy = token;
  if (!growArrayPush(&line->tokens, copy)) {
    heapFree(HEAP_SYSTEM_SLOW, copy);
    return;
  }
  if (token.type != TEXT_TOKEN_COLOUR) {
    if (token.height > line->height) line->height = token.height;
    line->width += token.width;
  }
}

// The layout width counts a trailing whitespace run; the line's own width does not.
void finishLine(TextLayout* layout, TextLine* line) {
  if (line->width > layout->width) layout->width = line->width;
  layout->height += line->height;
  if (line->tokens.count > 0) {
    TextToken* last = line->tokens.data[line->tokens.count - 1];
    if (last->type == TEXT_TOKEN_WHITESPACE) {
      line->width -= last->width;
      growArrayRemoveAt(&line->tokens, line->tokens.count - 1);
      heapFree(HEAP_SYSTEM_SLOW, last);
    }
  }
  if (!growArrayPush(&layout->lines, *line)) freeLineTokens(line);
}

} // namespace

TextLayout* textLayoutCreate(const Font* font, const char16_t* text, float maxWidth) {
  if (!font) return nullptr;
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextLayout));
  if (!block) return nullptr;
  auto* layout = new (block) TextLayout{};
  layout->font = font;
  growArrayConstruct(&layout->lines);
  if (!text) text = u"";
  if (g_rightToLeft) {
    layout->shaped = rightToLeftText(text);
    layout->text = layout->shaped.data;
  } else {
    layout->text = text;
  }
  const bool wraps = maxWidth > 0.0f;
  const char16_t* p = layout->text;
  TextLine line = startLine(font);
  for (;;) {
    const TextToken token = textNextToken(&p, font);
    if (token.type == TEXT_TOKEN_END) break;
    const bool overflows = wraps && line.tokens.count > 0 && line.width + token.width > maxWidth;
    if (token.type == TEXT_TOKEN_LINE_BREAK || overflows) {
      finishLine(layout, &line);
      line = startLine(font);
      if (token.type == TEXT_TOKEN_WHITESPACE || token.type == TEXT_TOKEN_LINE_BREAK) continue;
    }
    addToken(&line, token);
  }
  finishLine(layout, &line);
  return layout;
}

void textLayoutDestroy(TextLayout* layout) {
  if (!layout) return;
  for (int32_t i = 0; i < layout->lines.count; ++i) freeLineTokens(&layout->lines.data[i]);
  growArrayFree(&layout->lines);
  layout->~TextLayout();
  heapFree(HEAP_SYSTEM_SLOW, layout);
}

int32_t textLayoutLineCount(const TextLayout* layout) { return layout ? layout->lines.count : 0; }

const TextLine* textLayoutLine(const TextLayout* layout, int32_t index) {
  if (!layout || index < 0 || index >= layout->lines.count) return nullptr;
  return &layout->lines.data[index];
}

// [SECTION] Drawing

namespace {

TextFillLookup g_fillLookup = nullptr;

ClTexture* fillTexture(int32_t hash, const Canvas* canvas) {
  if (hash == 0) return nullptr;
  const TextureManager& manager = textureManager();
  ClTexture* registered = manager.up ? static_cast<ClTexture*>(hashMapFind(&manager.map, hash)) : nullptr;
  if (registered) return registered;
  return g_fillLookup ? g_fillLookup(hash, canvas) : nullptr;
}

float lineStartX(float left, float blockWidth, float lineWidth, int32_t lineAlign) {
  switch (lineAlign) {
  case TEXT_ALIGN_CENTRE:
    return std::floor(left + (blockWidth - lineWidth) * 0.5f + 0.5f);
  case TEXT_ALIGN_RIGHT:
    return std::floor(left + (blockWidth - lineWidth) + 0.5f);
  default:
    return left;
  }
}

} // namespace

void textLayoutSetFillLookup(TextFillLookup lookup) { g_fillLookup = lookup; }

int32_t textLayoutDraw(const TextLayout* layout, int32_t shaderHash, int32_t fillTextureHash, const Canvas* canvas,
                       uint16_t layer, uint32_t placementFlags, float x, float y, uint32_t alignFlags,
                       int32_t lineAlign, const uint32_t* colour, CanvasRect* outRect, const float* shadowOffset,
                       uint32_t shadowColour) {
  if (!layout || !canvas) return 0;
  const CanvasRect& frame = uiCanvasDepth() > 0 ? *uiCanvasTop() : canvas->rect;
  const CanvasPoint corner =
      canvasAlign(frame, x * canvas->scale, y * canvas->scale, layout->width, layout->height, placementFlags, alignFlags);
  if (outRect) *outRect = CanvasRect{corner.x, corner.x + layout->width, corner.y, corner.y + layout->height};
  if (!colour) return 0;
  auto* shader = static_cast<ClShader*>(hashMapFind(shaderCache(), shaderHash));
  if (!shader) return 0;

  const Font* font = layout->font;
  DrawBinding* bindings[FONT_MAX_PAGES] = {};
  ClTexture* fill = fillTexture(fillTextureHash, canvas);
  for (int32_t page = 0; page < FONT_MAX_PAGES; ++page) {
    ClTexture* texture = font->pages[page];
    if (!texture) continue;
    TextureSet* set = fill ? textureSetGetPair(texture, fill) : textureSetGet(texture);
    if (set) bindings[page] = drawBindingGetTextured(shader, set);
  }

  const float shadowX = shadowOffset ? shadowOffset[0] : 0.0f;
  const float shadowY = shadowOffset ? shadowOffset[1] : 0.0f;
  const bool shadow = shadowX != 0.0f || shadowY != 0.0f;
  const uint16_t shadowLayer = static_cast<uint16_t>(layer - 1); // layer 0 wraps to 65535 (never drawn)
  const uint32_t base = *colour;
  uint32_t drawColour = base;
  const Glyph* fallback = fontFindGlyph(font, font->view.fallback);
  int32_t quads = 0;
  float penY = corner.y;
  for (int32_t l = 0; l < layout->lines.count; ++l) {
    const TextLine& line = layout->lines.data[l];
    float penX = lineStartX(corner.x, layout->width, line.width, lineAlign);
    for (int32_t t = 0; t < line.tokens.count; ++t) {
      const TextToken& token = *line.tokens.data[t];
      if (token.type == TEXT_TOKEN_COLOUR) {
        drawColour = token.colourReset ? base : (base & 0xFF000000u) | (token.colour & 0x00FFFFFFu);
        continue;
      }
      if (token.type != TEXT_TOKEN_WORD && token.type != TEXT_TOKEN_WHITESPACE) continue;
      for (int32_t i = 0; i < token.count; ++i) {
        const char16_t unit = token.start[i];
        const Glyph* glyph = fontFindGlyph(font, unit == kNoBreakSpace ? kSpace : unit);
        if (!glyph) glyph = fallback;
        if (!glyph) continue;
        float kx = 0.0f, ky = 0.0f;
        if (i > 0) {
          if (const FontKerning* kerning = glyphFindKerning(glyph, token.start[i - 1])) {
            kx = kerning->x;
            ky = kerning->y;
          }
        }
        DrawBinding* binding = bindings[glyph->page & 1];
        if (glyph->width != 0.0f && glyph->height != 0.0f && binding) {
          const float qx = penX + glyph->offsetX + kx;
          const float qy = glyph->offsetY + penY + ky;
          const float uvMin[2] = {glyph->u0, glyph->v0};
          const float uvMax[2] = {glyph->u1, glyph->v1};
          drawListAdd(layer, binding, qx, qy, glyph->width, glyph->height, drawColour, uvMin, uvMax);
          ++quads;
          if (shadow) {
            drawListAdd(shadowLayer, binding, qx + shadowX, qy + shadowY, glyph->width, glyph->height, shadowColour,
                        uvMin, uvMax);
            ++quads;
          }
        }
        penX += glyph->advanceX + kx + font->letterSpacing;
        penY += glyph->advanceY + ky;
      }
    }
    penY += line.height;
  }
  return quads;
}

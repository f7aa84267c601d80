// Text layout and glyph emission: a UTF-16 text measured once with one Font into lines of
// tokens (words, whitespace runs, line breaks, colour codes), then drawn as one draw-list
// quad per visible glyph, with the block placed by the canvas rules, each line aligned
// left, centred or right inside it, kerning, inline colours and an optional drop shadow.
//
//  - Line breaks are written three ways: line feed, carriage return + line feed, and the
//    two characters backslash and n (as typed in text files).
//  - Colour codes (text_codes.h): "##C" + hexadecimal RGB + "##" colours what follows with
//    the base colour's alpha, "##Cx##" returns to the base colour. Behind a process-wide
//    switch, on at start; with it off a code is laid out as plain words.
//  - Wrapping at maxWidth (0: none): a token that would overflow a line that already
//    holds one starts a new line; a whitespace run or line break that does so is
//    dropped. A word wider than maxWidth on an empty line stays there. The trailing
//    whitespace run of a line is removed from it, but the layout width is taken before
//    that, so it counts there.
//  - Measuring and drawing differ on purpose: measuring falls back to the space glyph and
//    kerns across token boundaries (the previous character is process-wide); drawing
//    falls back to the font's fallback character and kerns only inside a token.
//  - Right-to-left shaping (text_arabic.h) is a second process-wide switch, off at start:
//    with it on, textLayoutCreate shapes and reorders the text and the layout owns the
//    result; otherwise the layout points into the caller's text, which must outlive it.
//
// Life cycle: textLayoutCreate -> textLayoutDraw (any number of times) ->
// textLayoutDestroy. Records, tokens and line arrays come from heap 4. Main thread only;
// the two switches and the kerning's previous character are process-wide, no locks.
//
// [SECTION] Records    TextToken, TextLine, TextLayout
// [SECTION] Switches   textColourCodesSet, textRightToLeftSet and their readers
// [SECTION] Layout     textNextToken, textLayoutCreate, textLayoutDestroy
// [SECTION] Drawing    textLayoutDraw
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"
#include "foundation/text/string.h"
#include "render/canvas.h"

class ClTexture;
struct Font;

// [SECTION] Records

enum TextTokenType : int32_t {
  TEXT_TOKEN_WHITESPACE = 0, // a run of spaces and tabs
  TEXT_TOKEN_WORD = 2,
  TEXT_TOKEN_LINE_BREAK = 3,
  TEXT_TOKEN_COLOUR = 4,     // a colour code or a reset
  TEXT_TOKEN_END = 6,        // the terminator (never kept in a layout)
};

// Line alignment inside the block (textLayoutDraw's lineAlign); any other value aligns
// left.
constexpr int32_t TEXT_ALIGN_LEFT = 1;
constexpr int32_t TEXT_ALIGN_CENTRE = 2;
constexpr int32_t TEXT_ALIGN_RIGHT = 4;

struct TextToken {
  int32_t type;          // TextTokenType
  float width;           // advances + kerning of its units; 0 for breaks, codes and the end
  float height;          // the font's line height for whitespace, words and breaks; else 0
  const char16_t* start; // its first unit, inside the laid-out text
  int32_t count;         // UTF-16 units it covers
  int32_t colourReset;   // 1 for "##Cx##"
  uint32_t colour;       // a code's value, 0xRRGGBB in the low 24 bits
};

struct TextLine {
  GrowArray<TextToken*> tokens; // owned by the layout
  float width;                  // without a trailing whitespace run
  float height;
};

struct TextLayout {
  const Font* font;             // measured with; must outlive the layout
  GrowArray<TextLine> lines;    // at least one
  const char16_t* text;         // what the tokens point into: the caller's text or shaped
  StringW shaped;               // the owned text when right-to-left shaping was on
  float width;                  // the widest line, trailing whitespace included
  float height;                 // the sum of the line heights
};

// [SECTION] Switches

// Colour codes on (1, at start) or off (0). Each setter returns the previous value so a
// caller can restore it.
int32_t textColourCodesSet(int32_t on);
int32_t textColourCodesOn();
// Right-to-left shaping on (1) or off (0, at start).
int32_t textRightToLeftSet(int32_t on);
int32_t textRightToLeftOn();

// [SECTION] Layout

// Reads the token at *textPointer (NUL-terminated; measured with font, whose missing
// glyphs measure as its space glyph, and as 0 without one) and moves *textPointer past
// it; at the terminator the result is TEXT_TOKEN_END and the pointer stays. Whitespace
// runs and words update the process-wide previous character used for kerning. A null
// font measures everything as 0 wide and 0 high. textPointer and *textPointer must not
// be null.
TextToken textNextToken(const char16_t** textPointer, const Font* font);

// Lays text (NUL-terminated UTF-16; null is the empty text) out with font, wrapping at
// maxWidth units (0 or less: no wrapping). The new layout (heap 4; the caller destroys
// it), with at least one line: an empty text gives one line of the font's starting line
// height and width 0. Null for a null font, or when heap 4 refuses the record; a token
// or line that heap 4 refuses later is dropped.
TextLayout* textLayoutCreate(const Font* font, const char16_t* text, float maxWidth);
// Frees every token, every line's token array, the lines, the owned text and the record.
// Null is ignored.
void textLayoutDestroy(TextLayout* layout);

// Lines of a layout (0 for null) and line `index` (null outside).
int32_t textLayoutLineCount(const TextLayout* layout);
const TextLine* textLayoutLine(const TextLayout* layout, int32_t index);

// [SECTION] Drawing

// Adds the layout's glyph quads to the draw list.
//  - The block (layout width x height) is placed with canvasAlign at (x, y) x canvas
//    scale, placementFlags and alignFlags, in the top of the canvas stack when it is not
//    empty, else in canvas->rect. *outRect (may be null) receives {left, left + width,
//    top, top + height}.
//  - Each font page with a texture is bound with the shader registered under shaderHash;
//    with fillTextureHash not 0 and a fill texture for it (the texture registered under
//    it, else what the fill lookup below answers), the set is the pair (page, fill
//    texture), else the page alone. Glyph programs sample one texture, so a fill changes
//    the binding but not the pixels.
//  - Lines: lineAlign TEXT_ALIGN_CENTRE or TEXT_ALIGN_RIGHT moves a line inside the block
//    (rounded to whole units); any other value aligns left.
//  - Quads are in *colour (ARGB), or after a colour code in its RGB with *colour's alpha.
//    A glyph without a quad, on a page without a texture, or with neither its own glyph
//    nor the fallback character's draws nothing but still advances the pen (not when it
//    has no glyph at all). No-break space draws as a space.
//  - With *shadowOffset not (0, 0) every glyph also gets a quad on layer - 1 (u16: layer 0
//    gives 65535, never drawn), moved by the offset, in shadowColour (ARGB).
// Returns the quads handed to the draw list (glyph and shadow quads). A null layout or
// canvas draws nothing, returns 0 and leaves *outRect alone; a null colour, or no shader
// registered under shaderHash, draws nothing and returns 0 but still fills *outRect.
// shadowOffset may be null (no shadow).
int32_t textLayoutDraw(const TextLayout* layout, int32_t shaderHash, int32_t fillTextureHash, const Canvas* canvas,
                       uint16_t layer, uint32_t placementFlags, float x, float y, uint32_t alignFlags,
                       int32_t lineAlign, const uint32_t* colour, CanvasRect* outRect, const float* shadowOffset,
                       uint32_t shadowColour);

// The UI's image variants, which live above the renderer, stand in for a fill texture
// that is not registered: lookup(fillTextureHash, canvas) returns the texture or null.
// Null (the state at start) removes the hook.
using TextFillLookup = ClTexture* (*)(int32_t fillTextureHash, const Canvas* canvas);
void textLayoutSetFillLookup(TextFillLookup lookup);

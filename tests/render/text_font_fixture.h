// A font made by hand for the text-layout tests: round metrics so every width and pen
// position can be stated exactly, one kerning pair and a fallback glyph. It stands in
// for a loaded font at the seam (the layout only reads the Font record and its glyphs).
#pragma once

#include <algorithm>
#include <vector>

#include "render/font.h"

namespace texttest {

constexpr float kLineHeight = 20.0f;
constexpr float kStartLineHeight = 16.0f;
constexpr float kAdvance = 10.0f;    // every glyph
constexpr float kKernAV = -2.0f;     // 'V' after 'A'
constexpr float kKernAVy = 1.0f;

// Glyphs for ' ', '#', '0'-'9', '?', 'A'-'Z', 'a'-'z' (no tab, no no-break space): 10
// units wide; quads 8 x 12 at (1, 3) from the pen, except the space, which draws nothing.
// Each glyph's uv corners encode its code (u0 = code / 1000) so tests can tell which
// glyph a quad shows.
struct HandFont {
  Font font{};
  std::vector<Glyph> glyphs;
  FontKerning kernAV{'A', kKernAV, kKernAVy};

  HandFont() {
    std::vector<uint32_t> codes = {' ', '#', '?'};
    for (char c = '0'; c <= '9'; ++c) codes.push_back(static_cast<uint32_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(static_cast<uint32_t>(c));
    for (char c = 'a'; c <= 'z'; ++c) codes.push_back(static_cast<uint32_t>(c));
    std::sort(codes.begin(), codes.end());
    for (const uint32_t code : codes) {
      Glyph g{};
      g.code = code;
      g.advanceX = kAdvance;
      if (code != ' ') {
        g.width = 8.0f;
        g.height = 12.0f;
        g.offsetX = 1.0f;
        g.offsetY = 3.0f;
      }
      g.u0 = static_cast<float>(code) / 1000.0f;
      g.v0 = 0.25f;
      g.u1 = g.u0 + 0.001f;
      g.v1 = 0.5f;
      if (code == 'V') {
        g.kerningCount = 1;
        g.kerning = &kernAV;
      }
      glyphs.push_back(g);
    }
    font.loaded = 1;
    font.view.glyphCount = static_cast<int32_t>(glyphs.size());
    font.view.lineHeight = kLineHeight;
    font.view.startLineHeight = kStartLineHeight;
    font.view.fallback = '?';
    font.glyphs = glyphs.data();
    fontIndexLatin(&font);
  }
  HandFont(const HandFont&) = delete;
  HandFont& operator=(const HandFont&) = delete;

  Glyph* glyph(uint32_t code) {
    for (Glyph& g : glyphs) {
      if (g.code == code) return &g;
    }
    return nullptr;
  }
};

} // namespace texttest

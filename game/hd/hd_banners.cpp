// Round banners (ROUND n START sliding in, ROUND n CLEAR flying in along arcs) with the
// cumulative scores under the start banner, and text in the 8 x 8 grid font.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/text/name_hash.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"

namespace hd {

namespace {

constexpr const char* kRound[5] = {"IM-R16_224", "IM-O16_224", "IM-U16_224", "IM-N16_224", "IM-D16_224"};
constexpr const char* kStart[5] = {"IM-S16_224", "IM-T16_224", "IM-A16_224", "IM-R16_224", "IM-T16_224"};
constexpr const char* kClear[5] = {"IM-C16_224", "IM-L16_224", "IM-E16_224", "IM-A16_224", "IM-R16_224"};
constexpr int32_t kScoreLayer = 1802;

// The result is a at d = 0 and b at d = 1. d is not clamped here, so the banners rely on
// hdBannerProgress staying between 0 and 1.
float lerp(float a, float b, float d) { return a + (b - a) * d; }

void letter(const char* name, float x, float y) {
  hdDrawSprite(atlasFindEntry(name), 0, 0.0f, x, y, SPRITE_PASS_WIDE_STAGE, 1.0f, 1);
}
// value must be a single digit from 0 to 9, because it becomes part of the sprite name. Callers
// strip the sign first.
void digit(int32_t value, float x, float y) {
  char name[24];
  std::snprintf(name, sizeof name, "IM-NUM%d_224", value);
  letter(name, x, y);
}

// text followed by the decimal value, as UTF-16 into out (cut to fit).
void wideWithNumber(char16_t* out, size_t units, const char16_t* text, int32_t value) {
  // A null text counts as empty. Both copy loops stop one unit short of the buffer so that the
  // terminator always fits, which means units must be at least 1.
  size_t n = 0;
  for (; text && text[n] && n + 1 < units; ++n) out[n] = text[n];
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  for (const char* c = digits; *c && n + 1 < units; ++c) out[n++] = char16_t(*c);
  out[n] = 0;
}

// A break is either a real line feed or the n of a typed backslash-n pair. For the pair it reports
// true on the n alone, so the line advances once, after both characters.
bool isBreak(const char16_t* text, size_t i) {
  return text[i] == u'\n' || (text[i] == u'n' && i > 0 && text[i - 1] == u'\\');
}
// Looking one unit ahead stays inside the string, since text[i] is a backslash here and not the
// terminator.
bool beforeBreak(const char16_t* text, size_t i) { return text[i] == u'\\' && text[i + 1] == u'n'; }

// The glyph code a unit draws, or -1 for a blank cell.
int32_t glyphCode(const char16_t* text, size_t i) {
  // Both halves of a typed break count as spaces, so they take up a cell and a quad although
  // nothing visible is drawn.
  if (isBreak(text, i) || beforeBreak(text, i)) return 32;
  int32_t c = text[i];
  // The sheet has 65 cells, for codes 32 to 96, so lower case is folded to upper case. Other codes
  // give -1: they get no quad, but hdDrawGridText still moves on one cell.
  if (c >= 'a' && c <= 'z') c -= 32;
  return c >= 32 && c <= 96 ? c : -1;
}

} // namespace

// Turns banner time into a position: 0 is off stage and 1 is at rest. It rises fast (about 0.90 at
// t = 0.5), holds from 1 to 4 seconds, then leaves slowly at first (about 0.84 at 4.25) and
// reaches 0 at 4.5, when bannerStep ends the banner. Negative time is clamped because pow of a
// negative base with a fractional exponent is not a number.
float hdBannerProgress(float t) {
  if (t < 1.0f) return std::pow(t > 0.0f ? t : 0.0f, 0.15f);
  if (t < 4.0f) return 1.0f;
  if (t < 4.5f) return std::pow(1.0f - 2.0f * (t - 4.0f), 0.25f);
  return 0.0f;
}

// Both banners read the same timer and round number, which bannerStep sets just before this runs
// in hdUpdateInGame.
void hdDrawScores() {
  const float d = hdBannerProgress(hdStage.bannerTimer);
  const int32_t n = hdStage.roundNumber;
  if (hdStage.startBanner) {
    // There is no total to show before the first loop is finished, so round 1 gets the banner
    // without scores.
    if (hdStage.loopsCompleted >= 1) {
      static const int32_t kCumulative = nameHash("cumulative_score");
      static const int32_t kScore1 = nameHash("score_1p");
      static const int32_t kScore2 = nameHash("score_2p");
      if (const char16_t* title = locGetTextByHash(kCumulative)) hdDrawGridText(kScoreLayer, 1, 199, 100, title, 1, 0);
      char16_t line[64];
      // One player gets a bare centred number. Two players get labelled rows, left-aligned at x
      // 160 and 8 units apart.
      if (gamePlayerCount != 2) {
        wideWithNumber(line, 64, u"", hdStage.totalScore[0]);
        hdDrawGridText(kScoreLayer, 1, 199, 116, line, 0, 0);
      } else {
        if (const char16_t* p1 = locGetTextByHash(kScore1)) {
          wideWithNumber(line, 64, p1, hdStage.totalScore[0]);
          hdDrawGridText(kScoreLayer, 0, 160, 116, line, 0, 0);
        }
        if (const char16_t* p2 = locGetTextByHash(kScore2)) {
          wideWithNumber(line, 64, p2, hdStage.totalScore[1]);
          hdDrawGridText(kScoreLayer, 0, 160, 124, line, 0, 0);
        }
      }
    }
    // ROUND starts 400 units to the right and START 400 units to the left, so the two words close
    // in on the number and leave the same way when d falls.
    for (int32_t i = 0; i < 5; ++i) {
      const float b = 87.0f + 16.0f * float(i);
      letter(kRound[i], lerp(b + 400.0f, b, d), 72.0f);
    }
    int32_t k = 0;
    // Digits are drawn from the lowest upwards, stepping 16 units left each time: round 12 puts 2
    // at x 199 and 1 at x 183. The exit test follows the draw so that 0 still shows one digit.
    for (int32_t r = n; ; r /= 10, ++k) {
      // A remainder takes the sign of the number in C++, so it is negated to keep digit() in
      // range. The height runs from -56 at d = 0 to 72 at d = 1.
      digit(r % 10 < 0 ? -(r % 10) : r % 10, 199.0f - 16.0f * float(k), 128.0f * d - 56.0f);
      if (r / 10 == 0) break;
    }
    for (int32_t j = 0; j < 5; ++j) {
      const float b = 247.0f + 16.0f * float(j);
      letter(kStart[j], lerp(b - 400.0f, b, d), 72.0f);
    }
  }
  if (hdStage.clearBanner) {
    for (int32_t i = 0; i < 5; ++i) {
      // Each letter starts on a circle of radius 400 around its resting place, 1.4 radians on from
      // the letter before, so the letters arrive from different directions.
      const float a = 1.4f * float(i), b = 87.0f + 16.0f * float(i);
      letter(kRound[i], lerp(b + 400.0f * std::sin(a), b, d), lerp(72.0f + 400.0f * std::cos(a), 72.0f, d));
    }
    int32_t k = 0;
    for (int32_t r = n; ; r /= 10, ++k) {
      // The angle comes from the number still left to print, not from the digit's position: round
      // 12 uses 12 for its first digit and 1 for its second.
      const float a = 1.4f * float(r) + 2.45f, b = 199.0f - 16.0f * float(k);
      digit(r % 10 < 0 ? -(r % 10) : r % 10, lerp(b + 400.0f * std::sin(a), b, d), lerp(72.0f + 400.0f * std::cos(a), 72.0f, d));
      if (r / 10 == 0) break;
    }
    for (int32_t j = 0; j < 5; ++j) {
      const float a = 1.4f * float(j) + 0.55f, b = 247.0f + 16.0f * float(j);
      letter(kClear[j], lerp(b + 400.0f * std::sin(a), b, d), lerp(72.0f + 400.0f * std::cos(a), 72.0f, d));
    }
  }
}

} // namespace hd

void hdDrawGridText(int32_t layer, int32_t centred, float x, float y, const char16_t* text, int32_t secondRow,
                    float lineGap) {
  using namespace hd;
  if (!text || !text[0]) return;
  size_t n = 0, quads = 0;
  for (; text[n]; ++n) {
    // Counts with the same glyphCode test as the fill loop below, so the reservation matches the
    // quads written exactly. Changing one test without the other would overrun the slice or leave
    // part of it unfilled.
    if (glyphCode(text, n) >= 0) ++quads;
  }
  const AtlasEntryRef* font = hdFindImage("IM-FontGridColored");
  if (!font || !font->page) return;
  ClShader* shader = shaderFind("sh_blend_tex_premult_color_point_sample");
  DrawBinding* binding = shader ? drawBindingGetTextured(shader, textureSetGet(font->page)) : nullptr;
  // Text that needs more quads than the batch limit is dropped whole, not cut short.
  if (!binding || quads > size_t(SPRITE_BATCH_QUADS)) return;
  SpriteBatchSlice s{};
  if (quads > 0) {
    s = spriteBatchReserve(int32_t(quads), int32_t(4 * quads), int32_t(6 * quads));
    if (!s.vertices) return;
  }
  const AtlasFileEntry& e = font->entry;
  // One glyph is 8 of the sheet's 520 units wide and 8 of its 16 high. secondRow selects the lower
  // row of glyphs.
  const float du = (e.u1 - e.u0) * 8.0f / 520.0f, h = (e.v1 - e.v0) * 8.0f / 16.0f;
  const float v0 = e.v0 + (secondRow ? h : 0.0f), v1 = v0 + h;
  const uint32_t mask = layer >= 1800 && layer <= 1899 ? SPRITE_PASS_WIDE_STAGE : SPRITE_PASS_FULL_BEFORE;
  const float startX = x;
  // Half a cell, 4 units, is taken off per character: ten characters centred on x 199 start at
  // 159.
  const float x0 = centred ? x - 4.0f * float(n) : x;
  float cx = x0, cy = y;
  size_t q = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t code = glyphCode(text, i);
    if (code >= 0) {
      const float g = float(code - 32);
      const float u0 = e.u0 + g * du, u1 = e.u0 + (g + 1.0f) * du;
      const float xs[4] = {cx, cx + 8.0f, cx, cx + 8.0f}, ys[4] = {cy, cy, cy + 8.0f, cy + 8.0f};
      const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
      for (int k = 0; k < 4; ++k) s.vertices[4 * q + k] = SpriteVertex{us[k], vs[k], 0xFFFFFFFFu, 0, 0, -1, xs[k], ys[k], -500.0f};
      const uint32_t f = s.firstVertex + uint32_t(4 * q);
      // Indices count from the slice's first vertex in the shared batch, not from zero. The two
      // triangles share the edge between corners 1 and 2.
      const uint32_t idx[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
      std::memcpy(s.indices + 6 * q, idx, sizeof idx);
      s.masks[q] = mask;
      s.indexRanges[q] = SpriteIndexRange{s.firstIndex + uint32_t(6 * q), 6};
      s.depths[q] = -float(layer);
      s.bindings[q] = binding;
      s.clipIds[q] = 0;
      ++q;
    }
    cx += 8.0f;
    // The test comes after the advance, so the break character itself still uses a cell on the old
    // line. A line also wraps after 2400 cells.
    if (isBreak(text, i) || cx - x0 >= 19200.0f) {
      cy += lineGap + 8.0f;
      cx = x0;
      if (centred) {
        // Centred lines that would start below y 202 are pushed far off screen, and the lines
        // after them follow.
        if (cy > 202.0f) cy = 10000.0f;
        size_t m = 0;
        // Later centred lines are measured one at a time, up to the next line feed or the end: six
        // characters start 24 units left of the given x.
        for (size_t j = i + 1; j < n && text[j] != u'\n'; ++j) ++m;
        cx = startX - 4.0f * float(m);
      }
    }
  }
}

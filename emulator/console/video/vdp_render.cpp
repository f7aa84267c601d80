// Video line renderer: pattern cache, planes B and A with the window, sprite parse and sprite
// pass, merge tables and colour tables. Mode 5 only; mode 4 draws nothing.
//
// The lines stay in two internal buffers: nothing is drawn into the host's picture buffer,
// which is only zeroed at reset. What the emulated program sees is the sprite overflow and
// collision status bits; the host sees the sprite-line and line-0 hooks.
//
// All per-pixel decisions are table lookups: the pattern cache holds every tile row decoded
// in its four flip variants (refreshed only for rows whose VRAM changed), and the merge
// tables resolve priority with one indexed read per pixel. Nothing here allocates.
//
// [SECTION] Globals
// [SECTION] Tables
// [SECTION] Lifecycle and selection
// [SECTION] Pattern cache
// [SECTION] Planes
// [SECTION] Sprites
// [SECTION] Line entry points
// [SECTION] Colours and window clipping
#include <algorithm>
#include <cstring>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render_internal.h"

namespace emu {

// [SECTION] Globals

uint8_t vdpLineBuffer[2][VDP_LINE_BUFFER_BYTES];
uint8_t vdpPatternCache[VDP_PATTERN_CACHE_BYTES];
VdpSpriteList vdpSpriteLists[2];
VdpSpriteBudgetRecord vdpSpriteBudget[2] = {{-1, false}, {-1, false}};
VdpWindowClip vdpWindowClip[2];
uint8_t vdpLine0Table4096[4096];
uint8_t vdpLine0Table768[768];
constinit VdpLineTap vdpLineTap = nullptr;

constinit VdpRenderSlots vdpRenderSlots = {vdpRenderNop, vdpRenderNop, vdpRenderNop, vdpRenderNop};

namespace {
uint32_t vdpPixelColourTable[256];
}  // namespace

// [SECTION] Tables

namespace {

constexpr std::array<uint32_t, 512> vdpBuildColourTable() {
  std::array<uint32_t, 512> t{};
  for (uint32_t c = 0; c < 512; ++c)
    t[c] = 0xFF000000u | (uint32_t{vdpColourLevels[c & 7]} << 16) |
           (uint32_t{vdpColourLevels[(c >> 3) & 7]} << 8) | vdpColourLevels[(c >> 6) & 7];
  return t;
}

constexpr bool vdpOpaque(uint32_t pixel) { return (pixel & 0xF) != 0; }

// Plane B shows only when it has priority and plane A has not; a transparent pixel lets the
// other through; both transparent give 0.
constexpr uint8_t vdpPlaneMergeRule(uint32_t b, uint32_t a, bool shadow) {
  uint32_t r;
  if (!vdpOpaque(a) && !vdpOpaque(b)) r = 0;
  else if (!vdpOpaque(a)) r = b & 0x7F;
  else if (!vdpOpaque(b)) r = a & 0x7F;
  else r = ((b & VDP_PIXEL_PRIORITY) && !(a & VDP_PIXEL_PRIORITY)) ? (b & 0x7F) : (a & 0x7F);
  if (shadow && ((a | b) & VDP_PIXEL_PRIORITY)) r |= 0x80;
  return static_cast<uint8_t>(r);
}

// An earlier sprite's pixel is never replaced. Otherwise the sprite wins unless the line's
// pixel has priority and the sprite has not, and a transparent winner lets the other through.
// The result carries the sprite bit and drops the priority bit.
constexpr uint8_t vdpSpriteMergeRule(uint32_t p, uint32_t s) {
  if (!vdpOpaque(s) || (p & VDP_PIXEL_SPRITE)) return static_cast<uint8_t>(p);
  const bool lineWins = (p & VDP_PIXEL_PRIORITY) && !(s & VDP_PIXEL_PRIORITY);
  const uint32_t winner = (lineWins && vdpOpaque(p)) ? p : s;
  return static_cast<uint8_t>(vdpOpaque(winner) ? (0x80 | (winner & 0x3F)) : 0x80);
}

constexpr std::array<uint8_t, 65536> vdpBuildPlaneMerge(bool shadow) {
  std::array<uint8_t, 65536> t{};
  for (uint32_t i = 0; i < 65536; ++i) t[i] = vdpPlaneMergeRule(i >> 8, i & 0xFF, shadow);
  return t;
}

constexpr std::array<uint8_t, 65536> vdpBuildSpriteMerge() {
  std::array<uint8_t, 65536> t{};
  for (uint32_t i = 0; i < 65536; ++i) t[i] = vdpSpriteMergeRule(i >> 8, i & 0xFF);
  return t;
}

// Cells of a sprite are numbered down the columns: cell (row, column) is tile
// row + column * height.
constexpr std::array<uint8_t, 1024> vdpBuildSpriteCells() {
  std::array<uint8_t, 1024> t{};
  for (uint32_t size = 0; size < 16; ++size) {
    const uint32_t wc = (size >> 2) + 1, hc = (size & 3) + 1;
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t f = 0; f < 4; ++f) {
          uint8_t v = 255;
          if (r < hc && i < wc) {
            const uint32_t rr = (f & 2) ? hc - 1 - r : r;
            const uint32_t ii = (f & 1) ? wc - 1 - i : i;
            v = static_cast<uint8_t>(rr + ii * hc);
          }
          t[vdpSpriteCellIndex(size, r, i, f)] = v;
        }
  }
  return t;
}

}  // namespace

constinit const std::array<uint32_t, 512> vdpColourTable = vdpBuildColourTable();
constinit const std::array<uint8_t, 65536> vdpPlaneMerge = vdpBuildPlaneMerge(false);
constinit const std::array<uint8_t, 65536> vdpPlaneMergeShadow = vdpBuildPlaneMerge(true);
constinit const std::array<uint8_t, 65536> vdpSpriteMerge = vdpBuildSpriteMerge();
constinit const std::array<uint8_t, 1024> vdpSpriteCells = vdpBuildSpriteCells();

// [SECTION] Lifecycle and selection

// The merge, sprite-cell and colour tables are built at compile time; nothing is left to do.
void vdpRenderInit() {}

void vdpRenderReset() {
  if (emuBitmap.data && emuBitmap.height > 0 && emuBitmap.pitch > 0) {
    // The host promises EMU_FRAME_BUFFER_BYTES; never clear past that.
    const uint64_t bytes = static_cast<uint64_t>(emuBitmap.height) * static_cast<uint64_t>(emuBitmap.pitch);
    std::memset(emuBitmap.data, 0, static_cast<size_t>(std::min<uint64_t>(bytes, EMU_FRAME_BUFFER_BYTES)));
  }
  std::memset(vdpLineBuffer, 0, sizeof vdpLineBuffer);
  std::memset(vdpSpriteLists, 0, sizeof vdpSpriteLists);
  vdpSpriteBudget[0] = {-1, false};
  vdpSpriteBudget[1] = {-1, false};
  std::memset(vdpPixelColourTable, 0, sizeof vdpPixelColourTable);
  std::memset(vdpPatternCache, 0, sizeof vdpPatternCache);
}

void vdpRenderNop(uint32_t) {}

// The double-interlace flag is the one the scheduler's viewport step stores (and reselects
// on), not register 12 as written: the change takes effect at the next frame.
void vdpRenderSelect() {
  if (!vdpMode5()) {
    vdpRenderSlots = {vdpRenderNop, vdpRenderNop, vdpRenderNop, vdpRenderNop};
    return;
  }
  const bool doubleInterlace = vdp.doubleInterlace != 0;
  // No plane renderer for per-column vertical scroll.
  const bool twoCellScroll = (vdp.reg[VDP_REG_MODE3] & VDP_R11_VSCROLL_COLUMNS) != 0;
  const bool shadowHighlight = (vdp.reg[VDP_REG_MODE4] & VDP_R12_SHADOW_HIGHLIGHT) != 0;
  vdpRenderSlots.patternCache = vdpUpdatePatternCache;
  vdpRenderSlots.spriteParse = vdpParseSprites;
  vdpRenderSlots.planes = (doubleInterlace || twoCellScroll) ? vdpRenderNop : vdpRenderPlanes;
  vdpRenderSlots.sprites = (doubleInterlace || shadowHighlight) ? vdpRenderNop : vdpRenderSprites;
}

uint32_t vdpRenderWidth() {
  const int32_t w = std::clamp<int32_t>(emuBitmap.viewWidth, 0, VDP_RENDER_MAX_WIDTH);
  return static_cast<uint32_t>(w) & ~15u;
}

uint32_t vdpRenderBorder() {
  return static_cast<uint32_t>(std::clamp<int32_t>(emuBitmap.viewX, 0, VDP_RENDER_MAX_BORDER));
}

uint8_t* vdpActivePixels(uint32_t b) { return vdpLineBuffer[b & 1] + VDP_RENDER_GUARD + vdpRenderBorder(); }

// [SECTION] Pattern cache

void vdpUpdatePatternCache(uint32_t) {
  const uint8_t* vram = vdpVramBytes();
  const uint32_t n = std::min<uint32_t>(vdp.dirtyCount, VDP_TILES);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t t = vdp.dirtyList[i] & (VDP_TILES - 1);
    const uint32_t mask = vdp.dirtyMask[t];
    uint8_t* tile = vdpPatternCache + t * 64;
    for (uint32_t r = 0; r < 8; ++r) {
      if (!(mask & (1u << r))) continue;
      uint8_t px[8];
      const uint32_t a = t * 32 + r * 4;
      for (uint32_t b = 0; b < 4; ++b) {
        const uint8_t byte = vram[(a + b) ^ 1];  // emulated byte order
        px[2 * b] = static_cast<uint8_t>(byte >> 4);
        px[2 * b + 1] = static_cast<uint8_t>(byte & 0xF);
      }
      uint8_t* plain = tile + r * 8;
      uint8_t* hflip = tile + 131072 + r * 8;
      uint8_t* vflip = tile + 2 * 131072 + (7 - r) * 8;
      uint8_t* both = tile + 3 * 131072 + (7 - r) * 8;
      for (uint32_t x = 0; x < 8; ++x) {
        plain[x] = px[x];
        hflip[x] = px[7 - x];
        vflip[x] = px[x];
        both[x] = px[7 - x];
      }
    }
    vdp.dirtyMask[t] = 0;
  }
  vdp.dirtyCount = 0;
}

// [SECTION] Planes

namespace {

inline uint16_t vdpVramWord(uint32_t address) { return vdpVram[(address & 0xFFFF) >> 1]; }

// One 8-pixel cell of a name-table entry: palette and priority (entry bits 13-15) go to
// pixel bits 4-6.
inline void vdpDrawCell(uint8_t* dst, uint16_t entry, uint32_t pixelRow) {
  const uint8_t* src = vdpPatternCache + (entry & 0x1FFFu) * 64 + pixelRow * 8;
  uint64_t row;
  std::memcpy(&row, src, 8);
  row |= uint64_t{(entry >> 13) & 7u} * 0x1010101010101010ull;
  std::memcpy(dst, &row, 8);
}

// count 16-pixel units of a name-table row from pixel x0 (down to -15, into the left guard),
// the first with unit index idx; indices wrap at the plane width.
void vdpDrawUnits(uint8_t* line, int32_t x0, uint32_t rowAddr, uint32_t idx, uint32_t count,
                  uint32_t columnMask, uint32_t pixelRow) {
  uint8_t* dst = line + x0;
  for (uint32_t k = 0; k < count; ++k, dst += 16) {
    const uint32_t pair = rowAddr + ((idx + k) & columnMask) * 4;
    vdpDrawCell(dst, vdpVramWord(pair), pixelRow);
    vdpDrawCell(dst + 8, vdpVramWord(pair + 2), pixelRow);
  }
}

// Window columns [first, last): one pair per 16-pixel column, never scrolled.
void vdpDrawWindow(uint8_t* line, uint32_t row, uint32_t first, uint32_t last, uint32_t width) {
  const uint32_t rowAddr = vdp.windowBase | ((row >> 3) << (width == 320 ? 7 : 6));
  uint8_t* dst = line + first * 16;
  for (uint32_t k = first; k < last; ++k, dst += 16) {
    const uint32_t pair = rowAddr + k * 4;
    vdpDrawCell(dst, vdpVramWord(pair), row & 7);
    vdpDrawCell(dst + 8, vdpVramWord(pair + 2), row & 7);
  }
}

// Name-table row of a plane at vertical scroll t.
struct VdpPlaneRow {
  uint32_t rowAddr;
  uint32_t pixelRow;
};

VdpPlaneRow vdpPlaneRow(uint32_t base, uint32_t line, uint16_t vscroll) {
  const uint32_t v = (line + vscroll) & vdp.rowMask;
  return {base + (((v >> 3) << vdp.columnShift) & 0x1FC0), v & 7};
}

}  // namespace

void vdpRenderPlanes(uint32_t line) {
  const uint32_t width = vdpRenderWidth();
  const uint32_t units = width / 16;
  const uint32_t columnMask = vdp.columnMask;

  // H-scroll entry: plane A's word first, plane B's after it. Vertical scroll is full-screen.
  const uint32_t hs = vdp.hscrollBase + (line & vdp.hscrollMask) * 4;
  const uint16_t scrollA = vdpVramWord(hs);
  const uint16_t scrollB = vdpVramWord(hs + 2);

  uint8_t* planeB = vdpActivePixels(0);
  uint8_t* planeA = vdpActivePixels(1);

  {
    const VdpPlaneRow row = vdpPlaneRow(vdp.planeBBase, line, vdpVsram[1]);
    const uint32_t fine = scrollB & 0xF;
    const uint32_t start = columnMask + 1 - ((scrollB >> 4) & columnMask);
    if (fine) vdpDrawUnits(planeB, static_cast<int32_t>(fine) - 16, row.rowAddr, start - 1, units + 1, columnMask, row.pixelRow);
    else vdpDrawUnits(planeB, 0, row.rowAddr, start, units, columnMask, row.pixelRow);
  }

  const uint32_t r18 = vdp.reg[VDP_REG_WINDOW_V];
  const uint32_t splitRow = (r18 & 0x1F) * 8;
  const bool windowRows = (r18 & 0x80) ? line >= splitRow : line < splitRow;
  if (windowRows) {
    vdpDrawWindow(planeA, line, 0, units, width);
  } else {
    const VdpWindowClip& a = vdpWindowClip[0];
    const uint32_t left = a.left, right = std::min<uint32_t>(a.right, units);
    if (a.enabled && right > left) {
      const VdpPlaneRow row = vdpPlaneRow(vdp.planeABase, line, vdpVsram[0]);
      const uint32_t fine = scrollA & 0xF;
      const uint32_t start = columnMask + 1 + left - ((scrollA >> 4) & columnMask);
      const int32_t x0 = static_cast<int32_t>(left * 16 + fine);
      // The extra fine-scroll unit repeats the first unit after a left-hand window.
      if (fine) vdpDrawUnits(planeA, x0 - 16, row.rowAddr, left ? start : start - 1, 1, columnMask, row.pixelRow);
      vdpDrawUnits(planeA, x0, row.rowAddr, start, right - left, columnMask, row.pixelRow);
    }
    const VdpWindowClip& w = vdpWindowClip[1];
    const uint32_t wRight = std::min<uint32_t>(w.right, units);
    if (w.enabled && wRight > w.left) vdpDrawWindow(planeA, line, w.left, wRight, width);
  }

  const uint8_t* merge =
      (vdp.reg[VDP_REG_MODE4] & VDP_R12_SHADOW_HIGHLIGHT) ? vdpPlaneMergeShadow.data() : vdpPlaneMerge.data();
  // Eight pixels per step through registers: the table reads do not wait on the stores.
  for (uint32_t x = 0; x < width; x += 8) {
    uint64_t b, a, out = 0;
    std::memcpy(&b, planeB + x, 8);
    std::memcpy(&a, planeA + x, 8);
    for (uint32_t i = 0; i < 64; i += 8)
      out |= uint64_t{merge[(((b >> i) & 0xFF) << 8) | ((a >> i) & 0xFF)]} << i;
    std::memcpy(planeB + x, &out, 8);
  }
}

// [SECTION] Sprites

void vdpParseSprites(uint32_t line) {
  // Sprite coordinates put the top edge at 128; the list is for the next line. Line
  // 0xFFFFFFFF (-1) prepares line 0.
  const int32_t target = static_cast<int32_t>(line + 129u);
  VdpSpriteList& list = vdpSpriteLists[static_cast<uint32_t>(target) & 1];
  list.count = 0;

  const uint32_t width = vdpRenderWidth();
  const uint32_t limit = std::min<uint32_t>(width / 16, VDP_SPRITES_PER_LINE_MAX);
  const uint32_t linkBudget = vdp.maxSpritePixels / 4u;  // table entries visited per line
  const uint32_t interlaceShift = vdp.doubleInterlace ? 1 : 0;

  uint32_t k = 0;
  for (uint32_t visited = 1;; ++visited) {
    const uint16_t w0 = vdpSatCache[(k * 4) & 511];
    const uint16_t w1 = vdpSatCache[(k * 4 + 1) & 511];
    const int32_t y = (w0 >> interlaceShift) & 0x1FF;
    const uint32_t size = w1 >> 8;
    const int32_t height = static_cast<int32_t>(((size & 3) + 1) * 8);
    if (y <= target && target < y + height) {
      if (list.count >= limit) {
        vdp.status |= VDP_STATUS_OVERFLOW;
        break;
      }
      const uint32_t entry = vdp.satBase + k * 8;
      list.entry[list.count++] = {static_cast<uint16_t>(target - y),
                                  static_cast<uint16_t>(vdpVramWord(entry + 6) & 0x1FF),
                                  vdpVramWord(entry + 4), static_cast<uint16_t>(size & 0xF)};
    }
    const uint32_t link = w1 & 0x7F;
    if (link == 0 || link * 4 >= width || visited >= linkBudget) break;
    k = link;
  }
  emuSpriteLineHook(target, vdp.satBase);
}

// Sprite pixels outside the active line are not drawn (and collide with nothing).
void vdpRenderSprites(uint32_t line) {
  const VdpSpriteList& list = vdpSpriteLists[line & 1];
  const int32_t width = static_cast<int32_t>(vdpRenderWidth());
  const uint32_t budget = vdp.maxSpritePixels;
  const VdpSpriteBudgetRecord& prev = vdpSpriteBudget[(line + 1) & 1];
  const bool prevFull = prev.full && prev.line == static_cast<int32_t>(line) - 1;

  uint8_t* dst = vdpActivePixels(0);
  bool seenNonZeroX = false, masked = false, full = false;
  uint32_t count = 0;
  uint32_t collide = 0;
  const uint32_t n = std::min<uint32_t>(list.count, VDP_SPRITES_PER_LINE_MAX);
  for (uint32_t s = 0; s < n; ++s) {
    const VdpSpriteEntry& e = list.entry[s];
    // A sprite at x = 0 hides the rest of the line once a sprite with another x was seen,
    // or when the previous line ran out of sprite pixels.
    if (e.x == 0 && (seenNonZeroX || prevFull)) masked = true;
    if (e.x != 0) seenNonZeroX = true;

    const uint32_t spriteWidth = ((e.size >> 2) + 1) * 8;
    count += spriteWidth;
    const int32_t sx = static_cast<int32_t>(e.x) - 128;
    if (!masked && sx + static_cast<int32_t>(spriteWidth) > 0 && sx < width) {
      // Past the budget only the pixels that fit are drawn.
      const int32_t drawn = static_cast<int32_t>(spriteWidth - (count > budget ? count - budget : 0));
      const int32_t j0 = std::max(0, -sx);
      const int32_t j1 = std::min(drawn, width - sx);
      const uint32_t flips = (e.pattern >> 11) & 3;
      const uint32_t firstTile = e.pattern & 0x7FF;
      const uint32_t attr = ((e.pattern >> 13) & 7) << 4;
      const uint32_t cellRow = (e.yOffset >> 3) & 3;
      const uint8_t* variant = vdpPatternCache + flips * 131072 + (e.yOffset & 7) * 8;
      for (int32_t j = j0; j < j1;) {
        const uint32_t offset = vdpSpriteCells[vdpSpriteCellIndex(e.size, cellRow, j >> 3, flips)];
        const int32_t cellEnd = std::min(j1, (j | 7) + 1);
        if (offset == 255) {
          j = cellEnd;
          continue;
        }
        const uint8_t* src = variant + ((firstTile + offset) & 0x7FF) * 64;
        uint64_t row;
        std::memcpy(&row, src, 8);
        if (!row) {  // a transparent cell row changes nothing
          j = cellEnd;
          continue;
        }
        for (; j < cellEnd; ++j) {
          const uint32_t c = src[j & 7];
          if (!c) continue;
          uint8_t& p = dst[sx + j];
          collide |= p;
          p = vdpSpriteMerge[(uint32_t{p} << 8) | c | attr];
        }
      }
    }
    if (count >= budget) {
      full = count >= static_cast<uint32_t>(width);
      break;
    }
  }
  vdpSpriteBudget[line & 1] = {static_cast<int32_t>(line), full};
  if (collide & VDP_PIXEL_SPRITE) vdp.status |= VDP_STATUS_COLLISION;
}

// [SECTION] Line entry points

namespace {

void vdpTapLine(uint32_t line) {
  if (vdpLineTap) vdpLineTap(line, vdpActivePixels(0), vdpRenderWidth());
}

void vdpFillLine(uint32_t b, uint8_t value) {
  std::memset(vdpLineBuffer[b] + VDP_RENDER_GUARD, value, 2 * vdpRenderBorder() + vdpRenderWidth());
}

}  // namespace

void vdpRenderLine(uint32_t line) {
  // A line the sprite pass does not run on used no sprite pixels; without this the next
  // line would read the record a line of the same number left in an earlier frame.
  vdpSpriteBudget[line & 1] = {static_cast<int32_t>(line), false};
  if (!vdpDisplayOn()) {
    std::memset(vdpLineBuffer, VDP_PIXEL_BLANK, sizeof vdpLineBuffer);
    vdpTapLine(line);
    return;
  }
  if (vdp.dirtyCount) vdpRenderSlots.patternCache(0);

  // Without the plane pass the line starts blank: the sprite pass must not meet the sprite
  // bits of an earlier line.
  if (vdpRenderSlots.planes == vdpRenderNop) vdpFillLine(0, VDP_PIXEL_BLANK);
  else vdpRenderSlots.planes(line);
  vdpRenderSlots.sprites(line);

  const uint32_t width = vdpRenderWidth();
  if (vdp.reg[VDP_REG_MODE1] & VDP_R0_LEFT_BLANK)
    std::memset(vdpActivePixels(0), VDP_PIXEL_BLANK, std::min<uint32_t>(8, width));

  if (static_cast<int64_t>(line) < static_cast<int64_t>(emuBitmap.viewHeight) - 1) vdpRenderSlots.spriteParse(line);

  if (const uint32_t border = vdpRenderBorder()) {
    for (uint32_t b = 0; b < 2; ++b) {
      std::memset(vdpLineBuffer[b] + VDP_RENDER_GUARD, VDP_PIXEL_BLANK, border);
      std::memset(vdpLineBuffer[b] + VDP_RENDER_GUARD + border + width, VDP_PIXEL_BLANK, border);
    }
  }
  vdpTapLine(line);
}

void vdpBlankLine(uint32_t line, uint32_t x, uint32_t width) {
  const uint32_t total = 2 * vdpRenderBorder() + vdpRenderWidth();
  if (x >= total) return;
  width = std::min(width, total - x);
  for (uint32_t b = 0; b < 2; ++b) std::memset(vdpLineBuffer[b] + VDP_RENDER_GUARD + x, VDP_PIXEL_BLANK, width);
  vdpTapLine(line);
}

void vdpPrepareLine0() {
  if (vdpDisplayOn()) vdpRenderSlots.spriteParse(0xFFFFFFFFu);
}

void vdpCallLine0Hook() {
  if (vdpMode5()) emuLine0Hook(vdpLine0Table4096, vdpLine0Table768, vdpCram);
}

// [SECTION] Colours and window clipping

const uint32_t* vdpPixelColours() { return vdpPixelColourTable; }

void vdpUpdatePalette(uint32_t index, uint16_t colour) {
  if (vdp.reg[VDP_REG_MODE4] & VDP_R12_SHADOW_HIGHLIGHT) return;  // shadow/highlight keeps the table as it was
  // Palette select clear: only the lowest bit of each component is used.
  const uint32_t c = (vdp.reg[VDP_REG_MODE1] & VDP_R0_FULL_COLOUR) ? (colour & 0x1FF) : (colour & 0x49);
  const uint32_t rgb = vdpColourTable[c];
  index &= 0x3F;
  vdpPixelColourTable[index] = rgb;
  vdpPixelColourTable[index | 0x40] = rgb;
  vdpPixelColourTable[index | 0x80] = rgb;
}

void vdpSetWindowClip(uint32_t value, bool wide) {
  const uint8_t w = wide ? 20 : 16;
  const uint32_t hp = value & 0x1F;
  const uint32_t r = (value >> 7) & 1;  // 1: the window is right of hp
  if (hp == 0) {
    vdpWindowClip[r] = {0, w, true};
    vdpWindowClip[1 - r] = {0, 0, false};
  } else if (hp > w) {
    vdpWindowClip[1 - r] = {0, w, true};
    vdpWindowClip[r] = {0, 0, false};
  } else {
    vdpWindowClip[1 - r] = {0, static_cast<uint8_t>(hp), true};
    vdpWindowClip[r] = {static_cast<uint8_t>(hp), w, true};
  }
}

}  // namespace emu

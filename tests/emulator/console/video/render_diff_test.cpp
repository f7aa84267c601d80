// Planes, window, sprites and merge against a naive per-pixel model.
//
// The model decodes every pixel straight from VRAM (no pattern cache, no 16-pixel units):
// plane pixel = screen x - horizontal scroll modulo the plane width, window columns from
// register 17, rows from register 18, then the priority rules. It keeps the chip's one
// quirk on plane A: after a left-hand window, the first fine-scroll pixels of plane A
// repeat its first 16-pixel unit. Random configurations cover VRAM, VSRAM, the base
// registers, H-scroll modes, plane sizes, window registers, priorities, shadow/highlight and
// the left-8 blanking, at 256 and 320 pixels, first with an empty sprite table, then with
// random sprite tables (sizes, flips, links, x = 0 entries, more sprites than fit) where
// the model also gives the overflow and collision bits of every line.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/emulator/console/video/render_fixture.h"

namespace emu::rendertest {
namespace {

constexpr int kConfigurations = 600;  // about 3 s under the sanitizers
constexpr int kLinesPerConfiguration = 6;

struct ModelRegs {
  uint8_t r[32];
  bool wide() const { return r[12] & 1; }
  uint32_t width() const { return wide() ? 320 : 256; }
};

uint8_t modelVramByte(uint32_t a) { return vdpVramBytes()[(a & 0xFFFF) ^ 1]; }
uint16_t modelVramWord(uint32_t a) {
  a &= 0xFFFE;
  return static_cast<uint16_t>((modelVramByte(a) << 8) | modelVramByte(a + 1));
}

// Pixel byte of a name-table entry at cell pixel (col, row).
uint8_t modelCellPixel(uint16_t entry, uint32_t col, uint32_t row) {
  const uint32_t tile = entry & 0x7FF;
  const uint32_t r = (entry & 0x1000) ? 7 - row : row;
  const uint32_t c = (entry & 0x0800) ? 7 - col : col;
  const uint8_t byte = modelVramByte(tile * 32 + r * 4 + c / 2);
  const uint32_t colour = (c & 1) ? (byte & 0xF) : (byte >> 4);
  return static_cast<uint8_t>(colour | (((entry >> 13) & 7) << 4));
}

struct PlaneGeometry {
  uint32_t widthCells;   // columns of the name table that wrap
  uint32_t rowStride;    // shift of the row index (quirky code 2 included)
  uint32_t rowMask;
};

PlaneGeometry modelGeometry(const ModelRegs& m) {
  switch (m.r[16] & 3) {
    case 0: return {32, 6, 0};
    case 1: return {64, 7, 0};
    case 2: return {32, 0, 0};   // invalid width code: no row stride at all
    default: return {128, 8, 0};
  }
}

uint32_t modelRowMask(const ModelRegs& m) {
  static constexpr uint32_t masks[4] = {0xFF, 0x1FF, 0x2FF, 0x3FF};
  return masks[(m.r[16] >> 4) & 3];
}

// Pixel of a scrolled plane (base, scroll s, vertical scroll t) at plane column px.
uint8_t modelPlanePixel(const ModelRegs& m, uint32_t base, uint32_t line, uint16_t t, uint32_t planeX) {
  const PlaneGeometry g = modelGeometry(m);
  const uint32_t v = (line + t) & modelRowMask(m);
  const uint32_t rowAddr = base + (((v >> 3) << g.rowStride) & 0x1FC0);
  planeX &= g.widthCells * 8 - 1;
  const uint32_t entryAddr = rowAddr + (planeX >> 3) * 2;
  return modelCellPixel(modelVramWord(entryAddr), planeX & 7, v & 7);
}

bool modelWindowAt(const ModelRegs& m, uint32_t x, uint32_t line) {
  const uint32_t vp = (m.r[18] & 0x1F) * 8;
  const bool rows = (m.r[18] & 0x80) ? line >= vp : line < vp;
  if (rows) return true;
  const uint32_t hp = m.r[17] & 0x1F;
  const uint32_t column = x / 16;
  return (m.r[17] & 0x80) ? column >= hp : column < hp;
}

uint8_t modelWindowPixel(const ModelRegs& m, uint32_t x, uint32_t line) {
  const uint32_t base = (m.r[3] << 10) & (m.wide() ? 0xF000 : 0xF800);
  const uint32_t rowAddr = base | ((line >> 3) << (m.wide() ? 7 : 6));
  return modelCellPixel(modelVramWord(rowAddr + (x >> 3) * 2), x & 7, line & 7);
}

uint8_t modelMerge(uint8_t b, uint8_t a, bool shadow) {
  const bool aOpaque = a & 0xF, bOpaque = b & 0xF;
  uint8_t r;
  if (aOpaque && bOpaque) r = ((b & 0x40) && !(a & 0x40)) ? b : a;
  else if (aOpaque) r = a;
  else if (bOpaque) r = b;
  else r = 0;
  r &= 0x7F;
  if (shadow && ((a | b) & 0x40)) r |= 0x80;
  return r;
}

uint8_t modelPlanesPixel(const ModelRegs& m, uint32_t x, uint32_t line) {
  static constexpr uint32_t hsMasks[4] = {0x00, 0x07, 0xF8, 0xFF};
  const uint32_t hs = ((m.r[13] << 10) & 0xFC00) + (line & hsMasks[m.r[11] & 3]) * 4;
  const uint16_t scrollA = modelVramWord(hs), scrollB = modelVramWord(hs + 2);
  const uint32_t baseA = (m.r[2] << 10) & 0xE000, baseB = (m.r[4] << 13) & 0xE000;

  const uint8_t b = modelPlanePixel(m, baseB, line, vdpVsram[1], x - scrollB);

  uint8_t a;
  if (modelWindowAt(m, x, line)) {
    a = modelWindowPixel(m, x, line);
  } else {
    // Plane A columns start at the window's right edge when the window is on the left.
    const uint32_t hp = m.r[17] & 0x1F;
    const uint32_t w = m.width() / 16;
    const uint32_t left = (!(m.r[17] & 0x80) && hp > 0 && hp <= w) ? hp : 0;
    const uint32_t fine = scrollA & 0xF;
    if (left && x < left * 16 + fine) {
      // Repeat of the first unit: its pixel at the same place within the unit.
      const uint32_t unitX = (x - fine) & 15;
      const uint32_t firstUnitX = left * 16 - (scrollA & ~0xFu);
      a = modelPlanePixel(m, baseA, line, vdpVsram[0], firstUnitX + unitX);
    } else {
      a = modelPlanePixel(m, baseA, line, vdpVsram[0], x - scrollA);
    }
  }
  return modelMerge(b, a, m.r[12] & 0x08);
}

uint8_t modelPixel(const ModelRegs& m, uint32_t x, uint32_t line) {
  if ((m.r[0] & 0x20) && x < 8) return 0x40;
  return modelPlanesPixel(m, x, line);
}

// [SECTION] Sprite model

struct ModelSprite {
  uint32_t yOffset, x, pattern, size;
};

struct ModelSpriteLine {
  std::vector<ModelSprite> list;
  bool overflow = false;
};

uint32_t modelSatBase(const ModelRegs& m) { return (m.r[5] << 9) & (m.wide() ? 0xFC00 : 0xFE00); }

// The list for line: the chain from sprite 0, everything read from VRAM.
ModelSpriteLine modelParse(const ModelRegs& m, uint32_t line) {
  ModelSpriteLine out;
  const uint32_t target = line + 128;
  const uint32_t sat = modelSatBase(m);
  const uint32_t limit = m.width() / 16;
  uint32_t k = 0;
  for (uint32_t visited = 1;; ++visited) {
    const uint32_t y = modelVramWord(sat + k * 8) & 0x1FF;
    const uint32_t sizeLink = modelVramWord(sat + k * 8 + 2);
    const uint32_t size = (sizeLink >> 8) & 0xF;
    const uint32_t height = ((size & 3) + 1) * 8;
    if (target >= y && target < y + height) {
      if (out.list.size() == limit) {
        out.overflow = true;
        break;
      }
      out.list.push_back({target - y, modelVramWord(sat + k * 8 + 6) & 0x1FFu, modelVramWord(sat + k * 8 + 4), size});
    }
    const uint32_t link = sizeLink & 0x7F;
    if (link == 0 || link * 4 >= m.width() || visited >= m.width() / 4) break;
    k = link;
  }
  return out;
}

// Pixel (colour index with palette and priority) of a sprite at column j of its row.
uint8_t modelSpritePixel(const ModelSprite& s, uint32_t j) {
  const uint32_t wc = (s.size >> 2) + 1, hc = (s.size & 3) + 1;
  const uint32_t px = (s.pattern & 0x0800) ? wc * 8 - 1 - j : j;
  const uint32_t py = (s.pattern & 0x1000) ? hc * 8 - 1 - s.yOffset : s.yOffset;
  const uint32_t tile = ((s.pattern & 0x7FF) + (py >> 3) + (px >> 3) * hc) & 0x7FF;
  const uint8_t byte = modelVramByte(tile * 32 + (py & 7) * 4 + (px & 7) / 2);
  const uint32_t colour = (px & 1) ? (byte & 0xF) : (byte >> 4);
  return static_cast<uint8_t>(colour ? colour | (((s.pattern >> 13) & 7) << 4) : 0);
}

struct ModelLine {
  std::vector<uint8_t> pixels;
  bool overflow = false, collision = false, full = false;
};

// One line with sprites; previousFull = the line before used its sprite pixels to the width.
ModelLine modelLineWithSprites(const ModelRegs& m, uint32_t line, const ModelSpriteLine& sprites, bool previousFull) {
  const uint32_t width = m.width();
  ModelLine out;
  out.overflow = sprites.overflow;
  std::vector<uint8_t> sprite(width, 0);  // first opaque sprite pixel at each x
  std::vector<uint32_t> opaqueCount(width, 0);

  bool seenNonZero = false, masked = false;
  uint32_t used = 0;
  for (const ModelSprite& s : sprites.list) {
    if (s.x == 0 && (seenNonZero || previousFull)) masked = true;
    if (s.x != 0) seenNonZero = true;
    const uint32_t w = ((s.size >> 2) + 1) * 8;
    const uint32_t before = used;
    used += w;
    const uint32_t shown = std::min(w, width - std::min(before, width));  // pixels inside the budget
    for (uint32_t j = 0; !masked && j < shown; ++j) {
      const int32_t x = static_cast<int32_t>(s.x) - 128 + static_cast<int32_t>(j);
      if (x < 0 || x >= static_cast<int32_t>(width)) continue;
      const uint8_t p = modelSpritePixel(s, j);
      if (!p) continue;
      if (++opaqueCount[x] == 1) sprite[x] = p;
    }
    if (used >= width) {
      out.full = true;
      break;
    }
  }

  out.pixels.resize(width);
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t p = modelPlanesPixel(m, x, line);
    uint8_t r = p;
    if (sprite[x]) {
      const uint8_t s = sprite[x];
      const bool planeInFront = (p & 0x40) && !(s & 0x40) && (p & 0xF);
      r = static_cast<uint8_t>(0x80 | ((planeInFront ? p : s) & 0x3F));
    }
    if (opaqueCount[x] > 1) out.collision = true;
    if ((m.r[0] & 0x20) && x < 8) r = 0x40;
    out.pixels[x] = r;
  }
  return out;
}

// Random sprite table: count sprites with random sizes, flips, palettes and priorities,
// positions around the screen (some x = 0), linked in a random order; now and then a link
// past the table or back into the chain.
// With dense set, most sprites sit on the lines from bandTop to bandTop + 40.
void randomSprites(const ModelRegs& m, std::mt19937& rng, bool dense, uint32_t bandTop) {
  const uint32_t sat = modelSatBase(m);
  const uint32_t tableSize = m.width() / 4;  // 64 or 80 entries
  const uint32_t count = 1 + rng() % tableSize;
  std::vector<uint32_t> order(tableSize);
  for (uint32_t i = 0; i < tableSize; ++i) order[i] = i;
  std::shuffle(order.begin() + 1, order.end(), rng);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = order[i];
    uint32_t link = i + 1 < count ? order[i + 1] : 0;
    if (rng() % 40 == 0) link = rng() % 128;
    const uint32_t size = rng() % 16;
    const uint32_t y = (dense && rng() % 4) ? 128 + bandTop - 24 + rng() % 32 : 96 + rng() % 272;
    const uint32_t x = rng() % 8 == 0 ? 0 : rng() % 512;
    const uint16_t words[4] = {static_cast<uint16_t>(y | (rng() & 0xFC00)), static_cast<uint16_t>((size << 8) | link),
                               static_cast<uint16_t>(rng()), static_cast<uint16_t>(x | (rng() & 0xFE00))};
    for (uint32_t w = 0; w < 4; ++w) {
      const uint32_t a = (sat + k * 8 + 2 * w) & 0xFFFF;
      vdpVram[a >> 1] = words[w];
      vdpSatCache[(a & vdp.satAddrMask) >> 1] = words[w];
    }
  }
  vdpMarkTilesDirty(VDP_TILES);
}

// Random register set of one configuration (plane bases, window, scroll modes, sizes).
ModelRegs randomRegs(std::mt19937& rng) {
  ModelRegs m{};
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  const bool wide = pick(2);
  m.r[0] = static_cast<uint8_t>(pick(4) == 0 ? 0x20 : 0x00);
  m.r[2] = static_cast<uint8_t>(rng());
  m.r[3] = static_cast<uint8_t>(rng());
  m.r[4] = static_cast<uint8_t>(rng());
  m.r[5] = 0x7F;  // SAT at the top of VRAM; its cache stays empty
  m.r[11] = static_cast<uint8_t>(pick(4));
  m.r[12] = static_cast<uint8_t>((wide ? 0x81 : 0x00) | (pick(5) == 0 ? 0x08 : 0));
  m.r[13] = static_cast<uint8_t>(rng());
  m.r[16] = static_cast<uint8_t>(pick(4) | (pick(4) << 4));
  // Window positions mostly inside the screen, sometimes past it or at 0.
  m.r[17] = static_cast<uint8_t>((pick(2) << 7) | (pick(3) == 0 ? pick(32) : pick(wide ? 21 : 17)));
  m.r[18] = static_cast<uint8_t>((pick(2) << 7) | (pick(3) == 0 ? 0 : pick(32)));
  return m;
}

class RenderPlanesDiffTest : public RenderTest {};

TEST_F(RenderPlanesDiffTest, RandomConfigurationsMatchTheModel) {
  std::mt19937 rng(0x5EED1234);
  int mismatches = 0;
  for (int config = 0; config < kConfigurations && mismatches < 5; ++config) {
    vdpRenderReset();
    vdpReset();
    const ModelRegs m = randomRegs(rng);
    mode5(m.wide());
    for (uint32_t r : {0u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 16u, 17u, 18u}) vdpWriteReg(r, m.r[r], 0);
    // VRAM with many transparent nibbles so that priorities and the window show through.
    for (uint32_t i = 0; i < VDP_VRAM_BYTES / 2; ++i) {
      uint16_t w = 0;
      for (int n = 0; n < 4; ++n) w = static_cast<uint16_t>((w << 4) | (rng() % 3 == 0 ? 0 : rng() % 16));
      if (rng() % 2) w = static_cast<uint16_t>(rng());
      vdpVram[i] = w;
    }
    std::memset(vdpSatCache, 0, sizeof vdpSatCache);
    for (auto& v : vdpVsram) v = static_cast<uint16_t>(rng() & 0x7FF);
    vdpMarkTilesDirty(VDP_TILES);

    const uint32_t width = m.width();
    for (int l = 0; l < kLinesPerConfiguration; ++l) {
      const uint32_t line = l == 0 ? 0 : static_cast<uint32_t>(rng() % 224);
      vdpRenderLine(line);
      ASSERT_EQ(tapWidth[line], width);
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t expected = modelPixel(m, x, line);
        if (tapped[line][x] != expected) {
          ADD_FAILURE() << "config " << config << " line " << line << " x " << x << ": got 0x" << std::hex
                        << int(tapped[line][x]) << " want 0x" << int(expected) << " regs 0=" << int(m.r[0])
                        << " 2=" << int(m.r[2]) << " 3=" << int(m.r[3]) << " 4=" << int(m.r[4])
                        << " 11=" << int(m.r[11]) << " 12=" << int(m.r[12]) << " 13=" << int(m.r[13])
                        << " 16=" << int(m.r[16]) << " 17=" << int(m.r[17]) << " 18=" << int(m.r[18]);
          ++mismatches;
          break;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RenderPlanesDiffTest, RandomSpriteTablesMatchTheModel) {
  std::mt19937 rng(0xC0FFEE42);
  int mismatches = 0;
  uint32_t overflows = 0, collisions = 0, fullLines = 0;
  for (int config = 0; config < kConfigurations && mismatches < 5; ++config) {
    vdpRenderReset();
    vdpReset();
    ModelRegs m = randomRegs(rng);
    m.r[12] &= static_cast<uint8_t>(~0x08);  // shadow/highlight draws no sprite
    m.r[5] = static_cast<uint8_t>(rng() & 0x7F);
    mode5(m.wide());
    for (uint32_t r : {0u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 16u, 17u, 18u}) vdpWriteReg(r, m.r[r], 0);
    for (uint32_t i = 0; i < VDP_VRAM_BYTES / 2; ++i) {
      uint16_t w = 0;
      for (int n = 0; n < 4; ++n) w = static_cast<uint16_t>((w << 4) | (rng() % 3 == 0 ? 0 : rng() % 16));
      vdpVram[i] = w;
    }
    // What every VRAM write inside the sprite table leaves in the cache.
    const uint32_t sat = modelSatBase(m);
    for (uint32_t a = sat; a <= sat + vdp.satAddrMask; a += 2) vdpSatCache[(a & vdp.satAddrMask) >> 1] = vdpVram[a >> 1];
    const uint32_t first = 1 + rng() % 218;  // lines first-1 .. first+4
    randomSprites(m, rng, config % 2 == 0, first);
    for (auto& v : vdpVsram) v = static_cast<uint16_t>(rng() & 0x7FF);

    vdpParseSprites(first - 2);
    ModelSpriteLine parsed = modelParse(m, first - 1);
    const auto statusBit = [](uint16_t bit) {
      const bool set = vdp.status & bit;
      vdp.status &= static_cast<uint16_t>(~bit);
      return set;
    };
    EXPECT_EQ(statusBit(VDP_STATUS_OVERFLOW), parsed.overflow) << "config " << config << " parse " << first - 1;

    bool previousFull = false;
    for (uint32_t line = first - 1; line < first + 5; ++line) {
      const ModelLine want = modelLineWithSprites(m, line, parsed, previousFull);
      vdpRenderLine(line);
      parsed = modelParse(m, line + 1);
      const bool collision = statusBit(VDP_STATUS_COLLISION), overflow = statusBit(VDP_STATUS_OVERFLOW);
      overflows += parsed.overflow;
      collisions += want.collision;
      fullLines += want.full;
      bool same = collision == want.collision && overflow == parsed.overflow;
      uint32_t x = 0;
      while (same && x < m.width() && tapped[line][x] == want.pixels[x]) ++x;
      if (!same || x < m.width()) {
        ADD_FAILURE() << "config " << config << " line " << line << " collision " << collision << "/" << want.collision
                      << " overflow " << overflow << "/" << parsed.overflow << " first differing x " << x
                      << std::hex << " got 0x" << int(x < m.width() ? tapped[line][x] : 0) << " want 0x"
                      << int(x < m.width() ? want.pixels[x] : 0) << " sprites " << std::dec
                      << modelParse(m, line).list.size();
        ++mismatches;
      }
      previousFull = want.full;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The random tables must reach the interesting paths.
  EXPECT_GT(overflows, 50u);
  EXPECT_GT(collisions, 200u);
  EXPECT_GT(fullLines, 50u);
}

}  // namespace
}  // namespace emu::rendertest

// artgen: drawing. Shapes are covered exactly (rectangles) or by 4 x 4 samples a pixel
// (curves), composited "over" in straight alpha; text is FreeType's, set with light
// hinting (labels, banner glyphs) or monochrome hinting (the crisp grid font).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/artgen/artgen.h"
#include "tools/artgen/artgen_internal.h"

namespace artgen {

struct ClArtFonts::Impl {
  FT_Library library = nullptr;
  FT_Face sans = nullptr;
  FT_Face bold = nullptr;
  FT_Face mono = nullptr;
  ~Impl() {
    for (FT_Face f : {sans, bold, mono}) {
      if (f) FT_Done_Face(f);
    }
    if (library) FT_Done_FreeType(library);
  }
};

ClArtFonts::ClArtFonts() : impl_(std::make_unique<Impl>()) {}
ClArtFonts::~ClArtFonts() = default;

bool ClArtFonts::open(const std::string& sans, const std::string& bold, const std::string& mono, std::string& error) {
  impl_ = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl_->library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  const std::pair<const std::string*, FT_Face*> faces[] = {{&sans, &impl_->sans}, {&bold, &impl_->bold}, {&mono, &impl_->mono}};
  for (const auto& [path, face] : faces) {
    if (FT_New_Face(impl_->library, path->c_str(), 0, face) != 0 || !FT_IS_SCALABLE(*face)) {
      error = "cannot open the font " + *path;
      return false;
    }
  }
  return true;
}

namespace {

// [SECTION] Pixels

class Canvas {
public:
  explicit Canvas(ArtPixels& p) : p_(p) {}
  int32_t width() const { return p_.width; }
  int32_t height() const { return p_.height; }

  // Composites colour with coverage cov (0-1) over the pixel at (x, y).
  void blend(int32_t x, int32_t y, ArtColour c, double cov) {
    if (x < 0 || y < 0 || x >= p_.width || y >= p_.height || cov <= 0.0) return;
    uint8_t* d = p_.rgba.data() + (size_t(y) * size_t(p_.width) + size_t(x)) * 4;
    const double sa = std::min(1.0, cov) * c.a / 255.0;
    const double da = d[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    if (oa <= 0.0) return;
    const auto mixc = [&](uint8_t s, uint8_t dst) {
      return uint8_t(std::lround(std::clamp((s * sa + dst * da * (1.0 - sa)) / oa, 0.0, 255.0)));
    };
    d[0] = mixc(c.r, d[0]);
    d[1] = mixc(c.g, d[1]);
    d[2] = mixc(c.b, d[2]);
    d[3] = uint8_t(std::lround(oa * 255.0));
  }

  // An axis-aligned rectangle [x0, x1) x [y0, y1) with exact area coverage at its edges.
  void fillRect(double x0, double y0, double x1, double y1, ArtColour c) {
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t px0 = int32_t(std::floor(x0)), px1 = int32_t(std::ceil(x1));
    const int32_t py0 = int32_t(std::floor(y0)), py1 = int32_t(std::ceil(y1));
    for (int32_t y = std::max(0, py0); y < std::min(height(), py1); ++y) {
      const double cy = std::min(y1, double(y + 1)) - std::max(y0, double(y));
      for (int32_t x = std::max(0, px0); x < std::min(width(), px1); ++x) {
        const double cx = std::min(x1, double(x + 1)) - std::max(x0, double(x));
        blend(x, y, c, cx * cy);
      }
    }
  }

  // Any shape by 4 x 4 samples a pixel over its bounding box.
  void fillSampled(double x0, double y0, double x1, double y1, ArtColour c, const std::function<bool(double, double)>& inside) {
    const int32_t px0 = std::max(0, int32_t(std::floor(x0))), px1 = std::min(width(), int32_t(std::ceil(x1)));
    const int32_t py0 = std::max(0, int32_t(std::floor(y0))), py1 = std::min(height(), int32_t(std::ceil(y1)));
    for (int32_t y = py0; y < py1; ++y) {
      for (int32_t x = px0; x < px1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
        }
        if (hits) blend(x, y, c, hits / 16.0);
      }
    }
  }

private:
  ArtPixels& p_;
};

double luminance(ArtColour c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0; }

// Near black on light colours, near white on dark ones.
ArtColour contrastOf(ArtColour c) { return luminance(c) > 0.5 ? ArtColour{16, 16, 16, 255} : ArtColour{248, 248, 248, 255}; }

// [SECTION] Shapes

struct Box {
  double x0, y0, x1, y1;
  double w() const { return x1 - x0; }
  double h() const { return y1 - y0; }
  Box inset(double d) const { return Box{x0 + d, y0 + d, x1 - d, y1 - d}; }
};

void fillEllipse(Canvas& c, Box b, ArtColour col) {
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, rx = b.w() / 2, ry = b.h() / 2;
  if (rx <= 0 || ry <= 0) return;
  c.fillSampled(b.x0, b.y0, b.x1, b.y1, col, [=](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  });
}

void fillRound(Canvas& c, Box b, ArtColour col) {
  const double r = std::min(b.w(), b.h()) / 4;
  if (b.w() <= 0 || b.h() <= 0) return;
  c.fillSampled(b.x0, b.y0, b.x1, b.y1, col, [=](double x, double y) {
    const double dx = std::max({b.x0 + r - x, 0.0, x - (b.x1 - r)});
    const double dy = std::max({b.y0 + r - y, 0.0, y - (b.y1 - r)});
    return dx * dx + dy * dy <= r * r;
  });
}

void fillDiamond(Canvas& c, Box b, ArtColour col) {
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, rx = b.w() / 2, ry = b.h() / 2;
  if (rx <= 0 || ry <= 0) return;
  c.fillSampled(b.x0, b.y0, b.x1, b.y1, col,
                [=](double x, double y) { return std::fabs(x - cx) / rx + std::fabs(y - cy) / ry <= 1.0; });
}

void fillFrame(Canvas& c, Box b, double t, ArtColour col) {
  t = std::min({t, b.w() / 2, b.h() / 2});
  c.fillRect(b.x0, b.y0, b.x1, b.y0 + t, col);
  c.fillRect(b.x0, b.y1 - t, b.x1, b.y1, col);
  c.fillRect(b.x0, b.y0 + t, b.x0 + t, b.y1 - t, col);
  c.fillRect(b.x1 - t, b.y0 + t, b.x1, b.y1 - t, col);
}

// A filled shape with a darker one-pixel rim where it is large and opaque enough to show.
void fillWithRim(Canvas& c, Box b, ArtColour col, void (*fill)(Canvas&, Box, ArtColour)) {
  if (col.a == 255 && b.w() >= 6 && b.h() >= 6) {
    fill(c, b, artShade(col, 0.55));
    fill(c, b.inset(1), col);
  } else {
    fill(c, b, col);
  }
}

void fillBox(Canvas& c, Box b, ArtColour col) { c.fillRect(b.x0, b.y0, b.x1, b.y1, col); }

// A standing person facing right inside b: head, body, legs, and an arm that reaches
// further with the pose (the animation frame), so the frames of a move differ.
void fillFigure(Canvas& c, Box b, ArtColour col, int32_t pose) {
  const double w = b.w(), h = b.h();
  const ArtColour dark = artShade(col, 0.7), light = artShade(col, 1.15);
  const double headR = std::min(h * 0.11, w * 0.3);
  const double hx = b.x0 + w * 0.5, hy = b.y0 + headR + h * 0.01;
  // Legs, then the body over their tops, the arm and the head.
  fillWithRim(c, Box{b.x0 + w * 0.30, b.y0 + h * 0.62, b.x0 + w * 0.47, b.y1}, dark, fillBox);
  fillWithRim(c, Box{b.x0 + w * 0.53, b.y0 + h * 0.62, b.x0 + w * 0.70, b.y1}, dark, fillBox);
  fillWithRim(c, Box{b.x0 + w * 0.26, hy + headR * 0.9, b.x0 + w * 0.74, b.y0 + h * 0.68}, col, fillRound);
  const double reach = w * (0.12 + 0.07 * double((std::max(pose, 1) - 1) % 4));
  fillWithRim(c, Box{b.x0 + w * 0.62, b.y0 + h * 0.30, std::min(b.x1, b.x0 + w * 0.74 + reach), b.y0 + h * 0.38}, light,
              fillBox);
  fillWithRim(c, Box{hx - headR, hy - headR, hx + headR, hy + headR}, col, fillEllipse);
  // The eye shows which way the figure faces.
  const double e = std::max(1.0, headR * 0.3);
  fillEllipse(c, Box{hx + headR * 0.35 - e / 2, hy - headR * 0.2 - e / 2, hx + headR * 0.35 + e / 2, hy - headR * 0.2 + e / 2},
              artShade(col, 0.3));
}

// [SECTION] Text

struct TextLine {
  std::string text;
  double width = 0;  // pixels
};

// Pen advance of text at the face's current size, in pixels.
double measure(FT_Face face, const std::string& text) {
  FT_Pos pen = 0;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) pen += face->glyph->advance.x;
  }
  return double(pen) / 64.0;
}

// Greedy wrap at spaces, '-' and '_' (kept at the end of their line); explicit line
// breaks stay. false when a piece alone is wider than maxWidth.
bool wrap(FT_Face face, const std::string& label, double maxWidth, std::vector<TextLine>& lines) {
  lines.clear();
  size_t start = 0;
  while (start <= label.size()) {
    size_t end = label.find('\n', start);
    if (end == std::string::npos) end = label.size();
    const std::string para = label.substr(start, end - start);
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : para) {
      piece += ch;
      if (ch == ' ' || ch == '-' || ch == '_') {
        pieces.push_back(piece);
        piece.clear();
      }
    }
    if (!piece.empty() || pieces.empty()) pieces.push_back(piece);
    std::string current;
    const auto trimmed = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    for (const std::string& p : pieces) {
      const std::string candidate = current + p;
      if (current.empty() || measure(face, trimmed(candidate)) <= maxWidth) {
        current = candidate;
      } else {
        lines.push_back(TextLine{trimmed(current), 0});
        current = p;
      }
    }
    lines.push_back(TextLine{trimmed(current), 0});
    start = end + 1;
  }
  for (TextLine& l : lines) {
    l.width = measure(face, l.text);
    if (l.width > maxWidth) return false;
  }
  return true;
}

// Coverage of text over a region of the canvas (origin ox, oy; w x h pixels).
struct Coverage {
  int32_t ox = 0, oy = 0, w = 0, h = 0;
  std::vector<float> v;
  Coverage(int32_t x, int32_t y, int32_t width, int32_t height)
      : ox(x), oy(y), w(std::max(0, width)), h(std::max(0, height)), v(size_t(w) * size_t(h), 0.0f) {}
  float at(int32_t x, int32_t y) const {
    x -= ox;
    y -= oy;
    return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * size_t(w) + size_t(x)];
  }
  void add(int32_t x, int32_t y, float a) {
    x -= ox;
    y -= oy;
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float& d = v[size_t(y) * size_t(w) + size_t(x)];
    d = std::min(1.0f, d + a);
  }
};

// Glyph coverage of one line, pen starting at (x, baseline).
void rasterLine(FT_Face face, const std::string& text, double x, int32_t baseline, Coverage& cov) {
  FT_Pos pen = FT_Pos(std::lround(x * 64.0));
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const int32_t gx = int32_t((pen + 32) >> 6) + g->bitmap_left;
    const int32_t gy = baseline - g->bitmap_top;
    for (uint32_t r = 0; r < g->bitmap.rows; ++r) {
      for (uint32_t col = 0; col < g->bitmap.width; ++col) {
        const float v = g->bitmap.buffer[r * size_t(std::abs(g->bitmap.pitch)) + col] / 255.0f;
        if (v > 0) cov.add(gx + int32_t(col), gy + int32_t(r), v);
      }
    }
    pen += g->advance.x;
  }
}

// Paints coverage in colour, with an optional halo (the coverage grown by one pixel) in
// another colour beneath it.
void paintCoverage(Canvas& c, const Coverage& cov, ArtColour col, const ArtColour* halo) {
  if (halo) {
    for (int32_t y = cov.oy - 1; y <= cov.oy + cov.h; ++y) {
      for (int32_t x = cov.ox - 1; x <= cov.ox + cov.w; ++x) {
        float m = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) m = std::max(m, cov.at(x + dx, y + dy));
        }
        if (m > 0) c.blend(x, y, *halo, m);
      }
    }
  }
  for (int32_t y = cov.oy; y < cov.oy + cov.h; ++y) {
    for (int32_t x = cov.ox; x < cov.ox + cov.w; ++x) {
      const float v = cov.at(x, y);
      if (v > 0) c.blend(x, y, col, v);
    }
  }
}

// The label centred in b, at the largest size from 6 to 48 pixels at which it fits
// (wrapped as needed); nothing when it fits at none.
void drawLabel(Canvas& c, FT_Face face, Box b, const std::string& label, ArtColour col, const ArtColour* halo) {
  if (label.empty()) return;
  const double margin = 1.0;
  const int32_t maxPx = int32_t(std::min(48.0, b.h() - 2 * margin));
  for (int32_t px = maxPx; px >= 6; --px) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    const double lineH = double(face->size->metrics.height) / 64.0;
    const double ascent = double(face->size->metrics.ascender) / 64.0;
    const double descent = -double(face->size->metrics.descender) / 64.0;
    std::vector<TextLine> lines;
    if (!wrap(face, label, b.w() - 2 * margin - (halo ? 2 : 0), lines)) continue;
    const double blockH = lineH * double(lines.size() - 1) + ascent + descent;
    if (blockH > b.h() - 2 * margin) continue;
    // The ink may reach a little past the measured block (overhangs): a margin of px.
    const int32_t rx0 = std::max(0, int32_t(std::floor(b.x0)) - px), ry0 = std::max(0, int32_t(std::floor(b.y0)) - px);
    const int32_t rx1 = std::min(c.width(), int32_t(std::ceil(b.x1)) + px);
    const int32_t ry1 = std::min(c.height(), int32_t(std::ceil(b.y1)) + px);
    Coverage cov(rx0, ry0, rx1 - rx0, ry1 - ry0);
    const double top = (b.y0 + b.y1) / 2 - blockH / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int32_t baseline = int32_t(std::lround(top + ascent + lineH * double(i)));
      rasterLine(face, lines[i].text, (b.x0 + b.x1) / 2 - lines[i].width / 2, baseline, cov);
    }
    paintCoverage(c, cov, col, halo);
    return;
  }
}

// Labels of very wide shapes (stage backgrounds) repeat every 400 pixels or so, so some
// label is always in view.
void drawLabels(Canvas& c, FT_Face face, Box b, const std::string& label, ArtColour col, const ArtColour* halo) {
  const int32_t slices = b.w() > 800 ? int32_t(b.w() / 400) : 1;
  const double sliceW = b.w() / slices;
  for (int32_t i = 0; i < slices; ++i) {
    drawLabel(c, face, Box{b.x0 + sliceW * i, b.y0, b.x0 + sliceW * (i + 1), b.y1}, label, col, halo);
  }
}

void drawShape(Canvas& c, const ClArtFonts::Impl& fonts, const ArtShape& s) {
  const Box b{double(s.rect.x), double(s.rect.y), double(s.rect.x + s.rect.w), double(s.rect.y + s.rect.h)};
  const ArtColour text = contrastOf(s.colour);
  switch (s.kind) {
    case ArtShapeKind::Box:
      fillWithRim(c, b, s.colour, fillBox);
      drawLabels(c, fonts.sans, b.inset(1), s.label, text, nullptr);
      break;
    case ArtShapeKind::Round:
      fillWithRim(c, b, s.colour, fillRound);
      drawLabels(c, fonts.sans, b.inset(std::min(b.w(), b.h()) / 12), s.label, text, nullptr);
      break;
    case ArtShapeKind::Ellipse:
      fillWithRim(c, b, s.colour, fillEllipse);
      // The largest box inside an ellipse spans 1/sqrt 2 of each axis.
      drawLabels(c, fonts.sans,
                 Box{(b.x0 + b.x1) / 2 - b.w() * 0.3536, (b.y0 + b.y1) / 2 - b.h() * 0.3536,
                     (b.x0 + b.x1) / 2 + b.w() * 0.3536, (b.y0 + b.y1) / 2 + b.h() * 0.3536},
                 s.label, text, nullptr);
      break;
    case ArtShapeKind::Diamond:
      fillWithRim(c, b, s.colour, fillDiamond);
      drawLabels(c, fonts.sans, Box{b.x0 + b.w() / 4, b.y0 + b.h() / 4, b.x1 - b.w() / 4, b.y1 - b.h() / 4}, s.label,
                 text, nullptr);
      break;
    case ArtShapeKind::Outline: {
      fillFrame(c, b, 2, s.colour);
      const ArtColour halo = contrastOf(s.colour);
      drawLabels(c, fonts.sans, b.inset(2), s.label, s.colour, &halo);
      break;
    }
    case ArtShapeKind::Figure: {
      fillFigure(c, b, s.colour, s.pose);
      const ArtColour halo = artShade(s.colour, 0.45);
      drawLabels(c, fonts.sans, Box{b.x0, b.y0 + b.h() * 0.25, b.x1, b.y0 + b.h() * 0.75}, s.label,
                 ArtColour{255, 255, 255, 255}, &halo);
      break;
    }
    case ArtShapeKind::None: {
      const ArtColour halo = contrastOf(s.colour);
      drawLabels(c, fonts.sans, b, s.label, s.colour, &halo);
      break;
    }
  }
}

// [SECTION] Glyph images

// A banner character: as large as the cell allows with a one-pixel outline, centred by
// its ink.
bool drawGlyph(Canvas& c, FT_Face face, char ch, ArtColour col, std::string& error) {
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong((unsigned char)ch));
  if (index == 0) {
    error = std::string("the bold font has no glyph for '") + ch + "'";
    return false;
  }
  for (int32_t px = c.height(); px >= 4; --px) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (int32_t(bm.width) > c.width() - 2 || int32_t(bm.rows) > c.height() - 2) continue;
    Coverage cov(0, 0, c.width(), c.height());
    const int32_t ox = (c.width() - int32_t(bm.width)) / 2, oy = (c.height() - int32_t(bm.rows)) / 2;
    for (uint32_t r = 0; r < bm.rows; ++r) {
      for (uint32_t k = 0; k < bm.width; ++k) {
        cov.add(ox + int32_t(k), oy + int32_t(r), bm.buffer[r * size_t(std::abs(bm.pitch)) + k] / 255.0f);
      }
    }
    const ArtColour outline = artShade(col, 0.25);
    paintCoverage(c, cov, col, &outline);
    return true;
  }
  error = std::string("glyph '") + ch + "' does not fit its cell";
  return false;
}

// The grid font: code first + i in column i, row 0 in the first colour and row 1 in the
// second, each glyph hinted to whole pixels (monochrome: crisp at 8 pixels), centred by
// its advance, with a one-pixel shadow to the lower right. The face is set a quarter
// larger than the cell with the baseline on the cell's last row but one, so capitals
// fill the cell; what would hang below it (, ; _ and the tail of Q) is lifted in.
bool drawFontGrid(Canvas& c, FT_Face face, const ArtImage& img, std::string& error) {
  const int32_t cell = int32_t(img.cell);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(cell + cell / 4));
  const int32_t baseline = cell - 1;
  for (int row = 0; row < 2; ++row) {
    const ArtColour col = img.rows[row];
    const ArtColour shadow = ArtColour{0, 0, 0, uint8_t(col.a * 3 / 4)};
    for (uint32_t i = 0; i < img.count; ++i) {
      const uint32_t code = img.first + i;
      if (code == ' ') continue;
      const FT_UInt index = FT_Get_Char_Index(face, code);
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        error = "the mono font has no glyph for code " + std::to_string(code);
        return false;
      }
      const FT_GlyphSlot g = face->glyph;
      const int32_t cx = int32_t(i) * cell, cy = row * cell;
      const int32_t advance = int32_t((g->advance.x + 32) >> 6);
      const int32_t gx = cx + (cell - 1 - advance) / 2 + g->bitmap_left;
      const int32_t rows = int32_t(g->bitmap.rows);
      const int32_t gy = cy + std::max(0, std::min(baseline - g->bitmap_top, cell - 1 - rows));
      for (int pass = 0; pass < 2; ++pass) {
        const int32_t d = pass == 0 ? 1 : 0;
        for (uint32_t r = 0; r < g->bitmap.rows; ++r) {
          for (uint32_t k = 0; k < g->bitmap.width; ++k) {
            const uint8_t byte = g->bitmap.buffer[r * size_t(std::abs(g->bitmap.pitch)) + k / 8];
            if (!(byte & (0x80 >> (k % 8)))) continue;
            const int32_t x = gx + int32_t(k) + d, y = gy + int32_t(r) + d;
            // Each glyph stays inside its own cell.
            if (x < cx || x >= cx + cell || y < cy || y >= cy + cell) continue;
            c.blend(x, y, pass == 0 ? shadow : col, 1.0);
          }
        }
      }
    }
  }
  return true;
}

}  // namespace

bool artgenDraw(const ArtImage& image, const ClArtFonts& fonts, ArtPixels& out, std::string& error) {
  out.width = image.width;
  out.height = image.height;
  out.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
  Canvas c(out);
  const ClArtFonts::Impl& f = *fonts.impl();
  switch (image.kind) {
    case ArtImageKind::Shapes:
      for (const ArtShape& s : image.shapes) drawShape(c, f, s);
      return true;
    case ArtImageKind::Glyph:
      return drawGlyph(c, f.bold, image.glyph, image.colour, error);
    case ArtImageKind::FontGrid:
      return drawFontGrid(c, f.mono, image, error);
  }
  return true;
}

}  // namespace artgen

// The generated pattern (see moviegen.h). Layout from the top: eight colour bars, a
// diagonal gradient with a frame-dependent chroma sweep, and a band in which a box moves
// 3 pixels a frame; the bottom rows show the frame number's low 8 bits as blocks.

#include "tools/moviegen/moviegen.h"

#include <algorithm>
#include <cstdio>

namespace {

// The three samples of one pixel at full resolution; fill() stores y for each pixel but u and v
// for one pixel of four.
struct Yuv {
  uint8_t y, u, v;
};

// BT.601 studio-range bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                          {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

// The two outer bands are tested first and the box band takes what is left, so the order of the
// tests sets the layout. At 64 x 48 the bars take rows 0-11, the gradient 12-23, the box band
// 24-41 and the number blocks 42-47.
Yuv pixelAt(int32_t index, int32_t width, int32_t height, int32_t x, int32_t y) {
  const int32_t barsEnd = height / 4;
  const int32_t gradientEnd = height / 2;
  const int32_t numberTop = height - height / 8;
  // x < width keeps the quotient in 0-7, inside kBars.
  if (y < barsEnd) return kBars[(x * 8) / width];
  if (y >= numberTop) {
    // The leftmost block is bit 7: index 5 lights blocks 5 and 7. The blocks repeat after 256
    // frames.
    const int32_t bit = (x * 8) / width;
    return ((index >> (7 - bit)) & 1) ? Yuv{235, 128, 128} : Yuv{16, 128, 128};
  }
  if (y < gradientEnd) {
    // The dividend stays below 219 times the divisor, so luma runs from 16 to at most 234, within
    // studio range.
    const int32_t luma = 16 + (219 * (x + y - barsEnd)) / (width + gradientEnd - barsEnd);
    return {static_cast<uint8_t>(luma), static_cast<uint8_t>(16 + (224 * x) / width),
            static_cast<uint8_t>(16 + (index * 7 + y * 3) % 225)};
  }
  // The box is half its band high but at least 4 pixels. At 64 x 48 the band has 18 rows, so side
  // is 9 and boxY is 24 + 9 / 2 = 28.
  const int32_t side = (numberTop - gradientEnd) / 2 > 4 ? (numberTop - gradientEnd) / 2 : 4;
  // The modulus sends the box back to the left before it would cross the right edge: 64 wide with
  // side 9 gives 55 positions, so frame 18 is at 54 and frame 19 at 2. A picture no wider than the
  // box uses modulus 1, which holds it at column 0 and avoids a division by zero.
  const int32_t boxX = (index * 3) % (width > side ? width - side : 1);
  const int32_t boxY = gradientEnd + (numberTop - gradientEnd - side) / 2;
  if (x >= boxX && x < boxX + side && y >= boxY && y < boxY + side) return {200, 60, 200};
  return {static_cast<uint8_t>(60 + (x * 40) / width), 128, 128};
}

// 5 x 7 block letters, one row a byte (bit 4 the leftmost column).
struct Glyph {
  char c;
  uint8_t rows[7];
};
// Row value 17 is 10001, the two outer columns. The space needs its own blank row set, or
// glyphOf() would return null and the label would be refused.
constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Returns a pointer into the constant table, or null when the character has no block letter.
const Glyph* glyphOf(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == upper(c)) return &g;
  return nullptr;
}

// Writes a Y4M stream of count frames made by frameAt(i).
template <typename FrameAt>
bool writeY4m(const std::string& path, int32_t width, int32_t height, int32_t count, std::string* error,
              FrameAt frameAt) {
  // Checked before the file is opened, so a bad size leaves an existing file untouched. A count of
  // 0 is valid and writes the header alone.
  if (width < 8 || height < 8 || width > 8192 || height > 8192 || count < 0) {
    if (error) *error = "size must be 8 to 8192 and the count at least 0";
    return false;
  }
  FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!out) {
    if (error) *error = path + ": cannot be written";
    return false;
  }
  bool ok = std::fprintf(out, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 C420jpeg\n", width, height) > 0;
  for (int32_t i = 0; i < count && ok; ++i) {
    const MovieGenFrame f = frameAt(i);
    // Y4M wants the planes whole and in the order Y, U, V after each FRAME line.
    ok = std::fputs("FRAME\n", out) >= 0 && std::fwrite(f.y.data(), 1, f.y.size(), out) == f.y.size() &&
         std::fwrite(f.u.data(), 1, f.u.size(), out) == f.u.size() &&
         std::fwrite(f.v.data(), 1, f.v.size(), out) == f.v.size();
  }
  // Buffered data may fail only here, so this result counts too. The call stands left of && so
  // that it runs even after a failed write; standard output is flushed but left open for the
  // process.
  if (out == stdout) {
    ok = std::fflush(out) == 0 && ok;
  } else {
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok && error) *error = path + ": write failed";
  return ok;
}

MovieGenFrame blankFrame(int32_t width, int32_t height) {
  MovieGenFrame f;
  f.width = width;
  f.height = height;
  // Rounded up so that an odd last column or row still has chroma: width 65 gives 33 samples.
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  f.y.resize(static_cast<size_t>(width) * height);
  f.u.resize(static_cast<size_t>(cw) * ch);
  f.v.resize(static_cast<size_t>(cw) * ch);
  return f;
}

// Fills the picture from a per-pixel function; chroma from each 2 x 2 block's top-left.
template <typename PixelAt>
void fill(MovieGenFrame* f, PixelAt pixelAt) {
  const int32_t cw = (f->width + 1) / 2, ch = (f->height + 1) / 2;
  for (int32_t y = 0; y < f->height; ++y) {
    for (int32_t x = 0; x < f->width; ++x) f->y[static_cast<size_t>(y) * f->width + x] = pixelAt(x, y).y;
  }
  for (int32_t y = 0; y < ch; ++y) {
    for (int32_t x = 0; x < cw; ++x) {
      // For odd sizes the last sample still lies inside the picture: width 65 reads x = 64.
      const Yuv p = pixelAt(2 * x, 2 * y);
      f->u[static_cast<size_t>(y) * cw + x] = p.u;
      f->v[static_cast<size_t>(y) * cw + x] = p.v;
    }
  }
}

} // namespace

MovieGenFrame moviegenFrame(int32_t index, int32_t width, int32_t height) {
  MovieGenFrame f = blankFrame(width, height);
  fill(&f, [&](int32_t x, int32_t y) { return pixelAt(index, width, height, x, y); });
  return f;
}

bool moviegenWriteY4m(const std::string& path, int32_t width, int32_t height, int32_t count, std::string* error) {
  // Frames are made one at a time as they are written, so memory use does not grow with count.
  return writeY4m(path, width, height, count, error, [&](int32_t i) { return moviegenFrame(i, width, height); });
}

bool moviegenLogoLabelOk(const std::string& label) {
  if (label.empty()) return false;
  for (char c : label)
    if (!glyphOf(c)) return false;
  return true;
}

MovieGenFrame moviegenLogoFrame(int32_t index, int32_t count, int32_t width, int32_t height, const std::string& label) {
  MovieGenFrame f = blankFrame(width, height);
  const int32_t n = static_cast<int32_t>(label.size());
  // Cells of 6 x 8 (a letter and its gap) scaled to fill about 80% of the width.
  const int32_t scale = n > 0 ? std::max(1, std::min((width * 4 / 5) / (6 * n), (height / 2) / 8)) : 1;
  // The last letter's gap is not part of the width. "AB" at 64 x 48 has scale min(51 / 12, 24 / 8)
  // = 3, so textW is 33, left 15 and top 7. A label too long for scale 1 gets a negative left and
  // is cut at both edges.
  const int32_t textW = n * 6 * scale - scale;
  const int32_t left = (width - textW) / 2;
  const int32_t top = (height - 7 * scale) / 2 - scale * 2;
  const int32_t frames = count > 0 ? count : 1;
  // Two letters over 24 frames: frame 0 shows one, frame 6 both.
  const int32_t shown = std::min(n, (index * 2 * n) / frames + 1); // letters up by the half-way frame
  const int32_t barW = std::min(textW, (textW * index * 2) / frames);
  const int32_t barTop = top + 9 * scale;
  const int32_t fadeFrom = frames - frames / 5;
  // 256 is full brightness. With 24 frames the fade starts at frame 20 and the levels are 256,
  // 192, 128 and 64; below 5 frames there is no fade.
  const int32_t level = index < fadeFrom ? 256 : std::max(0, 256 - ((index - fadeFrom) * 256) / std::max(1, frames / 5));
  // Luma shrinks towards 16 and chroma towards 128, which together are black; scaling towards 0
  // would tint the fade.
  auto dim = [&](int32_t luma) { return static_cast<uint8_t>(16 + ((luma - 16) * level) / 256); };
  auto chroma = [&](int32_t c) { return static_cast<uint8_t>(128 + ((c - 128) * level) / 256); };
  fill(&f, [&](int32_t x, int32_t y) {
    Yuv p{dim(40 + (y * 30) / height), chroma(160), chroma(118)}; // dark blue, lighter downwards
    const int32_t cx = x - left, cy = y - top;
    // The added scale takes in the last letter's gap, so cx < 6 * scale * n. That keeps cell below
    // n and row below 7, the bounds of label and rows.
    if (cx >= 0 && cy >= 0 && cx < textW + scale && cy < 7 * scale) {
      const int32_t cell = cx / (6 * scale), col = (cx % (6 * scale)) / scale, row = cy / scale;
      // Column 5 of a cell is the gap between letters.
      if (cell < shown && col < 5) {
        const Glyph* g = glyphOf(label[static_cast<size_t>(cell)]);
        if (g && ((g->rows[row] >> (4 - col)) & 1)) p = {dim(225), chroma(118), chroma(140)};
      }
    }
    if (y >= barTop && y < barTop + scale && x >= left && x < left + barW) p = {dim(170), chroma(44), chroma(168)};
    return p;
  });
  return f;
}

bool moviegenWriteLogoY4m(const std::string& path, int32_t width, int32_t height, int32_t count,
                          const std::string& label, std::string* error) {
  // Refused before writeY4m() opens the path, so a bad label creates no file.
  if (!moviegenLogoLabelOk(label)) {
    if (error) *error = "the label must be letters, digits and spaces";
    return false;
  }
  return writeY4m(path, width, height, count, error,
                  [&](int32_t i) { return moviegenLogoFrame(i, count, width, height, label); });
}

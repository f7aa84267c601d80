// fontgen: renders a TrueType font through FreeType into a font family for the engine.
//
//   fontgen --ttf FILE [--family QuixExt] --sets 224,1080 --sizes 12,16,24,32
//           [--chars RANGES] [--fallback 0x3F] [--page-size 1024] OUTDIR
//
// Writes OUTDIR/Fonts/<family>.eff, one OUTDIR/Fonts/<family>_<n>.ecf per (set, size)
// with n = set index x size count + size index, and the glyph pages
// OUTDIR/ImagesFonts/<family>_<n>_<page>.png (at most 2 a font; white, coverage in
// alpha, 1 pixel of clear padding around every glyph).
//  - Point size p of the set for screen height H is rendered at p x H / 1080 pixels (the
//    FreeType character size in 26.6 units, rounded, at 72 dpi), loaded with FreeType's
//    default hinting and rendered in its normal anti-aliased mode. Advances, offsets,
//    line heights and the 'kern' pairs (FT_Get_Kerning, FT_KERNING_DEFAULT) are in those
//    pixels; the vertical advance is 0; the starting line height is the line height.
//  - RANGES: comma-separated code points or LOW-HIGH ranges, decimal or 0x hexadecimal,
//    in U+0001-FFFE without surrogates, at most 4096 characters; default
//    0x20-0x7E,0xA0-0xFF. Characters the font has no glyph for are left out; the
//    fallback character must have one.
//  - Everything is built in memory, read back through the engine's readers (the pages
//    through the PNG decoder) and compared with FreeType's bitmaps before any file is
//    written. One summary line; exit 0, 1 with a message for a failure, 2 for bad
//    arguments.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/font_file.h"
#include "render/font_file_writer.h"
#include "tools/assetio/assetio.h"

namespace {

// Counted over distinct code points, so overlapping ranges do not use up the limit twice.
constexpr size_t kMaxChars = 4096;
constexpr int64_t kMaxSetHeight = 16384;
constexpr int64_t kMaxPointSize = 1000;

// Returns the exit code as well as printing, so a caller can report and leave in one statement.
int usage(const std::string& why) {
  std::fprintf(stderr,
               "fontgen: %s\n"
               "usage: fontgen --ttf FILE [--family NAME] --sets H,... --sizes P,... [--chars RANGES]\n"
               "               [--fallback CODE] [--page-size N] OUTDIR\n",
               why.c_str());
  return 2;
}

int failure(const std::string& why) {
  std::fprintf(stderr, "fontgen: %s\n", why.c_str());
  return 1;
}

struct Options {
  std::string ttf;
  std::string family = "QuixExt";
  std::vector<int64_t> sets;
  std::vector<int64_t> sizes;
  std::vector<uint32_t> chars;
  uint32_t fallback = '?';
  int32_t pageSize = 1024;
  std::string outDir;
};

// Collects the items in a set, so the result is in ascending order without duplicates whatever
// order they were typed in: "0x41,0x30-0x32,0x31" gives 0x30, 0x31, 0x32, 0x41. The default ranges
// give 95 + 96 = 191 characters. One bad item refuses the whole text.
bool parseChars(const std::string& text, std::vector<uint32_t>* chars) {
  std::set<uint32_t> all;
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma, find returns npos, the largest size_t, and min turns it into the
    // end of the text. The last item then sets start to size + 1, which ends the loop.
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    int64_t low, high;
    if (dash == std::string::npos) {
      if (!assetioParseInt(item, 1, 0xFFFE, &low)) return false;
      high = low;
    } else if (!assetioParseInt(item.substr(0, dash), 1, 0xFFFE, &low) || !assetioParseInt(item.substr(dash + 1), 1, 0xFFFE, &high) || low > high) {
      return false;
    }
    for (int64_t c = low; c <= high; ++c) {
      // A range that merely crosses the surrogates is refused as a whole, not trimmed.
      if (c >= 0xD800 && c <= 0xDFFF) return false;
      all.insert(static_cast<uint32_t>(c));
      // Checked on each insertion, so a huge range stops soon after passing the limit.
      if (all.size() > kMaxChars) return false;
    }
    start = comma + 1;
  }
  chars->assign(all.begin(), all.end());
  return !chars->empty();
}

// Returns 0 when parsed, else the exit code of a usage error (already reported).
int parseOptions(int argc, char** argv, Options* o) {
  std::string chars = "0x20-0x7E,0xA0-0xFF";
  bool haveSets = false, haveSizes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that comes last without its value fails its own test and falls through to the
    // branch for words starting with '-', which reports it.
    const bool hasValue = i + 1 < argc;
    int64_t v;
    if (a == "--ttf" && hasValue) {
      o->ttf = argv[++i];
    } else if (a == "--family" && hasValue) {
      o->family = argv[++i];
      if (!assetioPlainName(o->family)) return usage("the family must be 1-63 letters, digits, '_' or '-'");
    } else if (a == "--sets" && hasValue) {
      if (!assetioParseIntList(argv[++i], 1, kMaxSetHeight, 16, &o->sets)) return usage("--sets takes 1-16 different heights of 1-16384 pixels");
      haveSets = true;
    } else if (a == "--sizes" && hasValue) {
      if (!assetioParseIntList(argv[++i], 1, kMaxPointSize, 32, &o->sizes)) return usage("--sizes takes 1-32 different point sizes of 1-1000");
      haveSizes = true;
    } else if (a == "--chars" && hasValue) {
      chars = argv[++i];
    } else if (a == "--fallback" && hasValue) {
      if (!assetioParseInt(argv[++i], 1, 0xFFFE, &v)) return usage("--fallback takes a code point in U+0001-FFFE");
      o->fallback = static_cast<uint32_t>(v);
    } else if (a == "--page-size" && hasValue) {
      if (!assetioParseInt(argv[++i], 16, 8192, &v)) return usage("--page-size takes 16-8192 pixels");
      o->pageSize = static_cast<int32_t>(v);
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option or missing value: " + a);
    } else if (o->outDir.empty()) {
      o->outDir = a;
    } else {
      return usage("one output folder only");
    }
  }
  if (o->ttf.empty()) return usage("--ttf is needed");
  if (!haveSets || !haveSizes) return usage("--sets and --sizes are needed");
  if (o->outDir.empty()) return usage("the output folder is needed");
  // Parsed after the loop so that the default ranges and a given --chars take the same path.
  if (!parseChars(chars, &o->chars)) return usage("--chars takes code points or LOW-HIGH ranges in U+0001-FFFE, no surrogates, at most 4096");
  // This shows only that the character was asked for; renderFont checks that the font really has a
  // glyph for it.
  if (std::find(o->chars.begin(), o->chars.end(), o->fallback) == o->chars.end()) return usage("the fallback character is not among --chars");
  return 0;
}

// One glyph as FreeType rendered it.
struct SourceGlyph {
  uint32_t code = 0;
  // FreeType's own glyph number, kept because the kerning lookup takes glyph numbers and not code
  // points.
  FT_UInt index = 0;
  // Whole pixels: left runs from the pen position to the first column, top from the baseline up to
  // the first row.
  int32_t left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage; // width x rows
  int32_t x = 0, y = 0;          // where it lies on its page
  int32_t page = 0;
};

// Keeps FreeType's bitmaps beside the encoded results, so that verifyFont can compare the two and
// main can write the files later without rendering again. pages and pngs share their index.
struct BuiltFont {
  std::string name;
  std::vector<SourceGlyph> sources;
  std::vector<AssetImage> pages;
  std::vector<std::vector<uint8_t>> pngs;
  std::vector<uint8_t> image; // .ecf
  size_t kerningPairs = 0;
};

// Works in passes over one list of glyphs: render, pack, copy to the pages, kern, encode. The size
// set on the face is shared state: metrics, bitmaps and kerning are all taken at that size, so
// they must be read before the next call changes it.
bool renderFont(FT_Face face, double pixels, const Options& o, const std::string& name, BuiltFont* out, std::string* error) {
  out->name = name;
  // 26.6 fixed point counts 64ths of a pixel, and at 72 dpi a point is a pixel. Size 16 in the set
  // for height 224 is 3.3185 pixels, which becomes 212 units.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(pixels * 64.0));
  // A tiny size can round to 0 units and is refused here: 1 point for height 1 is 0.06 units. The
  // width argument 0 means the same as the height.
  if (size < 1 || FT_Set_Char_Size(face, 0, size, 72, 72)) {
    *error = name + ": FreeType cannot set " + std::to_string(pixels) + " pixels";
    return false;
  }
  const double ascender = face->size->metrics.ascender / 64.0;
  FontWriterFont model;
  model.name = name;
  model.lineHeight = static_cast<float>(face->size->metrics.height / 64.0);
  model.startLineHeight = model.lineHeight;
  model.fallback = static_cast<uint16_t>(o.fallback);

  for (const uint32_t code : o.chars) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Glyph 0 stands for a missing character, so the character is left out of the font.
    if (!index) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER)) {
      *error = name + ": FreeType cannot render U+" + std::to_string(code);
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    // A blank glyph such as a space may have no bitmap at all, so the pixel format counts only
    // where there are pixels.
    if (b.width > 0 && b.rows > 0 && b.pixel_mode != FT_PIXEL_MODE_GRAY) {
      *error = name + ": a glyph is not an 8-bit coverage bitmap (bitmap-only fonts are not taken)";
      return false;
    }
    // The face has one glyph slot, which the next load overwrites, so everything needed later is
    // copied out here.
    SourceGlyph g;
    g.code = code;
    g.index = index;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int32_t>(b.width);
    g.rows = static_cast<int32_t>(b.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    // FreeType's row pitch can differ from the width, so rows are copied one at a time into a
    // tight array. Later lookups rely on y * width + x.
    for (int32_t y = 0; y < g.rows; ++y) std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.width, b.buffer + static_cast<ptrdiff_t>(y) * b.pitch, g.width);
    FontWriterGlyph w;
    w.code = code;
    w.advanceX = static_cast<float>(slot->advance.x / 64.0);
    w.offsetX = static_cast<float>(g.left);
    // Turns FreeType's upward distance from the baseline into a downward distance from the
    // ascender line: with an ascender of 15 and a top of 12, the bitmap starts 3 pixels down.
    w.offsetY = static_cast<float>(ascender - g.top);
    // Both lists grow together, so index i names the same glyph in each; the page and kerning
    // passes depend on it. The move comes after the last use of g.
    out->sources.push_back(std::move(g));
    model.glyphs.push_back(w);
  }
  if (std::none_of(out->sources.begin(), out->sources.end(), [&](const SourceGlyph& g) { return g.code == o.fallback; })) {
    *error = name + ": the font has no glyph for the fallback character";
    return false;
  }

  // 1 pixel of clear padding on every side: cells of (w + 1) x (h + 1) from (1, 1).
  std::vector<AssetRect> cells;
  // A blank glyph still gets an entry, an empty one, so that places[i] keeps matching sources[i].
  for (const SourceGlyph& g : out->sources) cells.push_back(g.width && g.rows ? AssetRect{g.width + 1, g.rows + 1} : AssetRect{});
  std::vector<AssetPlacement> places;
  int32_t pageCount = 0;
  // Each cell carries its padding on the right and bottom, and the shift by 1 below adds it on the
  // left and top. Packing into pageSize - 1 leaves room for that shift: on a 1024 page the cells
  // end by 1023, so the last glyph column is at most 1022 and column 1023 stays clear.
  if (!assetioPack(cells, o.pageSize - 1, FONT_MAX_PAGES, &places, &pageCount)) {
    *error = name + ": the glyphs do not fit two pages of " + std::to_string(o.pageSize) + " pixels";
    return false;
  }
  out->pages.assign(static_cast<size_t>(pageCount), AssetImage{});
  for (int32_t p = 0; p < pageCount; ++p) {
    AssetImage& page = out->pages[p];
    page.width = page.height = o.pageSize;
    page.rgba.assign(static_cast<size_t>(o.pageSize) * o.pageSize * 4, 0);
    // Clear texels are white too, so blending neighbouring texels at a glyph's edge changes the
    // alpha and not the colour.
    for (size_t i = 0; i < page.rgba.size(); i += 4) page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
    // Must match the PNG name that main builds from the font name and page number.
    model.pages.push_back(name + "_" + std::to_string(p));
  }
  const float side = static_cast<float>(o.pageSize);
  for (size_t i = 0; i < out->sources.size(); ++i) {
    SourceGlyph& g = out->sources[i];
    FontWriterGlyph& w = model.glyphs[i];
    // A blank glyph takes no space on a page but keeps the code, advance and offsets set earlier.
    if (!g.width || !g.rows) continue;
    g.page = places[i].page;
    g.x = places[i].x + 1;
    g.y = places[i].y + 1;
    for (int32_t y = 0; y < g.rows; ++y) {
      for (int32_t x = 0; x < g.width; ++x) out->pages[g.page].at(g.x + x, g.y + y)[3] = g.coverage[static_cast<size_t>(y) * g.width + x];
    }
    w.width = static_cast<float>(g.width);
    w.height = static_cast<float>(g.rows);
    w.page = g.page;
    // The uv values lie on texel edges, not centres: a glyph 10 wide at x = 1 on a 1024 page runs
    // from 1/1024 to 11/1024. verifyFont multiplies them back to whole pixels.
    w.u0 = static_cast<float>(g.x) / side;
    w.v0 = static_cast<float>(g.y) / side;
    w.u1 = static_cast<float>(g.x + g.width) / side;
    w.v1 = static_cast<float>(g.y + g.rows) / side;
  }

  if (FT_HAS_KERNING(face)) {
    for (size_t i = 0; i < out->sources.size(); ++i) {
      // Tries every ordered pair, since kerning depends on which glyph comes first; 191 glyphs
      // mean 36481 lookups. The adjustment is stored with the right-hand glyph under the code of
      // the one before it.
      for (const SourceGlyph& previous : out->sources) {
        FT_Vector k{};
        if (FT_Get_Kerning(face, previous.index, out->sources[i].index, FT_KERNING_DEFAULT, &k)) continue;
        if (k.x == 0 && k.y == 0) continue;
        model.glyphs[i].kerning.push_back({previous.code, static_cast<float>(k.x / 64.0), static_cast<float>(k.y / 64.0)});
        ++out->kerningPairs;
      }
    }
  }

  for (const AssetImage& page : out->pages) {
    out->pngs.emplace_back();
    if (!assetioEncodePng(page, &out->pngs.back(), error)) return false;
  }
  if (!fontWriterBuildFont(model, &out->image, error)) {
    *error = name + ": " + *error;
    return false;
  }
  return true;
}

// The font as the engine reads it back, against FreeType's own bitmaps and metrics.
bool verifyFont(const BuiltFont& f, std::string* error) {
  char reason[160];
  FontView v;
  if (!fontFileView(f.image.data(), f.image.size(), &v, reason, sizeof reason)) {
    *error = f.name + ".ecf is refused by the engine's reader: " + reason;
    return false;
  }
  if (v.glyphCount != static_cast<int32_t>(f.sources.size()) || v.pageCount != static_cast<int32_t>(f.pngs.size())) {
    *error = f.name + ": the glyph or page count read back differs";
    return false;
  }
  std::vector<AssetImage> pages(f.pngs.size());
  for (size_t p = 0; p < f.pngs.size(); ++p) {
    // 8192 is also the largest --page-size accepted.
    if (!assetioDecodePng(f.pngs[p], 8192, &pages[p], error)) {
      *error = f.name + ": page " + std::to_string(p) + " does not decode: " + *error;
      return false;
    }
  }
  for (const SourceGlyph& s : f.sources) {
    const int32_t index = fontFileFindGlyph(v, s.code);
    if (index < 0) {
      *error = f.name + ": glyph U+" + std::to_string(s.code) + " is not found";
      return false;
    }
    const FontGlyph g = fontFileGlyph(v, index);
    // These are whole pixel counts, small enough for a float to hold exactly, so comparing without
    // a tolerance is right.
    if (g.width != static_cast<float>(s.width) || g.height != static_cast<float>(s.rows) || g.offsetX != static_cast<float>(s.left)) {
      *error = f.name + ": glyph U+" + std::to_string(s.code) + " reads back with other metrics";
      return false;
    }
    if (!s.width || !s.rows) continue;
    const AssetImage& page = pages[g.page];
    // The uv rectangle lies on the texel edges of the stored glyph.
    const int32_t x0 = static_cast<int32_t>(std::lround(g.u0 * page.width)), y0 = static_cast<int32_t>(std::lround(g.v0 * page.height));
    const int32_t x1 = static_cast<int32_t>(std::lround(g.u1 * page.width)), y1 = static_cast<int32_t>(std::lround(g.v1 * page.height));
    // Besides matching the size, this keeps the glyph at least one pixel inside the page, so the
    // loops below can step one pixel beyond it on each side.
    if (x1 - x0 != s.width || y1 - y0 != s.rows || x0 < 1 || y0 < 1 || x1 >= page.width || y1 >= page.height) {
      *error = f.name + ": glyph U+" + std::to_string(s.code) + " has a uv rectangle off its texels";
      return false;
    }
    // Covers the glyph and the ring around it: a 10 x 12 glyph has 12 x 14 = 168 pixels checked.
    // Inside, alpha must equal the coverage; on the ring it must be 0.
    for (int32_t y = y0 - 1; y <= y1; ++y) {
      for (int32_t x = x0 - 1; x <= x1; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        const uint8_t* px = page.at(x, y);
        const uint8_t want = inside ? s.coverage[static_cast<size_t>(y - y0) * s.width + (x - x0)] : 0;
        if (px[3] != want || px[0] != 255 || px[1] != 255 || px[2] != 255) {
          *error = f.name + ": glyph U+" + std::to_string(s.code) + (inside ? " differs from FreeType's bitmap" : " has no clear padding");
          return false;
        }
      }
    }
  }
  return true;
}

} // namespace

// Builds and verifies every font and the family file in memory first, then writes, so a font that
// cannot be built leaves the output folder untouched.
int main(int argc, char** argv) {
  Options o;
  if (const int bad = parseOptions(argc, argv, &o)) return bad;
  // The pages are read back one at a time with the engine's decoder.
  std::string memoryError;
  if (!assetioMemoryUp(o.pageSize, &memoryError)) return failure(memoryError);

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return failure("FreeType cannot start");
  // Covers the early returns below; face stays null until a font is opened, and then just the
  // library is released.
  struct Release {
    FT_Library library;
    FT_Face face = nullptr;
    ~Release() {
      if (face) FT_Done_Face(face);
      FT_Done_FreeType(library);
    }
  } release{library};
  std::vector<uint8_t> ttf;
  std::string error;
  if (!assetioReadFile(o.ttf, &ttf, &error)) return failure(error);
  // The order matters: the character map and the scalable test need an open face, and || stops at
  // the first failure. Index 0 takes the first face in the file.
  if (FT_New_Memory_Face(library, ttf.data(), static_cast<FT_Long>(ttf.size()), 0, &release.face) ||
      FT_Select_Charmap(release.face, FT_ENCODING_UNICODE) || !FT_IS_SCALABLE(release.face)) {
    return failure(o.ttf + ": not a scalable font with a Unicode character map");
  }

  FontWriterFamily family;
  family.familyName = o.family;
  family.baseName = o.family;
  for (const int64_t p : o.sizes) family.pointSizes.push_back(static_cast<uint32_t>(p));
  std::vector<BuiltFont> fonts;
  size_t glyphs = 0, pairs = 0, pages = 0;
  for (size_t s = 0; s < o.sets.size(); ++s) {
    FontWriterSet set;
    set.targetHeight = static_cast<uint32_t>(o.sets[s]);
    for (size_t i = 0; i < o.sizes.size(); ++i) {
      // Numbers run through the sizes of one set before the next: with sets 224,1080 and sizes
      // 12,16,24,32, size 24 of the second set is 1 x 4 + 2 = 6.
      const uint32_t number = static_cast<uint32_t>(s * o.sizes.size() + i);
      set.fontNumbers.push_back(number);
      fonts.emplace_back();
      const double pixels = static_cast<double>(o.sizes[i]) * static_cast<double>(o.sets[s]) / 1080.0;
      if (!renderFont(release.face, pixels, o, o.family + "_" + std::to_string(number), &fonts.back(), &error)) return failure(error);
      if (!verifyFont(fonts.back(), &error)) return failure(error);
      glyphs += fonts.back().sources.size();
      pairs += fonts.back().kerningPairs;
      pages += fonts.back().pngs.size();
    }
    family.sets.push_back(set);
  }
  std::vector<uint8_t> familyImage;
  if (!fontWriterBuildFamily(family, &familyImage, &error)) return failure(error);
  FontFamilyView view;
  char reason[160];
  // The family file gets the same read-back through the engine's reader as the fonts, still before
  // anything is written.
  if (!fontFamilyFileView(familyImage.data(), familyImage.size(), &view, reason, sizeof reason)) {
    return failure(o.family + ".eff is refused by the engine's reader: " + reason);
  }

  const std::filesystem::path fontDir = std::filesystem::path(o.outDir) / "Fonts";
  const std::filesystem::path pageDir = std::filesystem::path(o.outDir) / "ImagesFonts";
  std::error_code ec;
  // The error_code overloads do not throw on a file system error, and a folder that already exists
  // is no error. Each write below is checked on its own.
  std::filesystem::create_directories(fontDir, ec);
  std::filesystem::create_directories(pageDir, ec);
  if (!assetioWriteFile((fontDir / (o.family + ".eff")).string(), familyImage, &error)) return failure(error);
  for (const BuiltFont& f : fonts) {
    if (!assetioWriteFile((fontDir / (f.name + ".ecf")).string(), f.image, &error)) return failure(error);
    for (size_t p = 0; p < f.pngs.size(); ++p) {
      if (!assetioWriteFile((pageDir / (f.name + "_" + std::to_string(p) + ".png")).string(), f.pngs[p], &error)) return failure(error);
    }
  }
  std::printf("fontgen: %s: %zu fonts (%zu sets x %zu sizes), %zu glyphs, %zu kerning pairs, %zu pages -> %s\n", o.family.c_str(),
              fonts.size(), o.sets.size(), o.sizes.size(), glyphs, pairs, pages, o.outDir.c_str());
  return 0;
}

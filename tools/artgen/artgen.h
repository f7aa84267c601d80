// artgen: placeholder art drawn by code, written as RGBA PNG files (libpng), one per
// image, for the atlas packer and the package.
//
//   artgen [--font TTF] [--bold TTF] [--mono TTF] LIST OUTDIR
//
// Each image is a labelled shape in its own colour on a transparent background. Labels
// are set with FreeType in DejaVu Sans (--font), banner glyphs in DejaVu Sans Bold
// (--bold), the grid font in DejaVu Sans Mono (--mono); the defaults are Debian's
// fonts-dejavu-core files.
//
// List lines (a '#' that starts a word and stands alone starts a comment; words in double
// quotes may hold spaces, with \n for a line break):
//
//   suffix TEXT                  appended to the names of the images that follow (the
//                                canvas's size suffix, "_224"); "suffix none" ends it
//   NAME W H [options]           one image of W x H pixels, NAME + suffix + ".png"
//   flipbook NAME N W H [options] [step DX DY]
//                                N frames NAME1 .. NAMEN; frame k has its shape moved by
//                                (k - 1)(DX, DY) and drawn brighter as k grows
//   + SHAPE [options]            one more shape on the image (or on every frame) above
//   glyphs PATTERN CHARS W H [#colour]
//                                one image per character of CHARS (letters and digits),
//                                named PATTERN with its one %c replaced, holding the
//                                character drawn large with an outline (banner letters)
//   fontgrid NAME FIRST COUNT CELL #colour #colour
//                                COUNT cells of CELL x CELL pixels in a row for the codes
//                                FIRST .. FIRST + COUNT - 1, in two rows of the two
//                                colours (the grid font)
//   actorset SET W H SHAPE       the size and shape of the images of an actors.txt set
//   actors PATH                  one image per art type, animation and frame of the
//                                actors file at PATH (relative to the list), named
//                                type<art>-anim<number>-<frame>; every set it uses
//                                needs an actorset line before
//
// Options of image, flipbook and + lines, any order:
//   SHAPE         box (default), round, ellipse, diamond, outline, figure, none
//   #RRGGBB[AA]   its colour (default: derived from the name, the same every run)
//   "LABEL"       its text in printable ASCII (default: the name without suffix on
//                 images, with the frame number on flipbooks, none on + lines; ""
//                 for none)
//   at X Y W H    the shape's rectangle (default: the whole image); it must lie inside
//   repeat N DX DY   the shape N times, each (DX, DY) further
//
// Actor images put the figure in the upper half, its feet on the centre line (the HD
// layer centres an actor's image on its feet), facing right (mirroring turns it).
// Names are 1-63 letters, digits, '_' or '-' with the suffix, and no two may hash alike
// (nameHash folds case). Sizes are 1 to 4096 pixels a side.
//
// The same list and fonts give the same bytes. Every file is written into a temporary
// folder that replaces OUTDIR only when all are written; a bad line fails with
// "file:line: reason" and exit 1, leaving OUTDIR as it was.
//
// [SECTION] List     ArtImage, artgenParse
// [SECTION] Draw     ClArtFonts, artgenDraw
// [SECTION] Files    artgenEncodePng, artgenMain
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace artgen {

inline constexpr int32_t ARTGEN_MAX_SIDE = 4096;
inline constexpr size_t ARTGEN_MAX_LIST_BYTES = 4u << 20;
inline constexpr size_t ARTGEN_MAX_IMAGES = 65536;

// [SECTION] List

struct ArtColour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const ArtColour&) const = default;
};

enum class ArtShapeKind { None, Box, Round, Ellipse, Diamond, Outline, Figure };

struct ArtRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

struct ArtShape {
  ArtShapeKind kind = ArtShapeKind::Box;
  ArtRect rect;
  ArtColour colour;
  std::string label;  // empty: none
  int32_t pose = 0;   // figures: how far the arm reaches (the animation frame)
};

enum class ArtImageKind { Shapes, Glyph, FontGrid };

struct ArtImage {
  int line = 0;        // list line, for messages
  std::string name;    // with the suffix, without ".png"
  int32_t width = 0, height = 0;
  ArtImageKind kind = ArtImageKind::Shapes;
  std::vector<ArtShape> shapes;  // Shapes: drawn in order
  char glyph = 0;                // Glyph: the character
  ArtColour colour;              // Glyph: its colour
  uint32_t first = 0, count = 0, cell = 0;  // FontGrid
  ArtColour rows[2];                        // FontGrid: the two rows' colours
};

struct ArtList {
  std::vector<ArtImage> images;
};

// The colour of a name: a hue, saturation and value taken from the name's hash, so that
// names differ in colour and a name keeps its colour.
ArtColour artgenColourOf(const std::string& name);

// Parses list text; `file` names it in messages and anchors relative actors paths (the
// actors file is read from disk). false with error "file:line: reason" (an actors file's
// own faults come with its name and line).
bool artgenParse(const std::string& text, const std::string& file, ArtList& out, std::string& error);

// [SECTION] Draw

struct ArtPixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, straight (not premultiplied) alpha
};

// The three FreeType faces. Open once, draw many.
class ClArtFonts {
public:
  ClArtFonts();
  ~ClArtFonts();
  ClArtFonts(const ClArtFonts&) = delete;
  ClArtFonts& operator=(const ClArtFonts&) = delete;
  // false with error naming the file that FreeType cannot open.
  bool open(const std::string& sans, const std::string& bold, const std::string& mono, std::string& error);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

private:
  std::unique_ptr<Impl> impl_;
};

// Draws one image. false with error when a glyph is missing from its font.
bool artgenDraw(const ArtImage& image, const ClArtFonts& fonts, ArtPixels& out, std::string& error);

// [SECTION] Files

// The PNG image (8-bit RGBA, no time or text chunks) of pixels. false with error.
bool artgenEncodePng(const ArtPixels& pixels, std::vector<uint8_t>& png, std::string& error);

// Command line: returns the exit code (0 written, 1 a failure with its message on
// stderr, 2 bad arguments).
int artgenMain(int argc, const char* const* argv);

}  // namespace artgen

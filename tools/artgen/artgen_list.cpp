// artgen: the list reader, with the actors file expanded through cartgen's parser.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "foundation/text/name_hash.h"
#include "tools/artgen/artgen.h"
#include "tools/artgen/artgen_internal.h"
#include "tools/cartgen/cartgen.h"
#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_words.h"

namespace artgen {

namespace {

using toolsupport::ToolLine;
using toolsupport::ToolWord;

// Counts the suffix too, since claim() measures the finished name and not the word in the list.
constexpr size_t kMaxNameChars = 63;
constexpr int32_t kMaxRepeat = 256;
constexpr int32_t kMaxFrames = 99;
constexpr size_t kMaxActorsBytes = 1u << 20;

bool nameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Reads a plain decimal number with an optional minus; an empty text, a lone "-", a plus sign or a
// blank fails. out is written on success alone, so a caller's default survives a bad word.
bool parseInt(const std::string& text, int32_t min, int32_t max, int32_t& out) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // At most 10 characters, sign included, keeps the value far inside long long, so stoll below
  // can't throw for range.
  if (i == text.size() || text.size() > 10) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  const long long v = std::stoll(text);
  if (v < min || v > max) return false;
  out = int32_t(v);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes #RRGGBB or #RRGGBBAA, in either case of hex digit, and leaves out alone on failure.
// "#FF8000" gives 255, 128, 0 and keeps the preset alpha of 255, because the loop runs three times
// for 7 characters and four times for 9.
bool parseColour(const std::string& text, ArtColour& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  uint8_t v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int hi = hexDigit(text[1 + i * 2]), lo = hexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    v[i] = uint8_t(hi * 16 + lo);
  }
  out = ArtColour{v[0], v[1], v[2], v[3]};
  return true;
}

// Exact, lower-case match. The empty result lets options() go on to try the word as at, repeat or
// step.
std::optional<ArtShapeKind> shapeKind(const std::string& w) {
  if (w == "box") return ArtShapeKind::Box;
  if (w == "round") return ArtShapeKind::Round;
  if (w == "ellipse") return ArtShapeKind::Ellipse;
  if (w == "diamond") return ArtShapeKind::Diamond;
  if (w == "outline") return ArtShapeKind::Outline;
  if (w == "figure") return ArtShapeKind::Figure;
  if (w == "none") return ArtShapeKind::None;
  return std::nullopt;
}

// Spreads each input bit over the whole word, so that names with close hashes still get unlike
// colours. Each step can be undone, so two different hashes never mix to the same value.
uint32_t mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// What the options of an image, flipbook or + line give.
struct ShapeOptions {
  std::optional<ArtShapeKind> kind;
  std::optional<ArtColour> colour;
  std::optional<std::string> label;
  std::optional<ArtRect> rect;
  int32_t repeat = 1, repeatDx = 0, repeatDy = 0;
  int32_t stepDx = 0, stepDy = 0;
  bool stepGiven = false;
};

// What an actorset line stores under its set name, for a later actors line to size and shape its
// images.
struct ActorSetSize {
  int32_t width = 0, height = 0;
  ArtShapeKind kind = ArtShapeKind::Box;
};

// Turns the split lines into images, one call of line() per line, in list order. Order matters
// because four things carry over between lines: the current suffix, the names already taken, the
// actor set sizes, and the group of images that a + line adds to. The first failure is meant to
// end the parse, as images made before it stay in out_. The parser holds references to the file
// name, the list and the error text, so these must outlive it.
class ListParser {
public:
  ListParser(const std::string& file, ArtList& out, std::string& error) : file_(file), out_(out), error_(error) {}

  // Needs a line with at least one word. The keywords are compared before anything is taken as an
  // image, so an image line can't use one of them as its name; any other first word is read as
  // NAME W H.
  bool line(const ToolLine& l) {
    line_ = l.number;
    words_ = &l.words;
    if (l.words[0].quoted) return fail("a line starts with a name or a keyword, not a quoted word");
    const std::string& head = word(0);
    if (head == "suffix") return suffix();
    if (head == "flipbook") return flipbook();
    if (head == "+") return addShape();
    if (head == "glyphs") return glyphs();
    if (head == "fontgrid") return fontgrid();
    if (head == "actorset") return actorset();
    if (head == "actors") return actors();
    return image();
  }

private:
  // Returns false so that a check can set the message and leave in one statement.
  bool fail(const std::string& what) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }
  size_t count() const { return words_->size(); }
  const std::string& word(size_t i) const { return (*words_)[i].text; }
  bool quoted(size_t i) const { return (*words_)[i].quoted; }

  // Reads the words i and i + 1 as width and height. The limit in the messages is written out by
  // hand, so a change of ARTGEN_MAX_SIDE needs them changed too.
  bool size(size_t i, int32_t& w, int32_t& h) {
    if (i + 1 >= count()) return fail("a width and a height are needed");
    if (!parseInt(word(i), 1, ARTGEN_MAX_SIDE, w)) return fail("bad width " + word(i) + " (1 to 4096)");
    if (!parseInt(word(i + 1), 1, ARTGEN_MAX_SIDE, h)) return fail("bad height " + word(i + 1) + " (1 to 4096)");
    return true;
  }

  // Name checks and registration; the suffix is added here.
  bool claim(const std::string& base, std::string& name) {
    name = base + suffix_;
    if (base.empty() || name.size() > kMaxNameChars || !std::all_of(name.begin(), name.end(), nameChar)) {
      return fail("name '" + name + "' is not 1-63 letters, digits, '_' or '-'");
    }
    // Uniqueness is tested on the hash and not on the text, so two different names with one hash
    // are refused as well. The map keeps the line that came first, for the message.
    const int32_t h = nameHash(name.c_str());
    const auto [it, fresh] = names_.emplace(h, line_);
    if (!fresh) return fail("name '" + name + "' hashes like a name of line " + std::to_string(it->second) + " (same name, or differs only in case?)");
    if (out_.images.size() >= ARTGEN_MAX_IMAGES) return fail("more than 65536 images");
    return true;
  }

  // Reads words from index from to the end of the line, in any order. allowStep is false for a
  // plain image, which has no frames to step through.
  bool options(size_t from, bool allowStep, ShapeOptions& o) {
    for (size_t i = from; i < count(); ++i) {
      const std::string& w = word(i);
      // Tested before the other cases, so a quoted "box" or "#12" is a label and not a shape or a
      // colour.
      if (quoted(i)) {
        if (o.label) return fail("two labels");
        for (char c : w) {
          // A newline may stay because it breaks the label into lines. Bytes above 126 are refused
          // whether char is signed (negative, below 32) or unsigned.
          if (c != '\n' && (c < 32 || c > 126)) return fail("a label holds a character other than printable ASCII");
        }
        o.label = w;
      } else if (!w.empty() && w[0] == '#') {
        ArtColour c;
        if (!parseColour(w, c)) return fail("bad colour " + w + " (#RRGGBB or #RRGGBBAA)");
        if (o.colour) return fail("two colours");
        o.colour = c;
      } else if (auto k = shapeKind(w)) {
        if (o.kind) return fail("two shapes");
        o.kind = k;
      } else if (w == "at") {
        // The last number is word i + 4, so it must lie below count(). In "coin 32 32 at 4 4 24
        // 24" the word at is index 3 of 8, and 3 + 4 = 7 just fits.
        if (i + 4 >= count()) return fail("at needs X Y W H");
        ArtRect r;
        if (!parseInt(word(i + 1), 0, ARTGEN_MAX_SIDE, r.x) || !parseInt(word(i + 2), 0, ARTGEN_MAX_SIDE, r.y) ||
            !parseInt(word(i + 3), 1, ARTGEN_MAX_SIDE, r.w) || !parseInt(word(i + 4), 1, ARTGEN_MAX_SIDE, r.h)) {
          return fail("bad at " + word(i + 1) + " " + word(i + 2) + " " + word(i + 3) + " " + word(i + 4) +
                      " (X, Y from 0, W, H from 1, at most 4096)");
        }
        o.rect = r;
        // Skips the four numbers; the loop's own ++i then steps past the last of them. repeat and
        // step do the same with three and two.
        i += 4;
      } else if (w == "repeat") {
        if (i + 3 >= count()) return fail("repeat needs N DX DY");
        if (!parseInt(word(i + 1), 1, kMaxRepeat, o.repeat)) return fail("bad repeat count " + word(i + 1) + " (1 to 256)");
        if (!parseInt(word(i + 2), -ARTGEN_MAX_SIDE, ARTGEN_MAX_SIDE, o.repeatDx) ||
            !parseInt(word(i + 3), -ARTGEN_MAX_SIDE, ARTGEN_MAX_SIDE, o.repeatDy)) {
          return fail("bad repeat offset " + word(i + 2) + " " + word(i + 3));
        }
        i += 3;
      } else if (w == "step") {
        if (!allowStep) return fail("step is for flipbook and + lines");
        if (i + 2 >= count()) return fail("step needs DX DY");
        if (!parseInt(word(i + 1), -ARTGEN_MAX_SIDE, ARTGEN_MAX_SIDE, o.stepDx) ||
            !parseInt(word(i + 2), -ARTGEN_MAX_SIDE, ARTGEN_MAX_SIDE, o.stepDy)) {
          return fail("bad step " + word(i + 1) + " " + word(i + 2));
        }
        o.stepGiven = true;
        i += 2;
      } else {
        return fail("unknown word '" + w + "' (a shape, #colour, \"label\", at, repeat or step)");
      }
    }
    return true;
  }

  // The shapes of one options set on an image of w x h, moved by (dx, dy).
  bool shapes(const ShapeOptions& o, ArtShapeKind kind, ArtColour colour, const std::string& label, int32_t w,
              int32_t h, int32_t dx, int32_t dy, std::vector<ArtShape>& into) {
    // Without at the shape covers the whole image, so a repeat offset or step other than zero then
    // fails the check below: even one pixel pushes it over the edge.
    const ArtRect base = o.rect ? *o.rect : ArtRect{0, 0, w, h};
    for (int32_t k = 0; k < o.repeat; ++k) {
      ArtShape s;
      s.kind = kind;
      s.colour = colour;
      s.label = label;
      s.rect = base;
      s.rect.x += dx + k * o.repeatDx;
      s.rect.y += dy + k * o.repeatDy;
      // A shape may touch the right and bottom edges but not cross them. With a 32 pixel wide
      // image, "at 0 0 8 8 repeat 4 8 0" puts copies at x 0, 8, 16 and 24, and 24 + 8 = 32 passes;
      // a fifth copy at 32 would end at 40 and fail.
      if (s.rect.x < 0 || s.rect.y < 0 || int64_t(s.rect.x) + s.rect.w > w || int64_t(s.rect.y) + s.rect.h > h) {
        return fail("a shape at " + std::to_string(s.rect.x) + " " + std::to_string(s.rect.y) + " " +
                    std::to_string(s.rect.w) + " " + std::to_string(s.rect.h) + " leaves the " + std::to_string(w) +
                    " x " + std::to_string(h) + " image");
      }
      into.push_back(std::move(s));
    }
    return true;
  }

  // Sets the ending that claim() adds to the names of all later lines, until the next suffix line.
  // The word none clears it, so it can't be a suffix itself. The group is left as it was, so a +
  // line may still follow.
  bool suffix() {
    if (count() != 2) return fail("suffix takes one word (or none)");
    const std::string& s = word(1);
    if (s == "none") {
      suffix_.clear();
      return true;
    }
    if (s.size() > 16 || !std::all_of(s.begin(), s.end(), nameChar)) return fail("bad suffix '" + s + "'");
    suffix_ = s;
    return true;
  }

  bool image() {
    if (count() < 3) return fail("an image line is NAME W H [options]");
    ArtImage img;
    img.line = line_;
    const std::string base = word(0);
    if (!claim(base, img.name) || !size(1, img.width, img.height)) return false;
    ShapeOptions o;
    if (!options(3, false, o)) return false;
    // Colour and default label come from the name before the suffix, so the same base name looks
    // the same under another suffix.
    const ArtColour colour = o.colour ? *o.colour : artgenColourOf(base);
    if (!shapes(o, o.kind.value_or(ArtShapeKind::Box), colour, o.label.value_or(base), img.width, img.height, 0, 0,
                img.shapes)) {
      return false;
    }
    // Taken before the push, while the size of the list is still the index this image will get.
    group_ = {out_.images.size(), 1};
    out_.images.push_back(std::move(img));
    return true;
  }

  // Makes one image per frame, numbered from 1 with the number before the suffix: "walk" with 3
  // frames and suffix "_b" gives walk1_b, walk2_b and walk3_b. Each of these is claimed
  // separately, so an image line that already made walk2_b causes a failure.
  bool flipbook() {
    if (count() < 5) return fail("flipbook needs NAME N W H [options]");
    const std::string base = word(1);
    int32_t frames = 0, w = 0, h = 0;
    if (!parseInt(word(2), 1, kMaxFrames, frames)) return fail("bad frame count " + word(2) + " (1 to 99)");
    if (!size(3, w, h)) return false;
    ShapeOptions o;
    if (!options(5, true, o)) return false;
    const ArtColour colour = o.colour ? *o.colour : artgenColourOf(base);
    const size_t first = out_.images.size();
    for (int32_t k = 1; k <= frames; ++k) {
      ArtImage img;
      img.line = line_;
      if (!claim(base + std::to_string(k), img.name)) return false;
      img.width = w;
      img.height = h;
      // Frames brighten evenly up to the full colour: with 4 frames the factors are 0.7, 0.8, 0.9
      // and 1.0. A single frame takes 1.0 directly, as the formula would divide by zero.
      const double bright = frames > 1 ? 0.7 + 0.3 * double(k - 1) / double(frames - 1) : 1.0;
      const std::string label = o.label ? *o.label : base + " " + std::to_string(k);
      // Frame 1 stays at the given place and each later frame moves one step further, so with step
      // 2 0 frame 4 is shifted by 6. The bounds check in shapes() covers each frame's moved
      // position.
      if (!shapes(o, o.kind.value_or(ArtShapeKind::Box), artShade(colour, bright), label, w, h, (k - 1) * o.stepDx,
                  (k - 1) * o.stepDy, img.shapes)) {
        return false;
      }
      out_.images.push_back(std::move(img));
    }
    group_ = {first, size_t(frames)};
    return true;
  }

  // Adds the shape to each image of the last image or flipbook line, after the shapes already
  // there. Several + lines in a row add to the same group, since this leaves group_ unchanged.
  bool addShape() {
    if (group_.count == 0) return fail("+ follows an image or flipbook line");
    if (count() < 2) return fail("+ needs a shape");
    ShapeOptions o;
    if (!options(1, true, o)) return false;
    if (!o.kind) return fail("+ needs a shape (box, round, ellipse, diamond, outline, figure, none)");
    for (size_t i = 0; i < group_.count; ++i) {
      ArtImage& img = out_.images[group_.first + i];
      // Without a colour of its own a shape takes a darker tone of the image's first.
      const ArtColour colour =
          o.colour ? *o.colour : img.shapes.empty() ? artgenColourOf(img.name) : artShade(img.shapes[0].colour, 0.6);
      // Counts from 0, so a step leaves the first frame's shape in place, as in flipbook().
      const int32_t k = int32_t(i);
      if (!shapes(o, *o.kind, colour, o.label.value_or(""), img.width, img.height, k * o.stepDx, k * o.stepDy,
                  img.shapes)) {
        return false;
      }
    }
    return true;
  }

  // Makes one glyph image per character of CHARS, putting the character in place of %c: pattern
  // "big_%c" with "A7" gives big_A and big_7. A character listed twice fails in claim(), because
  // it makes the same name again.
  bool glyphs() {
    // Ends the group, so a + line after this one is refused and shapes can't land on an earlier
    // image. The other non-shape lines below do the same.
    group_ = {};
    if (count() < 5 || count() > 6) return fail("glyphs needs PATTERN CHARS W H [#colour]");
    const std::string& pattern = word(1);
    const size_t mark = pattern.find("%c");
    if (mark == std::string::npos || pattern.find("%c", mark + 2) != std::string::npos) {
      return fail("the pattern needs exactly one %c");
    }
    const std::string& chars = word(2);
    int32_t w = 0, h = 0;
    if (!size(3, w, h)) return false;
    std::optional<ArtColour> colour;
    if (count() == 6) {
      ArtColour c;
      if (!parseColour(word(5), c)) return fail("bad colour " + word(5) + " (#RRGGBB or #RRGGBBAA)");
      colour = c;
    }
    for (char c : chars) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
        return fail(std::string("glyph '") + c + "' is not a letter or digit");
      }
      ArtImage img;
      img.line = line_;
      const std::string base = pattern.substr(0, mark) + c + pattern.substr(mark + 2);
      if (!claim(base, img.name)) return false;
      img.kind = ArtImageKind::Glyph;
      img.width = w;
      img.height = h;
      img.glyph = c;
      // Without a colour on the line each glyph gets its own, as its name differs from the others.
      img.colour = colour ? *colour : artgenColourOf(base);
      out_.images.push_back(std::move(img));
    }
    return true;
  }

  // One image for a run of character codes: a cell per code across, and two rows of cells down
  // with a colour for each row.
  bool fontgrid() {
    group_ = {};
    if (count() != 7) return fail("fontgrid needs NAME FIRST COUNT CELL #colour #colour");
    ArtImage img;
    img.line = line_;
    img.kind = ArtImageKind::FontGrid;
    int32_t first = 0, n = 0, cell = 0;
    if (!parseInt(word(2), 32, 126, first)) return fail("bad first code " + word(2) + " (32 to 126)");
    // The last code is first + n - 1, so 32 with 95 ends exactly at 126, while 33 with 95 would
    // reach 127 and fails. n is set by the time the sum is formed, because a bad number ends the
    // test first.
    if (!parseInt(word(3), 1, 95, n) || first + n - 1 > 126) return fail("bad count " + word(3) + " (the codes end at 126)");
    if (!parseInt(word(4), 4, 64, cell)) return fail("bad cell " + word(4) + " (4 to 64 pixels)");
    // Both numbers can be in range and their product still too wide: 95 cells of 43 pixels make
    // 4085, but of 44 make 4180.
    if (int64_t(n) * cell > ARTGEN_MAX_SIDE) return fail("the grid is wider than 4096 pixels");
    if (!parseColour(word(5), img.rows[0]) || !parseColour(word(6), img.rows[1])) {
      return fail("bad colours " + word(5) + " " + word(6) + " (#RRGGBB or #RRGGBBAA)");
    }
    if (!claim(word(1), img.name)) return false;
    img.first = uint32_t(first);
    img.count = uint32_t(n);
    img.cell = uint32_t(cell);
    img.width = n * cell;
    img.height = 2 * cell;
    out_.images.push_back(std::move(img));
    return true;
  }

  // Makes no image; it records the size and shape for actors lines further down. A second line for
  // the same set replaces the first from there on.
  bool actorset() {
    group_ = {};
    if (count() != 5) return fail("actorset needs SET W H SHAPE");
    ActorSetSize s;
    if (!size(2, s.width, s.height)) return false;
    const auto k = shapeKind(word(4));
    if (!k || *k == ArtShapeKind::None) return fail("bad shape " + word(4));
    s.kind = *k;
    sets_[word(1)] = s;
    return true;
  }

  // Makes an image for each frame of each animation of each actor in the file, named like
  // type3-anim2-1 plus the suffix. Each set used there needs its actorset line earlier in the
  // list.
  bool actors() {
    group_ = {};
    if (count() != 2) return fail("actors takes the path of an actors file");
    std::filesystem::path path(word(1));
    // A relative path counts from the folder of the list, not from the working directory, so the
    // tool gives the same result wherever it is started.
    if (path.is_relative()) path = std::filesystem::path(file_).parent_path() / path;
    const std::string pathText = path.lexically_normal().string();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!toolsupport::toolReadFile(pathText, kMaxActorsBytes, bytes, why)) return fail(why);
    cartgen::ActorTable table;
    if (!cartgen::actorsParse(std::string(bytes.begin(), bytes.end()), pathText, table, why)) {
      // The actors parser was given its own path for its messages, so its text is passed on
      // without the list's file and line in front.
      error_ = why;
      return false;
    }
    for (const cartgen::ActorArt& art : table.arts) {
      const cartgen::ActorSet& set = table.sets[art.set];
      const auto found = sets_.find(set.name);
      if (found == sets_.end()) return fail("set " + set.name + " of " + pathText + " has no actorset line before");
      const ActorSetSize& size = found->second;
      const std::string type = "type" + std::to_string(art.type);
      // Hashed from the type alone, so an actor keeps one colour through all its animations.
      const ArtColour colour = artgenColourOf(type);
      for (uint32_t a : set.anims) {
        const cartgen::ActorAnim& anim = table.anims[a];
        for (uint32_t f = 1; f <= anim.frames; ++f) {
          ArtImage img;
          img.line = line_;
          if (!claim(type + "-anim" + std::to_string(anim.number) + "-" + std::to_string(f), img.name)) return false;
          img.width = size.width;
          img.height = size.height;
          // Feet on the centre line: the figure fills most of the upper half, other things
          // stand on it.
          ArtShape s;
          s.kind = size.kind;
          s.colour = colour;
          s.label = std::to_string(art.type) + "\n" + anim.name + " " + std::to_string(f);
          s.pose = int32_t(f);
          // The rectangle ends at half the height, whatever the shape. For a 64 x 96 figure half
          // is 48, x is 6, the width 52, the height 48 * 9 / 10 = 43 and y 5; another shape gets
          // height 36 and y 12. It is built to lie inside the image, so it doesn't go through
          // shapes().
          const int32_t half = size.height / 2;
          s.rect.x = size.width / 10;
          s.rect.w = std::max(1, size.width - 2 * s.rect.x);
          s.rect.h = std::max(1, size.kind == ArtShapeKind::Figure ? half * 9 / 10 : half * 3 / 4);
          s.rect.y = half - s.rect.h;
          // Happens at height 1: half is 0, but the shape is at least 1 high, so y becomes -1.
          // Height 2 gives y 0 and passes.
          if (s.rect.y < 0) return fail("actorset " + set.name + " is too small");
          img.shapes.push_back(s);
          out_.images.push_back(std::move(img));
        }
      }
    }
    return true;
  }

  // A run of images in out_.images, kept as indexes because the vector may move its elements as it
  // grows. A count of 0 means there is nothing for a + line to add to.
  struct Group {
    size_t first = 0, count = 0;
  };

  const std::string& file_;
  ArtList& out_;
  std::string& error_;
  int line_ = 0;
  // Points into the line being read, so it is good only during line().
  const std::vector<ToolWord>* words_ = nullptr;
  std::string suffix_;
  // Name hash to the line that claimed it.
  std::map<int32_t, int> names_;
  std::map<std::string, ActorSetSize> sets_;
  Group group_;
};

}  // namespace

// Picks an opaque colour from the name's hash alone, so a name keeps its colour wherever it stands
// in the list. The low 16 bits choose the hue and the next two bytes saturation (0.45 to 0.85) and
// brightness (0.70 to 0.95), which keeps results away from grey and black. A mixed hash of
// 0xFF000000 gives hue 0, saturation 0.45 and brightness 0.95, hence 242, 133, 133.
ArtColour artgenColourOf(const std::string& name) {
  const uint32_t h = mix32(uint32_t(nameHash(name.c_str())));
  // Divides by 65536 and not 65535, so the hue stays below 6 and sector within 0 to 5.
  const double hue = double(h & 0xFFFF) / 65536.0 * 6.0;
  const double sat = 0.45 + 0.40 * double((h >> 16) & 0xFF) / 255.0;
  const double val = 0.70 + 0.25 * double(h >> 24) / 255.0;
  const int sector = int(hue);
  const double f = hue - sector;
  const double p = val * (1.0 - sat), q = val * (1.0 - sat * f), t = val * (1.0 - sat * (1.0 - f));
  // These are the values for sector 0, which the switch leaves to its default.
  double r = val, g = t, b = p;
  switch (sector) {
    case 1: r = q; g = val; b = p; break;
    case 2: r = p; g = val; b = t; break;
    case 3: r = p; g = q; b = val; break;
    case 4: r = t; g = p; b = val; break;
    case 5: r = val; g = p; b = q; break;
    default: break;
  }
  const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return ArtColour{byte(r), byte(g), byte(b), 255};
}

// Empties out first, then stops at the first bad line. After a false return out may hold the
// images of the lines before it, so it should be used on success alone.
bool artgenParse(const std::string& text, const std::string& file, ArtList& out, std::string& error) {
  out = ArtList{};
  if (text.size() > ARTGEN_MAX_LIST_BYTES) {
    error = file + ": larger than 4 MiB";
    return false;
  }
  std::vector<ToolLine> lines;
  if (!toolsupport::toolSplitWords(text, file, lines, error)) return false;
  ListParser parser(file, out, error);
  for (const ToolLine& l : lines) {
    if (!parser.line(l)) return false;
  }
  return true;
}

}  // namespace artgen

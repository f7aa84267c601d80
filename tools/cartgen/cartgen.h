// cartgen: turns the demo cartridge's readable sources into C headers for the cartridge
// build.
//
//   cartgen actors IN.txt OUT.h   animation numbers, frame counts and ticks (actors.txt)
//   cartgen font IN.txt OUT.h     8x8 glyph rows (font.txt)
//
// The parsers are a library so that other generators (the HD atlas) read the same files
// the same way. Every parse checks every line and reports "file:line: what" on the first
// fault; nothing is written then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cartgen {

// [SECTION] Actors file
//
//   anim NAME NUMBER FRAMES TICKS LOOP   frames 1..FRAMES, TICKS console frames each,
//                                        LOOP 1 = starts over after the last frame
//   set NAME ANIM...                     animations that art types share (numbers unique
//                                        within a set)
//   art TYPE SET                         an HD art type and the set its images follow
// A '#' standing alone (at a line's start or after white space, before white space or the
// line's end) starts a comment. Names are letters, digits and '_'.

struct ActorAnim {
  std::string name;
  uint32_t number;  // 0 .. ACTOR_ANIM_NUMBER_MAX
  uint32_t frames;  // 1 .. ACTOR_FRAMES_MAX
  uint32_t ticks;   // 1 .. 255
  bool loop;
};

struct ActorSet {
  std::string name;
  std::vector<uint32_t> anims;  // indices into ActorTable::anims
};

struct ActorArt {
  uint32_t type;  // HD art type, 1 .. 99999
  uint32_t set;   // index into ActorTable::sets
};

struct ActorTable {
  std::vector<ActorAnim> anims;
  std::vector<ActorSet> sets;
  std::vector<ActorArt> arts;
};

inline constexpr uint32_t ACTOR_ANIM_NUMBER_MAX = 63;
inline constexpr uint32_t ACTOR_FRAMES_MAX = 99;

// Parses the text of an actors file. False with error "name:line: ..." on a bad line, an
// unknown or repeated name, a value out of range, or an art type listed twice.
bool actorsParse(const std::string& text, const std::string& name, ActorTable& out, std::string& error);
// The C header: ANIM_<NAME> numbers, and per set <SET>_ANIM_COUNT and the initialisers
// <SET>_FRAMES_INIT, <SET>_TICKS_INIT, <SET>_LOOP_INIT indexed by animation number
// (0 for numbers the set lacks).
std::string actorsHeader(const ActorTable& table);

// [SECTION] Font file
//
//   glyph C        followed by 8 rows of 8 characters, '#' set and '.' clear
// C is one printable character from FONT_FIRST to FONT_LAST; glyphs not given are blank.

inline constexpr uint32_t FONT_FIRST = 32;
inline constexpr uint32_t FONT_LAST = 95;

struct Font {
  // Rows of each glyph, bit 7 = leftmost pixel.
  uint8_t rows[FONT_LAST - FONT_FIRST + 1][8];
};

bool fontParse(const std::string& text, const std::string& name, Font& out, std::string& error);
// The C header: FONT_FIRST, FONT_COUNT and FONT_ROWS_INIT (FONT_COUNT rows of 8 bytes).
std::string fontHeader(const Font& font);

// Command line of the tool: returns the exit code, messages on stderr.
int cartgenMain(int argc, const char* const* argv);

} // namespace cartgen

// cartgen: parsers of actors.txt and font.txt, the header writers and the command line.
#include "tools/cartgen/cartgen.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace cartgen {

namespace {

// [SECTION] Line reading

struct Line {
  int number;
  std::vector<std::string> words;
};

// Splits into lines of words, without comments. Lines without words are dropped.
std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    // A comment is a '#' at the start of the line or after white space, followed by white
    // space or the line's end; so the '#' pixels of a glyph row are never one.
    size_t cut = std::string::npos;
    for (size_t i = raw.find('#'); i != std::string::npos; i = raw.find('#', i + 1)) {
      const bool startsWord = i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t';
      const bool endsWord = i + 1 == raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t' || raw[i + 1] == '\r';
      if (startsWord && endsWord) {
        cut = i;
        break;
      }
    }
    if (cut != std::string::npos) raw.resize(cut);
    std::istringstream fields(raw);
    Line line{n, {}};
    std::string w;
    while (fields >> w) line.words.push_back(w);
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

bool fail(std::string& error, const std::string& name, int line, const std::string& what) {
  error = name + ":" + std::to_string(line) + ": " + what;
  return false;
}

bool parseUnsigned(const std::string& text, uint32_t min, uint32_t max, uint32_t& out) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint32_t(c - '0');
  }
  if (v < min || v > max) return false;
  out = v;
  return true;
}

bool validName(const std::string& s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !(s[0] >= '0' && s[0] <= '9');
}

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

} // namespace

// [SECTION] Actors file

bool actorsParse(const std::string& text, const std::string& name, ActorTable& out, std::string& error) {
  ActorTable t;
  std::map<std::string, uint32_t> animByName, setByName;
  std::map<uint32_t, int> artLine;
  for (const Line& l : splitLines(text)) {
    const std::string& kind = l.words[0];
    if (kind == "anim") {
      if (l.words.size() != 6) return fail(error, name, l.number, "expected anim NAME NUMBER FRAMES TICKS LOOP");
      ActorAnim a;
      a.name = l.words[1];
      uint32_t loop = 0;
      if (!validName(a.name)) return fail(error, name, l.number, "bad animation name " + a.name);
      if (animByName.count(a.name)) return fail(error, name, l.number, "animation " + a.name + " given twice");
      if (!parseUnsigned(l.words[2], 0, ACTOR_ANIM_NUMBER_MAX, a.number))
        return fail(error, name, l.number, "animation number must be 0 .. " + std::to_string(ACTOR_ANIM_NUMBER_MAX));
      if (!parseUnsigned(l.words[3], 1, ACTOR_FRAMES_MAX, a.frames))
        return fail(error, name, l.number, "frame count must be 1 .. " + std::to_string(ACTOR_FRAMES_MAX));
      if (!parseUnsigned(l.words[4], 1, 255, a.ticks)) return fail(error, name, l.number, "ticks must be 1 .. 255");
      if (!parseUnsigned(l.words[5], 0, 1, loop)) return fail(error, name, l.number, "loop must be 0 or 1");
      a.loop = loop != 0;
      animByName[a.name] = uint32_t(t.anims.size());
      t.anims.push_back(a);
    } else if (kind == "set") {
      if (l.words.size() < 3) return fail(error, name, l.number, "expected set NAME ANIM...");
      ActorSet s;
      s.name = l.words[1];
      if (!validName(s.name)) return fail(error, name, l.number, "bad set name " + s.name);
      if (setByName.count(s.name)) return fail(error, name, l.number, "set " + s.name + " given twice");
      std::map<uint32_t, std::string> numbers;
      for (size_t i = 2; i < l.words.size(); ++i) {
        const auto it = animByName.find(l.words[i]);
        if (it == animByName.end()) return fail(error, name, l.number, "unknown animation " + l.words[i]);
        const ActorAnim& a = t.anims[it->second];
        if (numbers.count(a.number))
          return fail(error, name, l.number, a.name + " has the number of " + numbers[a.number] + " in this set");
        numbers[a.number] = a.name;
        s.anims.push_back(it->second);
      }
      setByName[s.name] = uint32_t(t.sets.size());
      t.sets.push_back(s);
    } else if (kind == "art") {
      if (l.words.size() != 3) return fail(error, name, l.number, "expected art TYPE SET");
      ActorArt a;
      if (!parseUnsigned(l.words[1], 1, 99999, a.type)) return fail(error, name, l.number, "art type must be 1 .. 99999");
      const auto it = setByName.find(l.words[2]);
      if (it == setByName.end()) return fail(error, name, l.number, "unknown set " + l.words[2]);
      if (artLine.count(a.type))
        return fail(error, name, l.number, "art type " + l.words[1] + " already given on line " + std::to_string(artLine[a.type]));
      artLine[a.type] = l.number;
      a.set = it->second;
      t.arts.push_back(a);
    } else {
      return fail(error, name, l.number, "unknown line kind " + kind + " (anim, set, art)");
    }
  }
  if (t.anims.empty() || t.sets.empty() || t.arts.empty()) {
    error = name + ": needs at least one anim, one set and one art line";
    return false;
  }
  out = std::move(t);
  return true;
}

std::string actorsHeader(const ActorTable& table) {
  std::ostringstream h;
  h << "/* Generated by cartgen from actors.txt: do not edit. */\n#pragma once\n\n";
  for (const ActorAnim& a : table.anims) h << "#define ANIM_" << upper(a.name) << " " << a.number << "\n";
  for (const ActorSet& s : table.sets) {
    uint32_t count = 0;
    for (uint32_t i : s.anims) count = std::max(count, table.anims[i].number + 1);
    std::vector<uint32_t> frames(count, 0), ticks(count, 0), loops(count, 0);
    for (uint32_t i : s.anims) {
      const ActorAnim& a = table.anims[i];
      frames[a.number] = a.frames;
      ticks[a.number] = a.ticks;
      loops[a.number] = a.loop ? 1 : 0;
    }
    const std::string n = upper(s.name);
    auto list = [&](const char* suffix, const std::vector<uint32_t>& v) {
      h << "#define " << n << suffix << " {";
      for (size_t i = 0; i < v.size(); ++i) h << (i ? ", " : "") << v[i];
      h << "}\n";
    };
    h << "\n#define " << n << "_ANIM_COUNT " << count << "\n";
    list("_FRAMES_INIT", frames);
    list("_TICKS_INIT", ticks);
    list("_LOOP_INIT", loops);
  }
  return h.str();
}

// [SECTION] Font file

bool fontParse(const std::string& text, const std::string& name, Font& out, std::string& error) {
  Font f{};
  bool given[FONT_LAST - FONT_FIRST + 1] = {};
  const std::vector<Line> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.words[0] != "glyph" || l.words.size() != 2 || l.words[1].size() != 1)
      return fail(error, name, l.number, "expected glyph C");
    const uint32_t c = uint8_t(l.words[1][0]);
    if (c < FONT_FIRST || c > FONT_LAST)
      return fail(error, name, l.number, "glyph character must be ' ' .. '_' (upper case)");
    if (given[c - FONT_FIRST]) return fail(error, name, l.number, std::string("glyph ") + char(c) + " given twice");
    given[c - FONT_FIRST] = true;
    for (int r = 0; r < 8; ++r) {
      if (i + 1 >= lines.size()) return fail(error, name, l.number, "glyph needs 8 rows");
      const Line& row = lines[++i];
      if (row.words.size() != 1 || row.words[0].size() != 8)
        return fail(error, name, row.number, "a glyph row is 8 characters of '#' and '.'");
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        const char p = row.words[0][size_t(x)];
        if (p != '#' && p != '.') return fail(error, name, row.number, "a glyph row is 8 characters of '#' and '.'");
        if (p == '#') bits = uint8_t(bits | (0x80 >> x));
      }
      f.rows[c - FONT_FIRST][r] = bits;
    }
  }
  out = f;
  return true;
}

std::string fontHeader(const Font& font) {
  std::ostringstream h;
  h << "/* Generated by cartgen from font.txt: do not edit. */\n#pragma once\n\n";
  h << "#define FONT_FIRST " << FONT_FIRST << "\n#define FONT_COUNT " << (FONT_LAST - FONT_FIRST + 1) << "\n";
  h << "#define FONT_ROWS_INIT { \\\n";
  for (uint32_t g = 0; g <= FONT_LAST - FONT_FIRST; ++g) {
    h << "  {";
    for (int r = 0; r < 8; ++r) {
      char buf[8];
      std::snprintf(buf, sizeof buf, r ? ",0x%02X" : "0x%02X", font.rows[g][r]);
      h << buf;
    }
    h << "}, \\\n";
  }
  h << "}\n";
  return h.str();
}

// [SECTION] Command line

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

constexpr size_t kMaxSourceBytes = 1u << 20;

bool readText(const std::string& path, std::string& out, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    if (out.size() + n > kMaxSourceBytes) {
      error = path + " is larger than " + std::to_string(kMaxSourceBytes) + " bytes";
      return false;
    }
    out.append(buf, n);
  }
  if (std::ferror(f.get())) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// Writes through a temporary file so that a failed run never leaves half a header that a
// later incremental build would take as current.
bool writeText(const std::string& path, const std::string& text, std::string& error) {
  const std::string tmp = path + ".tmp";
  {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(tmp.c_str(), "wb"));
    if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
      error = "cannot write " + tmp;
      return false;
    }
    if (std::fclose(f.release()) != 0) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

} // namespace

int cartgenMain(int argc, const char* const* argv) {
  if (argc != 4 || (std::strcmp(argv[1], "actors") != 0 && std::strcmp(argv[1], "font") != 0)) {
    std::fprintf(stderr, "usage: cartgen actors|font IN.txt OUT.h\n");
    return 2;
  }
  std::string text, error, header;
  if (!readText(argv[2], text, error)) {
    std::fprintf(stderr, "cartgen: %s\n", error.c_str());
    return 1;
  }
  bool ok;
  if (std::strcmp(argv[1], "actors") == 0) {
    ActorTable t;
    ok = actorsParse(text, argv[2], t, error);
    if (ok) header = actorsHeader(t);
  } else {
    Font f;
    ok = fontParse(text, argv[2], f, error);
    if (ok) header = fontHeader(f);
  }
  if (!ok || !writeText(argv[3], header, error)) {
    std::fprintf(stderr, "cartgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace cartgen

// Arabic shaping against Unicode's own data (Debian's unicode-data: ArabicShaping.txt
// and UnicodeData.txt): the tables produce exactly the decomposed presentation forms,
// and random words shape and reorder as an independent model built from the joining
// types says. Then the joining decisions, the right-to-left order and the flags by
// example. Without the data files the data tests skip with a message (and fail when CI
// is set, where the set-up installs them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/text_arabic.h"
#include "render/text_arabic_internal.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Checks the Arabic shaper against forms and joining types read from Unicode's data files, and
// against written-out examples. loadUnicode turns the files into maps, formOf looks a form up by
// tag and letters, and the table tests compare the shaper's own tables with those answers. Model
// uses the same maps to work out a whole line in display order, and random lines must come out of
// the shaper identically. Lines are compared as hexadecimal text, so a failure shows code units
// and not glyphs. The last test depends on its call order, because textShapeBidi stores flags that
// later one-line calls use.
const char* kUnicodeDir = "/usr/share/unicode";

// The length is passed explicitly, and the result is copied by its own length, so neither side
// relies on a terminator. keep retains the marks and digits turns on Arabic-Indic digits.
std::u16string shaped(const std::u16string& line, int keep = 0, int digits = 0) {
  const StringW s = textArabicShapeReorderWith(line.c_str(), line.size(), keep, digits);
  return std::u16string(s.data, static_cast<size_t>(s.length));
}

std::string hex(const std::u16string& s) {
  std::ostringstream out;
  for (const char16_t c : s) out << std::hex << static_cast<int>(c) << ' ';
  return out.str();
}

// [SECTION] Unicode's data

struct UnicodeData {
  // The key is the decomposition field exactly as the file spells it, tag included, so lookups
  // must build the same spelling.
  std::map<std::string, char16_t> byDecomposition; // "<final> 0628" -> FE90 (presentation blocks only)
  std::map<char16_t, char> joining;                // ArabicShaping.txt joining type
  std::map<char16_t, std::string> category;
};

bool loadUnicode(UnicodeData* data, std::string* missing) {
  std::ifstream shaping(std::string(kUnicodeDir) + "/ArabicShaping.txt");
  std::ifstream names(std::string(kUnicodeDir) + "/UnicodeData.txt");
  if (!shaping || !names) {
    *missing = std::string(kUnicodeDir) + "/ArabicShaping.txt or UnicodeData.txt is missing (Debian package unicode-data)";
    return false;
  }
  std::string line;
  while (std::getline(shaping, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, ';');) f.push_back(part);
    if (f.size() < 3) continue;
    const unsigned long code = std::stoul(f[0], nullptr, 16);
    // The maps are keyed by one UTF-16 unit. Without this check a larger code would be cut to 16
    // bits and overwrite an unrelated character.
    if (code > 0xFFFF) continue;
    // Fields are split at the semicolon alone, so the third one still starts with a space, as in "
    // D". Index 1 is the joining type letter.
    data->joining[static_cast<char16_t>(code)] = f[2].at(1);
  }
  while (std::getline(names, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, ';');) f.push_back(part);
    // The decomposition is the sixth field, index 5, so shorter lines cannot be used.
    if (f.size() < 6) continue;
    const unsigned long code = std::stoul(f[0], nullptr, 16);
    if (code > 0xFFFF) continue;
    data->category[static_cast<char16_t>(code)] = f[2];
    const bool presentation = (code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF);
    // Only tagged decompositions are kept, since the tag says which form it is. The entry for FE90
    // has "<final> 0628" in this field and becomes that key with the value FE90.
    if (presentation && !f[5].empty() && f[5][0] == '<') data->byDecomposition[f[5]] = static_cast<char16_t>(code);
  }
  return true;
}

// Skips (or fails under CI) when the data is absent.
#define REQUIRE_UNICODE(data)                                                  \
  UnicodeData data;                                                            \
  do {                                                                         \
    std::string missing;                                                       \
    if (!loadUnicode(&data, &missing)) {                                       \
      if (std::getenv("CI")) FAIL() << missing << " (CI installs unicode-data)"; \
      GTEST_SKIP() << missing;                                                 \
    }                                                                          \
  } while (0)

std::string code4(char16_t c) {
  char buffer[8];
  // Four upper-case digits with leading zeros, as the data file writes them: 0x628 becomes "0628".
  // Any other spelling would miss the map keys.
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

// The form Unicode decomposes with tag to `letters`, or 0.
char16_t formOf(const UnicodeData& d, const char* tag, const std::string& letters) {
  // The separator is a single space, as in the file. For a ligature, letters holds two codes, such
  // as "0644 0627".
  const auto it = d.byDecomposition.find(std::string(tag) + " " + letters);
  return it == d.byDecomposition.end() ? 0 : it->second;
}

// The order matters: a letter's forms lie at consecutive codes in this order, so the index is also
// the offset from the isolated form. For beh, FE8F is isolated, FE90 final, FE91 initial and FE92
// medial.
const char* const kTags[] = {"<isolated>", "<final>", "<initial>", "<medial>"};

// Presentation forms-B for the basic letters, Forms-A for the four others.
bool inChosenBlock(char16_t base, char16_t form) {
  // Alef maksura, 0649, shows why the block matters: Unicode has initial and medial forms for it,
  // but only in Forms-A, so for this shaper it has two forms.
  return base <= 0x064A ? form >= 0xFE70 && form <= 0xFEFF : form >= 0xFB50 && form <= 0xFDFF;
}

TEST(ArabicTables, EveryFormIsTheOneUnicodeDecomposesToItsLetter) {
  // The macro declares data in this scope and leaves the test early when the files are missing, so
  // it has to stand directly in a test body.
  REQUIRE_UNICODE(data);
  for (int32_t i = 0; i < arabicLetterCount(); ++i) {
    const ArabicLetter& l = arabicLetterAt(i);
    SCOPED_TRACE(code4(l.base));
    for (int form = 0; form < 4; ++form) {
      const char16_t unicode = formOf(data, kTags[form], code4(l.base));
      const bool unicodeHasIt = unicode && inChosenBlock(l.base, unicode);
      if (form < l.forms) {
        // Adding the index to the isolated code is valid only if the block holds the forms without
        // gaps, and this line checks that for each form the table claims.
        EXPECT_EQ(static_cast<int>(l.isolated + form), static_cast<int>(unicode)) << kTags[form];
      } else {
        // A form the table leaves out must be one the block does not have.
        EXPECT_FALSE(unicodeHasIt) << kTags[form] << " exists as " << code4(unicode);
      }
    }
  }
  for (int32_t i = 0; i < arabicLigatureCount(); ++i) {
    const ArabicLigature& l = arabicLigatureAt(i);
    // Spelled out: g++ 12 misreports "literal" + std::string.
    std::string pair = "0644 ";
    pair += code4(l.alef);
    EXPECT_EQ(l.isolated, formOf(data, "<isolated>", pair)) << pair;
    // The final form of a lam-alef ligature directly follows the isolated one, as FEFC follows
    // FEFB. There are no others, because a ligature does not join the letter after it.
    EXPECT_EQ(l.isolated + 1, formOf(data, "<final>", pair)) << pair;
  }
}

TEST(ArabicTables, CoverEveryBasicLetterWithFormsB) {
  REQUIRE_UNICODE(data);
  std::map<char16_t, int> covered;
  for (int32_t i = 0; i < arabicLetterCount(); ++i) covered[arabicLetterAt(i).base] = 1;
  for (char16_t c = 0x0621; c <= 0x064A; ++c) {
    const char16_t isolated = formOf(data, "<isolated>", code4(c));
    // Checks both directions: a letter with an isolated form in Forms-B must be in the table, and
    // a code without one, such as tatweel 0640, must not be.
    EXPECT_EQ(covered.count(c) == 1, isolated != 0 && inChosenBlock(c, isolated)) << code4(c);
  }
  for (const char16_t c : {u'\u067E', u'\u0686', u'\u0698', u'\u06AF'}) EXPECT_EQ(covered.count(c), 1u) << code4(c);
  // The joining classes agree with Unicode's: 4 forms only for dual joining letters,
  // hamza joins nothing.
  for (int32_t i = 0; i < arabicLetterCount(); ++i) {
    const ArabicLetter& l = arabicLetterAt(i);
    const char type = data.joining.at(l.base);
    // The reverse does not hold: alef maksura is dual joining in Unicode but has only two forms
    // here, so a D letter with fewer than four forms is no error.
    if (l.forms == 4) {
      EXPECT_EQ(type, 'D') << code4(l.base);
    }
    if (l.forms == 1) {
      EXPECT_EQ(type, 'U') << code4(l.base);
    }
  }
}

// [SECTION] The independent model

// One position of a logical line: a letter, a space or a mark.
struct Unit {
  // A space is stored as an ordinary code with mark false.
  char16_t code;
  bool mark;
};

class Model {
public:
  explicit Model(const UnicodeData& d) : d_(d) {}

  // The joining type with the decision applied: a dual-joining letter without initial
  // and medial forms in its block joins only its previous letter.
  char type(char16_t base) const {
    const auto it = d_.joining.find(base);
    if (it == d_.joining.end()) return 'U';
    if (it->second == 'D') {
      const char16_t initial = formOf(d_, "<initial>", code4(base));
      // Turns alef maksura from D into R, so that it takes a final form but never connects to the
      // letter after it.
      if (!initial || !inChosenBlock(base, initial)) return 'R';
    }
    return it->second;
  }

  // What the line shows, left to right, for words of covered letters, spaces and marks.
  std::u16string display(const std::vector<Unit>& line, bool keepMarks) const {
    // Letters without the marks, each with its logical position.
    struct Letter {
      std::string letters; // "0644 0627" for a ligature
      char type;           // D, R, U, or ' ' for a space
      size_t position;
    };
    std::vector<Letter> letters;
    for (size_t i = 0; i < line.size(); ++i) {
      // Marks are left out before neighbours are compared, so a mark between two letters cannot
      // break their join.
      if (line[i].mark) continue;
      const char16_t c = line[i].code;
      const bool alef = c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
      // Compares with the lone lam, so a second alef after a finished ligature starts a new
      // letter. The merged entry keeps the lam's position, and its type R stops it from joining
      // onwards.
      if (alef && !letters.empty() && letters.back().letters == "0644") {
        letters.back().letters += ' ';
        letters.back().letters += code4(c);
        letters.back().type = 'R';
        continue;
      }
      letters.push_back({c == u' ' ? std::string() : code4(c), c == u' ' ? ' ' : type(c), i});
    }
    // Zero means that nothing is shown at this position. That is how the alef taken into a
    // ligature and the dropped marks disappear from the output.
    std::vector<char16_t> logical(line.size(), 0);
    for (size_t i = 0; i < letters.size(); ++i) {
      const Letter& l = letters[i];
      if (l.type == ' ') {
        logical[l.position] = u' ';
        continue;
      }
      const bool afterJoiner = i > 0 && letters[i - 1].type == 'D';
      // Both sides must agree to a join. In beh, lam, alef, beh the ligature has type R, so the
      // first beh is initial, the ligature is final and the last beh stays isolated.
      const bool beforeJoinee = l.type == 'D' && i + 1 < letters.size() && (letters[i + 1].type == 'D' || letters[i + 1].type == 'R');
      const char* tag = "<isolated>";
      if (l.type != 'U') {
        if (afterJoiner && beforeJoinee) {
          tag = "<medial>";
        } else if (afterJoiner) {
          tag = "<final>";
        } else if (beforeJoinee) {
          tag = "<initial>";
        }
      }
      logical[l.position] = formOf(d_, tag, l.letters);
    }
    if (keepMarks) {
      for (size_t i = 0; i < line.size(); ++i) {
        // A mark goes back to its own logical position. For lam, mark, alef this gives the
        // ligature, the mark and a zero, displayed as the mark followed by the ligature.
        if (line[i].mark) logical[i] = line[i].code;
      }
    }
    std::u16string out;
    // Reversing the whole line is enough because the model's input has no left-to-right runs. The
    // index is tested before it is lowered, so the unsigned value does not wrap inside the loop.
    for (size_t i = logical.size(); i-- > 0;) {
      if (logical[i]) out.push_back(logical[i]);
    }
    return out;
  }

private:
  // Held by reference, so the data must outlive the model.
  const UnicodeData& d_;
};

TEST(ArabicShaping, RandomWordsMatchTheModelBuiltFromJoiningTypes) {
  REQUIRE_UNICODE(data);
  std::vector<char16_t> letters;
  for (int32_t i = 0; i < arabicLetterCount(); ++i) letters.push_back(arabicLetterAt(i).base);
  // Lam and the alefs often, so ligatures form in every shape of context.
  for (const char16_t c : {u'\u0644', u'\u0644', u'\u0627', u'\u0622', u'\u0623', u'\u0625'}) letters.push_back(c);
  const char16_t marks[] = {0x064B, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x0670};
  const Model model(data);
  // A fixed seed repeats the same lines on each run. The remainders below are used because the
  // standard fixes this generator's output but not that of its distributions.
  std::mt19937 rng(4114);
  for (int n = 0; n < 2000; ++n) {
    std::vector<Unit> line;
    const int length = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < length; ++i) {
      const uint32_t pick = rng() % 10;
      // No line starts with a space or has two in a row. When a space or a mark is not allowed at
      // this point, the pick falls through to a letter, so the line still gets its full length.
      if (pick == 0 && !line.empty() && line.back().code != u' ') {
        line.push_back({u' ', false});
      } else if (pick == 1 && !line.empty() && !line.back().mark && line.back().code != u' ') {
        // Reached only after a letter, so a mark has a base and marks do not pile up.
        line.push_back({marks[rng() % (sizeof marks / sizeof marks[0])], true});
      } else {
        line.push_back({letters[rng() % letters.size()], false});
      }
    }
    std::u16string text;
    for (const Unit& u : line) text.push_back(u.code);
    // Odd lines keep their marks and even ones drop them, 1000 of each.
    const bool keep = n % 2 == 1;
    const std::u16string want = model.display(line, keep);
    ASSERT_EQ(hex(shaped(text, keep)), hex(want)) << "word " << n << ": " << hex(text) << (keep ? " (marks kept)" : "");
  }
}

// [SECTION] By example

struct ShapeRow {
  const char* name;
  // Text is in logical order, the order of reading, while display is what stands on screen from
  // left to right. For purely Arabic rows the last letter therefore comes first in display.
  std::u16string text;
  std::u16string display;
};

TEST(ArabicShaping, Examples) {
  const ShapeRow rows[] = {
      {"lam then alef is the lam-alef ligature", u"\u0644\u0627", u"\uFEFB"},
      {"beh beh: final then initial in display order", u"\u0628\u0628", u"\uFE90\uFE91"},
      {"beh beh beh", u"\u0628\u0628\u0628", u"\uFE90\uFE92\uFE91"},
      {"a ligature joins only its previous letter", u"\u0628\u0644\u0627\u0628", u"\uFE8F\uFEFC\uFE91"},
      {"a mark between lam and alef does not stop the ligature", u"\u0644\u064E\u0627", u"\uFEFB"},
      {"hamza joins neither side", u"\u0628\u0621\u0628", u"\uFE8F\uFE80\uFE8F"},
      {"teh marbuta does not join the next letter", u"\u0629\u0628", u"\uFE8F\uFE93"},
      {"alef maksura does not join the next letter", u"\u0649\u0628", u"\uFE8F\uFEEF"},
      {"alef maksura takes its final form", u"\u0628\u0649", u"\uFEF0\uFE91"},
      {"jeh joins only its previous letter", u"\u067E\u0698\u067E", u"\uFB56\uFB8B\uFB58"},
      {"tatweel is not covered and joins nothing", u"\u0628\u0640\u0628", u"\uFE8F\u0640\uFE8F"},
      {"a space breaks the join", u"\u0628 \u0628", u"\uFE8F \uFE8F"},
      {"a Latin run keeps its order and the brackets turn", u"\u0628 (abc) \u0628", u"\uFE8F (abc) \uFE8F"},
      {"a bracket after Arabic is mirrored", u"\u0628(", u")\uFE8F"},
      {"a space between Latin letters stays in the run", u"\u0628 hello world!", u"hello world! \uFE8F"},
      {"two Latin runs around Arabic swap places", u"ab \u0628 12", u"12 \uFE8F ab"},
      {"a surrogate pair travels with the run", u"\u0628 x\xD83D\xDE00 \u0628", u"\uFE8F x\xD83D\xDE00 \uFE8F"},
      {"digits stay digits without the flag", u"\u0628 2024", u"2024 \uFE8F"},
      {"a presentation form already in the text joins as its letter", u"\uFE8F\uFE8F", u"\uFE90\uFE91"},
      {"the empty line", u"", u""},
  };
  // One call per row with both flags off. EXPECT lets the remaining rows run after a failure, and
  // the row's name identifies it.
  for (const ShapeRow& row : rows) EXPECT_EQ(hex(shaped(row.text)), hex(row.display)) << row.name;
}

TEST(ArabicShaping, MarksAreDroppedOrKept) {
  const std::u16string text = u"\u0628\u064E\u0628";
  EXPECT_EQ(hex(shaped(text, 0)), hex(u"\uFE90\uFE91")) << "the mark does not break the join";
  // Logical positions 0, 1 and 2 hold the initial form, the mark and the final form; reversed, the
  // mark stays in the middle.
  EXPECT_EQ(hex(shaped(text, 1)), hex(u"\uFE90\u064E\uFE91")) << "kept at its place (reversed with the line)";
}

TEST(ArabicShaping, IndicDigitsWithTheFlag) {
  for (char16_t d = u'0'; d <= u'9'; ++d) {
    const std::u16string digit(1, d);
    // The offset from '0' is added to 0660, so '5' becomes 0665.
    EXPECT_EQ(hex(shaped(digit, 0, 1)), hex(std::u16string(1, static_cast<char16_t>(0x0660 + (d - u'0'))))) << static_cast<char>(d);
    EXPECT_EQ(hex(shaped(digit, 0, 0)), hex(digit));
  }
}

TEST(ArabicShaping, ShapeBidiShapesEachLineAndKeepsTheFlags) {
  // Each line is reversed on its own while the lines keep their order. Reversing the text as a
  // whole would put the digit's line first.
  StringW s = textShapeBidi(u"\u0628\u0628\n\u0628\n\n5", 0, 1);
  EXPECT_EQ(hex(std::u16string(s.data, static_cast<size_t>(s.length))), hex(u"\uFE90\uFE91\n\uFE8F\n\n\u0665"))
      << "no join across a line feed; an empty line stays";
  // The flags stored by textShapeBidi reach the one-line call.
  s = textArabicShapeReorder(u"7\u064E");
  EXPECT_EQ(hex(std::u16string(s.data, static_cast<size_t>(s.length))), hex(u"\u0667"));
  // Called only to store the opposite flags; its result is overwritten by the next line, where the
  // mark is kept and the 7 stays a plain digit.
  s = textShapeBidi(u"\u0628\u064E", 1, 0);
  s = textArabicShapeReorder(u"7\u064E");
  EXPECT_EQ(hex(std::u16string(s.data, static_cast<size_t>(s.length))), hex(u"\u064E7"));
  // A null text gives an empty string from both entry points.
  s = textShapeBidi(nullptr, 0, 0);
  EXPECT_EQ(s.length, 0);
  s = textArabicShapeReorder(nullptr);
  EXPECT_EQ(s.length, 0);
}

} // namespace

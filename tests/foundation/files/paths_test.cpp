// Paths: normalisation, base stripping, the language folder, percent decoding, strict
// UTF-8 decoding and the special folders.
#include "foundation/files/paths.h"
#include "foundation/files/file.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>

namespace {

// Builds a string object so that EXPECT_EQ compares the characters; two bare char16_t pointers
// would be compared by address.
std::u16string wide(const char16_t* s) { return std::u16string(s); }

// One row for a function that edits its text in place: the text before the call and after it.
// PathNormalise and PathStripBase share it.
struct TextCase {
  const char* input;
  const char* expected;
};

// One table drives both the narrow and the wide test, so the two functions must agree on each row.
class PathNormalise : public ::testing::TestWithParam<TextCase> {};

TEST_P(PathNormalise, Narrow) {
  // The function edits the text in place, so it gets a writable copy. The copy's size() does not
  // change when the text shrinks: "a/b//c" stays 6 long while the result has 5 characters. That is
  // why the check reads through c_str(), which stops at the new terminator.
  std::string s = GetParam().input;
  pathNormalise(s.data());
  EXPECT_STREQ(s.c_str(), GetParam().expected);
}

TEST_P(PathNormalise, Wide) {
  // Widens byte by byte, which is correct only for ASCII, so rows of this table must stay ASCII.
  std::u16string s(GetParam().input, GetParam().input + std::strlen(GetParam().input));
  pathNormaliseW(s.data());
  const std::string e = GetParam().expected;
  EXPECT_EQ(std::u16string(s.c_str()), std::u16string(e.begin(), e.end()));
}

// A run of separators of either kind becomes one backslash: in "a\\\/b/" the four after 'a'
// collapse to one. Leading and trailing separators are kept as one, not removed, so "//a" gives
// "\a".
INSTANTIATE_TEST_SUITE_P(Paths, PathNormalise,
                         ::testing::Values(TextCase{"a/b//c", "a\\b\\c"}, TextCase{"\\\\x", "\\x"},
                                           TextCase{"//a", "\\a"}, TextCase{"", ""}, TextCase{"/", "\\"},
                                           TextCase{"a", "a"}, TextCase{"a\\\\\\/b/", "a\\b\\"},
                                           TextCase{".\\\\Scripts//a.eds", ".\\Scripts\\a.eds"},
                                           TextCase{"no separators", "no separators"}));

class PathStripBase : public ::testing::TestWithParam<TextCase> {};

TEST_P(PathStripBase, DefaultBase) {
  // pathStripBase takes no base argument and works from the stored base folder, so that state is
  // put back to ".\" first.
  pathsInit();
  std::string s = GetParam().input;
  pathStripBase(s.data());
  EXPECT_STREQ(s.c_str(), GetParam().expected);
}

// Only a base at the very start is removed. "..\x" holds ".\" from its second character and
// "a\.\b" from its third, and both stay whole. A text that is nothing but the base becomes empty.
INSTANTIATE_TEST_SUITE_P(Paths, PathStripBase,
                         ::testing::Values(TextCase{".\\Scripts\\a.eds", "Scripts\\a.eds"},
                                           TextCase{"Scripts\\a.eds", "Scripts\\a.eds"},
                                           TextCase{".\\project.ini", "project.ini"}, TextCase{".\\", ""},
                                           // The base inside a name is part of the name: stripping at the
                                           // first match anywhere used to cut "Mods.\" off here.
                                           TextCase{"Mods.\\x.eds", "Mods.\\x.eds"},
                                           TextCase{"a\\.\\b", "a\\.\\b"}, TextCase{"..\\x", "..\\x"}));

// pathStaysInBase: what a name from data may be before a loose file of it is opened.
struct StaysCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and use
  // only letters, digits and underscores.
  const char* name;
  // A std::string rather than a pointer, because some rows hold a NUL and the call is given the
  // length explicitly.
  std::string text;
  // Compared for equality, so the function must return exactly 1 or 0, not just some nonzero
  // value.
  int32_t stays;
};

class PathStaysInBase : public ::testing::TestWithParam<StaysCase> {};

TEST_P(PathStaysInBase, Table) {
  const StaysCase& c = GetParam();
  EXPECT_EQ(pathStaysInBase(c.text.data(), c.text.size()), c.stays);
}

// A component is refused only when it is exactly "..": "...", "a..b" and "..c" are plain names. A
// colon is refused as the second character ("C:\x", "d:x") but accepted in "ab:c". The NUL rows
// need the explicit length: without 18, the string would end at "Scripts\a.eds", which is an
// accepted path, and the row would test nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathStaysInBase,
    ::testing::Values(StaysCase{"plain", "Scripts\\a.eds", 1}, StaysCase{"basePrefix", ".\\Scripts\\a.eds", 1},
                      StaysCase{"forwardSlashes", "Scripts/Menus/a.eds", 1}, StaysCase{"dotComponent", "./a/./b", 1},
                      StaysCase{"threeDots", "...\\a", 1}, StaysCase{"dotsInAName", "a..b\\..c", 1},
                      StaysCase{"colonLater", "ab:c", 1}, StaysCase{"parentFirst", "..\\a", 0},
                      StaysCase{"parentLast", "a\\..", 0}, StaysCase{"parentAlone", "..", 0},
                      StaysCase{"parentMixedSeparators", "a/..\\..\\b", 0}, StaysCase{"rootedSlash", "/etc/passwd", 0},
                      StaysCase{"rootedBackslash", "\\x", 0}, StaysCase{"uncName", "\\\\server\\share", 0},
                      StaysCase{"driveQualified", "C:\\x", 0}, StaysCase{"driveRelative", "d:x", 0},
                      StaysCase{"nulInside", std::string("Scripts\\a.eds\0..\\x", 18), 0},
                      StaysCase{"nulAtTheEnd", std::string("a\0", 2), 0}, StaysCase{"empty", "", 0}),
    [](const testing::TestParamInfo<StaysCase>& row) { return std::string(row.param.name); });

// The state right after pathsInit. The language folder has no code part until
// pathsSetLanguageFolder adds one.
TEST(Paths, InitialFolders) {
  pathsInit();
  EXPECT_STREQ(pathsBaseFolder(), ".\\");
  EXPECT_EQ(wide(pathsSaveFolder()), u".\\SAVEDATA\\");
  EXPECT_STREQ(pathsLanguageFolder(), ".\\Lang\\");
}

// The index the hook reports and the folder that must follow from it.
struct LanguageCase {
  int32_t index;
  const char* folder;
};

// The hook takes no arguments, so the row's index reaches it through this global.
int32_t g_language = 0;
int32_t chosenLanguage() { return g_language; }

class PathsLanguage : public ::testing::TestWithParam<LanguageCase> {};

// The order matters: the index and the hook must be in place before pathsSetLanguageFolder runs,
// since that call picks the folder.
TEST_P(PathsLanguage, FolderFromIndex) {
  pathsInit();
  g_language = GetParam().index;
  pathsSetLanguageHook(chosenLanguage);
  // The result is 1 for the out-of-range rows too; they fall back to English instead of failing.
  EXPECT_EQ(pathsSetLanguageFolder(), 1);
  EXPECT_STREQ(pathsLanguageFolder(), GetParam().folder);
  // The hook outlives the test, so it is taken out again to keep later tests off g_language.
  pathsSetLanguageHook(nullptr);
}

// -1 (a language setting naming no known code) used to index before the table.
INSTANTIATE_TEST_SUITE_P(Paths, PathsLanguage,
                         ::testing::Values(LanguageCase{3, ".\\Lang\\spa\\"}, LanguageCase{0, ".\\Lang\\eng\\"},
                                           LanguageCase{27, ".\\Lang\\frc\\"}, LanguageCase{-1, ".\\Lang\\eng\\"},
                                           LanguageCase{28, ".\\Lang\\eng\\"}, LanguageCase{12, ".\\Lang\\rus\\"}));

// Without a hook the choice is English. The code lookup treats a bad index differently from the
// folder: one past the last code gives a null pointer, not the English fallback.
TEST(Paths, DefaultLanguageHookPicksEnglish) {
  pathsInit();
  pathsSetLanguageHook(nullptr);
  pathsSetLanguageFolder();
  EXPECT_STREQ(pathsLanguageFolder(), ".\\Lang\\eng\\");
  EXPECT_STREQ(pathsLanguageCode(PATHS_LANGUAGE_COUNT - 1), "frc");
  EXPECT_EQ(pathsLanguageCode(PATHS_LANGUAGE_COUNT), nullptr);
}

// The expected side is a std::string because decoded text can contain NUL bytes.
struct BytesCase {
  const char* input;
  std::string expected;
};

class UrlPercentDecode : public ::testing::TestWithParam<BytesCase> {};

TEST_P(UrlPercentDecode, Table) {
  // The input sits at the end of a sanitised heap block: reading past its terminator
  // (as a '%' near the end used to) is caught.
  const size_t n = std::strlen(GetParam().input) + 1;
  char* text = new char[n];
  std::memcpy(text, GetParam().input, n);
  char out[64];
  // The returned length, not a terminator, bounds the comparison; "a%" decodes to two bytes of
  // which the second is NUL.
  const size_t length = urlPercentDecode(text, out, sizeof out);
  EXPECT_EQ(std::string(out, length), GetParam().expected);
  delete[] text;
}

// A '%' takes up to two following characters, and the value comes from the hex digits that lead
// them. "%4gz" takes '4' and 'g', yields 4 and leaves 'z'; "%%41" takes '%' and '4', yields 0 and
// leaves '1'. The literal "\0" "1" is split because "\01" would be read as a single octal escape.
INSTANTIATE_TEST_SUITE_P(Paths, UrlPercentDecode,
                         ::testing::Values(BytesCase{"My%20Music", "My Music"}, BytesCase{"%2f", "/"},
                                           BytesCase{"%2F%41", "/A"}, BytesCase{"plain", "plain"},
                                           BytesCase{"a%4", std::string("a\x04", 2)},
                                           BytesCase{"a%", std::string("a\0", 2)},
                                           BytesCase{"%4gz", std::string("\x04z", 2)},
                                           BytesCase{"%%41", std::string("\0" "1", 2)}));

struct Utf8Case {
  const char* name;
  const char* input;
  std::u16string expected; // empty: refused (or empty input)
};

class TextUtf8ToWide : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TextUtf8ToWide, Strict) {
  char16_t out[16];
  const size_t n = textUtf8ToWide(GetParam().input, out, 16);
  EXPECT_EQ(std::u16string(out, n), GetParam().expected);
  // The terminator is required for refused input as well, where n is 0. With 16 units of room n is
  // at most 15, so this index stays inside the buffer.
  EXPECT_EQ(out[n], 0);
}

// The three overlong rows all spell '/' (0x2F) in more bytes than it needs. "Surrogate" encodes
// U+D800 and "AboveMax" 0x110000, one past the last code point. One bad sequence refuses the whole
// text: "a\x80" does not even keep its 'a'. In the last row 14 characters plus a pair plus the
// terminator would need 17 units, so the pair is dropped.
INSTANTIATE_TEST_SUITE_P(
    Paths, TextUtf8ToWide,
    ::testing::Values(Utf8Case{"Ascii", "abc", u"abc"}, Utf8Case{"TwoBytes", "\xC3\xA9", u"\u00E9"},
                      Utf8Case{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"Empty", "", u""}, Utf8Case{"OverlongSlash", "\xC0\xAF", u""},
                      Utf8Case{"OverlongThree", "\xE0\x80\xAF", u""}, Utf8Case{"OverlongFour", "\xF0\x80\x80\xAF", u""},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", u""}, Utf8Case{"AboveMax", "\xF4\x90\x80\x80", u""},
                      Utf8Case{"StrayContinuation", "a\x80", u""}, Utf8Case{"Truncated", "a\xE2\x82", u""},
                      Utf8Case{"FiveByteLead", "\xF8\x88\x80\x80\x80", u""},
                      // 16 units of room: 15 kept; a pair that would not fit is not split.
                      Utf8Case{"CutAtCapacity", "0123456789abcd\xF0\x9F\x98\x80", u"0123456789abcd"}),
    [](const auto& i) { return std::string(i.param.name); });

// These tests change environment variables, which belong to the whole process, so the fixture
// records each one it may touch and puts it back afterwards.
class SpecialFolders : public ::testing::Test {
public:
  void SetUp() override {
    dir = testsupport::makeScratchDir("paths");
    for (const char* v : {"XDG_DATA_HOME", "XDG_MUSIC_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "HOME"}) {
      // The value is copied at once, because a later setenv may invalidate the pointer from
      // getenv. An unset variable is kept as nullopt, apart from one set to an empty text.
      const char* old = getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        // A variable that was unset must be removed again; setting it to "" would leave it
        // defined.
        unsetenv(name.c_str());
      }
    }
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The buffer starts as "?" so that two outcomes can be told apart: "" means the call wrote an
  // empty text, "?" means it left the buffer alone.
  std::u16string get(int32_t kind) {
    char16_t path[PATHS_TEXT_CHARS];
    path[0] = u'?';
    path[1] = 0;
    SpecialFolderRequest r{kind};
    specialFolderGet(&r, path);
    return path;
  }
  static std::u16string w(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  std::string dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Walks down the order of choice: an absolute XDG_DATA_HOME, then HOME with "/.local/share" added,
// then an empty text.
TEST_F(SpecialFolders, AppDataFollowsXdgDataHome) {
  setenv("XDG_DATA_HOME", "/srv/data/home", 1);
  EXPECT_EQ(get(SPECIAL_FOLDER_APP_DATA), u"/srv/data/home");
  // A relative value is not a base directory.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(get(SPECIAL_FOLDER_APP_DATA), u"/home/tester/.local/share");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(get(SPECIAL_FOLDER_APP_DATA), u"/home/tester/.local/share");
  // No home: an empty text, never garbage.
  unsetenv("HOME");
  EXPECT_EQ(get(SPECIAL_FOLDER_APP_DATA), u"");
}

TEST_F(SpecialFolders, OverlongFolderGivesEmpty) {
  setenv("XDG_DATA_HOME", ("/" + std::string(800, 'x')).c_str(), 1);
  EXPECT_EQ(get(SPECIAL_FOLDER_APP_DATA), u"");
}

// The scratch folder serves as the configuration folder. The first query runs before
// user-dirs.dirs exists and gets the default under HOME; the same query after writing the file
// sees the new value, so the file is not read once and remembered.
TEST_F(SpecialFolders, UserFoldersFromUserDirsFile) {
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  unsetenv("XDG_DESKTOP_DIR");
  unsetenv("XDG_MUSIC_DIR");
  EXPECT_EQ(get(SPECIAL_FOLDER_DESKTOP), u"/home/tester/Desktop");
  FILE* f = std::fopen((dir + "/user-dirs.dirs").c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"/mnt/m\\xC3\\xBAsica\"\n", f);
  std::fclose(f);
  EXPECT_EQ(get(SPECIAL_FOLDER_DESKTOP), u"/home/tester/Schreibtisch");
  // The file names a music folder too, and the environment variable wins over it. The two UTF-8
  // bytes C3 BA arrive as the single unit U+00FA.
  setenv("XDG_MUSIC_DIR", "/media/m\xC3\xBAsica", 1);
  EXPECT_EQ(get(SPECIAL_FOLDER_MUSIC), u"/media/m\u00FAsica");
}

// The library file is looked for in "iTunes" under the music folder, hence XDG_MUSIC_DIR points at
// the scratch folder.
TEST_F(SpecialFolders, MusicLibraryFolder) {
  ASSERT_EQ(fileLockCreate(), 1);
  setenv("XDG_MUSIC_DIR", dir.c_str(), 1);
  EXPECT_EQ(get(SPECIAL_FOLDER_MUSIC_LIBRARY), u"") << "no library file";
  std::filesystem::create_directories(dir + "/iTunes");
  FILE* f = std::fopen((dir + "/iTunes/iTunes Music Library.xml").c_str(), "w");
  ASSERT_TRUE(f);
  // From this URL the scheme and host are dropped, %20 becomes a space, the slashes turn into
  // backslashes and the trailing one goes, leaving "\srv\My Music".
  std::fputs("<dict><key>Music Folder</key><string>file://localhost/srv/My%20Music/</string></dict>", f);
  std::fclose(f);
  EXPECT_EQ(get(SPECIAL_FOLDER_MUSIC_LIBRARY), u"\\srv\\My Music");
  f = std::fopen((dir + "/iTunes/iTunes Music Library.xml").c_str(), "w");
  // Opening with "w" has replaced the earlier content. A folder URL that is not a file URL gives
  // an empty text.
  std::fputs("<key>Music Folder</key><string>http://elsewhere/</string>", f);
  std::fclose(f);
  EXPECT_EQ(get(SPECIAL_FOLDER_MUSIC_LIBRARY), u"");
  fileLockRelease();
}

// For these kinds the buffer must stay untouched, so the "?" from get() survives. The null call
// has no expectation; it passes by returning.
TEST_F(SpecialFolders, MediaTrackListAndBadRequests) {
  EXPECT_EQ(get(SPECIAL_FOLDER_MEDIA_TRACKS), u"?");
  EXPECT_EQ(get(5), u"?");
  EXPECT_EQ(get(-1), u"?");
  specialFolderGet(nullptr, nullptr);
}

// [SECTION] Special folders at the length limit
// Special folders at the length limit: a folder of 767 characters fits the 768-unit text,
// one of 768 or more gives an empty text (never a cut or unterminated path).

struct LengthCase {
  size_t length;  // characters of the folder, the leading slash included
  // True when the folder must come back whole, false when the text must be empty.
  bool kept;
};

class SpecialFolderLength : public ::testing::TestWithParam<LengthCase> {
public:
  void SetUp() override {
    const char* old = getenv("XDG_DATA_HOME");
    saved = old ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (saved) {
      setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  std::optional<std::string> saved;
};

TEST_P(SpecialFolderLength, FitsOrIsEmpty) {
  std::string folder(GetParam().length, 'd');
  // The leading slash makes the path absolute; a relative value would be ignored in favour of HOME
  // and the length under test would never be used.
  folder[0] = '/';
  ASSERT_EQ(setenv("XDG_DATA_HOME", folder.c_str(), 1), 0);
  // Eight extra units behind the real text act as a guard: they are filled with '?' and must still
  // hold it after the call.
  char16_t path[PATHS_TEXT_CHARS + 8];
  for (char16_t& u : path) u = u'?';
  SpecialFolderRequest r{SPECIAL_FOLDER_APP_DATA};
  specialFolderGet(&r, path);
  const std::u16string expected = GetParam().kept ? std::u16string(folder.begin(), folder.end()) : std::u16string();
  EXPECT_EQ(std::u16string(path), expected);
  // Nothing is written past the 768-unit text.
  for (size_t i = PATHS_TEXT_CHARS; i < PATHS_TEXT_CHARS + 8; ++i) EXPECT_EQ(path[i], u'?') << i;
}

// The rows sit on both sides of the limit: 767 characters and the terminator fill 768 units
// exactly, while 768 characters would need 769. Length 1 is the root "/" alone.
INSTANTIATE_TEST_SUITE_P(Paths, SpecialFolderLength,
                         ::testing::Values(LengthCase{1, true}, LengthCase{766, true}, LengthCase{767, true},
                                           LengthCase{768, false}, LengthCase{769, false}, LengthCase{5000, false}));

} // namespace

// Special folders at the length limit: a folder of 767 characters fits the 768-unit text,
// one of 768 or more gives an empty text (never a cut or unterminated path).
#include "foundation/files/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace {

struct LengthCase {
  size_t length;  // characters of the folder, the leading slash included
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
  folder[0] = '/';
  ASSERT_EQ(setenv("XDG_DATA_HOME", folder.c_str(), 1), 0);
  char16_t path[PATHS_TEXT_CHARS + 8];
  for (char16_t& u : path) u = u'?';
  SpecialFolderRequest r{SPECIAL_FOLDER_APP_DATA};
  specialFolderGet(&r, path);
  const std::u16string expected = GetParam().kept ? std::u16string(folder.begin(), folder.end()) : std::u16string();
  EXPECT_EQ(std::u16string(path), expected);
  // Nothing is written past the 768-unit text.
  for (size_t i = PATHS_TEXT_CHARS; i < PATHS_TEXT_CHARS + 8; ++i) EXPECT_EQ(path[i], u'?') << i;
}

INSTANTIATE_TEST_SUITE_P(Paths, SpecialFolderLength,
                         ::testing::Values(LengthCase{1, true}, LengthCase{766, true}, LengthCase{767, true},
                                           LengthCase{768, false}, LengthCase{769, false}, LengthCase{5000, false}));

} // namespace

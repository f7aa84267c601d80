// Single-step vectors: every file present must pass its "should match" class in full.

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/z80test/z80_conformance.h"

namespace {

// Sanitizer builds sample the first tests of each file to stay inside the time budget.
#ifndef Z80CONF_MAX_PER_FILE
#define Z80CONF_MAX_PER_FILE 0
#endif

struct Group {
  const char* name;
  const char* prefix;  // file names start with this ("" = unprefixed: two hex digits only)
};

class Z80Conformance : public ::testing::TestWithParam<Group> {};

bool inGroup(const std::string& base, const char* prefix) {
  if (*prefix == 0) return base.size() == 10;  // "xx.json.gz"
  return base.rfind(prefix, 0) == 0 && (std::string(prefix).size() != 3 || base.compare(3, 2, "cb") != 0);
}

TEST_P(Z80Conformance, ShouldMatchClassPasses) {
  std::string dir = testsupport::testDataDir();
  if (dir.empty()) GTEST_SKIP() << "test data folder absent; Z80 single-step vectors not checked";
  auto files = z80conf::z80ConfListFiles(dir + "/z80-single-step/v1");
  if (files.empty()) GTEST_SKIP() << "z80-single-step/v1 absent; Z80 single-step vectors not checked";
  uint32_t ran = 0;
  for (const auto& f : files) {
    std::string base = f.substr(f.find_last_of('/') + 1);
    if (!inGroup(base, GetParam().prefix)) continue;
    auto r = z80conf::z80ConfRunFile(f, Z80CONF_MAX_PER_FILE);
    ASSERT_TRUE(r.error.empty()) << base << ": " << r.error;
    EXPECT_EQ(r.failed[z80conf::Z80CONF_SHOULD_MATCH], 0u)
        << base << ": " << (r.firstFailures.empty() ? "" : r.firstFailures[0]);
    ran += r.tests;
  }
  EXPECT_GT(ran, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, Z80Conformance,
                         ::testing::Values(Group{"Base", ""}, Group{"Cb", "cb "}, Group{"Dd", "dd "},
                                           Group{"Ed", "ed "}, Group{"Fd", "fd "}, Group{"DdCb", "dd cb"},
                                           Group{"FdCb", "fd cb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Z80ConformanceInput, DamagedFileGivesErrorNotCrash) {
  std::string dir = testsupport::makeScratchDir("z80conf");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not gzip", "hello"},
  };
  for (const auto& c : cases) {
    std::string path = dir + "/" + c.name + ".json.gz";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    auto r = z80conf::z80ConfRunFile(path, 0);
    EXPECT_FALSE(r.error.empty()) << c.name;
    EXPECT_EQ(r.tests, 0u) << c.name;
  }
  auto missing = z80conf::z80ConfRunFile(dir + "/absent.json.gz", 0);
  EXPECT_FALSE(missing.error.empty());
}

} // namespace

// Single-step vectors: every file present must pass its "should match" class in full.

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"
#include "tools/z80test/z80_conformance.h"

namespace {

// Sanitizer builds sample the first tests of each file to stay inside the time budget.
#ifndef Z80CONF_MAX_PER_FILE
#define Z80CONF_MAX_PER_FILE 0
#endif

// One test per opcode prefix. The name is kept apart from the prefix because gtest parameter names
// may not contain spaces.
struct Group {
  const char* name;
  const char* prefix;  // file names start with this ("" = unprefixed: two hex digits only)
};

class Z80Conformance : public ::testing::TestWithParam<Group> {};

bool inGroup(const std::string& base, const char* prefix) {
  // Every name starts with the empty string, so unprefixed files are told by length: two digits
  // and the eight characters of ".json.gz" make 10.
  if (*prefix == 0) return base.size() == 10;  // "xx.json.gz"
  return base.rfind(prefix, 0) == 0 && (std::string(prefix).size() != 3 || base.compare(3, 2, "cb") != 0);
}

TEST_P(Z80Conformance, ShouldMatchClassPasses) {
  std::string dir = testsupport::testDataDir();
  if (dir.empty()) return testsupport::skipOrFailWhenCi("test data folder absent; Z80 single-step vectors not checked");
  auto files = z80conf::z80ConfListFiles(dir + "/z80-single-step/v1");
  if (files.empty()) return testsupport::skipOrFailWhenCi("z80-single-step/v1 absent; Z80 single-step vectors not checked");
  // Sums the vectors run over the files of this group, for the check after the loop.
  uint32_t ran = 0;
  for (const auto& f : files) {
    std::string base = f.substr(f.find_last_of('/') + 1);
    if (!inGroup(base, GetParam().prefix)) continue;
    // A limit of 0 runs the whole file.
    auto r = z80conf::z80ConfRunFile(f, Z80CONF_MAX_PER_FILE);
    // An unreadable file ends this group at once, while a mismatch below is only recorded and the
    // remaining files still run.
    ASSERT_TRUE(r.error.empty()) << base << ": " << r.error;
    // Failures in the other classes are not checked here.
    EXPECT_EQ(r.failed[z80conf::Z80CONF_SHOULD_MATCH], 0u)
        << base << ": " << (r.firstFailures.empty() ? "" : r.firstFailures[0]);
    ran += r.tests;
  }
  // A group whose prefix matches no file would otherwise pass without having run a vector.
  EXPECT_GT(ran, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, Z80Conformance,
                         ::testing::Values(Group{"Base", ""}, Group{"Cb", "cb "}, Group{"Dd", "dd "},
                                           Group{"Ed", "ed "}, Group{"Fd", "fd "}, Group{"DdCb", "dd cb"},
                                           Group{"FdCb", "fd cb"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A bad file must come back as an error text with no tests counted. The cases cover an empty file,
// plain text and, after the loop, a path that does not exist.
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

// A one-instruction vector: registers all zero except pc = 0x0100 and those named in extra.
std::string vector(const char* opBytes, const char* finalExtra, int tstates) {
  // Shared by the initial and the final state; 256 is 0x0100, where opBytes places the
  // instruction.
  const char* zeros =
      "\"pc\":256,\"sp\":0,\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"h\":0,\"l\":0,\"i\":0,"
      "\"r\":0,\"ei\":0,\"wz\":0,\"ix\":0,\"iy\":0,\"af_\":0,\"bc_\":0,\"de_\":0,\"hl_\":0,\"im\":0,"
      "\"p\":0,\"q\":0,\"iff1\":0,\"iff2\":0";
  std::string s;
  s.append("{\"name\":\"x\",\"initial\":{").append(zeros).append(",\"ram\":[").append(opBytes);
  // finalExtra follows the zeros directly, so it must start with a comma. The memory is the same
  // before and after.
  s.append("]},\"final\":{").append(zeros).append(finalExtra).append(",\"ram\":[").append(opBytes);
  s.append("]},\"cycles\":[");
  // One entry for each clock: the number of entries states the expected time, which is how a
  // caller asks for a wrong one.
  for (int k = 0; k < tstates; ++k) s.append(k ? ",[0,null,\"----\"]" : "[0,null,\"----\"]");
  s.append("]}");
  return s;
}

std::string array(std::initializer_list<std::string> items) {
  std::string s = "[";
  for (const auto& it : items) {
    // The opening bracket counts as one character, so a longer string means that an item came
    // before.
    if (s.size() > 1) s.push_back(',');
    s.append(it);
  }
  s.push_back(']');
  return s;
}

// ASSERT_NE returns from this helper only; the caller goes on and then sees the failure through
// the missing file's error.
void writeGz(const std::string& path, const std::string& text) {
  gzFile f = gzopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  gzwrite(f, text.data(), unsigned(text.size()));
  gzclose(f);
}

TEST(Z80ConformanceInput, ClassifierSeparatesDeliberateFromReal) {
  using namespace z80conf;
  std::string dir = testsupport::makeScratchDir("z80class");
  // JSON keeps the last of duplicate keys, so extra fields override the zeros.
  writeGz(dir + "/00.json.gz", array({vector("[256,0]", ",\"pc\":257,\"r\":1", 4),
                                      vector("[256,0]", ",\"pc\":257,\"r\":1,\"a\":1", 4),
                                      vector("[256,0]", ",\"pc\":257,\"r\":1", 5)}));
  // The opcode 0 is a NOP: pc moves to 257, r to 1, in 4 clocks. The first vector says just that,
  // the second also wants a = 1, the third wants 5 clocks.
  auto nop = z80ConfRunFile(dir + "/00.json.gz", 0);
  ASSERT_TRUE(nop.error.empty()) << nop.error;
  EXPECT_EQ(nop.tests, 3u);
  EXPECT_EQ(nop.passed, 1u);
  EXPECT_EQ(nop.failed[Z80CONF_SHOULD_MATCH], 2u);  // a wrong register, a wrong time

  writeGz(dir + "/76.json.gz", array({vector("[256,118]", ",\"pc\":257,\"r\":1", 4),
                                      vector("[256,118]", ",\"pc\":257,\"r\":2", 4)}));
  // 118 is 0x76, HALT. The first vector differs from the core in pc alone and gets the class of
  // its own; the second also wants r = 2, so it counts as a real failure.
  auto halt = z80ConfRunFile(dir + "/76.json.gz", 0);
  ASSERT_TRUE(halt.error.empty()) << halt.error;
  EXPECT_EQ(halt.failed[Z80CONF_HALT_PC], 1u);
  EXPECT_EQ(halt.failed[Z80CONF_SHOULD_MATCH], 1u);  // pc and something else: not explained

  // 70000 does not fit a 16-bit pc. The file is valid gzip and JSON, so the error has to come from
  // checking the contents.
  writeGz(dir + "/bad.json.gz", "[{\"initial\":{\"pc\":70000}}]");
  auto bad = z80ConfRunFile(dir + "/bad.json.gz", 0);
  EXPECT_FALSE(bad.error.empty());
}

} // namespace

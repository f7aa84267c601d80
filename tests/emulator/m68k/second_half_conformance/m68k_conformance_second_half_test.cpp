// Single-step vector files of the logic, bit, shift, decimal, MOVEM/MOVEP and register
// families: every test expected to match must match. Two files still hold tests the runner
// files under "should match" although they are differences by design
// (emulator/m68k/KNOWN_DIFFERENCES.md): ANDI.L #,Dn charged 14 CPU cycles (AND.l) and
// LINK A7 pushing the lowered A7 (LINK). Their exact counts are pinned so that any other
// mismatch in those files still fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tools/m68ktest/m68k_conformance.h"

namespace emu {
namespace {

struct FileRow {
  const char* file;
  uint32_t designShouldMatch;  // documented differences the runner does not classify yet
};

class SecondHalfConformance : public ::testing::TestWithParam<FileRow> {};

TEST_P(SecondHalfConformance, ShouldMatchClassPasses) {
  const std::string base = testsupport::testDataDir();
  const std::string dir = base.empty() ? std::string() : base + "/m68000-single-step/v1";
  if (dir.empty() || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "68000 single-step vectors not found (set PELLMORA_TESTDATA)";
  const std::string path = dir + "/" + GetParam().file + ".json.bin.gz";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
  const M68kConfFileResult r = m68kConfRunFile(path, GetParam().designShouldMatch ? 0 : 5);
  std::printf("%s\n", m68kConfFormat(r).c_str());
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.tests, 2500u);
  EXPECT_EQ(r.failed[kConfShouldMatch], GetParam().designShouldMatch);
  for (const auto& f : r.firstFailures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(
    Families, SecondHalfConformance,
    ::testing::Values(
        FileRow{"AND.b", 0}, FileRow{"AND.w", 0}, FileRow{"AND.l", 19}, FileRow{"OR.b", 0}, FileRow{"OR.w", 0},
        FileRow{"OR.l", 0}, FileRow{"EOR.b", 0}, FileRow{"EOR.w", 0}, FileRow{"EOR.l", 0}, FileRow{"NOT.b", 0},
        FileRow{"NOT.w", 0}, FileRow{"NOT.l", 0}, FileRow{"BTST", 0}, FileRow{"BCHG", 0}, FileRow{"BCLR", 0},
        FileRow{"BSET", 0}, FileRow{"ASL.b", 0}, FileRow{"ASL.w", 0}, FileRow{"ASL.l", 0}, FileRow{"ASR.b", 0},
        FileRow{"ASR.w", 0}, FileRow{"ASR.l", 0}, FileRow{"LSL.b", 0}, FileRow{"LSL.w", 0}, FileRow{"LSL.l", 0},
        FileRow{"LSR.b", 0}, FileRow{"LSR.w", 0}, FileRow{"LSR.l", 0}, FileRow{"ROL.b", 0}, FileRow{"ROL.w", 0},
        FileRow{"ROL.l", 0}, FileRow{"ROR.b", 0}, FileRow{"ROR.w", 0}, FileRow{"ROR.l", 0}, FileRow{"ROXL.b", 0},
        FileRow{"ROXL.w", 0}, FileRow{"ROXL.l", 0}, FileRow{"ROXR.b", 0}, FileRow{"ROXR.w", 0},
        FileRow{"ROXR.l", 0}, FileRow{"ABCD", 0}, FileRow{"SBCD", 0}, FileRow{"NBCD", 0}, FileRow{"MOVEM.w", 0},
        FileRow{"MOVEM.l", 0}, FileRow{"MOVEP.w", 0}, FileRow{"MOVEP.l", 0}, FileRow{"LEA", 0}, FileRow{"PEA", 0},
        FileRow{"EXG", 0}, FileRow{"SWAP", 0}, FileRow{"EXT.w", 0}, FileRow{"EXT.l", 0}, FileRow{"LINK", 326},
        FileRow{"UNLINK", 0}, FileRow{"CLR.b", 0}, FileRow{"CLR.w", 0}, FileRow{"CLR.l", 0}, FileRow{"TST.b", 0},
        FileRow{"TST.w", 0}, FileRow{"TST.l", 0}, FileRow{"TAS", 0}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

}  // namespace
}  // namespace emu

// Single-step vector files of the logic, bit, shift, decimal, MOVEM/MOVEP and register
// families: every test expected to match must match. Two differences by design have their
// own runner classes (emulator/m68k/KNOWN_DIFFERENCES.md), and their exact counts are
// pinned: ANDI.L #,Dn charged 14 CPU cycles (AND.l) and LINK A7 pushing the lowered A7.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tools/m68ktest/m68k_conformance.h"

namespace emu {
namespace {

struct FileRow {
  const char* file;
  int designClass = kConfShouldMatch;  // a documented difference this file must show...
  uint32_t designCount = 0;            // ...this many times
};

class SecondHalfConformance : public ::testing::TestWithParam<FileRow> {};

TEST_P(SecondHalfConformance, ShouldMatchClassPasses) {
  const std::string base = testsupport::testDataDir();
  const std::string dir = base.empty() ? std::string() : base + "/m68000-single-step/v1";
  if (dir.empty() || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "68000 single-step vectors not found (set PELLMORA_TESTDATA)";
  const std::string path = dir + "/" + GetParam().file + ".json.bin.gz";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
  const M68kConfFileResult r = m68kConfRunFile(path, 5);
  std::printf("%s\n", m68kConfFormat(r).c_str());
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.tests, 2500u);
  EXPECT_EQ(r.failed[kConfShouldMatch], 0u);
  if (GetParam().designClass != kConfShouldMatch) {
    EXPECT_EQ(r.failed[GetParam().designClass], GetParam().designCount) << m68kConfClassName(GetParam().designClass);
  }
  for (const auto& f : r.firstFailures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(
    Families, SecondHalfConformance,
    ::testing::Values(
        FileRow{"AND.b"}, FileRow{"AND.w"}, FileRow{"AND.l", kConfAndiLongTime, 19}, FileRow{"OR.b"}, FileRow{"OR.w"},
        FileRow{"OR.l"}, FileRow{"EOR.b"}, FileRow{"EOR.w"}, FileRow{"EOR.l"}, FileRow{"NOT.b"},
        FileRow{"NOT.w"}, FileRow{"NOT.l"}, FileRow{"BTST"}, FileRow{"BCHG"}, FileRow{"BCLR"},
        FileRow{"BSET"}, FileRow{"ASL.b"}, FileRow{"ASL.w"}, FileRow{"ASL.l"}, FileRow{"ASR.b"},
        FileRow{"ASR.w"}, FileRow{"ASR.l"}, FileRow{"LSL.b"}, FileRow{"LSL.w"}, FileRow{"LSL.l"},
        FileRow{"LSR.b"}, FileRow{"LSR.w"}, FileRow{"LSR.l"}, FileRow{"ROL.b"}, FileRow{"ROL.w"},
        FileRow{"ROL.l"}, FileRow{"ROR.b"}, FileRow{"ROR.w"}, FileRow{"ROR.l"}, FileRow{"ROXL.b"},
        FileRow{"ROXL.w"}, FileRow{"ROXL.l"}, FileRow{"ROXR.b"}, FileRow{"ROXR.w"},
        FileRow{"ROXR.l"}, FileRow{"ABCD"}, FileRow{"SBCD"}, FileRow{"NBCD"}, FileRow{"MOVEM.w"},
        FileRow{"MOVEM.l"}, FileRow{"MOVEP.w"}, FileRow{"MOVEP.l"}, FileRow{"LEA"}, FileRow{"PEA"},
        FileRow{"EXG"}, FileRow{"SWAP"}, FileRow{"EXT.w"}, FileRow{"EXT.l"}, FileRow{"LINK", kConfLinkA7, 326},
        FileRow{"UNLINK"}, FileRow{"CLR.b"}, FileRow{"CLR.w"}, FileRow{"CLR.l"}, FileRow{"TST.b"},
        FileRow{"TST.w"}, FileRow{"TST.l"}, FileRow{"TAS"}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

}  // namespace
}  // namespace emu

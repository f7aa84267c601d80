// The single-step vector files must match in every test that is expected to match; the
// other classes are differences by design, counted and printed
// (emulator/m68k/KNOWN_DIFFERENCES.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"
#include "tools/m68ktest/m68k_conformance.h"

namespace emu {
namespace {

std::string vectorDir() {
  const std::string base = testsupport::testDataDir();
  if (base.empty()) return {};
  const std::string dir = base + "/m68000-single-step/v1";
  return std::filesystem::is_directory(dir) ? dir : std::string();
}

// A file's row: the differences by design it must show, with their exact counts, pin them
// (ANDI.L #,Dn charged 14 CPU cycles as AND.l; LINK A7 pushing the lowered A7).
struct FileRow {
  const char* file;
  int designClass = kConfShouldMatch;  // a documented difference this file must show...
  uint32_t designCount = 0;            // ...this many times
};

class M68kConformance : public ::testing::TestWithParam<FileRow> {};

TEST_P(M68kConformance, ShouldMatchClassPassesCompletely) {
  const std::string dir = vectorDir();
  if (dir.empty()) return testsupport::skipOrFailWhenCi("68000 single-step vectors not found (set PELLMORA_TESTDATA)");
  const std::string path = dir + "/" + GetParam().file + ".json.bin.gz";
  if (!std::filesystem::exists(path)) return testsupport::skipOrFailWhenCi(path + " not present");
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
    Families, M68kConformance,
    ::testing::Values(
        // Move, arithmetic, compare and negate, program flow, multiply and divide, system.
        FileRow{"MOVE.b"}, FileRow{"MOVE.w"}, FileRow{"MOVE.l"}, FileRow{"MOVE.q"}, FileRow{"MOVEA.w"},
        FileRow{"MOVEA.l"}, FileRow{"ADD.b"}, FileRow{"ADD.w"}, FileRow{"ADD.l"}, FileRow{"ADDA.w"}, FileRow{"ADDA.l"},
        FileRow{"ADDX.b"}, FileRow{"ADDX.w"}, FileRow{"ADDX.l"}, FileRow{"SUB.b"}, FileRow{"SUB.w"}, FileRow{"SUB.l"},
        FileRow{"SUBA.w"}, FileRow{"SUBA.l"}, FileRow{"SUBX.b"}, FileRow{"SUBX.w"}, FileRow{"SUBX.l"},
        FileRow{"CMP.b"}, FileRow{"CMP.w"}, FileRow{"CMP.l"}, FileRow{"CMPA.w"}, FileRow{"CMPA.l"}, FileRow{"NEG.b"},
        FileRow{"NEG.w"}, FileRow{"NEG.l"}, FileRow{"NEGX.b"}, FileRow{"NEGX.w"}, FileRow{"NEGX.l"}, FileRow{"Bcc"},
        FileRow{"BSR"}, FileRow{"DBcc"}, FileRow{"Scc"}, FileRow{"JMP"}, FileRow{"JSR"}, FileRow{"RTS"},
        FileRow{"RTR"}, FileRow{"RTE"}, FileRow{"MULU"}, FileRow{"MULS"}, FileRow{"DIVU"}, FileRow{"DIVS"},
        FileRow{"TRAP"}, FileRow{"TRAPV"}, FileRow{"CHK"}, FileRow{"MOVEtoSR"}, FileRow{"MOVEfromSR"},
        FileRow{"MOVEtoCCR"}, FileRow{"MOVEtoUSP"}, FileRow{"MOVEfromUSP"}, FileRow{"ANDItoCCR"},
        FileRow{"ANDItoSR"}, FileRow{"EORItoCCR"}, FileRow{"EORItoSR"}, FileRow{"ORItoCCR"}, FileRow{"ORItoSR"},
        FileRow{"NOP"}, FileRow{"RESET"}, FileRow{"STOP"}, FileRow{"ILLEGAL_LINEA"}, FileRow{"ILLEGAL_LINEF"},
        // Logic, bits, shifts, decimal, MOVEM/MOVEP, address and register operations.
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
    [](const auto& row) {
      std::string n = row.param.file;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

// A damaged file gives an error text, never a crash or an over-read.
struct DamageRow {
  const char* name;
  std::string bytes;
  const char* error;
};

class M68kConformanceDamage : public ::testing::TestWithParam<DamageRow> {};

TEST_P(M68kConformanceDamage, ReportsError) {
  const std::string dir = testsupport::makeScratchDir("m68kconf");
  const std::string path = dir + "/bad.json.bin.gz";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(GetParam().bytes.data(), 1, GetParam().bytes.size(), f);
  std::fclose(f);
  const M68kConfFileResult r = m68kConfRunFile(path, 0);
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
  std::filesystem::remove_all(dir);
}

std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

INSTANTIATE_TEST_SUITE_P(
    Files, M68kConformanceDamage,
    ::testing::Values(DamageRow{"Empty", "", "magic"}, DamageRow{"WrongMagic", le32(0x12345678) + le32(1), "magic"},
                      // One test announced, none present.
                      DamageRow{"MissingTest", le32(0x1A3F5D71) + le32(1), "truncated"},
                      // A test block claiming more bytes than the file holds.
                      DamageRow{"OversizedBlock", le32(0x1A3F5D71) + le32(1) + le32(0x7FFFFFF0) + le32(0xABC12367),
                                "truncated"},
                      // A RAM count that would overflow 32 bits when multiplied by 6.
                      DamageRow{"HugeRamCount",
                                le32(0x1A3F5D71) + le32(1) + le32(8 + 16 + 100) + le32(0xABC12367) + le32(16) +
                                    le32(0x89ABCDEF) + le32(4) + "name" + le32(100) + le32(0x01234567) +
                                    std::string(84, '\0') + le32(0xFFFFFFFF),
                                "truncated"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace emu

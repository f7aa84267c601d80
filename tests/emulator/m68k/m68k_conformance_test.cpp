// The single-step vector files of the families built so far must match in every test
// that is expected to match; the other classes are differences by design, counted and
// printed (emulator/m68k/KNOWN_DIFFERENCES.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

class M68kConformance : public ::testing::TestWithParam<const char*> {};

TEST_P(M68kConformance, ShouldMatchClassPassesCompletely) {
  const std::string dir = vectorDir();
  if (dir.empty()) GTEST_SKIP() << "68000 single-step vectors not found (set PELLMORA_TESTDATA)";
  const std::string path = dir + "/" + GetParam() + ".json.bin.gz";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
  const M68kConfFileResult r = m68kConfRunFile(path, 5);
  std::printf("%s\n", m68kConfFormat(r).c_str());
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.tests, 2500u);
  EXPECT_EQ(r.failed[kConfShouldMatch], 0u);
  for (const auto& f : r.firstFailures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(
    Families, M68kConformance,
    ::testing::Values("MOVE.b", "MOVE.w", "MOVE.l", "MOVE.q", "MOVEA.w", "MOVEA.l", "ADD.b", "ADD.w", "ADD.l",
                      "ADDA.w", "ADDA.l", "ADDX.b", "ADDX.w", "ADDX.l", "SUB.b", "SUB.w", "SUB.l", "SUBA.w",
                      "SUBA.l", "SUBX.b", "SUBX.w", "SUBX.l", "CMP.b", "CMP.w", "CMP.l", "CMPA.w", "CMPA.l",
                      "NEG.b", "NEG.w", "NEG.l", "NEGX.b", "NEGX.w", "NEGX.l", "Bcc", "BSR", "DBcc", "Scc", "JMP",
                      "JSR", "RTS", "RTR", "RTE", "MULU", "MULS", "DIVU", "DIVS", "TRAP", "TRAPV", "CHK",
                      "MOVEtoSR", "MOVEfromSR", "MOVEtoCCR", "MOVEtoUSP", "MOVEfromUSP", "ANDItoCCR", "ANDItoSR",
                      "EORItoCCR", "EORItoSR", "ORItoCCR", "ORItoSR", "NOP", "RESET", "STOP", "ILLEGAL_LINEA",
                      "ILLEGAL_LINEF"),
    [](const auto& info) {
      std::string n = info.param;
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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emu

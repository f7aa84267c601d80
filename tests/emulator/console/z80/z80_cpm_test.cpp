// The CP/M-style harness: our assembled self-test program, and bad input.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ci_skip.h"
#include "tools/z80cpm/z80_cpm.h"

namespace {

using namespace z80cpm;

TEST(Z80Cpm, SelfTestProgramPrintsExpectedText) {
  const char* path = Z80_CPM_SELFTEST;
  FILE* f = std::fopen(path, "rb");
  if (!f) return testsupport::skipOrFailWhenCi(std::string("CP/M self-test not assembled: ") + path);
  std::vector<uint8_t> data(Z80CPM_MAX_PROGRAM + 1);
  size_t size = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  std::string out;
  ASSERT_EQ(z80CpmRun(data.data(), size, 1000000, out), Z80CPM_OK);
  EXPECT_EQ(out,
            "HELLO FROM Z80\r\n"
            "0123456789\r\n"
            "13BA\r\n"
            "8345\r\n"
            "BLOCK OK A1234\r\n"
            "03\r\n");
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> program;
  size_t size;  // bytes passed (may exceed program for the oversize row)
  int result;
  const char* output;
};

class Z80CpmInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(Z80CpmInput, GivesResult) {
  const BadCase& c = GetParam();
  std::vector<uint8_t> bytes = c.program;
  if (bytes.size() < c.size) bytes.resize(c.size, 0);
  std::string out;
  EXPECT_EQ(z80CpmRun(bytes.empty() ? nullptr : bytes.data(), c.size, 10000, out), c.result);
  EXPECT_EQ(out, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Z80CpmInput,
    ::testing::Values(BadCase{"Empty", {}, 0, Z80CPM_BAD_PROGRAM, ""},
                      BadCase{"Oversized", {0xC9}, Z80CPM_MAX_PROGRAM + 1, Z80CPM_BAD_PROGRAM, ""},
                      BadCase{"LargestFits", {0xC3, 0x00, 0x00}, Z80CPM_MAX_PROGRAM, Z80CPM_OK, ""},
                      BadCase{"EndlessLoopHitsLimit", {0x18, 0xFE}, 2, Z80CPM_LIMIT, ""},
                      BadCase{"TopLevelRetEnds", {0xC9}, 1, Z80CPM_OK, ""},
                      // LD E,'x'; LD C,2; CALL 5; JP 0
                      BadCase{"Function2", {0x1E, 'x', 0x0E, 0x02, 0xCD, 0x05, 0x00, 0xC3, 0, 0}, 10, Z80CPM_OK, "x"},
                      // LD C,77; CALL 5; RET: unknown functions return at once
                      BadCase{"UnknownFunction", {0x0E, 77, 0xCD, 0x05, 0x00, 0xC9}, 6, Z80CPM_OK, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Z80Cpm, StringWithoutDollarIsBounded) {
  // LD DE,0x0200; LD C,9; CALL 5; RET with memory from 0x0200 holding no '$' at all.
  std::vector<uint8_t> p = {0x11, 0x00, 0x02, 0x0E, 0x09, 0xCD, 0x05, 0x00, 0xC9};
  p.resize(0x0200 - 0x0100 + 16, 'a');
  std::string out;
  ASSERT_EQ(z80CpmRun(p.data(), p.size(), 10000, out), Z80CPM_OK);
  EXPECT_EQ(out.size(), 65536u);  // one pass over memory, then the call returns
}

// A program that prints without end: the string form keeps at most its bound and stops
// the program there; a sink that refuses stops it at once.
TEST(Z80Cpm, EndlessOutputIsBoundedInTheStringForm) {
  // LD C,9; CALL 5; JR back: 64 KB per call, no '$' anywhere.
  const std::vector<uint8_t> p = {0x0E, 0x09, 0xCD, 0x05, 0x00, 0x18, 0xF9};
  std::string out;
  EXPECT_EQ(z80CpmRun(p.data(), p.size(), 100000000, out), Z80CPM_OUTPUT_STOPPED);
  EXPECT_LE(out.size(), Z80CPM_MAX_KEPT_OUTPUT);
  EXPECT_GE(out.size(), Z80CPM_MAX_KEPT_OUTPUT - 65536);
}

TEST(Z80Cpm, SinkThatRefusesStopsTheProgram) {
  const std::vector<uint8_t> p = {0x0E, 0x09, 0xCD, 0x05, 0x00, 0x18, 0xF9};
  size_t calls = 0;
  auto refuse = [](const char*, size_t, void* context) {
    ++*static_cast<size_t*>(context);
    return false;
  };
  EXPECT_EQ(z80CpmRun(p.data(), p.size(), 1000, refuse, &calls), Z80CPM_OUTPUT_STOPPED);
  EXPECT_EQ(calls, 1u);
}

} // namespace

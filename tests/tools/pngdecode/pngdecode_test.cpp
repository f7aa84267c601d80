// pngdecode run as a program: "ok WxH CRC" for good files (the CRC-32 of stb_image's RGBA
// rows, by zlib), "error CODE" with exit 1 for refused ones, exit 2 for unreadable files
// and usage errors.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/render/png_writer.h"
#include "tests/support/test_support.h"

using namespace pngtest;

namespace {

// The -1 stands when no shell could be started or when the command was ended by a signal, so it
// matches none of the codes the tests expect.
struct ToolRun {
  int exitCode = -1;
  std::string out;
};

// The arguments go to the shell unquoted: "a b" reaches the tool as two arguments and "" as none,
// which the usage test relies on. Stderr is thrown away, so out holds just what went to stdout.
ToolRun runTool(const std::string& args) {
  ToolRun r;
  const std::string command = std::string(PNGDECODE_PATH) + " " + args + " 2>/dev/null";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
  // pclose waits for the command and gives its wait status, so it has to follow the loop that
  // reads to the end.
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class PngDecodeTool : public testing::Test {
protected:
  void SetUp() override {
    dir_ = testsupport::makeScratchDir("pngdecode");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(testsupport::writeFileBytes(path, bytes));
    return path;
  }
  std::string dir_;
};

TEST_F(PngDecodeTool, PrintsSizeAndCrcOfTheRgbaRows) {
  PngSpec a;
  a.width = 31;
  a.height = 17;
  // Colour type 3 is a palette image; at 4 bits a pixel and 9 rows interlaced, its passes have
  // rows that end inside a byte.
  PngSpec b;
  b.width = 40;
  b.height = 9;
  b.colourType = 3;
  b.depth = 4;
  b.interlaced = true;
  b.trnsEntries = 5;
  PngSpec c;
  c.width = 3;
  c.height = 33;
  c.colourType = 0;
  c.depth = 16;
  c.key = true;
  for (const PngSpec& spec : {a, b, c}) {
    const PngImage image = pngMake(spec);
    int w = 0, h = 0;
    const std::vector<uint8_t> truth = stbDecode(image.file, &w, &h);
    // The writer's own pixels must agree with stb_image first, so a later mismatch points at the
    // tool.
    ASSERT_EQ(truth, image.rgba);
    char want[64];
    std::snprintf(want, sizeof want, "ok %dx%d %08lx\n", w, h,
                  static_cast<unsigned long>(crc32(0L, truth.data(), static_cast<uInt>(truth.size()))));
    const ToolRun r = runTool(write("image.png", image.file));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, want);
  }
}

TEST_F(PngDecodeTool, RefusedFilesPrintTheCode) {
  std::vector<uint8_t> f = pngMake(PngSpec{}).file;
  // Byte 3 is the G of the PNG signature.
  f[3] = 'X';
  ToolRun r = runTool(write("bad.png", f));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "error 28\n");
  f = pngMake(PngSpec{}).file;
  // The signature takes 8 bytes and the header chunk 25, so 28 bytes end inside that chunk.
  f.resize(28);
  r = runTool(write("short.png", f));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "error 27\n");
}

TEST_F(PngDecodeTool, UnreadableFilesAndUsage) {
  ToolRun r = runTool(dir_ + "/missing.png");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  r = runTool(dir_); // a folder
  EXPECT_EQ(r.exitCode, 2);
  r = runTool("");
  EXPECT_EQ(r.exitCode, 2);
  r = runTool("a b");
  EXPECT_EQ(r.exitCode, 2);
}

} // namespace

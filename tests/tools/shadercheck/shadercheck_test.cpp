// shadercheck over content/: every program builds, with the reflection the renderer
// relies on; a broken program makes it fail with the driver's reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tools/shadercheck/shadercheck.h"

namespace {

// Runs the check in-process; the working folder is restored afterwards.
int run(const std::string& base, std::string* text) {
  char cwd[PATH_MAX] = "";
  // The folder is noted before the check runs, since the check may change it. The -1 here and
  // below differs from the codes 0, 1 and 2 that the tests expect.
  if (!getcwd(cwd, sizeof cwd)) return -1;
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  const int code = shadercheckRun(base.c_str(), out);
  // open_memstream sets buffer and size when the stream is flushed or closed, so both may be read
  // only after this. The buffer then belongs to the caller, who frees it.
  std::fclose(out);
  *text = std::string(buffer, size);
  std::free(buffer);
  if (chdir(cwd) != 0) return -1;
  return code;
}

TEST(Shadercheck, TheContentProgramsAllBuild) {
  std::string text;
  ASSERT_EQ(run(PELLMORA_SOURCE_DIR "/content", &text), 0) << text;
  // The blur arrays show the layout rule: elements lie 16 bytes apart and the last is not padded.
  // 15 floats take 14 x 16 + 4 = 228 bytes, the next array starts at the next multiple of 16,
  // which is 240, and its 15 pairs take 14 x 16 + 8 = 232.
  const char* const expected =
      "prog_tex_premult_color ok\n"
      "  input POSITION0 code 1 format 6\n"
      "  input COLOR0 code 13 format 2\n"
      "  input TEXCOORD0 code 18 format 16\n"
      "  ps g_cCurrentInstanceColor offset 0 size 16 type 5 count 1\n"
      "  vs g_m4WorldViewProj matrix 0 offset 0\n"
      "prog_color ok\n"
      "  input POSITION0 code 1 format 6\n"
      "  input COLOR0 code 13 format 2\n"
      "  ps g_cCurrentInstanceColor offset 0 size 16 type 5 count 1\n"
      "  vs g_m4WorldViewProj matrix 0 offset 0\n"
      "prog_tex_mult_color ok\n"
      "  input POSITION0 code 1 format 6\n"
      "  input COLOR0 code 13 format 2\n"
      "  input TEXCOORD0 code 18 format 16\n"
      "  ps g_cCurrentInstanceColor offset 0 size 16 type 5 count 1\n"
      "  vs g_m4WorldViewProj matrix 0 offset 0\n"
      "postfx_blur15 ok\n"
      "  input POSITION0 code 1 format 6\n"
      "  input TEXCOORD0 code 18 format 16\n"
      "  ps g_afBlurWeights offset 0 size 228 type 2 count 15\n"
      "  ps g_av2BlurOffsets offset 240 size 232 type 3 count 15\n"
      "  vs g_m4WorldViewProj matrix 0 offset 0\n"
      "postfx_extract_threshold ok\n"
      "  input POSITION0 code 1 format 6\n"
      "  input TEXCOORD0 code 18 format 16\n"
      "  ps g_fBlurThreshold offset 0 size 4 type 2 count 1\n"
      "  vs g_m4WorldViewProj matrix 0 offset 0\n";
  // Just the start of the report is compared, so these five programs must come first and in this
  // order, while whatever follows is left to the searches below.
  EXPECT_EQ(text.compare(0, std::strlen(expected), expected), 0) << text;
  // The copy programs may come in any order. Each is searched for as one block with its inputs, so
  // the lines must belong to that program, and the vs line right after the inputs means that no ps
  // constant is listed.
  for (const char* copy : {"system_copy_nofiltering ok\n", "system_copy_tv ok\n", "system_copy_rewind ok\n"}) {
    EXPECT_NE(text.find(std::string(copy) + "  input POSITION0 code 1 format 6\n  input COLOR0 code 13 format 2\n"
                                            "  input TEXCOORD0 code 18 format 16\n  vs g_m4WorldViewProj matrix 0 offset 0\n"),
              std::string::npos)
        << copy;
  }
  // Five programs above and three copies make the 8. The search stops before the time, which
  // differs from run to run.
  EXPECT_NE(text.find("shaders: 8/8 ok in "), std::string::npos) << text;
}

TEST(Shadercheck, ABrokenProgramFailsWithTheDriversReason) {
  const std::string dir = testsupport::makeScratchDir("shadercheck");
  std::filesystem::create_directories(dir + "/Shaders");
  // The damage is done to a copy, so the source tree stays as it is.
  for (const auto& e : std::filesystem::directory_iterator(PELLMORA_SOURCE_DIR "/content/Shaders"))
    std::filesystem::copy_file(e.path(), dir + "/Shaders/" + e.path().filename().string());
  const std::string broken = "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n";
  ASSERT_TRUE(testsupport::writeFileBytes(dir + "/Shaders/prog_color.psh", std::vector<uint8_t>(broken.begin(), broken.end())));
  // A second fault of another kind, in another program: both must be reported in one run, which
  // shows that the check goes on after a failure and ends at 8 - 2 = 6 good programs.
  std::filesystem::remove(dir + "/Shaders/system_copy_tv.vsh");
  std::string text;
  EXPECT_EQ(run(dir, &text), 1) << text;
  EXPECT_NE(text.find("prog_color FAILED: the program does not compile or link: pixel stage:"), std::string::npos) << text;
  EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;
  EXPECT_NE(text.find("system_copy_tv FAILED: cannot read .\\Shaders\\system_copy_tv.vsh"), std::string::npos) << text;
  EXPECT_NE(text.find("shaders: 6/8 ok"), std::string::npos) << text;
  // A base folder that does not exist gives 2, apart from the 1 for programs that fail.
  EXPECT_EQ(run(dir + "/no_such_folder", &text), 2);
  std::filesystem::remove_all(dir);
}

} // namespace

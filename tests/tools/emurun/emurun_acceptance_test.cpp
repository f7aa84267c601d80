// emurun: the summary line agrees with what was written, a script releases what it
// pressed, and files the runner must refuse (a ROM above 32 MB, a script going back in
// time, a state it cannot read).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/emurun/emurun.h"

namespace {

// Runs emurun inside the test process by calling its main function with a built argument list,
// then judges it by exit code, captured output and the files it wrote. The summary test compares
// the printed line with the WAV file, the pad tests read one byte of the RAM dump, and the refusal
// tests look at stderr. They all depend on the boot ROM named here and are skipped when it cannot
// be opened.
const std::string kRom = std::string(MACHINE_ROM_DIR) + "/machine_boot.bin";

bool romBuilt() { return std::ifstream(kRom).good(); }

// Takes args by value so the program name can be put in front, as in a real argument list. The
// argv pointers refer to the strings in args, which therefore must not change after they are
// collected.
int runTool(std::vector<std::string> args, std::string* out = nullptr) {
  args.insert(args.begin(), "emurun");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  if (out) ::testing::internal::CaptureStdout();
  const int rc = emurun::emurunMain(int(argv.size()), argv.data());
  // Pushes out what is still buffered while the capture is active, otherwise the end of the output
  // could be missed.
  std::fflush(stdout);
  if (out) *out = ::testing::internal::GetCapturedStdout();
  return rc;
}

// A file that cannot be opened gives an empty vector and no error, so callers check the size
// before they index.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(EmurunSummary, OneLineThatMatchesTheOutputs) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun_summary");
  std::string out;
  ASSERT_EQ(runTool({kRom, "--frames", "7", "--wav", dir + "/sound.wav"}, &out), 0);
  unsigned frames = 0, width = 0, height = 0, pc = 0;
  unsigned long long samples = 0;
  int used = 0;
  // %n stores how many characters were read and does not count as a conversion, so five fields are
  // expected, not six.
  ASSERT_EQ(std::sscanf(out.c_str(), "frames=%u picture=%ux%u samples=%llu pc=0x%6X\n%n", &frames, &width, &height,
                        &samples, &pc, &used),
            5)
      << out;
  EXPECT_EQ(size_t(used), out.size()) << "one line and nothing else: " << out;
  // The newline in the scan format matches any amount of white space, so extra blank lines would
  // pass the length check. Requiring the first newline to be the last character rules them out.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(frames, 7u);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 224u);
  const std::vector<uint8_t> wav = slurp(dir + "/sound.wav");
  // Without this the subtraction of the 44 header bytes below could wrap around.
  ASSERT_GE(wav.size(), 44u);
  // One counted sample is a stereo pair of 16-bit values, 4 bytes.
  EXPECT_EQ(samples * 4, wav.size() - 44) << "the samples counted are the samples written";
  // The boot program idles in its main loop, inside its code.
  EXPECT_GE(pc, 0x200u);
  EXPECT_LT(pc, slurp(kRom).size());
}

struct PadScriptCase {
  const char* name;
  const char* script;
  const char* frames;
  uint8_t thLow;  // bits 4-5 of the program's TH-low pad read: A is bit 4, active low
};

class EmurunPadScript : public ::testing::TestWithParam<PadScriptCase> {};

// Runs the script, dumps work RAM and reads the byte where the boot program keeps its pad reading.
// 0x20 means that A is held and 0x30 that it is not.
TEST_P(EmurunPadScript, HeldOrReleased) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun_pads");
  writeText(dir + "/pads.txt", GetParam().script);
  ASSERT_EQ(runTool({kRom, "--frames", GetParam().frames, "--input", dir + "/pads.txt", "--ram", dir + "/ram.bin"}), 0);
  const std::vector<uint8_t> ram = slurp(dir + "/ram.bin");
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram[0x0B] & 0x30, GetParam().thLow);
}

// A script line reads frame, pad, button, action. A release at frame 9 has no effect in a run of 7
// frames, so A stays held. Lines for the same frame apply in their written order, so press then
// release ends released.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EmurunPadScript,
    ::testing::Values(PadScriptCase{"PressedStaysHeld", "3 0 a press\n", "6", 0x20},
                      PadScriptCase{"ReleasedLater", "3 0 a press\n5 0 a release\n", "7", 0x30},
                      PadScriptCase{"ReleaseAfterTheLastFrameIsNotReached", "3 0 a press\n9 0 a release\n", "7", 0x20},
                      PadScriptCase{"OtherPadLeavesPad0", "# pad 1 only\n3 1 a press\n", "6", 0x30},
                      PadScriptCase{"SameFramePressAndRelease", "3 0 a press\n3 0 a release\n", "6", 0x30}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
  const char* name;
  // The scratch folder exists only once a test runs, while this table is built earlier, hence the
  // placeholders.
  std::vector<std::string> args;  // "$ROM" and "$DIR" are replaced
};

class EmurunRefuses : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(EmurunRefuses, WithAMessageAndExit1) {
  if (!romBuilt()) GTEST_SKIP() << "test program machine_boot.bin was not built";
  const std::string dir = testsupport::makeScratchDir("emurun_refuse");
  // A sparse file of 32 MB plus one word: one word more than a cartridge holds.
  {
    std::ofstream(dir + "/huge.bin", std::ios::binary) << "x";
  }
  // Growing the file fills it with zeros, giving 33554434 bytes.
  std::filesystem::resize_file(dir + "/huge.bin", (32u << 20) + 2);
  writeText(dir + "/backwards.txt", "5 0 a press\n3 0 a release\n");
  writeText(dir + "/extra.txt", "3 0 a press now\n");
  writeText(dir + "/button.txt", "3 0 x press\n");
  std::filesystem::create_directories(dir + "/folder.bin");
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // $ROM replaces the whole argument. For $DIR only the four characters are cut, so
    // "$DIR/huge.bin" keeps "/huge.bin" behind the folder.
    if (a.rfind("$ROM", 0) == 0) a = kRom;
    else if (a.rfind("$DIR", 0) == 0) a = dir + a.substr(4);
  }
  ::testing::internal::CaptureStderr();
  const int rc = runTool(args);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  // Searching backwards from position 0 can match only at the start, so this demands that the
  // message begins with the program's name.
  EXPECT_EQ(err.rfind("emurun: ", 0), 0u) << err;
}

// The rows carry no expected text, so they check the exit code and the prefix, not which mistake
// was reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmurunRefuses,
    ::testing::Values(RefuseCase{"RomAbove32MB", {"$DIR/huge.bin"}},
                      RefuseCase{"ScriptGoesBack", {"$ROM", "--frames", "10", "--input", "$DIR/backwards.txt"}},
                      // The lines lie past a one-frame run: the order is still checked.
                      RefuseCase{"ScriptGoesBackPastTheRun", {"$ROM", "--input", "$DIR/backwards.txt"}},
                      RefuseCase{"ScriptExtraField", {"$ROM", "--input", "$DIR/extra.txt"}},
                      RefuseCase{"ScriptUnknownButton", {"$ROM", "--input", "$DIR/button.txt"}},
                      RefuseCase{"MissingScript", {"$ROM", "--input", "$DIR/none.txt"}},
                      RefuseCase{"MissingState", {"$ROM", "--state", "$DIR/none.bin"}},
                      RefuseCase{"StateIsAFolder", {"$ROM", "--state", "$DIR/folder.bin"}},
                      RefuseCase{"UnwritablePicture", {"$ROM", "--png", "$DIR/no/such/dir/last.png"}},
                      RefuseCase{"UnwritableSound", {"$ROM", "--wav", "$DIR/no/such/dir/sound.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The emulator's tools (emurun, soundwav, z80cpm, m68ktest, z80test) as a user runs them:
// every bad argument or hostile file ends with a message on stderr and a non-zero exit,
// never a silent success; z80cpm streams what a program prints instead of keeping it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ci_skip.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int rc = -1;             // exit status, or -1 when the tool did not exit normally
  std::string err;         // what it printed on stderr
  long maxRssKb = 0;       // its peak resident size
};

// Runs exe with args; stdout goes to outPath (or /dev/null), stderr is captured.
ToolRun runTool(const std::string& exe, const std::vector<std::string>& args, const std::string& scratch,
                const std::string& outPath = "/dev/null") {
  ToolRun r;
  const std::string errPath = scratch + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  if (WIFEXITED(status)) r.rc = WEXITSTATUS(status);
  r.maxRssKb = usage.ru_maxrss;
  std::ifstream in(errPath, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

const std::string kRom = std::string(MACHINE_ROM_DIR) + "/machine_boot.bin";

// The files the rows refer to, made once per test in its scratch folder.
class ToolInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeScratchDir("tool_input");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir + "/folder");
    writeBytes(dir + "/empty.bin", "");
    // LD E,'x'; LD C,2; CALL 5; JP 0: prints one character and ends.
    writeBytes(dir + "/hello.com", std::string("\x1E" "x" "\x0E\x02\xCD\x05\x00\xC3\x00\x00", 10));
    writeBytes(dir + "/sound.txt", "0 0 psg 0x9F\n");
    writeBytes(dir + "/sound_plus.txt", "+0 0 psg 0x9F\n");
    writeBytes(dir + "/sound_nul.txt", std::string("0 0 psg 0x9F\0 1 0 psg 0x90\n", 27));
    writeBytes(dir + "/pads_plus.txt", "+3 0 a press\n");
    writeBytes(dir + "/pads_nul.txt", std::string("3\0 0 a press\n", 13));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
};

struct BadInputCase {
  const char* name;
  const char* exe;
  std::vector<std::string> args;  // "$DIR" and "$ROM" are replaced
  int rc;                         // the exit status the tool documents
  const char* message;            // a part of what it prints on stderr
};

class ToolBadInput : public ToolInput, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(ToolBadInput, MessageAndNonZeroExit) {
  const BadInputCase& c = GetParam();
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a.rfind("$DIR", 0) == 0) a = dir + a.substr(4);
    else if (a == "$ROM") a = kRom;
  }
  if (std::string(c.exe) == EMURUN_EXE && !fs::exists(kRom))
    return testsupport::skipOrFailWhenCi("test program machine_boot.bin was not built");
  const ToolRun r = runTool(c.exe, args, dir);
  EXPECT_NE(r.rc, 0);
  EXPECT_EQ(r.rc, c.rc) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolBadInput,
    ::testing::Values(
        // z80cpm kept all output in memory and took any text as the instruction limit.
        BadInputCase{"Z80cpmLimitLetters", Z80CPM_EXE, {"$DIR/hello.com", "abc"}, 1, "max-instructions must be"},
        BadInputCase{"Z80cpmLimitMinusOne", Z80CPM_EXE, {"$DIR/hello.com", "-1"}, 1, "max-instructions must be"},
        BadInputCase{"Z80cpmLimitPlus", Z80CPM_EXE, {"$DIR/hello.com", "+5"}, 1, "max-instructions must be"},
        BadInputCase{"Z80cpmLimitZero", Z80CPM_EXE, {"$DIR/hello.com", "0"}, 1, "max-instructions must be"},
        BadInputCase{"Z80cpmFolder", Z80CPM_EXE, {"$DIR/folder"}, 1, "is a folder"},
        BadInputCase{"Z80cpmEmpty", Z80CPM_EXE, {"$DIR/empty.bin"}, 1, "is empty"},
        // soundwav rendered silence from a folder, wrote short files silently, read 010
        // as octal and took a leading '+'.
        BadInputCase{"SoundwavFolderScript", SOUNDWAV_EXE, {"$DIR/folder", "$DIR/out.wav"}, 1, "is a folder"},
        BadInputCase{"SoundwavShortWrite", SOUNDWAV_EXE, {"$DIR/sound.txt", "/dev/full"}, 1, "cannot write /dev/full"},
        BadInputCase{"SoundwavFramesPlus", SOUNDWAV_EXE, {"$DIR/sound.txt", "$DIR/out.wav", "+5"}, 2, "FRAMES must be"},
        BadInputCase{"SoundwavFramesLetters", SOUNDWAV_EXE, {"$DIR/sound.txt", "$DIR/out.wav", "abc"}, 2,
                     "FRAMES must be"},
        BadInputCase{"SoundwavFramesMinusOne", SOUNDWAV_EXE, {"$DIR/sound.txt", "$DIR/out.wav", "-1"}, 2,
                     "FRAMES must be"},
        BadInputCase{"SoundwavScriptPlus", SOUNDWAV_EXE, {"$DIR/sound_plus.txt", "$DIR/out.wav"}, 1, "sound_plus.txt:1:"},
        BadInputCase{"SoundwavScriptNul", SOUNDWAV_EXE, {"$DIR/sound_nul.txt", "$DIR/out.wav"}, 1, "NUL byte"},
        // emurun ran from power-on when the state file was empty.
        BadInputCase{"EmurunEmptyState", EMURUN_EXE, {"$ROM", "--state", "$DIR/empty.bin"}, 1, "is empty"},
        BadInputCase{"EmurunStateFolder", EMURUN_EXE, {"$ROM", "--state", "$DIR/folder"}, 1, "is a folder"},
        BadInputCase{"EmurunFramesPlus", EMURUN_EXE, {"$ROM", "--frames", "+5"}, 1, "--frames must be"},
        BadInputCase{"EmurunFramesLetters", EMURUN_EXE, {"$ROM", "--frames", "abc"}, 1, "--frames must be"},
        BadInputCase{"EmurunFramesMinusOne", EMURUN_EXE, {"$ROM", "--frames", "-1"}, 1, "--frames must be"},
        BadInputCase{"EmurunScriptPlus", EMURUN_EXE, {"$ROM", "--input", "$DIR/pads_plus.txt"}, 1, "pads_plus.txt:1:"},
        BadInputCase{"EmurunScriptNul", EMURUN_EXE, {"$ROM", "--input", "$DIR/pads_nul.txt"}, 1, "NUL byte"},
        BadInputCase{"EmurunShortWrite", EMURUN_EXE, {"$ROM", "--wav", "/dev/full"}, 1, "cannot write /dev/full"},
        // m68ktest passed on a folder without vector files; z80test took any count.
        BadInputCase{"M68ktestEmptyFolder", M68KTEST_EXE, {"$DIR/folder"}, 2, "no vector files"},
        BadInputCase{"Z80testEmptyFolder", Z80TEST_EXE, {"$DIR/folder"}, 2, "no vector files"},
        BadInputCase{"Z80testCountLetters", Z80TEST_EXE, {"$DIR/folder", "abc"}, 2, "must be a number"},
        BadInputCase{"Z80testCountMinusOne", Z80TEST_EXE, {"$DIR/folder", "-1"}, 2, "must be a number"}),
    [](const auto& row) { return std::string(row.param.name); });

// The table runs every tool with stdout on /dev/null; these need it elsewhere.
class ToolOutput : public ToolInput {};

// A program's output that cannot be written stops the run with a message.
TEST_F(ToolOutput, Z80cpmOutputToAFullDeviceFails) {
  const ToolRun r = runTool(Z80CPM_EXE, {dir + "/hello.com"}, dir, "/dev/full");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("cannot write the program's output"), std::string::npos) << r.err;
}

// A 7-byte program that prints 64 KB per BDOS call without end: z80cpm hands it on as it
// comes, so its own size stays small while it prints hundreds of megabytes.
TEST_F(ToolOutput, Z80cpmStreamsEndlessOutput) {
  // LD C,9; CALL 5; JR back to the LD (memory holds no '$', so each call prints 64 KB).
  writeBytes(dir + "/endless.com", std::string("\x0E\x09\xCD\x05\x00\x18\xF9", 7));
  const ToolRun r = runTool(Z80CPM_EXE, {dir + "/endless.com", "20000"}, dir, dir + "/printed.txt");
  EXPECT_EQ(r.rc, 2) << "the instruction limit ends it: " << r.err;
  const uintmax_t printed = fs::file_size(dir + "/printed.txt");
  EXPECT_EQ(printed, uintmax_t(4000) * 65536) << "4000 calls of 64 KB each in 20000 instructions";
  EXPECT_LT(r.maxRssKb, 128 * 1024) << "peak size in KB while printing " << printed << " bytes";
}

// FRAMES and script numbers are decimal as the help says: "010" is ten frames.
TEST_F(ToolOutput, SoundwavLeadingZeroIsDecimal) {
  const ToolRun ten = runTool(SOUNDWAV_EXE, {dir + "/sound.txt", dir + "/ten.wav", "10"}, dir);
  const ToolRun padded = runTool(SOUNDWAV_EXE, {dir + "/sound.txt", dir + "/padded.wav", "010"}, dir);
  ASSERT_EQ(ten.rc, 0) << ten.err;
  ASSERT_EQ(padded.rc, 0) << padded.err;
  EXPECT_EQ(fs::file_size(dir + "/ten.wav"), fs::file_size(dir + "/padded.wav"));
  EXPECT_GT(fs::file_size(dir + "/ten.wav"), 44u + 9u * 800u * 4u) << "ten NTSC frames of samples";
}

}  // namespace

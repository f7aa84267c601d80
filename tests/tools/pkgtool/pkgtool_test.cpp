// pkgtool run as a user would, with hostile input: each row gives a clear message on stderr
// and exit 1 (2 for usage), never an uncaught exception; the rows that should work write
// what the tidy form of their input writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exit = -1; // the exit code, or 128 + the signal that ended it
  std::string err;
};

// Runs pkgtool with args (in `dir`) and collects its exit code and stderr.
ToolRun runTool(const std::string& dir, const std::vector<std::string>& args) {
  const std::string errPath = dir + "/stderr.txt";
  std::vector<std::string> all = {PKGTOOL_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<uint8_t> err = testsupport::readFileBytes(errPath);
  run.err.assign(err.begin(), err.end());
  return run;
}

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string nested(int groups) {
  std::string text;
  for (int i = 0; i < groups; ++i) text += std::string(size_t(2 * i), ' ') + "G" + std::to_string(i) + " group\n";
  return text + std::string(size_t(2 * groups), ' ') + "leaf int 1\n";
}

struct ToolCase {
  const char* name;
  std::vector<std::string> args; // "@" stands for the scratch folder
  std::string input;             // written to in.txt when not empty
  int exit;
  const char* message;           // a part of stderr ("" for none expected)
  std::string same;              // when set: the output must equal what this input compiles to
};

class PkgtoolInput : public ::testing::TestWithParam<ToolCase> {
protected:
  void SetUp() override {
    dir = testsupport::makeScratchDir("pkgtool");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir + "/folder");
    fs::create_directories(dir + "/pk.mtc");
    fs::create_directories(dir + "/src");
    ASSERT_TRUE(testsupport::writeFileBytes(dir + "/src/a.txt", bytes("hello")));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_P(PkgtoolInput, GivesAMessageAndAnExitCode) {
  const ToolCase& c = GetParam();
  if (!c.input.empty()) {
    ASSERT_TRUE(testsupport::writeFileBytes(dir + "/in.txt", bytes(c.input)));
  }
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a == "@") a = dir;
  }
  const ToolRun run = runTool(dir, args);
  EXPECT_EQ(run.exit, c.exit) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << "stderr: " << run.err;
  if (c.exit == 1) {
    EXPECT_FALSE(run.err.empty()) << "a failure says why";
    EXPECT_FALSE(fs::exists(dir + "/out.bin")) << "nothing is written for bad input";
  }
  if (!c.same.empty()) {
    ASSERT_TRUE(testsupport::writeFileBytes(dir + "/tidy.txt", bytes(c.same)));
    std::vector<std::string> tidy = args;
    tidy[1] = "tidy.txt";
    tidy[2] = "tidy.bin";
    ASSERT_EQ(runTool(dir, tidy).exit, 0);
    EXPECT_EQ(testsupport::readFileBytes(dir + "/out.bin"), testsupport::readFileBytes(dir + "/tidy.bin"));
  }
}

const std::string kBom = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Rows, PkgtoolInput,
    ::testing::Values(
        // Folders where files belong: these used to end in an uncaught exception (exit 134).
        ToolCase{"edsOfAFolder", {"eds", "folder", "out.bin"}, "", 1, "not a readable file", ""},
        ToolCase{"langOfAFolder", {"lang", "folder", "out.bin"}, "", 1, "not a readable file", ""},
        ToolCase{"listOfAFolder", {"list", "pk"}, "", 1, "pk.mtc (not a readable file)", ""},
        ToolCase{"keyFileIsAFolder", {"pack", "src", "out", "--key-file=folder"}, "", 1, "key file folder", ""},
        ToolCase{"missingSource", {"eds", "absent.txt", "out.bin"}, "", 1, "cannot read absent.txt", ""},
        // Numbers in sources: whole words, decimal or 0x hexadecimal, '-' only.
        ToolCase{"leadingPlus", {"eds", "in.txt", "out.bin"}, "a int +5\n", 1, "line 1: bad int", ""},
        ToolCase{"nulEndsTheField", {"eds", "in.txt", "out.bin"}, std::string("a int 12\0abc\n", 13), 1,
                 "line 1: bad int", ""},
        ToolCase{"wordAsNumber", {"eds", "in.txt", "out.bin"}, "a int abc\n", 1, "line 1: bad int", ""},
        ToolCase{"signAfterThePrefix", {"eds", "in.txt", "out.bin"}, "a int 0x-5\n", 1, "line 1: bad int", ""},
        ToolCase{"minusOneLength", {"eds", "in.txt", "out.bin"}, "a textlen -1 \"x\"\n", 1, "line 1: bad length", ""},
        ToolCase{"floatWithPlus", {"eds", "in.txt", "out.bin"}, "a float +1.5\n", 1, "line 1: bad float", ""},
        ToolCase{"floatInfinity", {"eds", "in.txt", "out.bin"}, "a float inf\n", 1, "line 1: bad float", ""},
        ToolCase{"leadingZeroIsDecimal", {"eds", "in.txt", "out.bin"}, "a int 010\n", 0, "", "a int 10\n"},
        ToolCase{"negativeHex", {"eds", "in.txt", "out.bin"}, "a int -0x10\n", 0, "", "a int -16\n"},
        // A byte-order mark is not part of the first key or name.
        ToolCase{"langByteOrderMark", {"lang", "in.txt", "out.bin"}, kBom + "K=v\nL=w\n", 0, "", "K=v\nL=w\n"},
        ToolCase{"edsByteOrderMark", {"eds", "in.txt", "out.bin"}, kBom + "A int 1\n", 0, "", "A int 1\n"},
        // Nesting past the reader's limit names the limit (it once said "does not read back").
        ToolCase{"nestedPastTheLimit", {"eds", "in.txt", "out.bin"}, nested(64), 1, "the reader's limit of 64 levels", ""},
        ToolCase{"nestedToTheLimit", {"eds", "in.txt", "out.bin"}, nested(63), 0, "", ""},
        // Usage: the help says what extract cannot notice.
        ToolCase{"extractWithoutArguments", {"extract"}, "", 2, "wrong password cannot be detected", ""}),
    [](const testing::TestParamInfo<ToolCase>& row) { return std::string(row.param.name); });

} // namespace

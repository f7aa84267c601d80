// The game modes through the real program, headless: PreLoad, Load and FrontEnd over the
// built game layout, read from the program's trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using childprocess::Result;
using childprocess::Spec;

// Limit for each child process, in milliseconds: two minutes.
constexpr int kTimeoutMs = 120000;

// What one child run left behind. The screens are the trace lines that begin with "screen ",
// without that word and in trace order, so the first element is the first screen shown.
struct ProgramRun {
  Result result;
  std::string err;
  std::vector<std::string> trace; // without frame numbers
  std::vector<std::string> screens;
};

// Gives each test its own scratch root with runtime, data and work folders. The program runs in
// the work folder and finds its layout and project.ini there, so tests choose a situation by what
// they put in it.
class Modes : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("modes");
    // With an empty root the paths below would become /runtime, /data and /work at the top of the
    // file system.
    ASSERT_FALSE(root_.empty());
    for (const char* d : {"/runtime", "/data", "/work/UI"}) fs::create_directories(root_ + d);
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Called only by tests that need a working layout; without it the UI folder stays empty.
  void useBuiltLayout() { fs::copy_file(PELLMORA_GAME_LAYOUT, root_ + "/work/UI/ZV_TheGame.eui"); }
  void projectIni(const std::string& text) {
    ASSERT_TRUE(testsupport::writeFileBytes(root_ + "/work/project.ini", std::vector<uint8_t>(text.begin(), text.end())));
  }

  // Runs the program for at most the given number of frames and collects its output. Entries in
  // extra replace a default of the same name or are added to the list.
  ProgramRun run(int frames, std::vector<std::pair<std::string, std::string>> extra = {}) {
    Spec s;
    s.program = PELLMORA_EXE;
    s.workingFolder = root_ + "/work";
    s.stdoutPath = root_ + "/out.txt";
    s.stderrPath = root_ + "/err.txt";
    // Removed so that values from the developer's shell cannot change a run. A test may still pass
    // PELLMORA_STORE_UNAVAILABLE through extra, so a variable that is set has to win over this
    // list.
    s.unset = {"PELLMORA_TRACE_STEPS", "SDL_VIDEODRIVER", "PELLMORA_INPUT_SCRIPT", "PELLMORA_STORE_UNAVAILABLE"};
    s.set = {{"XDG_RUNTIME_DIR", root_ + "/runtime"},
             {"XDG_DATA_HOME", root_ + "/data"},
             {"PELLMORA_HEADLESS", "1"},
             {"PELLMORA_AUDIO_SINK", "null"},
             {"PELLMORA_UNPACED", "1"},
             {"PELLMORA_STORE", ":memory:"},
             {"PELLMORA_MAX_FRAMES", std::to_string(frames)},
             {"PELLMORA_TRACE", root_ + "/trace.txt"}};
    for (auto& e : extra) {
      bool replaced = false;
      for (auto& have : s.set) {
        // Replacing in place keeps one entry per name. XDG_DATA_HOME, for instance, is a default
        // that one test points elsewhere.
        if (have.first != e.first) continue;
        have.second = e.second;
        replaced = true;
      }
      if (!replaced) s.set.push_back(e);
    }
    ProgramRun r;
    // The wait comes before the reads below, as the output and trace files are complete only once
    // the child has ended.
    r.result = childprocess::wait(childprocess::start(s), kTimeoutMs);
    r.err = childprocess::readText(s.stderrPath);
    const std::string text = childprocess::readText(root_ + "/trace.txt");
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a line break is still taken; the position then moves past the end and
      // the loop stops.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      // A trace line is a frame number, a space and the text. "12 screen MainMenu" gives the trace
      // entry "screen MainMenu" and the screen "MainMenu". Lines without a space are dropped.
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      r.trace.push_back(line.substr(space + 1));
      if (r.trace.back().rfind("screen ", 0) == 0) r.screens.push_back(r.trace.back().substr(7));
    }
    return r;
  }
  // Compares whole lines, so a longer line that merely contains the text does not count.
  static bool has(const ProgramRun& r, const std::string& line) {
    for (const std::string& l : r.trace)
      if (l == line) return true;
    return false;
  }
  std::string usrData() const { return root_ + "/data/Yurn/Pellmora/USR-DATA"; }

  std::string root_;
};

TEST_F(Modes, AFirstRunResetsAndSavesTheProfileAndReachesTheMainMenu) {
  useBuiltLayout();
  projectIni("SKIP_SPLASH 1\n");
  const ProgramRun r = run(40);
  ASSERT_TRUE(r.result.exited) << r.err;
  EXPECT_EQ(r.result.exitCode, 0) << r.err;
  ASSERT_FALSE(r.screens.empty()) << r.err;
  // The first screen in the trace has to be the menu, which proves that the splash was skipped and
  // not just passed quickly.
  EXPECT_EQ(r.screens.front(), "MainMenu");
  EXPECT_TRUE(has(r, "profile save")) << "the reset profile is saved";
  EXPECT_TRUE(has(r, "quit limit"));
  ASSERT_TRUE(fs::exists(usrData()));
  // The exact size pins the format of the saved profile: a change to its layout shows up here.
  EXPECT_EQ(fs::file_size(usrData()), 8316u);
}

TEST_F(Modes, WithoutTheSettingTheSplashComesFirst) {
  useBuiltLayout();
  // An empty settings file and an explicit 0 must behave alike. The second run keeps the scratch
  // folder of the first, including whatever that run saved.
  for (const char* ini : {"", "SKIP_SPLASH 0\n"}) {
    projectIni(ini);
    const ProgramRun r = run(20);
    ASSERT_TRUE(r.result.exited) << r.err;
    ASSERT_FALSE(r.screens.empty()) << ini << r.err;
    EXPECT_EQ(r.screens.front(), "SplashScreen_Yurn") << ini;
  }
}

TEST_F(Modes, WithoutTheStoreInterfacesTheProgramStillReachesTheMenu) {
  useBuiltLayout();
  projectIni("SKIP_SPLASH 1\n");
  // Five interfaces are reported missing at once. The run still has to end with exit code 0 and
  // show the menu first.
  const ProgramRun r = run(40, {{"PELLMORA_STORE_UNAVAILABLE", "utils,user,userstats,friends,apps"}});
  ASSERT_TRUE(r.result.exited) << r.err;
  EXPECT_EQ(r.result.exitCode, 0) << r.err;
  ASSERT_FALSE(r.screens.empty()) << r.err;
  EXPECT_EQ(r.screens.front(), "MainMenu");
}

TEST_F(Modes, ASaveFolderThatCannotBeMadeStillReachesTheMenu) {
  useBuiltLayout();
  projectIni("SKIP_SPLASH 1\n");
  // A file where the data folder should be: no save folder can be made below it.
  ASSERT_TRUE(testsupport::writeFileBytes(root_ + "/blocked", std::vector<uint8_t>{'x'}));
  // Replaces the default data folder with the path of that file, so creating a folder below it
  // fails in the file system itself.
  const ProgramRun r = run(40, {{"XDG_DATA_HOME", root_ + "/blocked"}});
  ASSERT_TRUE(r.result.exited) << r.err;
  EXPECT_EQ(r.result.exitCode, 0) << r.err;
  ASSERT_FALSE(r.screens.empty()) << r.err;
  EXPECT_EQ(r.screens.front(), "MainMenu");
  EXPECT_TRUE(has(r, "profile save")) << "the save was asked for and its failure waited out";
}

TEST_F(Modes, ALayoutThatCannotShowAnythingEndsTheProgramWithAMessage) {
  // No layout at all.
  ProgramRun r = run(40);
  ASSERT_TRUE(r.result.exited) << r.err;
  EXPECT_NE(r.result.exitCode, 0);
  // The message has to name the layout, so whoever starts the program can see which file is
  // missing.
  EXPECT_NE(r.err.find("ZV_TheGame"), std::string::npos) << r.err;
  // A layout without the switcher of the screens.
  const std::string text = "widget Root\n  widget MainMenu\n";
  ASSERT_TRUE(testsupport::writeFileBytes(root_ + "/layout.txt", std::vector<uint8_t>(text.begin(), text.end())));
  // Builds a valid layout file in the expected place, so the second run gets past loading and
  // fails on its content.
  Spec compile;
  compile.program = EUITOOL_EXE;
  compile.args = {"compile", root_ + "/layout.txt", root_ + "/work/UI/ZV_TheGame.eui"};
  compile.workingFolder = root_;
  compile.stdoutPath = root_ + "/c.out";
  compile.stderrPath = root_ + "/c.err";
  // The tool must succeed here; otherwise the next run would fail for want of a layout, as the
  // first one did.
  ASSERT_EQ(childprocess::wait(childprocess::start(compile), kTimeoutMs).exitCode, 0);
  r = run(40);
  ASSERT_TRUE(r.result.exited) << r.err;
  EXPECT_NE(r.result.exitCode, 0);
  EXPECT_NE(r.err.find("TopLevelSwitcher"), std::string::npos) << r.err;
  EXPECT_TRUE(r.screens.empty());
}

} // namespace

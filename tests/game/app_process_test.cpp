// The program as a whole, run as a child process with scratch XDG folders and a scratch
// working folder: the step order of a short run, the help text, the single-instance
// guard, SIGTERM, where the save folder ends up, and the sample package played headless
// to the title as a user would start it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using childprocess::Result;
using childprocess::Spec;

// Milliseconds allowed for a whole run, or for a child to reach its main loop. Three waits use a
// tighter 30000: the second instance, and the two SIGTERM tests that run headless.
constexpr int kRunTimeoutMs = 60000;

// Compared whole with what the child prints, so the tabs count, and so does the missing newline
// after the last line.
const char kHelpText[] =
    "--------------------------------------------------------------------------------\n"
    "HELP ---------------------------------------------------------------------------\n"
    "-fullscreen [0 or 1]\t\tSet the value to 1 to force full screen or 0 for windowed mode.\n"
    "-resolution [480, 600, 720, 768, 900, 1024, 1050, 1080, 1152, 1200]\tForce resolution.\n"
    "-?\t\t\t\t\t\tDisplay help.";

// Every documented step in order: main 1-6, start-up 1-29, main 7-8, shut-down 1-19,
// main 9.
std::vector<std::string> expectedStepOrder() {
  // The list has 6 + 29 + 2 + 19 + 1 = 57 entries. The number of frames does not enter into it:
  // "main 7" is traced once, whether the run has one frame or thousands.
  std::vector<std::string> order;
  for (int i = 1; i <= 6; ++i) order.push_back("main " + std::to_string(i));
  for (int i = 1; i <= 29; ++i) order.push_back("startup " + std::to_string(i));
  order.push_back("main 7");
  order.push_back("main 8");
  for (int i = 1; i <= 19; ++i) order.push_back("shutdown " + std::to_string(i));
  order.push_back("main 9");
  return order;
}

// "table n" of every trace line, in order.
std::vector<std::string> tracedSteps(const std::string& err) {
  // Only the first two words of a line are kept, so "main 7 main loop" becomes "main 7". Lines
  // that start with another word, such as diagnostics on the same stream, are dropped and cannot
  // disturb the comparison with expectedStepOrder.
  std::vector<std::string> steps;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string table, number;
    words >> table >> number;
    if (table == "main" || table == "startup" || table == "shutdown") steps.push_back(table + " " + number);
  }
  return steps;
}

// Each test gets its own runtime, data and working folders, so tests do not meet each other's
// saves or running instances. Children started within one test share them, which is what lets the
// second instance find the first.
class PellmoraProcess : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("app-process");
    // With an empty root the paths below would become /runtime, /data and /work at the top of the
    // file system, so SetUp stops here.
    ASSERT_FALSE(root_.empty());
    runtime_ = root_ + "/runtime";
    data_ = root_ + "/data";
    work_ = root_ + "/work";
    for (const std::string& d : {runtime_, data_, work_}) fs::create_directories(d);
    // Made ahead, so runs that do not look at it skip the folder creation's retry waits
    // (500 ms per folder made).
    fs::create_directories(data_ + "/Yurn/Pellmora");
    // The program ends at its Load mode without a game layout; the built one is loose in
    // the working folder.
    fs::create_directories(work_ + "/UI");
    fs::copy_file(PELLMORA_GAME_LAYOUT, work_ + "/UI/ZV_TheGame.eui");
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown; the result is
    // ignored.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Builds the settings a test may still alter before starting the child. The tag names the two
  // output files, so children of the same test need different tags or they would share one log.
  Spec spec(std::vector<std::string> args, const char* tag) const {
    Spec s;
    s.program = PELLMORA_EXE;
    s.args = std::move(args);
    // Keeps the caller's own environment from steering the child. The XDG names and
    // PELLMORA_TRACE_STEPS also stand in the set list below, so a value set there has to win over
    // its removal here. A test that replaces the set list leaves the XDG names truly absent.
    s.unset = {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "PELLMORA_MAX_FRAMES", "PELLMORA_TRACE_STEPS", "PELLMORA_PACKAGE_PASSWORD",
               "PELLMORA_INPUT_SCRIPT"};
    s.set = {{"XDG_RUNTIME_DIR", runtime_}, {"XDG_DATA_HOME", data_}, {"PELLMORA_TRACE_STEPS", "1"}};
    s.workingFolder = work_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    return s;
  }
  // Replaces the value when the name is already in the set list, so no name appears there twice;
  // otherwise appends it. The unset list is left alone, so a name may stand in both, as
  // PELLMORA_MAX_FRAMES does after runFrames.
  static void setEnv(Spec& s, const std::string& name, const std::string& value) {
    for (auto& kv : s.set)
      if (kv.first == name) {
        kv.second = value;
        return;
      }
    s.set.emplace_back(name, value);
  }
  // Runs to its end with PELLMORA_MAX_FRAMES=frames.
  Result runFrames(Spec s, int frames) {
    // The Spec came in by value, so the frame limit stays in this copy and callers can pass a
    // const one.
    setEnv(s, "PELLMORA_MAX_FRAMES", std::to_string(frames));
    const pid_t pid = childprocess::start(s);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_GT(pid, 0);
    return childprocess::wait(pid, kRunTimeoutMs);
  }

  std::string root_, runtime_, data_, work_;
};

TEST_F(PellmoraProcess, ThreeFramesRunEveryStepInOrderAndExitZero) {
  const Spec s = spec({}, "three");
  const Result r = runFrames(s, 3);
  const std::string err = childprocess::readText(s.stderrPath);
  // The exit code means something only if the child ended by itself, so a signal or a timeout
  // stops the test here with the log.
  ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.timedOut ? " (timed out)" : "") << "\n" << err;
  EXPECT_EQ(r.exitCode, 0) << err;
  EXPECT_EQ(tracedSteps(err), expectedStepOrder()) << err;
  // Under the sanitizers the child checks for leaks at exit and would fail the exit code;
  // say so plainly when it happens.
  EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
  EXPECT_EQ(childprocess::readText(s.stdoutPath), "") << "nothing asked for the help text";
}

// "<table> <n> <name>" with an optional " (empty)"; no <regex>, whose g++ 12 headers
// warn falsely under the sanitizers.
bool isTraceLine(std::string line) {
  // The mark is cut off first, so the rest is checked the same way with or without it: "startup 13
  // store layer (empty)" is judged as "startup 13 store layer". The line is taken by value for
  // this reason.
  const std::string emptyMark = " (empty)";
  // The size test comes first because the subtraction is unsigned and would wrap around on a line
  // shorter than the mark.
  if (line.size() > emptyMark.size() && line.compare(line.size() - emptyMark.size(), emptyMark.size(), emptyMark) == 0)
    line.resize(line.size() - emptyMark.size());
  const size_t table = line.find(' ');
  if (table == std::string::npos) return false;
  const std::string name = line.substr(0, table);
  if (name != "main" && name != "startup" && name != "shutdown") return false;
  // For "main 7 main loop" the table ends at index 4, the digits start at 5 and the scan stops on
  // the space at 6.
  size_t i = table + 1;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  // Requires at least one digit, then a space, then at least one more character. "main 7" fails
  // because the line ends after the digit, and "main 7 " because nothing follows the space.
  if (i == digits || i >= line.size() || line[i] != ' ' || i + 1 == line.size()) return false;
  for (++i; i < line.size(); ++i) {
    const char c = line[i];
    // Parentheses are not in the set, so an " (empty)" anywhere but at the very end makes the line
    // invalid.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == ',' || c == '.' || c == '\'' || c == '-';
    if (!ok) return false;
  }
  return true;
}

TEST_F(PellmoraProcess, TraceLinesNameTheirStepAndFilledStepsAreNotMarkedEmpty) {
  const Spec s = spec({}, "marks");
  ASSERT_TRUE(runFrames(s, 1).exited);
  const std::string err = childprocess::readText(s.stderrPath);
  // Every trace line is "<table> <n> <name>", with " (empty)" only for a step whose
  // subsystem does not run yet.
  std::istringstream lines(err);
  int32_t traced = 0;
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can only match at the start of the line, which makes it a prefix test.
    // The space in each prefix keeps out longer words that merely begin the same way.
    if (line.rfind("main ", 0) != 0 && line.rfind("startup ", 0) != 0 && line.rfind("shutdown ", 0) != 0) continue;
    ++traced;
    EXPECT_TRUE(isTraceLine(line)) << line;
  }
  // Without the count, a log with no trace lines at all would pass the loop unchecked.
  EXPECT_EQ(traced, 9 + 29 + 19);
  // The newline directly after each name is what proves the step is not marked: "main 3 memory
  // (empty)" would not contain "main 3 memory\n".
  for (const char* line : {"main 2 store client\n", "main 3 memory\n", "startup 2 thread lists\n",
                           "startup 13 store layer\n", "startup 15 audio\n", "startup 18 input\n", "startup 19 jobs\n",
                           "startup 21 debug camera\n", "startup 29 session and configuration\n",
                           "shutdown 11 store layer\n", "shutdown 17 files and archives\n", "shutdown 19 thread lists\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
}

TEST_F(PellmoraProcess, InputStartsFirstAndAScriptedTimelineStandsInForTheDevices) {
  Spec s = spec({}, "input");
  const std::string script = work_ + "/timeline.txt";
  std::ofstream(script) << "0 connect 4\n3 unplug 4\n";
  setEnv(s, "PELLMORA_INPUT_SCRIPT", script);
  const Result r = runFrames(s, 2);
  const std::string err = childprocess::readText(s.stderrPath);
  ASSERT_TRUE(r.exited) << err;
  EXPECT_EQ(r.exitCode, 0) << "a bad timeline leaves the run without devices, nothing worse";
  EXPECT_NE(err.find("input script " + script + ":2: unknown word\n"), std::string::npos) << err;
  // Trace and diagnostics go to the same stream, so their positions in the text give their order
  // in time.
  const size_t storeInput = err.find("startup 1 store input\n");
  EXPECT_NE(storeInput, std::string::npos) << err;
  EXPECT_LT(storeInput, err.find("input script ")) << "the devices open at the first start-up step";
  for (const char* line : {"startup 18 input\n", "startup 26 rumble gate\n", "startup 28 input tester\n",
                           "shutdown 1 tester, overlay, stage\n", "shutdown 8 rumble, audio, UI, fonts\n",
                           "shutdown 13 input and shaders\n"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
}

// The name serves twice, as the suffix of the test's name and as the tag of its output files. It
// must therefore be unique and hold only letters, digits and underscores.
struct HelpRow {
  const char* name;
  std::vector<std::string> args;
  bool printsHelp;
};

class PellmoraHelp : public PellmoraProcess, public testing::WithParamInterface<HelpRow> {};

TEST_P(PellmoraHelp, HelpTextIsExactAndStartUpContinues) {
  const HelpRow& row = GetParam();
  const Spec s = spec(row.args, row.name);
  const Result r = runFrames(s, 1);
  const std::string err = childprocess::readText(s.stderrPath);
  ASSERT_TRUE(r.exited) << err;
  EXPECT_EQ(r.exitCode, 0) << err;
  EXPECT_EQ(childprocess::readText(s.stdoutPath), row.printsHelp ? std::string(kHelpText) : std::string());
  // Help or not, bad words or not, the program starts, runs its frame and shuts down.
  EXPECT_EQ(tracedSteps(err), expectedStepOrder()) << err;
}

// argv[0], `before` words and the help switch: with 9 before it, the switch is the
// eleventh word and beyond what is kept; with 8, the tenth and kept.
std::vector<std::string> helpAfter(int before) {
  // Parentheses choose the constructor that takes a count and a value. helpAfter(8) returns nine
  // words, eight times "-w" and then "-?", and the program's own name makes ten.
  std::vector<std::string> args(static_cast<size_t>(before), "-w");
  args.push_back("-?");
  return args;
}

// The rows cover both sides of the choice: "-h" prints the help even with a number after it, "-w
// 800" does not, and an unknown word does not hide a help switch that follows. The word of 4000
// characters must neither print help nor upset the run.
INSTANTIATE_TEST_SUITE_P(
    Words, PellmoraHelp,
    testing::Values(HelpRow{"question_dash", {"-?"}, true}, HelpRow{"question", {"?"}, true},
                    HelpRow{"h_alone", {"-h"}, true}, HelpRow{"help_upper", {"-HELP"}, true},
                    HelpRow{"h_with_height", {"-h", "720"}, true}, HelpRow{"width_only", {"-w", "800"}, false},
                    HelpRow{"unknown_word", {"-bogus", "1"}, false},
                    HelpRow{"help_after_unknown", {"-bogus", "-help"}, true},
                    HelpRow{"long_word", {std::string(4000, 'x')}, false},
                    HelpRow{"help_as_eleventh_word", helpAfter(9), false},
                    HelpRow{"help_as_tenth_word", helpAfter(8), true}),
    [](const testing::TestParamInfo<HelpRow>& i) { return std::string(i.param.name); });

TEST_F(PellmoraProcess, SecondInstanceExitsAtOnceAndAKilledFirstFreesTheLock) {
  Spec firstSpec = spec({}, "first");
  // No frame limit is set, so this instance stays in its main loop until it is killed.
  const pid_t first = childprocess::start(firstSpec);
  ASSERT_GT(first, 0);
  // Once main 7 is traced, main 1 is long past, and main 1 is the step at which the second
  // instance is expected to stop.
  ASSERT_TRUE(childprocess::waitForText(firstSpec.stderrPath, "main 7 main loop", kRunTimeoutMs))
      << childprocess::readText(firstSpec.stderrPath);

  const Spec secondSpec = spec({}, "second");
  // The second has no frame limit either. If it were let in it would run on, and the timeout would
  // show that.
  const Result second = childprocess::wait(childprocess::start(secondSpec), 30000);
  const std::string secondErr = childprocess::readText(secondSpec.stderrPath);
  EXPECT_TRUE(second.exited) << (second.timedOut ? "the second instance kept running" : "signalled");
  EXPECT_EQ(second.exitCode, 0);
  // A refused instance leaves during its first step and traces nothing more, not even main 9, yet
  // still returns 0.
  EXPECT_EQ(tracedSteps(secondErr), std::vector<std::string>{"main 1"}) << secondErr;
  EXPECT_TRUE(childprocess::running(first)) << "the first instance must not be disturbed";

  // SIGKILL cannot be handled, so the first instance gets no chance to release anything itself.
  kill(first, SIGKILL);
  // Waiting here makes sure the first process has ended before the third one starts.
  const Result killed = childprocess::wait(first, kRunTimeoutMs);
  EXPECT_EQ(killed.signal, SIGKILL);

  const Spec thirdSpec = spec({}, "third");
  const Result third = runFrames(thirdSpec, 2);
  const std::string thirdErr = childprocess::readText(thirdSpec.stderrPath);
  EXPECT_TRUE(third.exited);
  EXPECT_EQ(third.exitCode, 0);
  EXPECT_EQ(tracedSteps(thirdErr), expectedStepOrder()) << "a dead holder must not block the next start\n" << thirdErr;
}

TEST_F(PellmoraProcess, SigtermAndSigintShutDownNormally) {
  for (int sig : {SIGTERM, SIGINT}) {
    Spec s = spec({}, sig == SIGTERM ? "term" : "int");
    const pid_t pid = childprocess::start(s);
    ASSERT_GT(pid, 0);
    // A signal sent before the main loop could cut into start-up, and the full step order expected
    // below would no longer be certain.
    ASSERT_TRUE(childprocess::waitForText(s.stderrPath, "main 7 main loop", kRunTimeoutMs));
    kill(pid, sig);
    const Result r = childprocess::wait(pid, kRunTimeoutMs);
    const std::string err = childprocess::readText(s.stderrPath);
    // An unhandled SIGTERM or SIGINT would end the child by signal, so a normal exit shows that
    // the program took the signal and left its loop.
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << err;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(tracedSteps(err), expectedStepOrder()) << err;
  }
}

TEST_F(PellmoraProcess, HeadlessRunWithTheRendererUpEndsCleanlyOnSigterm) {
  Spec s = spec({}, "rendering");
  setEnv(s, "PELLMORA_HEADLESS", "1");
  const pid_t pid = childprocess::start(s);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(childprocess::waitForText(s.stderrPath, "main 7 main loop", kRunTimeoutMs));
  // Graphics start-up runs on the first tick; let paced frames run for a while.
  usleep(1500 * 1000);
  // The child must still be alive after the pause; otherwise an early exit could be taken for the
  // answer to SIGTERM.
  ASSERT_TRUE(childprocess::running(pid));
  kill(pid, SIGTERM);
  const Result r = childprocess::wait(pid, 30000);
  const std::string err = childprocess::readText(s.stderrPath);
  ASSERT_TRUE(r.exited) << (r.timedOut ? "still running 30 s after SIGTERM" : "signalled") << "\n" << err;
  EXPECT_EQ(r.exitCode, 0) << err;
  EXPECT_EQ(tracedSteps(err), expectedStepOrder()) << err;
  EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
}

TEST_F(PellmoraProcess, WithoutADisplayThePackagePlaysHeadlessToTheTitleAndSigtermEndsIt) {
  // As a user would start it: the package in the working folder, no display, no test
  // switches (headless by itself, paced); only the keys come from a script.
  for (const char* part : {"/AR_win32.mtc", "/AR_win32.mdf"})
    fs::copy_file(std::string(PELLMORA_PACKAGE_DIR) + part, work_ + part, fs::copy_options::overwrite_existing);
  Spec s = spec({}, "title");
  // Clears what a desktop session or an earlier debugging shell may have set. PELLMORA_TRACE is on
  // this list too and then gets its own value below.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PELLMORA_HEADLESS", "PELLMORA_UNPACED", "SDL_VIDEODRIVER",
                           "PELLMORA_AUDIO_SINK", "PELLMORA_TRACE", "MONKEY_SCHEME", "PELLMORA_FRAME_TIMES"})
    s.unset.push_back(name);
  const std::string trace = root_ + "/title.trace";
  setEnv(s, "PELLMORA_TRACE", trace);
  // Return pressed now and then, as an impatient player would: the splash and the intro
  // are skipped to the title.
  const std::string script = work_ + "/impatient.txt";
  {
    // The inner block closes the stream before the child opens the file. The loop writes 300 key
    // presses, at frames 10, 30 and so on to 5990, each released one frame later.
    std::ofstream out(script);
    for (int f = 10; f < 6000; f += 20) out << f << " key Return down\n" << f + 1 << " key Return up\n";
  }
  setEnv(s, "PELLMORA_INPUT_SCRIPT", script);
  setEnv(s, "LIBGL_ALWAYS_SOFTWARE", "1");
  setEnv(s, "MESA_SHADER_CACHE_DISABLE", "true");
  setEnv(s, "LSAN_OPTIONS", "suppressions=" + std::string(PELLMORA_SOURCE_DIR) + "/tests/platform/gfx/gl_driver_leaks.supp");
  const pid_t pid = childprocess::start(s);
  ASSERT_GT(pid, 0);
  bool reached = false;
  // At most 240 looks, 500 ms apart, give the title about 120 seconds. A child that ends early
  // stops the wait at once.
  for (int waited = 0; !reached && waited < 240 && childprocess::running(pid); ++waited) {
    // The space before and the newline after make this match the whole screen name, not a longer
    // one that contains it.
    reached = childprocess::readText(trace).find(" screen TitleScreen\n") != std::string::npos;
    if (!reached) usleep(500 * 1000);
  }
  // Sent whether or not the title was reached, so a failing run is ended too and its logs can be
  // shown.
  kill(pid, SIGTERM);
  const Result r = childprocess::wait(pid, 30000);
  const std::string err = childprocess::readText(s.stderrPath);
  const std::string traced = childprocess::readText(trace);
  EXPECT_TRUE(reached) << traced << err;
  EXPECT_NE(traced.find(" screen SplashScreen_Yurn\n"), std::string::npos) << traced;
  ASSERT_TRUE(r.exited) << (r.timedOut ? "still running 30 s after SIGTERM" : "signalled") << "\n" << err;
  EXPECT_EQ(r.exitCode, 0) << err;
  EXPECT_EQ(tracedSteps(err), expectedStepOrder()) << err;
  // The shorter word catches reports of the other sanitizers as well, such as AddressSanitizer.
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

TEST_F(PellmoraProcess, SaveFolderIsMadeUnderANonLatinDataFolder) {
  Spec s = spec({}, "nonlatin");
  // Accented Latin and Cyrillic letters in one name. SetUp did not prepare a save folder here, so
  // the program has to create it itself.
  const std::string data = root_ + "/Données-データ-Дані";
  fs::create_directories(data);
  setEnv(s, "XDG_DATA_HOME", data);
  const Result r = runFrames(s, 1);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0) << childprocess::readText(s.stderrPath);
  EXPECT_TRUE(fs::is_directory(data + "/Yurn/Pellmora")) << "the UTF-8 path must name the folder itself";
  EXPECT_FALSE(fs::exists(work_ + "/SAVEDATA"));
}

TEST_F(PellmoraProcess, BuiltAssetsKeepTheSaveFolderBesideTheProgram) {
  // SetUp made this folder ahead of time; with it in place the check below that data_ is empty
  // could not hold.
  fs::remove_all(data_ + "/Yurn");
  Spec s = spec({}, "built");
  // The bytes spell the line "USE_BUILT_ASSETS_FOR_SAVE_GAME 1" with its newline.
  ASSERT_TRUE(testsupport::writeFileBytes(work_ + "/project.ini",
                                          {'U', 'S', 'E', '_', 'B', 'U', 'I', 'L', 'T', '_', 'A', 'S', 'S', 'E', 'T', 'S', '_',
                                           'F', 'O', 'R', '_', 'S', 'A', 'V', 'E', '_', 'G', 'A', 'M', 'E', ' ', '1', '\n'}));
  const Result r = runFrames(s, 1);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(fs::is_directory(work_ + "/SAVEDATA"));
  EXPECT_TRUE(fs::is_empty(data_)) << "nothing is made under the application-data folder";
}

TEST_F(PellmoraProcess, WithoutAnyUserFolderItRunsUnguardedAndSavesBesideItself) {
  Spec s = spec({}, "nohome");
  s.unset.push_back("HOME");
  // Replaces the whole set list, so the scratch XDG values are gone and the names remain only in
  // the unset list. Together with the missing HOME, no user folder can be derived from the
  // environment.
  s.set = {{"PELLMORA_TRACE_STEPS", "1"}};
  // A folder that was already at the root says nothing about this run, so the last check is made
  // only when there was none before.
  const bool rootFolderBefore = fs::exists("/Yurn");
  const Result r = runFrames(s, 1);
  const std::string err = childprocess::readText(s.stderrPath);
  ASSERT_TRUE(r.exited) << err;
  EXPECT_EQ(r.exitCode, 0) << err;
  EXPECT_NE(err.find("running unguarded"), std::string::npos) << err;
  EXPECT_NE(err.find("the save folder is .\\SAVEDATA\\"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_directory(work_ + "/SAVEDATA"));
  if (!rootFolderBefore) {
    EXPECT_FALSE(fs::exists("/Yurn")) << "a literal join made the maker's folder at the root";
  }
}

} // namespace

// The real program over damaged copies of the built package: a truncated table, a flipped
// byte in an atlas, a bank, a layout and a start state, a missing start state, a missing
// ROM. Every copy is played headless and unpaced by the same short keyboard timeline (the
// main menu, one player, the keyboard, Selvik, start), all copies side by side. Each
// must end by itself within its frame limit, without a signal or a sanitizer report, and
// either play on or say plainly which file it could not use; a game it cannot start is
// refused at character selection.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A healthy copy reaches the game at frame 100 and plays on to the limit.
constexpr int kFrames = 160;
constexpr int kTimeoutMs = 240000;

// The timeline: the main menu's first entry, one player, the keyboard, Selvik, start.
const char kTimeline[] = "30 key Return down\n31 key Return up\n50 key Return down\n51 key Return up\n"
                         "60 key Return down\n61 key Return up\n80 key Right down\n81 key Right up\n"
                         "100 key Return down\n101 key Return up\n";

enum Damage { FLIP_BYTE, TRUNCATE, REMOVE, TRUNCATE_TABLE, NONE };

enum Outcome {
  PLAYS,             // the game starts and runs on to the limit
  REFUSED_AT_SELECT, // the game is refused at character selection: no InGame screen
  STOPS_AT_START,    // a fatal message before any screen
  // A byte inside the data, whose meaning moves as the content changes: the run either
  // plays on, or refuses the file (the message names it) and stops or plays on without it.
  PLAYS_OR_NAMES_FILE
};

struct Row {
  const char* name;
  Damage damage;
  const char* entry;   // the package entry damaged (its path in the extracted folder)
  int64_t offset;      // the byte flipped (negative: from the end), or the size kept
  Outcome outcome;
  const char* message; // a line of standard error the run must show ("" none wanted)
  int exitCode;
};

const Row kRows[] = {
    {"intact", NONE, "", 0, PLAYS, "", 0},
    {"table_truncated", TRUNCATE_TABLE, "", 0, STOPS_AT_START, "the package table .\\AR_win32.mtc cannot be used", 1},
    {"atlas_magic_byte", FLIP_BYTE, "TexturesUI/TexturesUI.atf", 0, PLAYS, "UI atlas TexturesUI/TexturesUI did not load", 0},
    {"atlas_late_byte", FLIP_BYTE, "TexturesUI/TexturesUI.atf", -200, PLAYS_OR_NAMES_FILE, "TexturesUI", 0},
    {"bank_magic_byte", FLIP_BYTE, "Audio/Master Bank.bank", 0, PLAYS, "the bank .\\Audio\\Master Bank.bank was refused", 0},
    {"bank_middle_byte", FLIP_BYTE, "Audio/Master Bank.bank", -4000000, PLAYS_OR_NAMES_FILE, "Master Bank", 0},
    {"layout_first_byte", FLIP_BYTE, "UI/ZV_TheGame.eui", 0, STOPS_AT_START, "layout ZV_TheGame refused", 1},
    {"layout_late_byte", FLIP_BYTE, "UI/ZV_TheGame.eui", -40000, PLAYS_OR_NAMES_FILE, "ZV_TheGame", 0},
    // The state image starts with work RAM: any byte value there is in range.
    {"start_state_first_byte", FLIP_BYTE, "ROMs/E58TT983D", 0, PLAYS, "", 0},
    {"start_state_late_byte", FLIP_BYTE, "ROMs/E58TT983D", -70000, PLAYS_OR_NAMES_FILE, "E58TT983D", 0},
    {"start_state_truncated", TRUNCATE, "ROMs/E58TT983D", 1000, REFUSED_AT_SELECT, "E58TT983D", 0},
    {"start_state_missing", REMOVE, "ROMs/E58TT983D", 0, REFUSED_AT_SELECT, "start state .\\ROMs\\E58TT983D was not found", 0},
    {"rom_missing", REMOVE, "ROMs/pellmora_demo.bin", 0, REFUSED_AT_SELECT, "ROMs\\pellmora_demo.bin was not found", 0},
};

struct CopyRun {
  std::string folder;
  childprocess::Spec spec;
  pid_t pid = -1;
  childprocess::Result result;
};

std::string packageTool(const std::vector<std::string>& args, const std::string& log) {
  childprocess::Spec s;
  s.program = PKGTOOL_EXE;
  s.args = args;
  s.stdoutPath = log + ".out";
  s.stderrPath = log + ".err";
  const childprocess::Result r = childprocess::wait(childprocess::start(s), 120000);
  if (r.exited && r.exitCode == 0) return "";
  return "pkgtool " + args[0] + " failed: " + childprocess::readText(s.stderrPath);
}

class BadPackage : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("bad-package");
    ASSERT_FALSE(root_.empty());
    stage_ = root_ + "/stage";
    const std::string error =
        packageTool({"extract", std::string(PELLMORA_PACKAGE_DIR) + "/AR_win32", stage_}, root_ + "/extract");
    ASSERT_EQ(error, "");
    // The package's project.ini wins over a loose one: the test settings go inside.
    std::ofstream(stage_ + "/project.ini", std::ios::app) << "\nSKIP_SPLASH 1\nFIXED_DT 0.016666668\n";
    std::ofstream(root_ + "/timeline.txt") << kTimeline;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The row's damaged package in its own folder; an error text, or "".
  std::string prepare(const Row& row, const std::string& folder) {
    fs::create_directories(folder + "/runtime");
    fs::create_directories(folder + "/data");
    fs::create_directories(folder + "/work");
    fs::permissions(folder + "/runtime", fs::perms::owner_all);
    const std::string path = stage_ + "/" + row.entry;
    std::vector<uint8_t> original;
    const bool entryDamaged = row.damage == FLIP_BYTE || row.damage == TRUNCATE || row.damage == REMOVE;
    if (entryDamaged) {
      original = testsupport::readFileBytes(path);
      if (original.empty()) return std::string("the package has no ") + row.entry;
    }
    if (row.damage == FLIP_BYTE) {
      const int64_t size = static_cast<int64_t>(original.size());
      const int64_t at = row.offset < 0 ? size + row.offset : row.offset;
      if (at < 0 || at >= size) return std::string("offset outside ") + row.entry;
      std::vector<uint8_t> flipped = original;
      flipped[static_cast<size_t>(at)] ^= 0xFF;
      if (!testsupport::writeFileBytes(path, flipped)) return "cannot write " + path;
    } else if (row.damage == TRUNCATE) {
      if (row.offset <= 0 || row.offset >= static_cast<int64_t>(original.size())) return "bad size kept";
      fs::resize_file(path, static_cast<uintmax_t>(row.offset));
    } else if (row.damage == REMOVE) {
      fs::remove(path);
    }
    const std::string error = packageTool({"pack", stage_, folder + "/work/AR_win32"}, folder + "/pack");
    if (entryDamaged) testsupport::writeFileBytes(path, original);
    if (!error.empty()) return error;
    if (row.damage == TRUNCATE_TABLE) {
      const std::string table = folder + "/work/AR_win32.mtc";
      fs::resize_file(table, fs::file_size(table) / 2);
    }
    return "";
  }

  childprocess::Spec spec(const std::string& folder) const {
    childprocess::Spec s;
    s.program = PELLMORA_EXE;
    s.workingFolder = folder + "/work";
    s.stdoutPath = folder + "/out";
    s.stderrPath = folder + "/err";
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
               "MONKEY_SCHEME"};
    s.set = {{"PELLMORA_HEADLESS", "1"},
             {"PELLMORA_AUDIO_SINK", "null"},
             {"PELLMORA_UNPACED", "1"},
             {"PELLMORA_INPUT_SCRIPT", root_ + "/timeline.txt"},
             {"PELLMORA_MAX_FRAMES", std::to_string(kFrames)},
             {"PELLMORA_TRACE", folder + "/trace"},
             {"XDG_RUNTIME_DIR", folder + "/runtime"},
             {"XDG_DATA_HOME", folder + "/data"},
             {"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"MESA_SHADER_CACHE_DISABLE", "true"},
             {"LP_NUM_THREADS", "1"},
             {"LSAN_OPTIONS", "suppressions=" + std::string(PELLMORA_SOURCE_DIR) +
                                  "/tests/platform/gfx/gl_driver_leaks.supp"}};
    return s;
  }

  std::string root_, stage_;
};

std::vector<std::string> screensOf(const std::string& trace) {
  std::vector<std::string> screens;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" screen ");
    if (at != std::string::npos) screens.push_back(line.substr(at + 8));
  }
  return screens;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list)
    if (s == item) return true;
  return false;
}

TEST_F(BadPackage, EveryDamagePlaysOnOrNamesTheFileAndNeverCrashesOrHangs) {
  std::vector<CopyRun> runs;
  for (const Row& row : kRows) {
    CopyRun run;
    run.folder = root_ + "/" + row.name;
    const std::string error = prepare(row, run.folder);
    ASSERT_EQ(error, "") << row.name;
    run.spec = spec(run.folder);
    runs.push_back(run);
  }
  // Side by side: each copy takes seconds, most of it the software renderer's start.
  for (CopyRun& run : runs) {
    run.pid = childprocess::start(run.spec);
    ASSERT_GT(run.pid, 0);
  }
  for (CopyRun& run : runs) run.result = childprocess::wait(run.pid, kTimeoutMs);

  for (size_t i = 0; i < runs.size(); ++i) {
    const Row& row = kRows[i];
    const CopyRun& run = runs[i];
    SCOPED_TRACE(row.name);
    const std::string err = childprocess::readText(run.spec.stderrPath);
    const std::string trace = childprocess::readText(run.folder + "/trace");
    ASSERT_FALSE(run.result.timedOut) << "still running after " << kTimeoutMs << " ms\n" << err;
    ASSERT_TRUE(run.result.exited) << "ended by signal " << run.result.signal << "\n" << err;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
      EXPECT_EQ(err.find(report), std::string::npos) << err;
    const std::vector<std::string> screens = screensOf(trace);
    if (row.outcome == PLAYS_OR_NAMES_FILE) {
      const bool played = run.result.exitCode == 0 && has(screens, "InGame");
      if (!played) {
        EXPECT_NE(err.find(row.message), std::string::npos) << "neither played on nor named the file\n" << trace << err;
        EXPECT_TRUE(run.result.exitCode == 0 || err.find("Fatal error: ") != std::string::npos) << err;
      }
      continue;
    }
    EXPECT_EQ(run.result.exitCode, row.exitCode) << err;
    if (row.message[0]) {
      EXPECT_NE(err.find(row.message), std::string::npos) << "wanted \"" << row.message << "\"\n" << err;
    }
    if (row.outcome == PLAYS) {
      EXPECT_TRUE(has(screens, "InGame")) << trace << err;
    } else if (row.outcome == STOPS_AT_START) {
      EXPECT_TRUE(screens.empty()) << trace;
      EXPECT_NE(err.find("Fatal error: "), std::string::npos) << err;
    } else {
      EXPECT_TRUE(has(screens, "SelectCharacters")) << trace << err;
      EXPECT_FALSE(has(screens, "InGame")) << "a game without its ROM or start state must not start\n" << trace;
      EXPECT_NE(err.find("the game cannot start"), std::string::npos) << err;
    }
  }
}

} // namespace

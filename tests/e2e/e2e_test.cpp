// The timelines: the real program played headless through playrun over the package the
// build made, checked from the trace, the save folder, the store's database (through
// storetool) and playrun's summary line. Every run shares the checks of checkRun; each
// test adds what its timeline is for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/profile/profile.h"
#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 900000;

// What every run of a timeline is held to.
struct TimelineRun {
  const char* name;      // tests/e2e/NAME.input
  long frameLimit;       // the run must end by itself before this
  std::vector<std::string> settings; // --set KEY=VALUE
  std::vector<std::string> screens;  // every switch, in order
};

const TimelineRun kRuns[] = {
    {"full_one_player",
     8000,
     {"SKIP_SPLASH=1"},
     {"MainMenu", "SelectControlDevice", "SelectCharacters", "InGame", "Pause", "InGame", "ResultsUnlockToboro",
      "Results", "MainMenu", "QuitDialog"}},
    {"full_two_players",
     8000,
     {"SKIP_SPLASH=1"},
     {"MainMenu", "SelectControlDevice", "SelectCharacters", "InGame", "SelectControlDevice", "InGame", "Pause",
      "InGame", "Results", "MainMenu", "QuitDialog"}},
};

const TimelineRun& run(const std::string& name) {
  for (const TimelineRun& r : kRuns)
    if (name == r.name) return r;
  ADD_FAILURE() << "no timeline " << name;
  return kRuns[0];
}

struct Played {
  int exitCode = -1;
  long frames = -1; // from the summary line
  std::vector<std::string> lines; // without frame numbers
  std::string traceText;
  std::vector<std::string> screens;
  std::string save; // the XDG data folder; the program's files are in save/Yurn/Pellmora/
};

std::vector<std::string> starting(const Played& p, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : p.lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The score of the one "store upload BOARD SCORE" line to `board`; -1 when there is not
// exactly one such line.
long uploaded(const Played& p, const std::string& board) {
  const std::vector<std::string> ups = starting(p, "store upload " + board + " ");
  if (ups.size() != 1) return -1;
  return std::stol(ups[0].substr(ups[0].rfind(' ') + 1));
}

int32_t profileWord(const std::vector<uint8_t>& save, size_t offset) {
  int32_t v = 0;
  if (offset + sizeof v <= save.size()) std::memcpy(&v, save.data() + offset, sizeof v);
  return v;
}

class Timeline : public testing::Test {
protected:
  void SetUp() override {
    root_ = testsupport::makeScratchDir("e2e");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Plays the timeline into the save folder `saveTag` (a second run on the same tag
  // finds the first one's files).
  Played play(const TimelineRun& r, const std::string& saveTag) {
    Played p;
    const std::string tag = r.name;
    p.save = root_ + "/" + saveTag + "-save";
    const std::string trace = root_ + "/" + tag + ".trace";
    childprocess::Spec s;
    s.program = PLAYRUN_EXE;
    s.args = {"--input", std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/" + tag + ".input", "--save", p.save,
              "--trace", trace};
    for (const std::string& kv : r.settings) {
      s.args.push_back("--set");
      s.args.push_back(kv);
    }
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "SDL_VIDEODRIVER"};
    const childprocess::Result res = childprocess::wait(childprocess::start(s), kTimeoutMs);
    EXPECT_TRUE(res.exited) << tag << ": " << childprocess::readText(s.stderrPath);
    p.exitCode = res.exitCode;
    const std::string summary = childprocess::readText(s.stdoutPath);
    const size_t at = summary.find(" frames ");
    if (summary.rfind("playrun: exit ", 0) == 0 && at != std::string::npos) p.frames = std::stol(summary.substr(at + 8));
    p.traceText = childprocess::readText(trace);
    std::istringstream in(p.traceText);
    std::string line;
    while (std::getline(in, line)) {
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      p.lines.push_back(line.substr(space + 1));
      if (p.lines.back().rfind("screen ", 0) == 0) p.screens.push_back(p.lines.back().substr(7));
    }
    return p;
  }

  // The checks every run shares.
  static void checkRun(const TimelineRun& r, const Played& p) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(p.exitCode, 0);
    ASSERT_GT(p.frames, 0) << "no summary line";
    EXPECT_LT(p.frames, r.frameLimit) << "the run did not end by itself";
    EXPECT_EQ(p.screens, r.screens) << p.traceText;
  }

  // storetool's global list of `board`, ranks 1-10, as the rows' (user, score) text.
  std::string storeList(const Played& p, const std::string& board) {
    childprocess::Spec s;
    s.program = STORETOOL_EXE;
    s.args = {p.save + "/Yurn/Pellmora/store.sqlite3", "list", board, "1", "10"};
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/storetool.out";
    s.stderrPath = root_ + "/storetool.err";
    const childprocess::Result res = childprocess::wait(childprocess::start(s), 60000);
    EXPECT_TRUE(res.exited && res.exitCode == 0) << childprocess::readText(s.stderrPath);
    return childprocess::readText(s.stdoutPath);
  }

  // The board holds exactly one row, with `score` (rank, user, score, ...; tab-separated).
  void expectOnlyEntry(const Played& p, const std::string& board, long score) {
    const std::string rows = storeList(p, board);
    std::vector<std::string> lines;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << board << ":\n" << rows;
    std::vector<std::string> cells;
    std::istringstream row(lines[0]);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    ASSERT_GE(cells.size(), 3u) << lines[0];
    EXPECT_EQ(cells[0], "1");
    EXPECT_EQ(cells[2], std::to_string(score));
  }

  std::string root_;
};

TEST_F(Timeline, FullOnePlayerPlaysALoopToTheResultsThenReloadKeepsTheProfile) {
  const TimelineRun& r = run("full_one_player");
  const Played p = play(r, "one");
  checkRun(r, p);
  EXPECT_EQ(starting(p, "emu state 1").size(), 2u) << "the start and the loop end";
  const long score = uploaded(p, "SCORE_ATTACK_ONE_PLAYER");
  EXPECT_GE(score, 1) << p.traceText;
  EXPECT_EQ(starting(p, "store upload ").size(), 1u) << p.traceText;
  expectOnlyEntry(p, "SCORE_ATTACK_ONE_PLAYER", score);
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
  const std::vector<uint8_t> save = testsupport::readFileBytes(p.save + "/Yurn/Pellmora/USR-DATA");
  ASSERT_EQ(save.size(), 8316u);
  EXPECT_EQ(profileWord(save, offsetof(UserProfile, thirdCharacterUnlocked)), 1);
  // The same timeline gives the same trace on a second run.
  const Played again = play(r, "again");
  EXPECT_EQ(again.traceText, p.traceText);
}

TEST_F(Timeline, FullTwoPlayersReselectALostPadAndUploadTheSumOfBoth) {
  const TimelineRun& r = run("full_two_players");
  const Played p = play(r, "two");
  checkRun(r, p);
  // The loss pauses the machine and the new pad resumes it.
  std::vector<std::string> between;
  bool inside = false;
  int inGames = 0;
  for (const std::string& l : p.lines) {
    if (l == "screen InGame") {
      ++inGames;
      inside = inGames == 1;
    }
    if (inside && l.rfind("emu ", 0) == 0) between.push_back(l);
  }
  EXPECT_EQ(between, (std::vector<std::string>{"emu pause", "emu resume"}));
  EXPECT_EQ(starting(p, "emu state 2").size(), 1u);
  const long score = uploaded(p, "SCORE_ATTACK_TWO_PLAYERS");
  EXPECT_GE(score, 1) << p.traceText;
  EXPECT_EQ(starting(p, "store upload ").size(), 1u) << p.traceText;
  expectOnlyEntry(p, "SCORE_ATTACK_TWO_PLAYERS", score);
  EXPECT_EQ(storeList(p, "SCORE_ATTACK_ONE_PLAYER"), "");
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
}

} // namespace

// The timelines: the real program played headless through playrun over the package the
// build made, checked from the trace, the save folder and playrun's summary line.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/profile/profile.h"
#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 600000;
constexpr long kFrameLimit = 8000;

struct Played {
  int exitCode = -1;
  long frames = -1; // from the summary line
  std::vector<std::string> lines; // without frame numbers
  std::string traceText;
  std::vector<std::string> screens;
  std::string save;
};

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

  // What a run adds to the default one: project settings after SKIP_SPLASH=1 (a later
  // one wins), environment, and a storetool seed file (tests/e2e/) for the local store
  // in the save folder.
  struct Extra {
    std::vector<std::string> settings;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string storeSeed;
  };

  Played play(const std::string& name, const std::string& tag, const Extra& extra = {}) {
    Played p;
    p.save = root_ + "/" + tag + "-save";
    const std::string trace = root_ + "/" + tag + ".trace";
    if (!extra.storeSeed.empty()) seedStore(p.save, extra.storeSeed, tag);
    childprocess::Spec s;
    s.program = PLAYRUN_EXE;
    s.args = {"--input", std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/" + name + ".input", "--save", p.save,
              "--trace", trace, "--set", "SKIP_SPLASH=1"};
    for (const std::string& setting : extra.settings) {
      s.args.push_back("--set");
      s.args.push_back(setting);
    }
    s.set = extra.environment;
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "PELLMORA_STORE_OFFLINE", "PELLMORA_STORE",
               "SDL_VIDEODRIVER"};
    const childprocess::Result r = childprocess::wait(childprocess::start(s), kTimeoutMs);
    EXPECT_TRUE(r.exited) << childprocess::readText(s.stderrPath);
    p.exitCode = r.exitCode;
    const std::string summary = childprocess::readText(s.stdoutPath);
    const size_t at = summary.find(" frames ");
    if (summary.rfind("playrun: exit ", 0) == 0 && at != std::string::npos) p.frames = std::stol(summary.substr(at + 8));
    p.traceText = childprocess::readText(trace);
    size_t from = 0;
    while (from < p.traceText.size()) {
      size_t end = p.traceText.find('\n', from);
      if (end == std::string::npos) end = p.traceText.size();
      const std::string line = p.traceText.substr(from, end - from);
      from = end + 1;
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      p.lines.push_back(line.substr(space + 1));
      if (p.lines.back().rfind("screen ", 0) == 0) p.screens.push_back(p.lines.back().substr(7));
    }
    return p;
  }
  // The store the program opens in its save folder, seeded before the run.
  void seedStore(const std::string& save, const std::string& seed, const std::string& tag) {
    const std::string folder = save + "/Yurn/Pellmora";
    std::error_code ec;
    fs::create_directories(folder, ec);
    ASSERT_FALSE(ec) << folder;
    childprocess::Spec s;
    s.program = STORETOOL_EXE;
    s.args = {folder + "/store.sqlite3", "seed", std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e/" + seed};
    s.stdoutPath = root_ + "/" + tag + "-seed.out";
    s.stderrPath = root_ + "/" + tag + "-seed.err";
    const childprocess::Result r = childprocess::wait(childprocess::start(s), kTimeoutMs);
    ASSERT_TRUE(r.exited && r.exitCode == 0) << childprocess::readText(s.stderrPath);
  }
  static bool has(const Played& p, const std::string& line) {
    for (const std::string& l : p.lines)
      if (l == line) return true;
    return false;
  }
  static std::vector<std::string> starting(const Played& p, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : p.lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  std::string root_;
};

TEST_F(Timeline, OnePlayerPlaysALoopToTheResultsAndQuits) {
  const Played p = play("one_player", "one");
  EXPECT_EQ(p.exitCode, 0);
  ASSERT_GT(p.frames, 0) << "no summary line";
  EXPECT_LE(p.frames, kFrameLimit);
  EXPECT_EQ(p.screens, (std::vector<std::string>{"MainMenu", "SelectControlDevice", "SelectCharacters", "InGame",
                                                 "Pause", "InGame", "ResultsUnlockToboro", "Results", "MainMenu",
                                                 "QuitDialog"}));
  EXPECT_EQ(starting(p, "emu state 1").size(), 2u) << "the start and the loop end";
  const std::vector<std::string> uploads = starting(p, "store upload ");
  ASSERT_EQ(uploads.size(), 1u) << p.traceText;
  EXPECT_EQ(uploads[0].rfind("store upload SCORE_ATTACK_ONE_PLAYER ", 0), 0u);
  EXPECT_GE(std::stol(uploads[0].substr(uploads[0].rfind(' ') + 1)), 1);
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
  const std::vector<uint8_t> save = testsupport::readFileBytes(p.save + "/Yurn/Pellmora/USR-DATA");
  ASSERT_EQ(save.size(), 8316u);
  int32_t unlocked = 0;
  std::memcpy(&unlocked, save.data() + offsetof(UserProfile, thirdCharacterUnlocked), sizeof unlocked);
  EXPECT_EQ(unlocked, 1);
  // The same timeline gives the same trace on a second run.
  const Played again = play("one_player", "again");
  EXPECT_EQ(again.traceText, p.traceText);
}

TEST_F(Timeline, TwoPlayersReselectALostPadAndQuitFromThePause) {
  const Played p = play("two_players", "two");
  EXPECT_EQ(p.exitCode, 0);
  ASSERT_GT(p.frames, 0);
  EXPECT_LE(p.frames, kFrameLimit);
  EXPECT_EQ(p.screens, (std::vector<std::string>{"MainMenu", "SelectControlDevice", "SelectCharacters", "InGame",
                                                 "SelectControlDevice", "InGame", "Pause", "QuitDialog"}));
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
}

// The front-end screens from the splash on, over a seeded store: the logo movie, the
// intro pages, the title, the options with the keys and the credits, the leaderboards'
// pages, modes and boards, the quit.
TEST_F(Timeline, FrontScreensFromTheSplashToTheQuit) {
  Extra extra;
  extra.settings = {"SKIP_SPLASH=0"};
  extra.storeSeed = "front_screens_store.txt";
  const Played p = play("front_screens", "front", extra);
  EXPECT_EQ(p.exitCode, 0);
  ASSERT_GT(p.frames, 0) << "no summary line";
  EXPECT_LE(p.frames, kFrameLimit);
  EXPECT_EQ(p.screens, (std::vector<std::string>{"SplashScreen_Yurn", "IntroA", "IntroB", "TitleScreen", "MainMenu",
                                                 "Options", "OptionsKeys", "Options", "Credits", "Options", "MainMenu",
                                                 "Leaderboards", "MainMenu", "QuitDialog"}));
  EXPECT_EQ(starting(p, "movie play YurnLogo").size(), 1u);
  for (const char* line : {"store download global SCORE_ATTACK_ONE_PLAYER 1 13",
                           "store download global SCORE_ATTACK_ONE_PLAYER 14 26",
                           "store download around SCORE_ATTACK_ONE_PLAYER -6 6"}) {
    EXPECT_TRUE(has(p, line)) << line << "\n" << p.traceText;
  }
  EXPECT_EQ(starting(p, "store download friends SCORE_ATTACK_ONE_PLAYER ").size(), 1u) << p.traceText;
  EXPECT_EQ(starting(p, "store download friends SCORE_ATTACK_TWO_PLAYERS ").size(), 1u) << p.traceText;
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
  const std::vector<uint8_t> save = testsupport::readFileBytes(p.save + "/Yurn/Pellmora/USR-DATA");
  ASSERT_EQ(save.size(), sizeof(UserProfile));
  UserProfile profile;
  std::memcpy(&profile, save.data(), sizeof profile);
  EXPECT_EQ(profile.volume, 70);
  EXPECT_EQ(profile.rumble, 0);
  EXPECT_EQ(profile.keys[11], 45) << "IN_GAME_A on X";
  EXPECT_EQ(profile.keys[13], 44) << "IN_GAME_C takes A's old key, Z";
}

TEST_F(Timeline, LeaderboardsOfflineWhileTheStoreIsOffline) {
  Extra extra;
  extra.environment = {{"PELLMORA_STORE_OFFLINE", "1"}};
  const Played p = play("leaderboard_offline", "offline", extra);
  EXPECT_EQ(p.exitCode, 0);
  ASSERT_GT(p.frames, 0) << "no summary line";
  EXPECT_EQ(p.screens, (std::vector<std::string>{"MainMenu", "Leaderboards", "LeaderboardsOffline", "MainMenu",
                                                 "QuitDialog"}));
  EXPECT_TRUE(starting(p, "store download ").empty()) << p.traceText;
}

} // namespace

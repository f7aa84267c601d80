// The timelines: the real program played headless through playrun over the package the
// build made, with a fixed seed, checked from the trace, the shots, the sound, the save
// folder, the store's database (through storetool) and playrun's summary line. Every run
// shares the checks of checkRun; each test adds what its timeline is for.
//
// Committed expectations, in tests/e2e/golden/<timeline>/: the shots at 480 x 270
// (<frame>-<screen>.png) and trace.txt, the run's trace without its sound, shot and miss
// lines. A run matching them frame for frame is the determinism check. Both are written
// by tests/e2e/regen-goldens (PELLMORA_E2E_REGEN=1), never by a normal test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/profile/profile.h"
#include "tests/e2e/image_compare.h"
#include "tests/e2e/miss_check.h"
#include "tests/e2e/wav_level.h"
#include "tests/game/child_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 900000;
constexpr const char* kSeed = "20261231";

// A shot matches its golden when 99% of the pixels at 480 x 270 are within 8/255 on every
// channel (the software renderer is exact run to run; the margin is for the box filter
// and a driver update).
constexpr double kShotMinFraction = 0.99;
constexpr int32_t kShotTolerance = 8;

// Sound levels in dBFS over whole screens: the menus' music and the game's chip sound
// sit around -20; "clearly above silence" is well over the noise floor of an idle mix.
constexpr double kAudibleDb = -40.0;
// The pause stops the machine's sound while the music plays on (about 4 dB down on the
// demo content): the pause is at least this far below the play before it.
constexpr double kPauseQuieterDb = 2.0;
// The play a pause is held against: the frames before it, at most this many.
constexpr long kPlayFrames = 120;

const std::string kE2eDir = std::string(PELLMORA_SOURCE_DIR) + "/tests/e2e";

bool regenerating() {
  const char* v = std::getenv("PELLMORA_E2E_REGEN");
  return v && std::strcmp(v, "1") == 0;
}

// What every run of a timeline is held to.
struct TimelineRun {
  const char* name;      // tests/e2e/NAME.input
  long frameLimit;       // the run must end by itself before this
  std::vector<std::string> settings; // --set KEY=VALUE
  std::vector<std::string> screens;  // every switch, in order
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::string storeSeed = {}; // a storetool seed file in tests/e2e/, loaded into the save folder's store first
};

const TimelineRun kRuns[] = {
    {"full_one_player",
     8000,
     {"SKIP_SPLASH=0"},
     {"SplashScreen_Yurn", "IntroA", "IntroB", "TitleScreen", "MainMenu", "Options", "OptionsKeys", "Options",
      "Credits", "Options", "MainMenu", "Leaderboards", "MainMenu", "SelectControlDevice", "SelectCharacters",
      "InGame", "Pause", "InGame", "ResultsUnlockToboro", "Results", "MainMenu", "Leaderboards", "MainMenu",
      "QuitDialog"},
     {},
     "player_store.txt"},
    {"reload",
     3000,
     {"SKIP_SPLASH=1"},
     {"MainMenu", "Options", "MainMenu", "SelectControlDevice", "SelectCharacters", "InGame", "Pause", "QuitDialog"}},
    {"full_two_players",
     8000,
     {"SKIP_SPLASH=1"},
     {"MainMenu", "SelectControlDevice", "SelectCharacters", "InGame", "SelectControlDevice", "InGame", "Pause",
      "InGame", "Results", "MainMenu", "QuitDialog"},
     {},
     "player_store.txt"},
    {"front_screens",
     4000,
     {"SKIP_SPLASH=0"},
     {"SplashScreen_Yurn", "IntroA", "IntroB", "TitleScreen", "MainMenu", "Options", "OptionsKeys", "Options",
      "Credits", "Options", "MainMenu", "Leaderboards", "MainMenu", "QuitDialog"},
     {},
     "front_screens_store.txt"},
    {"leaderboard_offline",
     1000,
     {"SKIP_SPLASH=1"},
     {"MainMenu", "Leaderboards", "LeaderboardsOffline", "MainMenu", "QuitDialog"},
     {{"PELLMORA_STORE_OFFLINE", "1"}}},
};

const TimelineRun& run(const std::string& name) {
  for (const TimelineRun& r : kRuns)
    if (name == r.name) return r;
  ADD_FAILURE() << "no timeline " << name;
  return kRuns[0];
}

struct Switch {
  long frame;
  std::string screen;
};

struct Played {
  int exitCode = -1;
  long frames = -1; // from the summary line
  std::vector<std::string> lines; // without frame numbers
  std::string traceText;
  std::string expectable; // the trace without sound, shot and miss lines (trace.txt)
  std::vector<std::string> screens;
  std::vector<Switch> switches;
  std::vector<std::pair<std::string, std::string>> shots; // screen, file
  std::string save; // the XDG data folder; the program's files are in save/Yurn/Pellmora/
  std::string wav;
};

std::vector<std::string> starting(const Played& p, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : p.lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The totals of the "score PLAYERS TOTAL1 TOTAL2" lines, in order.
std::vector<std::vector<long>> scores(const Played& p) {
  std::vector<std::vector<long>> out;
  for (const std::string& l : starting(p, "score ")) {
    std::istringstream in(l.substr(6));
    std::vector<long> v(3, -1);
    in >> v[0] >> v[1] >> v[2];
    out.push_back(v);
  }
  return out;
}

// The score of the one "store upload BOARD SCORE" line to `board`; -1 when there is not
// exactly one such line.
long uploaded(const Played& p, const std::string& board) {
  const std::vector<std::string> ups = starting(p, "store upload " + board + " ");
  if (ups.size() != 1) return -1;
  return std::stol(ups[0].substr(ups[0].rfind(' ') + 1));
}

// The keys' slots of the binding actions the timelines change.
constexpr size_t kKeyInGameA = 11;
constexpr size_t kKeyInGameC = 13;
constexpr int32_t kKeyX = 45;
constexpr int32_t kKeyZ = 44;

// The profile the options left in USR-DATA: volume down three times, rumble off, IN_GAME_A
// on X and IN_GAME_C on A's old key, Z; the unlock as `unlocked`.
void expectOptionsProfile(const std::string& saveFolder, int32_t unlocked) {
  const std::vector<uint8_t> save = testsupport::readFileBytes(saveFolder + "/Yurn/Pellmora/USR-DATA");
  ASSERT_EQ(save.size(), 8316u);
  static_assert(sizeof(UserProfile) == 8316);
  UserProfile profile;
  std::memcpy(&profile, save.data(), sizeof profile);
  EXPECT_EQ(profile.volume, 70);
  EXPECT_EQ(profile.rumble, 0);
  EXPECT_EQ(profile.keys[kKeyInGameA], kKeyX) << "IN_GAME_A on X";
  EXPECT_EQ(profile.keys[kKeyInGameC], kKeyZ) << "IN_GAME_C takes A's old key, Z";
  EXPECT_EQ(profile.thirdCharacterUnlocked, unlocked);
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
    const std::string shots = root_ + "/" + tag + "-shots";
    p.wav = root_ + "/" + tag + ".wav";
    fs::create_directories(shots);
    if (!r.storeSeed.empty()) seedStore(p.save, r.storeSeed, tag);
    childprocess::Spec s;
    s.program = PLAYRUN_EXE;
    s.args = {"--input", kE2eDir + "/" + tag + ".input", "--save", p.save, "--trace", trace, "--seed", kSeed,
              "--shots", shots, "--wav", p.wav, "--frames", std::to_string(r.frameLimit)};
    for (const std::string& kv : r.settings) {
      s.args.push_back("--set");
      s.args.push_back(kv);
    }
    s.set = r.environment;
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + ".out";
    s.stderrPath = root_ + "/" + tag + ".err";
    s.unset = {"PELLMORA_TRACE_STEPS", "PELLMORA_STORE_UNAVAILABLE", "PELLMORA_STORE_OFFLINE", "PELLMORA_STORE",
               "SDL_VIDEODRIVER"};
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
      const std::string event = line.substr(space + 1);
      p.lines.push_back(event);
      if (event.rfind("screen ", 0) == 0) {
        p.screens.push_back(event.substr(7));
        p.switches.push_back({std::stol(line.substr(0, space)), p.screens.back()});
      }
      if (event.rfind("shot ", 0) == 0 && event.rfind("shot skipped ", 0) != 0) {
        const size_t file = event.find(' ', 5);
        p.shots.emplace_back(event.substr(5, file - 5), file == std::string::npos ? "" : event.substr(file + 1));
      }
      if (event.rfind("sound ", 0) != 0 && event.rfind("shot ", 0) != 0 && event.rfind("miss ", 0) != 0)
        p.expectable += line + "\n";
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
    s.args = {folder + "/store.sqlite3", "seed", kE2eDir + "/" + seed};
    s.workingFolder = root_;
    s.stdoutPath = root_ + "/" + tag + "-seed.out";
    s.stderrPath = root_ + "/" + tag + "-seed.err";
    const childprocess::Result res = childprocess::wait(childprocess::start(s), 60000);
    ASSERT_TRUE(res.exited && res.exitCode == 0) << childprocess::readText(s.stderrPath);
  }

  // The checks every run shares.
  static void checkRun(const TimelineRun& r, const Played& p) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(p.exitCode, 0);
    ASSERT_GT(p.frames, 0) << "no summary line";
    EXPECT_LT(p.frames, r.frameLimit) << "the run did not end by itself (playrun stops it there)";
    EXPECT_EQ(p.screens, r.screens) << p.traceText;
    EXPECT_EQ(starting(p, "seed ").size(), 1u) << "the seed was not taken";
    checkMisses(p);
    checkSound(p);
    const std::string golden = kE2eDir + "/golden/" + r.name;
    if (regenerating()) {
      writeGoldens(p, golden);
    } else {
      checkShots(p, golden);
      EXPECT_EQ(p.expectable, childprocess::readText(golden + "/trace.txt"))
          << "the run's trace differs from " << golden << "/trace.txt (after a content change: tests/e2e/regen-goldens)";
    }
  }

  // Every "miss KIND NAME" line is on the allow-list.
  static void checkMisses(const Played& p) {
    std::set<std::string> allowed;
    std::string error;
    ASSERT_TRUE(misscheck::readAllowList(kE2eDir + "/allowed_misses.txt", &allowed, &error)) << error;
    for (const std::string& what : misscheck::unexpectedMisses(p.traceText, allowed))
      ADD_FAILURE() << "a failed lookup not on allowed_misses.txt: miss " << what;
  }

  // The frames [first, end) of every visit of `screen`.
  static std::vector<std::pair<long, long>> spans(const Played& p, const std::string& screen) {
    std::vector<std::pair<long, long>> out;
    for (size_t i = 0; i < p.switches.size(); ++i)
      if (p.switches[i].screen == screen)
        out.emplace_back(p.switches[i].frame, i + 1 < p.switches.size() ? p.switches[i + 1].frame : p.frames);
    return out;
  }

  // Menus and play, where the run visits them, are heard; a pause is quieter than the
  // play before it.
  static void checkSound(const Played& p) {
    wavlevel::Wav wav;
    std::string error;
    ASSERT_TRUE(wavlevel::readWav(p.wav, &wav, &error)) << error;
    EXPECT_GE(wav.frames(), static_cast<int64_t>(p.frames - 1) * wavlevel::kSamplesPerProgramFrame);
    const std::vector<std::vector<std::string>> heard = {
        {"MainMenu", "SelectControlDevice", "SelectCharacters", "Options", "Results"}, {"InGame"}};
    for (const std::vector<std::string>& screens : heard) {
      double loudest = wavlevel::kSilenceDb;
      bool visited = false;
      for (const std::string& screen : screens)
        for (const auto& [first, end] : spans(p, screen)) {
          visited = true;
          loudest = std::max(loudest, wavlevel::levelDbProgramFrames(wav, first, end));
        }
      if (!visited) continue;
      EXPECT_GT(loudest, kAudibleDb) << screens[0] << (screens.size() > 1 ? " and the other menus are" : " is")
                                     << " not heard";
    }
    for (size_t i = 1; i < p.switches.size(); ++i) {
      if (p.switches[i].screen != "Pause" || p.switches[i - 1].screen != "InGame") continue;
      const long at = p.switches[i].frame;
      const long pauseEnd = i + 1 < p.switches.size() ? p.switches[i + 1].frame : p.frames;
      const double play = wavlevel::levelDbProgramFrames(wav, std::max(p.switches[i - 1].frame, at - kPlayFrames), at);
      // The first frames still hold the mix's tail and the pause's own click.
      const double pause = wavlevel::levelDbProgramFrames(wav, at + 10, pauseEnd);
      EXPECT_LT(pause, play - kPauseQuieterDb) << "the pause at frame " << at << ": " << pause << " dB, play " << play;
    }
  }

  // Each shot matches its golden and each golden has its shot.
  static void checkShots(const Played& p, const std::string& golden) {
    std::set<std::string> expected;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(golden, ec))
      if (e.path().extension() == ".png") expected.insert(e.path().filename().string());
    EXPECT_FALSE(expected.empty()) << "no goldens in " << golden << " (tests/e2e/regen-goldens)";
    std::set<std::string> taken;
    for (const auto& [screen, file] : p.shots) {
      ASSERT_FALSE(file.empty() || screen == "failed") << "shot " << screen << " " << file;
      const std::string name = fs::path(file).filename().string();
      taken.insert(name);
      if (!expected.count(name)) {
        ADD_FAILURE() << "a shot without a golden: " << name << " (tests/e2e/regen-goldens)";
        continue;
      }
      const std::string difference = fs::path(file).replace_extension("").string() + "-difference.png";
      const imagecompare::MatchResult m =
          imagecompare::matchFiles(file, golden + "/" + name, difference, kShotMinFraction, kShotTolerance);
      EXPECT_TRUE(m.matched) << name << ": " << m.message << " (shot kept: " << keep(file, difference) << ")";
    }
    for (const std::string& name : expected)
      EXPECT_TRUE(taken.count(name)) << "a golden without its shot: " << name;
  }

  // A failed shot and its difference image outlive the scratch folder: they are copied
  // into the test's working folder, whose names the failure gives.
  static std::string keep(const std::string& shot, const std::string& difference) {
    std::error_code ec;
    const fs::path to = fs::current_path(ec) / "e2e-failed-shots";
    fs::create_directories(to, ec);
    std::string out;
    for (const std::string& f : {shot, difference}) {
      const fs::path target = to / fs::path(f).filename();
      if (fs::copy_file(f, target, fs::copy_options::overwrite_existing, ec)) out += target.string() + " ";
    }
    return out;
  }

  // The shots downscaled to 480 x 270 and the trace, in place of the old goldens.
  static void writeGoldens(const Played& p, const std::string& golden) {
    std::error_code ec;
    fs::remove_all(golden, ec);
    fs::create_directories(golden, ec);
    for (const auto& [screen, file] : p.shots) {
      imagecompare::Image image;
      std::string error;
      ASSERT_TRUE(imagecompare::readPng(file, &image, &error)) << file << ": " << error;
      const std::string to = golden + "/" + fs::path(file).filename().string();
      ASSERT_TRUE(imagecompare::writePng(
          to, imagecompare::downscale(image, imagecompare::kCompareWidth, imagecompare::kCompareHeight), &error))
          << to << ": " << error;
      std::printf("wrote %s\n", to.c_str());
    }
    std::ofstream(golden + "/trace.txt", std::ios::trunc) << p.expectable;
    std::printf("wrote %s/trace.txt\n", golden.c_str());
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
  EXPECT_EQ(starting(p, "movie play ").size(), 1u);
  EXPECT_EQ(starting(p, "movie play YurnLogo").size(), 1u) << "the splash plays the logo movie";
  EXPECT_EQ(starting(p, "emu state 1").size(), 2u) << "the start and the loop end";
  const long score = uploaded(p, "SCORE_ATTACK_ONE_PLAYER");
  EXPECT_GE(score, 1) << p.traceText;
  EXPECT_EQ(starting(p, "store upload ").size(), 1u) << p.traceText;
  expectOnlyEntry(p, "SCORE_ATTACK_ONE_PLAYER", score);
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
  expectOptionsProfile(p.save, 1);
  // The leaderboards before the game (the board empty, as the shot shows) and after it.
  EXPECT_EQ(std::count(p.lines.begin(), p.lines.end(), "store download global SCORE_ATTACK_ONE_PLAYER 1 13"), 2)
      << p.traceText;
  const std::vector<std::vector<long>> totals = scores(p);
  ASSERT_EQ(totals.size(), 2u) << "the pause and the results";
  EXPECT_EQ(totals.back(), (std::vector<long>{1, score, 0})) << "the results upload what they show";

  // The second run on the first one's save folder: the profile is read back, and the key
  // bound there is the one that attacks.
  const TimelineRun& rr = run("reload");
  const Played re = play(rr, "one");
  checkRun(rr, re);
  const std::vector<std::vector<long>> reTotals = scores(re);
  ASSERT_EQ(reTotals.size(), 1u) << re.traceText;
  EXPECT_GE(reTotals[0][1], 1) << "X attacks scored nothing";
  EXPECT_TRUE(starting(re, "store upload ").empty());
  expectOptionsProfile(re.save, 1);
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
  const std::vector<std::vector<long>> totals = scores(p);
  ASSERT_EQ(totals.size(), 2u) << "the pause and the results";
  EXPECT_EQ(totals.back()[0], 2);
  EXPECT_GE(totals.back()[1], 1);
  EXPECT_GE(totals.back()[2], 1);
  EXPECT_EQ(score, totals.back()[1] + totals.back()[2]) << "board 1 gets the sum of the two totals";
  EXPECT_EQ(starting(p, "store upload ").size(), 1u) << p.traceText;
  expectOnlyEntry(p, "SCORE_ATTACK_TWO_PLAYERS", score);
  EXPECT_EQ(storeList(p, "SCORE_ATTACK_ONE_PLAYER"), "");
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
}

// The front-end screens from the splash on, over a seeded store: the logo movie, the
// intro pages, the title, the options with the keys and the credits, the leaderboards'
// pages, modes and boards, the quit.
TEST_F(Timeline, FrontScreensFromTheSplashToTheQuit) {
  const TimelineRun& r = run("front_screens");
  const Played p = play(r, "front");
  checkRun(r, p);
  EXPECT_EQ(starting(p, "movie play YurnLogo").size(), 1u);
  for (const char* line : {"store download global SCORE_ATTACK_ONE_PLAYER 1 13",
                           "store download global SCORE_ATTACK_ONE_PLAYER 14 26",
                           "store download around SCORE_ATTACK_ONE_PLAYER -6 6"}) {
    EXPECT_GE(std::count(p.lines.begin(), p.lines.end(), line), 1) << line << "\n" << p.traceText;
  }
  EXPECT_EQ(starting(p, "store download friends SCORE_ATTACK_ONE_PLAYER ").size(), 1u) << p.traceText;
  EXPECT_EQ(starting(p, "store download friends SCORE_ATTACK_TWO_PLAYERS ").size(), 1u) << p.traceText;
  EXPECT_EQ(starting(p, "quit dialog").size(), 1u);
  expectOptionsProfile(p.save, 0);
}

TEST_F(Timeline, LeaderboardsOfflineWhileTheStoreIsOffline) {
  const TimelineRun& r = run("leaderboard_offline");
  const Played p = play(r, "offline");
  checkRun(r, p);
  EXPECT_TRUE(starting(p, "store download ").empty()) << p.traceText;
}

} // namespace

// The character select, the game start on the demo cartridge, the in-game tick, pause,
// the results with their upload, and a controller lost in a game.
#include "tests/frontend/frontend_fixture.h"

#include <algorithm>
#include <cstdio>

#include "emulator/console/emu.h"
#include "foundation/random/random.h"
#include "game/app/trace.h"
#include "game/modes/game_modes_internal.h"
#include "game/modes/hd_frame_hooks.h"

namespace {

using fetest::kKeyboardHandle;
using fetest::kPadA;
using fetest::kPadB;
using Sounds = std::vector<std::string>;

// Plays the game's path from character select through emulator start, pause, loop end and game
// over to the results upload, and the loss of a controller during play. Tests write button values
// into the slots' action arrays, call the screens' tick callbacks and then check the shown screen,
// the emulator host's state and the sounds. GameFlow adds two records to the fixture: this draw
// log, filled by the sprite hooks, and a trace stream from which the emulator and profile events
// are read back in order. Results builds on it with the store's call log, read from the point
// where the test began.
struct DrawLog {
  std::vector<int32_t> artTypes;
  std::vector<float> xs;
};
// The hooks receive no pointer to the test, so the log is a function static. It outlives each
// test, which is why SetUp clears it, and tests clear it again before a tick they want to measure.
DrawLog& drawLog() {
  static DrawLog log;
  return log;
}
// findFrame returns this address so that every lookup yields a non-null frame; drawSprite ignores
// the pointer.
const int32_t kEntry = 1;
const void* findFrame(int32_t artType, int32_t, int32_t) {
  drawLog().artTypes.push_back(artType);
  return &kEntry;
}
void drawSprite(const void*, int32_t, float, float x, float, uint32_t, float, int32_t) { drawLog().xs.push_back(x); }

class GameFlow : public fetest::FrontEndTest {
protected:
  // The base set-up comes first because it starts the audio manager and installs the sound
  // observer that the trace then replaces.
  void SetUp() override {
    FrontEndTest::SetUp();
    drawLog() = DrawLog{};
    HdFrameHooks hooks;
    hooks.findAnimFrame = findFrame;
    hooks.drawSprite = drawSprite;
    hdSetFrameHooks(&hooks);
    // tmpfile opens its stream for both writing and reading, which lets traceLines read back what
    // the trace wrote.
    trace_ = std::tmpfile();
    ASSERT_NE(trace_, nullptr);
    appTraceOpenStream(trace_);
    // The trace took the sound observer; the test keeps its own record instead.
    ClAudioManager::setPlayObserver(fetest::recordSound);
  }
  // The trace lets go of the stream before it is closed, so nothing can write to a closed file.
  // The null check matters because TearDown also runs after SetUp has failed.
  void TearDown() override {
    appTraceOpenStream(nullptr);
    if (trace_) std::fclose(trace_);
    hdSetFrameHooks(nullptr);
    FrontEndTest::TearDown();
  }
  // The trace lines so far, without their frame numbers.
  std::vector<std::string> traceLines() {
    std::vector<std::string> lines;
    // Reading after writing on one stream needs a flush or a reposition in between.
    std::fflush(trace_);
    std::rewind(trace_);
    char line[256];
    // Trace lines have to fit in 255 characters; a longer one would arrive in pieces and be
    // counted as several lines.
    while (std::fgets(line, sizeof line, trace_)) {
      std::string s(line);
      // "12 emu start" becomes "emu start". A line without a space stays whole, since npos + 1
      // wraps to 0.
      s = s.substr(s.find(' ') + 1);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      lines.push_back(s);
    }
    // Back to the end, so that later trace output is appended and does not overwrite earlier
    // lines.
    std::fseek(trace_, 0, SEEK_END);
    return lines;
  }
  // Keeps the lines of one kind and cuts the kind off: for "emu", the line "emu state 2" gives
  // "state 2". The space in the prefix stops a longer word that begins with the same letters from
  // matching.
  std::vector<std::string> traceOf(const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : traceLines())
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
    return out;
  }

  // Players with their devices, on "SelectCharacters" after its set-up.
  void toCharacters(int32_t players) {
    // The keyboard in slot 0 is player 1 and the pad in slot 1 is player 2, so the slot passed to
    // pressAndTick selects the player. With one player the pad is still plugged in but belongs to
    // nobody.
    plugKeyboard(0);
    plugPad(1, kPadA);
    gamePlayerCount = players;
    gameSessionPairs.player1ControllerHandle = kKeyboardHandle;
    gameSessionPairs.player2ControllerHandle = players == 2 ? kPadA : 0;
    uiSwitchTopLevel("SelectCharacters"); // the layout runs the set-up
    // Cleared after the switch, so that no hold-off is left when a test presses its first button.
    inputHoldOffFrames = 0;
    takeSounds();
  }
  void selectTick() { call(systemTickSelectCharactersMenu); }
  void pressAndTick(int32_t slot, int32_t action) {
    // press() empties both input frames before it sets the action, so repeating the same action
    // counts as a new press each time.
    press(slot, action);
    selectTick();
  }
  // A one-player game of player 1 as Selvik, running.
  void startOnePlayer() {
    toCharacters(1);
    gameSession.player1Character = 1;
    // With one player a single confirmation starts the game.
    pressAndTick(0, ACTION_SELECT);
    ASSERT_EQ(shown(), "InGame");
  }

  std::FILE* trace_ = nullptr;
};

// [SECTION] Character select

TEST_F(GameFlow, WithTheThirdCharacterLockedTheChoiceWrapsOverTwo) {
  toCharacters(1);
  gameSession.player1Character = 1;
  pressAndTick(0, ACTION_RIGHT);
  EXPECT_EQ(gameSession.player1Character, 0) << "right from Selvik gives Dorran";
  pressAndTick(0, ACTION_LEFT);
  EXPECT_EQ(gameSession.player1Character, 1) << "left from Dorran gives Selvik";
  EXPECT_EQ(takeSounds(), (Sounds{"UIMove", "UIMove"}));
  const std::string slot3 = str("selectCharacter_charSlot3", "textureName");
  EXPECT_EQ(slot3, "IM-CS-ToboLocked-UL");
  EXPECT_EQ(w("selectCharacter_charSlot3Text")->getIntOr("localizedID", 0), nameHash("tobolocked"));
  // The flag changes while the screen is up and the next ticks follow it: left goes from 1 to 0,
  // then from 0 to 2 instead of back to 1.
  userProfile->thirdCharacterUnlocked = 1;
  pressAndTick(0, ACTION_LEFT);
  pressAndTick(0, ACTION_LEFT);
  EXPECT_EQ(gameSession.player1Character, 2) << "unlocked: left from Dorran gives Toboro";
  EXPECT_EQ(w("selectCharacter_charSlot3Text")->getIntOr("localizedID", 0), nameHash("toboro"));
  // Characters count from zero and slots from one, so character 2 has its marker on slot 3.
  EXPECT_EQ(visible("selectCharacter_charSlow3_1P"), 1);
  EXPECT_EQ(visible("selectCharacter_charSlow1_1P"), 0);
  EXPECT_EQ(visible("selectCharacter_playerTwoText"), 0);
}

TEST_F(GameFlow, BothOnDorranBlinkSlotOne) {
  toCharacters(2);
  gameSession.player1Character = gameSession.player2Character = 0;
  std::vector<std::string> seen;
  // With no button held only time passes. A change at least every 16 frames puts two or more
  // changes into 40 frames.
  for (int32_t f = 0; f < 40; ++f) {
    nextInputFrame();
    selectTick();
    seen.push_back(str("selectCharacter_charSlot1", "textureName"));
    EXPECT_EQ(str("selectCharacter_charSlot2", "textureName"), "IM-CS-Selvik-UL");
  }
  // 0.25 s at 60 Hz: the image changes every 15 frames (16 when the summed frame times
  // fall a hair short of 0.25 s).
  std::vector<int32_t> changes;
  for (int32_t f = 1; f < 40; ++f)
    if (seen[f] != seen[f - 1]) changes.push_back(f);
  ASSERT_GE(changes.size(), 2u);
  // Only gaps between two changes are checked, because the blink timer may already have been
  // running when the first frame was recorded.
  for (size_t i = 1; i < changes.size(); ++i) {
    EXPECT_GE(changes[i] - changes[i - 1], 15);
    EXPECT_LE(changes[i] - changes[i - 1], 16);
  }
  EXPECT_EQ(visible("selectCharacter_charSlow1_1P"), 1);
  EXPECT_EQ(visible("selectCharacter_charSlow1_2P"), 1);
}

TEST_F(GameFlow, CancelAfterConfirmingOnlyWithdraws) {
  toCharacters(2);
  // Two players are needed here: with one, this confirmation would start the game and leave
  // nothing to withdraw.
  pressAndTick(0, ACTION_SELECT);
  EXPECT_EQ(charSelect.confirmed[0], 1);
  EXPECT_EQ(str("selectCharacter_charSlot1", "textureName"), "IM-CS-Dorran-HL");
  pressAndTick(0, ACTION_CANCEL);
  EXPECT_EQ(charSelect.confirmed[0], 0);
  EXPECT_EQ(shown(), "SelectCharacters");
  // Nothing is confirmed any more, so the same button now leaves for the device selection, with
  // reason 1 and not the 2 of a lost controller.
  pressAndTick(0, ACTION_CANCEL);
  EXPECT_EQ(shown(), "SelectControlDevice");
  EXPECT_EQ(selectDeviceReason, 1);
  EXPECT_EQ(takeSounds(), (Sounds{"UISelect", "UICancel", "UICancel"}));
}

TEST_F(GameFlow, ASeededStreamGivesTheIdleFramesAndTwoDraws) {
  randomSeed(4242);
  const int32_t first = randomInt(CHAR_SELECT_IDLE_STEPS);
  const int32_t second = randomInt(CHAR_SELECT_IDLE_STEPS);
  // Seeding again replays the two numbers just drawn, so the screen's set-up must receive the same
  // first and second.
  randomSeed(4242);
  const uint64_t draws = randomDrawCount();
  toCharacters(2);
  gameSession.player1Character = gameSession.player2Character = 1;
  EXPECT_EQ(randomDrawCount(), draws + 2);
  // The set-up drew the fighters once, stepping both idle frames.
  EXPECT_EQ(charSelect.idleFrame[0], (first + 1) % CHAR_SELECT_IDLE_STEPS);
  // The remainder covers a draw of the last step, which moves on to 0.
  EXPECT_EQ(charSelect.idleFrame[1], (second + 1) % CHAR_SELECT_IDLE_STEPS);
  // Drops the sprites the set-up drew, leaving exactly one tick's drawing to compare.
  drawLog() = DrawLog{};
  selectTick();
  EXPECT_EQ(drawLog().artTypes, (std::vector<int32_t>{2500, 2000})) << "Selvik: 2500 for player 1, 2000 for player 2";
  EXPECT_EQ(drawLog().xs, (std::vector<float>{190.0f, 1730.0f}));
}

// [SECTION] Game start

TEST_F(GameFlow, TheSecondConfirmationStartsTheGameInThatFrameWithoutDrawing) {
  toCharacters(2);
  gameSession.player1Character = 2;
  userProfile->thirdCharacterUnlocked = 1;
  AudioInstance menuMusic = frontEndMusic();
  EXPECT_TRUE(menuMusic) << "the select screen started its music";
  // Player 2 has not confirmed yet, so the screen has to stay.
  pressAndTick(0, ACTION_SELECT);
  EXPECT_EQ(shown(), "SelectCharacters");
  // The tick above drew both fighters; without this the emptiness check below would fail.
  drawLog() = DrawLog{};
  // START confirms just as SELECT does.
  pressAndTick(1, ACTION_START);
  EXPECT_EQ(shown(), "InGame");
  EXPECT_TRUE(drawLog().artTypes.empty()) << "the starting tick draws nothing";
  EXPECT_EQ(emuHostRunning(), 1);
  EXPECT_EQ(emuHostPaused(), 0);
  EXPECT_EQ(emuHostFrameCounter(), 0u);
  EXPECT_EQ(debounceFrames(), 30);
  EXPECT_EQ(gameSession.inGame, 1);
  EXPECT_EQ(gameSession.enforceControllerConnection, 1);
  EXPECT_EQ(steamInputCurrentActionSet(), INPUT_ACTION_SET_IN_GAME);
  EXPECT_FALSE(frontEndMusic()) << "the menu music stopped";
  EXPECT_TRUE(gameSession.inGameMusicEvent);
  EXPECT_EQ(hdStage.livesCopy[0], -1);
  EXPECT_EQ(hdStage.fadeInRequest, 1);
  const Sounds s = takeSounds();
  // Other sounds land in the same list, so the test looks for the music event instead of comparing
  // the whole list.
  EXPECT_NE(std::find(s.begin(), s.end(), "IGM_Toboro"), s.end());
  // The restored state goes with the number of players: "state 2" here, "state 1" in the
  // one-player tests.
  EXPECT_EQ(traceOf("emu"), (std::vector<std::string>{"start", "state 2"}));
  // The 2P image was loaded: the machine's RAM is the image's, not a reset's.
  call(systemOnInGamePause);
  EXPECT_EQ(shown(), "InGame") << "a pause within the debounce does nothing";
  // Counts the 30 debounce frames of the start down to 0. The pause is then accepted and sets a
  // debounce of its own, 20 frames.
  for (int32_t i = 0; i < 30; ++i) debounceFramesCountDown();
  call(systemOnInGamePause);
  EXPECT_EQ(shown(), "Pause");
  EXPECT_EQ(emuHostPaused(), 1);
  EXPECT_EQ(debounceFrames(), 20);
}

TEST_F(GameFlow, AStartThatCannotRunIsRefusedAndTheScreenStays) {
  toCharacters(1);
  // The setting names a cartridge the package does not hold. The confirmation is heard first and
  // the refusal after it, and the confirmation is withdrawn.
  setSettings("ROM no_such_cartridge\n");
  pressAndTick(0, ACTION_SELECT);
  EXPECT_EQ(shown(), "SelectCharacters");
  EXPECT_EQ(emuHostRunning(), 0);
  EXPECT_EQ(takeSounds(), (Sounds{"UISelect", "UICancel"}));
  EXPECT_EQ(charSelect.confirmed[0], 0) << "the next press tries again";
  setSettings("ROM pellmora_demo\n");
  gameReleaseSessionData(); // no start images
  // The handle and the player count are set again after the release, so that the refusal comes
  // from the missing images and not from a missing player.
  gameSessionPairs.player1ControllerHandle = kKeyboardHandle;
  gamePlayerCount = 1;
  pressAndTick(0, ACTION_SELECT);
  EXPECT_EQ(shown(), "SelectCharacters") << "an invalid start image refuses the start";
  EXPECT_EQ(gameSession.inGame, 0);
  // The host may have been started before the image was refused; either outcome is accepted as
  // long as it is not left running unpaused.
  EXPECT_TRUE(!emuHostRunning() || emuHostPaused()) << "nothing steps the machine";
}

TEST_F(GameFlow, IgnoringTheStartStateStartsFromResetEveryTime) {
  setSettings("ROM pellmora_demo\nZV_IGNORE_STARTING_REWIND_STATE 1\n");
  startOnePlayer();
  // Copies the 64 KB of work RAM straight after the first start, as the reference for the second.
  std::vector<uint8_t> atStart(emu::emuGetWorkRam(), emu::emuGetWorkRam() + 0x10000);
  for (int32_t i = 0; i < 120; ++i) emuHostRunFrame();
  call(systemBackToMainMenu);
  EXPECT_EQ(emuHostPaused(), 1) << "the main menu leaves the host paused";
  EXPECT_EQ(shown(), "MainMenu");
  // Proves that the 120 frames changed the RAM. Without that, the equality after the second start
  // would show nothing.
  ASSERT_NE(std::vector<uint8_t>(emu::emuGetWorkRam(), emu::emuGetWorkRam() + 0x10000), atStart);
  uiSwitchTopLevel("SelectCharacters");
  inputHoldOffFrames = 0;
  debounceFramesSet(0); // the first start's 30 frames are over
  pressAndTick(0, ACTION_SELECT);
  ASSERT_EQ(shown(), "InGame");
  EXPECT_EQ(std::vector<uint8_t>(emu::emuGetWorkRam(), emu::emuGetWorkRam() + 0x10000), atStart)
      << "the second start is a reset too";
  const std::vector<std::string> emuLines = traceOf("emu");
  // The first start traces "start". The machine is kept through the main menu, so the second
  // traces "reset".
  EXPECT_EQ(std::count(emuLines.begin(), emuLines.end(), "reset"), 1);
  EXPECT_EQ(std::count(emuLines.begin(), emuLines.end(), "start"), 1);
  for (const std::string& l : traceOf("emu")) EXPECT_EQ(l.rfind("state", 0), std::string::npos) << l;
}

// [SECTION] In game and results

TEST_F(GameFlow, ALoopUnlocksOnceAndGameOverShowsTheUnlockThenResults) {
  startOnePlayer();
  call(systemInGameTick);
  EXPECT_EQ(shown(), "InGame");
  // The test raises the flag by hand; the tick acts on it and clears it, so each loop is handled
  // once.
  hdStage.loopDone = 1;
  call(systemInGameTick);
  EXPECT_EQ(hdStage.loopDone, 0);
  EXPECT_EQ(userProfile->thirdCharacterUnlocked, 1);
  EXPECT_EQ(unlockedThisRun, 1);
  EXPECT_EQ(emuHostPaused(), 0) << "the game goes on from the start";
  EXPECT_EQ(hdStage.livesCopy[0], -1);
  hdStage.loopDone = 1;
  call(systemInGameTick);
  EXPECT_EQ(traceOf("profile"), (std::vector<std::string>{"save"})) << "later loops do not save again";
  EXPECT_EQ(traceOf("emu"), (std::vector<std::string>{"start", "state 1", "pause", "state 1", "resume", "pause",
                                                      "state 1", "resume"}))
      << "each loop end restores the start state within a pause";
  // Even in a one-player game both entries must reach HD_LIVES_OUT before the game is over.
  hdStage.livesCopy[0] = HD_LIVES_OUT;
  call(systemInGameTick);
  EXPECT_EQ(shown(), "InGame") << "one slot out is not game over";
  hdStage.livesCopy[1] = HD_LIVES_OUT;
  call(systemInGameTick);
  EXPECT_EQ(shown(), "ResultsUnlockToboro");
  EXPECT_EQ(emuHostPaused(), 1);
  EXPECT_EQ(gameSession.inGame, 0);
  EXPECT_FALSE(gameSession.inGameMusicEvent);
  // The next game's in-game set-up clears the flag: its game over shows the results.
  call(systemTryAgainResults);
  EXPECT_EQ(shown(), "InGame");
  EXPECT_EQ(unlockedThisRun, 0) << "systemInGameInitialize ran as the screen came in";
  // The character stays unlocked in the profile, but unlockedThisRun is 0 again, and that decides
  // which screen follows.
  hdStage.livesCopy[0] = hdStage.livesCopy[1] = HD_LIVES_OUT;
  call(systemInGameTick);
  EXPECT_EQ(shown(), "Results");
}

TEST_F(GameFlow, ResumeIgnoresTheDebounceAndQuitFromPauseReturnsThere) {
  startOnePlayer();
  // Clears the 30 frames left by the start, which would otherwise swallow the pause.
  debounceFramesSet(0);
  call(systemOnInGamePause);
  EXPECT_EQ(pauseMenuOpen, 1);
  EXPECT_EQ(debounceFrames(), 20);
  // The pause has just set 20 debounce frames and none has been counted down, yet the resume goes
  // through and sets 15.
  call(systemOnPauseMenuResume);
  EXPECT_EQ(shown(), "InGame");
  EXPECT_EQ(emuHostPaused(), 0);
  EXPECT_EQ(debounceFrames(), 15);
  EXPECT_EQ(gameSession.inGame, 1);
  EXPECT_EQ(pauseMenuOpen, 0);
}

class Results : public GameFlow {
protected:
  uint64_t calls0 = 0;
  void SetUp() override {
    GameFlow::SetUp();
    // Taken after the base set-up, so that store calls made while starting up are left out of
    // leaderboardCalls.
    calls0 = storeCallLogCount();
  }
  // Frames of the store steps until nothing more is asked of the store.
  void storeFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      // The results tick comes last in each round, after both store steps. Callers run 10 or 20
      // rounds, which also shows that a request is not repeated.
      leaderboardFrameTick();
      steamFrameTick();
      call(systemTickResults);
    }
  }
  std::vector<std::string> leaderboardCalls() {
    std::vector<std::string> out;
    for (uint64_t i = calls0; i < storeCallLogCount(); ++i) {
      StoreCallLogEntry e;
      if (!storeCallLogGet(i, &e) || !e.call) continue;
      // Each call becomes one line of text, such as "upload SCORE_ATTACK_ONE_PLAYER 12345", so
      // that kind, board and score are compared together.
      if (e.kind == STORE_CALL_UPLOAD) out.push_back(std::string("upload ") + e.name + " " + std::to_string(e.args[0]));
      if (e.kind == STORE_CALL_DOWNLOAD)
        out.push_back(std::string("download ") + e.name + " " + std::to_string(e.args[0]) + " " +
                      std::to_string(e.args[1]) + " " + std::to_string(e.args[2]));
    }
    return out;
  }
  static float layoutX(const char* widget) {
    const WidgetValueCell* cell = w(widget)->findValue(nameHash("textLayout"));
    // Stays -1 when the block is missing or too short, which matches none of the expected
    // positions. memcpy reads the float without relying on the block's alignment.
    float x = -1.0f;
    if (cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES)
      std::memcpy(&x, static_cast<const uint8_t*>(cell->data) + WIDGET_LAYOUT_X_AT, 4);
    return x;
  }
};

TEST_F(Results, OnePlayerWithScoreZeroUploadsNothing) {
  gamePlayerCount = 1;
  uiSwitchTopLevel("Results");
  // The total score is 0 from the fixture's reset, and the rounds give an upload every chance to
  // appear.
  storeFrames(10);
  EXPECT_TRUE(leaderboardCalls().empty());
  EXPECT_EQ(visible("results_scoreValueCenter"), 1);
  EXPECT_EQ(visible("results_scoreValueLeft"), 0);
}

TEST_F(Results, OnePlayerUploadsToBoardZeroPlacedAt870AndAsksAroundOnce) {
  gamePlayerCount = 1;
  gameSession.player1Character = 1;
  hdStage.totalScore[0] = 12345;
  uiSwitchTopLevel("Results");
  EXPECT_FLOAT_EQ(layoutX("results_scoreValueCenter"), 870.0f);
  EXPECT_EQ(str("results_CharacterCenter", "textureName"), "type2500-anim0-1");
  storeFrames(20);
  const std::vector<std::string> calls = leaderboardCalls();
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0], "upload SCORE_ATTACK_ONE_PLAYER 12345");
  EXPECT_EQ(resultsUploadDone, 1);
  // A first entry on an empty board is ranked: nothing more is asked.
  EXPECT_EQ(resultsOwnEntryRanked, 1);
  // The upload is the only call, so no download of ranks followed it.
  EXPECT_EQ(calls.size(), 1u) << calls.back();
}

TEST_F(Results, AnUnrankedUploadAsksForTheRanksAroundTheUserOnce) {
  gamePlayerCount = 1;
  hdStage.totalScore[0] = 50;
  uiSwitchTopLevel("Results");
  // Set after the switch, to put the screen by hand into the state of an answered upload without a
  // rank.
  resultsUploadDone = 1; // the answer arrived without a rank
  resultsOwnEntryRanked = 0;
  storeFrames(20);
  const std::vector<std::string> calls = leaderboardCalls();
  int32_t arounds = 0;
  // Each comparison adds 0 or 1, so the sum is the number of downloads from this board over the 20
  // rounds.
  for (const std::string& c : calls) arounds += c.rfind("download SCORE_ATTACK_ONE_PLAYER", 0) == 0;
  EXPECT_EQ(arounds, 1) << "asked once";
}

TEST_F(Results, TwoPlayersUploadTheSumToBoardOne) {
  gamePlayerCount = 2;
  hdStage.totalScore[0] = 300;
  // The two scores are shown separately but uploaded as one: 300 + 45 = 345.
  hdStage.totalScore[1] = 45;
  gameSession.player1Character = 0;
  gameSession.player2Character = 2;
  uiSwitchTopLevel("Results");
  EXPECT_FLOAT_EQ(layoutX("results_scoreValueLeft"), 680.0f - 48.0f);
  EXPECT_FLOAT_EQ(layoutX("results_scoreValueRight"), 1210.0f - 32.0f);
  EXPECT_EQ(str("results_CharacterRight", "textureName"), "type3000-anim0-1");
  EXPECT_EQ(visible("results_scoreValueCenter"), 0);
  storeFrames(20);
  ASSERT_FALSE(leaderboardCalls().empty());
  EXPECT_EQ(leaderboardCalls()[0], "upload SCORE_ATTACK_TWO_PLAYERS 345");
}

TEST(ResultsScore, TheSumIsAddedIn64BitsAndCapped) {
  // With one player the second score is ignored, whatever it holds.
  EXPECT_EQ(resultsScoreToUpload(1, 0, 99), 0);
  EXPECT_EQ(resultsScoreToUpload(1, 7, 99), 7);
  EXPECT_EQ(resultsScoreToUpload(2, 0, 0), 0);
  EXPECT_EQ(resultsScoreToUpload(2, INT32_MAX, 5), INT32_MAX);
  // The sum is 4294967294, beyond 32 bits, and is held at 2147483647.
  EXPECT_EQ(resultsScoreToUpload(2, INT32_MAX, INT32_MAX), INT32_MAX);
  // -10 + 4 = -6 is raised to 0, the score for which nothing is uploaded.
  EXPECT_EQ(resultsScoreToUpload(2, -10, 4), 0);
}

// [SECTION] Controller loss

TEST_F(GameFlow, UnpluggingPlayerTwoPausesAndANewPadResumes) {
  toCharacters(2);
  pressAndTick(0, ACTION_SELECT);
  pressAndTick(1, ACTION_SELECT);
  ASSERT_EQ(shown(), "InGame");
  // A loss is found by comparison with the previous call, so this one has to run while both
  // devices are still connected.
  frontEndTrackControllers(); // the handles as they are now
  unplug(1);
  frontEndTrackControllers();
  EXPECT_EQ(shown(), "SelectControlDevice");
  EXPECT_EQ(selectDeviceReason, 2);
  EXPECT_EQ(emuHostPaused(), 1);
  EXPECT_EQ(reselectPlayer, 1);
  EXPECT_EQ(lostControllerPlayers[1], 1);
  EXPECT_EQ(lostControllerPlayers[0], 0);
  call(systemTickSelectControlDevice);
  EXPECT_EQ(visible("selectControlDeviceWindow_need_to_insert_another_device"), 1) << "one device for two players";
  // The new pad has a different slot and handle from the lost one; player 2 can take it all the
  // same.
  plugPad(4, kPadB);
  call(systemTickSelectControlDevice);
  EXPECT_EQ(visible("selectControlDeviceWindow_2_devices"), 1);
  // The first click locks the new pad for player 2, the second stores its handle and resumes the
  // game.
  call(systemOnClickSelectControlDevice);
  call(systemOnClickSelectControlDevice);
  EXPECT_EQ(shown(), "InGame");
  EXPECT_EQ(emuHostPaused(), 0);
  EXPECT_EQ(debounceFrames(), 15);
  EXPECT_EQ(gameSessionPairs.player2ControllerHandle, kPadB);
  EXPECT_EQ(steamInputCurrentActionSet(), INPUT_ACTION_SET_IN_GAME);
  const std::vector<std::string> emu = traceOf("emu");
  ASSERT_GE(emu.size(), 2u);
  // Only the last two events matter here; the earlier ones belong to the start of the game.
  EXPECT_EQ(emu[emu.size() - 2], "pause");
  EXPECT_EQ(emu.back(), "resume");
}

} // namespace

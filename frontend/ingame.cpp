// The in-game tick, the pause menu and the results screens, and the leaderboard
// listener's upload branch.

#include <climits>
#include <cstring>
#include <cstdio>

#include "frontend/leaderboard_client.h"
#include "frontend/leaderboard_screen.h"
#include "frontend/screens.h"
#include "frontend/steam_layer.h"
#include "game/app/trace.h"
#include "game/host/emu_host.h"
#include "game/modes/game_modes.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/rumble.h"
#include "ui/widget.h"

// Set by the listener when an upload result arrives, failed or not, and cleared when the results
// screen opens. systemTickResults waits for it.
int32_t resultsUploadDone = 0;
int32_t resultsOwnEntryRanked = 0;
// Keeps systemTickResults from acting more than once per opening of the results screen.
int32_t resultsAroundRequested = 0;

namespace {

constexpr int32_t kInGame = nameHash("InGame");
constexpr int32_t kTextLayout = nameHash("textLayout");
constexpr float kFadeInSeconds = 0.25f;
constexpr const char* kCharacterImages[3] = {"type1000-anim0-1", "type2500-anim0-1", "type3000-anim0-1"};

// Any player count other than 2 is handled as one player.
int32_t players() { return gamePlayerCount == 2 ? 2 : 1; }

// The in-game screen's switch back: pads back to the game's action set.
void setInGame() {
  steamInputActivateActionSet(INPUT_ACTION_SET_IN_GAME);
  gameSession.inGame = 1;
}

// The loop end: the cartridge goes back to its start state; the first loop ever
// completed unlocks the third character for good.
void restartLoop() {
  // The emulator is paused and muted before its state is replaced, and resumes only after the
  // session's copies are reset and the sound is flushed.
  emuHostPause();
  emuHostSetFadeTimer(0.0f);
  emuHostSetStreamVolume(0.0f);
  emuHostSetFrameCounter(0);
  const GameStartImage* image = gameStartImageFor(players());
  // A missing, invalid or refused image only leads to the message below; the rest of the reset
  // still runs.
  if (image && image->valid && emuHostLoadState(image->data, image->size)) {
    appTrace("emu", "state %d", players());
  } else {
    // The game then runs on into the cartridge's own next round.
    std::fprintf(stderr, "Pellmora: the start state could not be restored at the end of a loop\n");
  }
  gameSessionPairs.previousScrollX = gameSessionPairs.stageNumber = 0;
  gameSessionPairs.previousScorePlayer2 = gameSessionPairs.previousScorePlayer1 = 0;
  hdStage.livesCopy[0] = hdStage.livesCopy[1] = -1;
  emuHostFlushSound();
  emuHostSetFadeTimer(kFadeInSeconds);
  emuHostResume();
  // systemInGameTick restarts the loop for as long as this is set, so it must be cleared here.
  hdStage.loopDone = 0;
  // Only the first completion changes the profile and asks for a save. unlockedThisRun later makes
  // the game over lead to the unlock screen.
  if (userProfile && !userProfile->thirdCharacterUnlocked) {
    userProfile->thirdCharacterUnlocked = 1;
    unlockedThisRun = 1;
    profileRequestSave();
  }
}

void setVisible(const char* name, int32_t on) {
  if (ClWidget* w = uiFindWidget(name)) w->setVisible(on);
}

// The score's text and its right edge at `rightX` (16 units per character).
void showScore(const char* name, int32_t score, float rightX) {
  ClWidget* w = uiFindWidget(name);
  if (!w) return;
  char text[16];
  // A 32-bit number takes at most 11 characters, so it fits, and the zero-filled wide copy stays
  // terminated.
  const int32_t chars = std::snprintf(text, sizeof text, "%d", score);
  char16_t wide[16] = {};
  for (int32_t i = 0; i < chars && i < 15; ++i) wide[i] = static_cast<char16_t>(text[i]);
  w->setDynamicUnicodeText(wide);
  uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
  const WidgetValueCell* cell = w->findValue(kTextLayout);
  // Starts from the widget's present layout so that only x changes; y, pivot and anchor are kept.
  // Without a usable block the other fields are 0.
  if (cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES) std::memcpy(block, cell->data, sizeof block);
  // The score 12500 has 5 characters, so with rightX 680 it starts at 600.
  const float x = rightX - 16.0f * static_cast<float>(chars);
  std::memcpy(block + WIDGET_LAYOUT_X_AT, &x, sizeof x);
  w->setLayoutByHash(kTextLayout, block);
}

void showCharacter(const char* name, int32_t character) {
  ClWidget* w = uiFindWidget(name);
  // A character outside 0 to 2 leaves the present image in place.
  if (w && character >= 0 && character < 3) w->setString("textureName", kCharacterImages[character]);
}

} // namespace

// [SECTION] In game

int32_t resultsScoreToUpload(int32_t playerCount, int32_t score1, int32_t score2) {
  // With one player score2 is ignored and a negative score becomes 0, which systemInitResults does
  // not upload.
  if (playerCount != 2) return score1 >= 1 ? score1 : 0;
  // Added in 64 bits, as two large scores can pass the 32-bit limit: 2000000000 + 1000000000 is
  // returned as 2147483647.
  const int64_t sum = static_cast<int64_t>(score1) + static_cast<int64_t>(score2);
  if (sum <= 0) return 0;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void systemInGameTick(ClWidget*, const UiEventCall*) {
  if (!emuHostRunning()) return;
  if (!frontEndScreenShownByHash(kInGame)) return;
  // The loop end is handled before the lives are looked at, and the return leaves any game over to
  // a later tick.
  if (hdStage.loopDone) {
    restartLoop();
    return;
  }
  // Both entries must be out before the game ends, whatever the player count.
  if (hdStage.livesCopy[0] == HD_LIVES_OUT && hdStage.livesCopy[1] == HD_LIVES_OUT) {
    emuHostSetFadeTimer(0.0f);
    emuHostSetStreamVolume(0.0f);
    emuHostPause();
    gameStopInGameMusic();
    gameSession.inGame = 0;
    frontEndSwitch(unlockedThisRun ? "ResultsUnlockToboro" : "Results");
  }
}

void systemOnInGamePause(ClWidget*, const UiEventCall*) {
  // Ignores the pause button while the debounce count runs. Pausing sets it to 20 and resuming to
  // 15, so one long press does not flip between the two screens.
  if (debounceFrames() > 0) return;
  emuHostPause();
  appTrace("score", "%d %d %d", players(), hdStage.totalScore[0], hdStage.totalScore[1]);
  debounceFramesSet(20);
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  frontEndSound(FRONTEND_SOUND_SELECT);
  frontEndSwitch("Pause");
}

void systemInitPause(ClWidget*, const UiEventCall*) {
  rumbleStopAll();
  inputHoldOffFrames = 2;
  // frontEndPauseMenuHolds reports this value. Resuming and going back to the main menu both clear
  // it.
  pauseMenuOpen = 1;
  gameSession.inGame = 0;
}

void systemOnPauseMenuResume(ClWidget*, const UiEventCall*) {
  pauseMenuOpen = 0;
  emuHostResume();
  debounceFramesSet(15);
  frontEndSound(FRONTEND_SOUND_SELECT);
  setInGame();
  frontEndSwitch("InGame");
}

void systemBackToMainMenu(ClWidget*, const UiEventCall*) {
  pauseMenuOpen = 0;
  hdStage.fadeLevel = 1.0f;
  emuHostSetFadeTimer(0.0f);
  emuHostSetStreamVolume(0.0f);
  emuHostPause();
  gameStopInGameMusic();
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  frontEndSound(FRONTEND_SOUND_SELECT);
  rumbleStopAll();
  gameSession.inGame = 0;
  // Cleared together with inGame, since a controller is no longer required once the game has been
  // left.
  gameSession.enforceControllerConnection = 0;
  frontEndSwitch("MainMenu");
}

void systemOnPauseOptions(ClWidget*, const UiEventCall*) {
  // Records that Options was opened from the pause menu and not from the main menu; the quit
  // dialog below has its own flag of the same kind.
  optionsFromMainMenu = 0;
  frontEndSwitch("Options");
}

void systemOnPauseQuitGame(ClWidget*, const UiEventCall*) {
  quitFromMainMenu = 0;
  frontEndSwitch("QuitDialog");
}

// [SECTION] Results

void systemInitResults(ClWidget*, const UiEventCall*) {
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  rumbleStopAll();
  hdStage.fadeLevel = 1.0f;
  const int32_t count = players();
  const int32_t score = resultsScoreToUpload(count, hdStage.totalScore[0], hdStage.totalScore[1]);
  appTrace("score", "%d %d %d", count, hdStage.totalScore[0], hdStage.totalScore[1]);
  // The first argument is 1 for a two-player game and 0 otherwise, matching the download in
  // systemTickResults. A score of 0 is not sent.
  if (score > 0) leaderboardUploadOnce(count == 2 ? 1 : 0, score);
  const bool two = count == 2;
  // Builds the six names of the two side columns. They and the three centre widgets are shown in
  // turn, so changing the player count between games leaves nothing behind.
  for (const char* side : {"Left", "Right"}) {
    char name[40];
    for (const char* part : {"results_scoreLabel", "results_scoreValue", "results_Character"}) {
      std::snprintf(name, sizeof name, "%s%s", part, side);
      setVisible(name, two);
    }
  }
  setVisible("results_scoreLabelCenter", !two);
  setVisible("results_scoreValueCenter", !two);
  setVisible("results_CharacterCenter", !two);
  if (two) {
    showScore("results_scoreValueLeft", hdStage.totalScore[0], 680.0f);
    showScore("results_scoreValueRight", hdStage.totalScore[1], 1210.0f);
    showCharacter("results_CharacterLeft", gameSession.player1Character);
    showCharacter("results_CharacterRight", gameSession.player2Character);
  } else {
    showScore("results_scoreValueCenter", hdStage.totalScore[0], 950.0f);
    showCharacter("results_CharacterCenter", gameSession.player1Character);
  }
  resultsAroundRequested = 0;
  resultsUploadDone = 0;
  resultsOwnEntryRanked = 0;
}

void systemTickResults(ClWidget*, const UiEventCall*) {
  hdStage.fadeLevel = 1.0f;
  if (!resultsUploadDone || resultsAroundRequested) return;
  // The entries around the user are fetched only if the upload gave no usable rank. The latch
  // below is set either way.
  if (!resultsOwnEntryRanked) leaderboardDownloadAroundUserOnce(players() == 2 ? 1 : 0, 1, 1);
  resultsAroundRequested = 1;
}

void systemTryAgainResults(ClWidget*, const UiEventCall*) { charSelectStartGame(); }

void systemInitResultsUnlockToboro(ClWidget*, const UiEventCall*) { steamInputActivateActionSet(INPUT_ACTION_SET_MENU); }

void systemTickResultsUnlockToboro(ClWidget*, const UiEventCall*) { hdStage.fadeLevel = 1.0f; }

void systemDisableEnforcingControllerConnection(ClWidget*, const UiEventCall*) {
  gameSession.enforceControllerConnection = 0;
}

// [SECTION] Leaderboard listener

int32_t leaderboardScreenOnResult(LeaderboardListener* row, int32_t) {
  if (!row || !row->data) return 0;
  if (row->op == LEADERBOARD_OP_UPLOAD) {
    resultsUploadDone = 1;
    // A previousRank of 0 means there was none. Otherwise the smaller, better rank counts: 12
    // before and 20 now gives 12, and 20 before and 12 now also gives 12.
    const StoreUploadResult& up = row->data->upload;
    const int32_t rank =
        up.previousRank != 0 && up.newRank >= up.previousRank ? up.previousRank : up.newRank;
    if (!row->data->failed && rank > 0) resultsOwnEntryRanked = 1;
  }
  // Operations 1 to 3 go on to the leaderboard screen with their data, even if the request failed.
  if (row->op >= 1 && row->op <= 3) leaderboardScreenOnDownload(row->op, row->data);
  return 0;
}

void frontEndAtlasLoadRegister() {
  LeaderboardListener listener{};
  listener.fn = leaderboardScreenOnResult;
  listener.plainFunction = 1;
  listener.user = 0;
  leaderboardAddListener(listener);
  steamAddOverlayPlaceholder();
}

void leaderboardScreenRelease() {
  steamRemoveOverlayPlaceholder();
  // Removed before the rows are freed, because the listener passes downloads on to the leaderboard
  // screen.
  leaderboardRemoveListener(leaderboardScreenOnResult);
  leaderboardScreenFreeRows();
}

// The game start and the character select.

#include <cstdio>

#include "foundation/random/random.h"
#include "foundation/settings/settings.h"
#include "frontend/screens.h"
#include "frontend/screens_internal.h"
#include "game/app/frame.h"
#include "game/app/trace.h"
#include "game/host/emu_host.h"
#include "game/modes/hd_frame_hooks.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/monkey.h"
#include "ui/widget.h"

// Shared by the init callback, the tick, the refresh and the drawing. Arrays indexed by player
// have two entries, those indexed by portrait slot have three.
CharSelectState charSelect{};

// One entry is used per draw, so the repeats set how long a frame is held: frame 4 for 12 draws,
// then frames 3, 2 and 1 for 8 draws each, 36 in all.
const int32_t kCharSelectIdleFrames[CHAR_SELECT_IDLE_STEPS] = {
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};

// First index is the player, second the character. The two rows differ just in the middle column,
// 2500 against 2000.
const int32_t kCharSelectArtTypes[2][3] = {{1000, 2500, 3000}, {1000, 2000, 3000}};

namespace {

constexpr const char* kInGameMusic[3] = {"IGM_Dorran", "IGM_Selvik", "IGM_Toboro"};
constexpr const char* kCharacterKeys[3] = {"dorran", "selvik", "toboro"};
// Entry 3 is the locked picture. It is shown in the third slot and does not stand for a fourth
// character.
constexpr const char* kPortraitHighlighted[4] = {"IM-CS-Dorran-HL", "IM-CS-Selvik-HL", "IM-CS-Toboro-HL",
                                                 "IM-CS-ToboLocked-HL"};
constexpr const char* kPortraitNormal[4] = {"IM-CS-Dorran-UL", "IM-CS-Selvik-UL", "IM-CS-Toboro-UL",
                                            "IM-CS-ToboLocked-UL"};
constexpr const char* kMarkers[2][3] = {
    {"selectCharacter_charSlow1_1P", "selectCharacter_charSlow2_1P", "selectCharacter_charSlow3_1P"},
    {"selectCharacter_charSlow1_2P", "selectCharacter_charSlow2_2P", "selectCharacter_charSlow3_2P"}};
constexpr float kFadeInSeconds = 0.25f;

// Any count other than 2 is treated as one player, so loops over players() stay inside the
// two-entry arrays.
int32_t players() { return gamePlayerCount == 2 ? 2 : 1; }
// Without a loaded profile the third character counts as locked.
bool thirdUnlocked() { return userProfile && userProfile->thirdCharacterUnlocked != 0; }
// Returns a reference, so an assignment through it changes the session itself. Any player index
// other than 0 means the second player.
int32_t& character(int32_t player) { return player == 0 ? gameSession.player1Character : gameSession.player2Character; }
uint64_t playerHandle(int32_t player) {
  return player == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle;
}

void setVisible(const char* name, int32_t on) {
  if (ClWidget* w = uiFindWidget(name)) w->setVisibleRecursively(on);
}

bool settingSet(const char* key) { return settingsGetInt(key, 0) != 0; }

// The per-game state the HD frame and the in-game tick start from.
void resetPerGameState() {
  hdStage.loopDone = 0;
  hdStage.totalScore[0] = hdStage.totalScore[1] = 0;
  hdStage.loopsCompleted = 0;
  gameSession.playStarted = 0;
  hdStage.endOfLoopEvent = 0;
  gameSession.stageEventFlagB = gameSession.stageEventFlagA = 0;
  hdStage.placeholderActive = 1;
  gameSession.stageEventTimer = 0.0f;
  hdStage.fadeInRequest = 1;
  hdStage.fadeLevel = 0.0f;
  gameSessionPairs.previousScrollX = gameSessionPairs.stageNumber = 0;
  gameSessionPairs.previousScorePlayer2 = gameSessionPairs.previousScorePlayer1 = 0;
  hdStage.livesCopy[0] = hdStage.livesCopy[1] = -1;
  gameSessionPairs.previousKindLowSlot0 = gameSessionPairs.previousKindLowSlot1 = 0;
  gameSessionPairs.previousHpPlayer2 = gameSessionPairs.previousHpPlayer1 = 0;
}

// The slot of a player's device (type not 0 and his handle), or -1.
int32_t slotOfHandle(uint64_t handle) {
  // Handle 0 means the player has no device; without this test it could match a slot whose stored
  // handle is 0.
  if (handle == 0) return -1;
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot)
    if (inputSlots.type[slot] != INPUT_SLOT_NONE && inputSlots.handle[slot] == handle) return slot;
  return -1;
}

// True just in the frame where the value crosses 0.1. A change from 0.05 to 0.3 counts as a press;
// 0.3 to 0.8 does not, so a held button does not repeat.
bool pressed(int32_t slot, int32_t action) {
  return inputActionValue(slot, action) > 0.1f && !(inputActionPreviousValue(slot, action) > 0.1f);
}

void toDeviceSelect() {
  selectDeviceReason = players() == 2 ? 1 : 0;
  frontEndSwitch("SelectControlDevice");
  frontEndSound(FRONTEND_SOUND_CANCEL);
}

} // namespace

// [SECTION] Game start

int32_t gameStartSession() {
  // A machine that is running and not held is left alone: the call reports success without loading
  // a state, changing the music or resetting the per-game values.
  if (emuHostRunning() && !emuHostPaused()) return 1;
  if (monkeyIsActive()) {
    monkeySelectScheme("Scheme_InGame");
    if (monkeyIsActive()) monkeyStartProgram();
  }
  const SettingsEntry* rom = settingsFind("ROM");
  const char* romName = rom ? rom->text : "__O__";
  const bool fromReset = settingSet("ZV_IGNORE_STARTING_REWIND_STATE");
  // Has to be read before emuHostStart, since afterwards a freshly started machine could not be
  // told from one that already ran.
  const bool wasRunning = emuHostRunning() != 0;
  if (!emuHostStart(romName)) {
    std::fprintf(stderr, "Pellmora: the game cannot start: the ROM %s did not start\n", romName);
    return 0;
  }
  if (fromReset) {
    // A machine that already ran would otherwise go on with the old game.
    if (wasRunning && !emuHostReset()) {
      std::fprintf(stderr, "Pellmora: the game cannot start: the ROM %s did not start again\n", romName);
      return 0;
    }
  } else {
    const int32_t count = players();
    const GameStartImage* image = gameStartImageFor(count);
    emuHostSetFrameCounter(0);
    // The tests run left to right, so a null image is not dereferenced and an invalid one is not
    // handed to the host.
    if (!image || !image->valid || !emuHostLoadState(image->data, image->size)) {
      // The machine stays held: stepped from its power-on it would play a game nobody
      // started.
      emuHostPause();
      std::fprintf(stderr, "Pellmora: the game cannot start: the %d-player start state is missing or refused\n", count);
      return 0;
    }
    appTrace("emu", "state %d", count);
  }
  // The sound flush and the fade timer come before the resume, so both are in place when the
  // machine goes on.
  emuHostFlushSound();
  emuHostSetFadeTimer(kFadeInSeconds);
  emuHostResume();
  // The old music is stopped before its event in the session is replaced below.
  gameStopInGameMusic();
  const int32_t c = gameSession.player1Character;
  // A character outside 0 to 2 starts the game without music rather than reading past the table.
  if (c >= 0 && c < 3) {
    gameSession.inGameMusicEvent = ClAudioManager::startEventInstance(kInGameMusic[c]);
    ClAudioManager::focusInstances().inGameMusic = gameSession.inGameMusicEvent;
  }
  // Reached just on a successful start, so a refused one leaves the previous game's values in
  // place.
  resetPerGameState();
  inputClearActionFrame();
  return 1;
}

// Nothing is switched until the session has started. On failure the cancel sound is the sole
// effect here, and the select screen and its music carry on.
int32_t charSelectStartGame() {
  if (!gameStartSession()) {
    frontEndSound(FRONTEND_SOUND_CANCEL);
    return 0;
  }
  debounceFramesSet(30);
  gameSession.enforceControllerConnection = 1;
  steamInputActivateActionSet(INPUT_ACTION_SET_IN_GAME);
  gameSession.inGame = 1;
  frontEndSwitch("InGame");
  frontEndStopInstance(frontEndMusic());
  return 1;
}

// [SECTION] Select screen

void charSelectRefresh() {
  const bool unlocked = thirdUnlocked();
  if (ClWidget* w = uiFindWidget("selectCharacter_charSlot3Text")) w->setHashOfText("localizedID", unlocked ? "toboro" : "tobolocked");
  bool chosen[3] = {};
  bool confirmedSlot[3] = {};
  const char* texts[2] = {"selectCharacter_playerOneText", "selectCharacter_playerTwoText"};
  for (int32_t p = 0; p < 2; ++p) {
    if (p >= players()) {
      setVisible(texts[p], 0);
      for (const char* marker : kMarkers[p]) setVisible(marker, 0);
      continue;
    }
    int32_t c = character(p);
    // The correction is written back to the session. With the third character locked, a stored 2
    // becomes 0 before it is used as an index or handed to the game.
    if (c < 0 || c > 2 || (c == 2 && !unlocked)) c = character(p) = 0;
    if (ClWidget* w = uiFindWidget(texts[p])) {
      w->setVisible(1);
      w->setHashOfText("localizedID", kCharacterKeys[c]);
    }
    chosen[c] = true;
    if (charSelect.confirmed[p]) confirmedSlot[c] = true;
    // A move restarts the blink of the new portrait in its highlighted phase, so the player sees
    // the choice at once instead of waiting out the old phase.
    if (c != charSelect.shownCharacter[p]) {
      charSelect.blinkOn[c] = 1;
      charSelect.blinkTimer[c] = CHAR_SELECT_BLINK_SECONDS;
      charSelect.shownCharacter[p] = c;
    }
    for (int32_t s = 0; s < 3; ++s) setVisible(kMarkers[p][s], s == c);
  }
  for (int32_t slot = 0; slot < 3; ++slot) {
    const int32_t image = slot == 2 && !unlocked ? 3 : slot;
    const char* texture;
    // Confirmed wins over chosen. If both players stand on one portrait and one has confirmed, it
    // stays highlighted without blinking for both.
    if (confirmedSlot[slot]) {
      texture = kPortraitHighlighted[image];
      // Keeping the timer full means that a withdrawn confirmation starts with a whole blink
      // period.
      charSelect.blinkTimer[slot] = CHAR_SELECT_BLINK_SECONDS;
    } else if (chosen[slot]) {
      charSelect.blinkTimer[slot] -= gameplayClock.dt;
      if (charSelect.blinkTimer[slot] <= 0.0f) {
        charSelect.blinkTimer[slot] = CHAR_SELECT_BLINK_SECONDS;
        charSelect.blinkOn[slot] = !charSelect.blinkOn[slot];
      }
      texture = charSelect.blinkOn[slot] ? kPortraitHighlighted[image] : kPortraitNormal[image];
    } else {
      texture = kPortraitNormal[image];
      charSelect.blinkTimer[slot] = CHAR_SELECT_BLINK_SECONDS;
    }
    char name[40];
    std::snprintf(name, sizeof name, "selectCharacter_charSlot%d", slot + 1);
    if (ClWidget* w = uiFindWidget(name)) w->setString("textureName", texture);
  }
}

void charSelectDrawFighters() {
  const HdFrameHooks& hd = hdFrameHooks();
  for (int32_t p = 0; p < players(); ++p) {
    const int32_t c = character(p);
    int32_t& step = charSelect.idleFrame[p];
    // Brings a stored step back into range before it indexes the frame table.
    if (step < 0 || step >= CHAR_SELECT_IDLE_STEPS) step = 0;
    // Both hooks are optional: without the finder nothing is looked up, and without the drawer the
    // found frame is not drawn.
    if (c >= 0 && c < 3 && hd.findAnimFrame) {
      if (const void* entry = hd.findAnimFrame(kCharSelectArtTypes[p][c], 0, kCharSelectIdleFrames[step])) {
        gameSessionPairs.hdColourMode = 1;
        // The two x positions, 190 and 1730, lie 770 either side of 960, which puts the fighters
        // at mirrored places.
        if (hd.drawSprite) hd.drawSprite(entry, p, 10.0f, p == 0 ? 190.0f : 1730.0f, 1035.0f, 512, 4.8f, 1);
      }
    }
    // The step advances even when no sprite was drawn.
    step = (step + 1) % CHAR_SELECT_IDLE_STEPS;
  }
}

void systemInitSelectCharactersMenu(ClWidget*, const UiEventCall*) {
  // Random starting steps let the two fighters idle out of phase.
  charSelect.idleFrame[0] = randomInt(CHAR_SELECT_IDLE_STEPS);
  charSelect.idleFrame[1] = randomInt(CHAR_SELECT_IDLE_STEPS);
  charSelect.confirmed[0] = charSelect.confirmed[1] = 0;
  for (int32_t s = 0; s < 3; ++s) {
    charSelect.blinkTimer[s] = 0.0f;
    charSelect.blinkOn[s] = 1;
  }
  charSelect.shownCharacter[0] = charSelect.shownCharacter[1] = 0;
  charSelectRefresh();
  charSelectDrawFighters();
  AudioInstance& music = frontEndMusic();
  int32_t state = AUDIO_STATE_STOPPED;
  // Music that is still playing goes on without a restart. An empty instance, a failed query or a
  // stopped state leads to a new one, and an old instance is given up before the variable is
  // overwritten.
  if (!music || audioInstanceGetPlaybackState(music, &state) != AUDIO_OK || state == AUDIO_STATE_STOPPED) {
    if (music) frontEndStopInstance(music);
    music = ClAudioManager::startEventInstance("UIM_CharacterSelectMusic");
  }
  inputHoldOffFrames = 2;
}

void systemTickSelectCharactersMenu(ClWidget*, const UiEventCall*) {
  // While the debounce count runs, the whole tick is skipped, including the refresh and the
  // drawing.
  if (debounceFrames() > 0) return;
  const int32_t count = players();
  bool lost = gamePlayerInputSlot(0) == -1;
  if (count == 2) lost = lost || gamePlayerInputSlot(1) == -1;
  if (lost) toDeviceSelect();
  for (int32_t p = 0; p < count; ++p) {
    const int32_t slot = slotOfHandle(playerHandle(p));
    if (slot < 0 || inputHoldOffFrames != 0) continue;
    if (pressed(slot, ACTION_CANCEL)) {
      frontEndSound(FRONTEND_SOUND_CANCEL);
      // Cancel works in two stages: a confirmed player first takes back the confirmation, and a
      // further press leaves for the device selection.
      if (!charSelect.confirmed[p]) {
        selectDeviceReason = count == 2 ? 1 : 0;
        frontEndSwitch("SelectControlDevice");
        return;
      }
      charSelect.confirmed[p] = 0;
    } else if (pressed(slot, ACTION_START) || pressed(slot, ACTION_SELECT)) {
      charSelect.confirmed[p] = 1;
      // The game starts when the last player confirms. With two players, the first confirmation
      // leaves all false and the loop goes on.
      bool all = true;
      for (int32_t q = 0; q < count; ++q) all = all && charSelect.confirmed[q];
      frontEndSound(FRONTEND_SOUND_SELECT);
      if (all) {
        // A refused start leaves the screen as it is; the confirmation is withdrawn so
        // that the next press tries again.
        if (!charSelectStartGame()) charSelect.confirmed[p] = 0;
        return;
      }
    }
    if (charSelect.confirmed[p]) continue;
    // The highest selectable index, also used for wrapping. While the third character is locked,
    // right from 1 goes to 0 and left from 0 goes to 1.
    const int32_t last = thirdUnlocked() ? 2 : 1;
    int32_t& c = character(p);
    bool moved = false;
    if (pressed(slot, ACTION_RIGHT)) {
      c = c + 1 > last ? 0 : c + 1;
      moved = true;
    } else if (pressed(slot, ACTION_LEFT)) {
      c = c - 1 < 0 ? last : c - 1;
      moved = true;
    }
    if (moved) {
      charSelect.idleFrame[p] = 0;
      frontEndSound(FRONTEND_SOUND_MOVE);
    }
  }
  charSelectRefresh();
  charSelectDrawFighters();
}

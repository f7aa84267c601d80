// Game session data: the records the game layer, the HD stage and the front end share
// about the current game (who plays with which character and device, the game camera,
// the game's sound instances, the HD stage's trackers of the emulated RAM), the debounce
// counter and player count beside them, and the two machine-state images a one- and a
// two-player game start from.
//
// Life cycle (main thread):
//   start-up step 24  gameSessionAttachProfile(userProfile): the profile row, and the
//                     menus mapper reads its key bindings from the live record
//   start-up step 29  gameLoadSessionData: both start images from the package
//   shut-down step 4  gameReleaseSessionData: images, the front-end sound, the lock
//   shut-down step 6  gameSessionAttachProfile(nullptr) before the record is freed
// Fields whose meaning belongs to the HD stage or the front end are kept here so that
// every user reads one layout; those users write them.
//
// [SECTION] Records        GameSession, GameSessionPairs, gameSession, gameSessionPairs,
//                          HdStageState, hdStage
// [SECTION] Beside them    debounceFrames*, gamePlayerCount, controller tracking
// [SECTION] Start images   GameStartImage, gameLoadSessionData, gameStartImageFor
// [SECTION] Life cycle     gameSessionAttachProfile, gameReleaseSessionData,
//                          gameStopInGameMusic
// [SECTION] Players        gamePlayerInputSlot
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

class ClCameraGAME; // the game camera (the renderer's cameras)
class ClTexture;
struct PlatformMutex;
struct UserProfile;

// [SECTION] Records

// One machine-state image a game starts from (see Start images).
struct GameStartImage;

// Row numbers are those of the documented sixteen-row layout. All zero at start-up.
struct GameSession {
  int32_t player1Character;            // 0  0 Dorran, 1 Selvik, 2 Toboro
  int32_t player2Character;            // 1
  int32_t player1ControllerLost;       // 2  set for one front-end tick when the handle became 0
  int32_t player2ControllerLost;       // 3
  int32_t enforceControllerConnection; // 4  a lost controller sends the players to device selection
  int32_t inGame;                      // 5  a game runs
  // 6  The game camera: start-up step 29 creates it, appends it to the camera list and
  //    stores it here; the list deletes it at shut-down.
  ClCameraGAME* gameCamera;
  AudioInstance frontEndSoundEvent;    // 7  the splash screen's logo sound; stopped at release
  AudioInstance inGameMusicEvent;      // 8  gameStopInGameMusic stops it
  ClTexture* movieFrameTexture;        // 9  made by graphics start-up, filled by the movie player
  int32_t placeholderCountdown;        // 10 HD stage
  int32_t fadeOutRunning;              // 11 HD stage
  float stageEventTimer;               // 12 HD stage, seconds
  int32_t stageEventFlagB;             // 13 HD stage
  int32_t stageEventFlagA;             // 14 HD stage
  int32_t playStarted;                 // 15 HD stage
};

// Front-end rows whose use the front end defines.
struct GameSessionPair {
  uint64_t a;
  uint64_t b;
};

// Rows of two values (a, b), numbered as documented. All zero at start-up.
struct GameSessionPairs {
  uint64_t player1ControllerHandle;  // 0  controller handle of player 1's device; 0 none;
                                     //    INPUT_HANDLE_ALL the keyboard
  uint64_t player2ControllerHandle;  // 1
  GameStartImage* onePlayerStartState; // 2.a (the two-player one is beside the records)
  void* reserved2b;                  // 2.b nothing sets it
  GameSessionPair reserved3;         // 3   nothing sets it
  int32_t previousScrollX;           // 4.a HD stage: the previous frame's scrollX
  int32_t stageNumber;               // 4.b HD stage: 0 not yet playing, 1-3
  int32_t player2EngagedSlot;        // 5.a
  int32_t player1EngagedSlot;        // 5.b
  int32_t previousKindLowSlot0;      // 6.a
  int32_t previousKindLowSlot1;      // 6.b
  int32_t previousHpPlayer2;         // 7.a
  int32_t previousHpPlayer1;         // 7.b
  int32_t enemyCollected;            // 8.a an enemy was collected for drawing this frame
  int32_t player2HudHidden;          // 8.b
  int32_t player1HudHidden;          // 9.a
  int32_t hdColourMode;              // 9.b 0, 1 or 2
  int32_t previousScorePlayer2;      // 10.a decoded
  int32_t previousScorePlayer1;      // 10.b
  UserProfile* profile;              // 11.a the live record
  uint8_t* profileAfterVersion;      // 11.b its byte 4; the key bindings are read through it
  GameSessionPair frontEnd12;        // 12-20 the front end's
  GameSessionPair frontEnd13;
  GameSessionPair frontEnd14;
  GameSessionPair frontEnd15;
  GameSessionPair frontEnd16;
  GameSessionPair frontEnd17;
  GameSessionPair frontEnd18;
  GameSessionPair frontEnd19;
  GameSessionPair frontEnd20;
  ClTexture* promptGlyphs21[2];      // 21-24 the button prompts' glyph textures, in prompt
  ClTexture* promptGlyphs22[2];      //       order from 21.a
  ClTexture* promptGlyphs23[2];
  ClTexture* promptGlyphs24[2];
};

extern GameSession gameSession;
extern GameSessionPairs gameSessionPairs;

// The HD stage's session-level state: written by the HD frame from the work RAM each
// in-game frame, reset by the game start, read by the in-game tick. Zero at start-up.
struct HdStageState {
  int32_t loopsCompleted;     // loops of the game completed in this session
  int32_t loopDone;           // 1 in the frame in which a loop completed
  int32_t totalScore[2];      // cumulative score of player 1 and player 2
  int32_t endOfLoopEvent;     // the final stage event was seen
  int32_t fadeInRequest;      // the picture is fading in
  float fadeLevel;            // 0 black .. 1 fully visible
  int32_t placeholderActive;  // the type-6 placeholder is shown
  int32_t livesCopy[2];       // `lives` of slots 0 and 1 as read this frame (-1 before); 255 out
  int32_t startBanner;        // the round-start banner runs
  int32_t clearBanner;        // the round-clear banner runs
  float bannerTimer;          // seconds since the banner started
  int32_t roundNumber;        // shown in the banner
  int32_t prevActionState[6]; // `actionState` of slots 0-5 in the previous frame
};
extern HdStageState hdStage;
// `lives` of a player out of the game.
constexpr int32_t HD_LIVES_OUT = 255;

// [SECTION] Beside them

// Frames during which the emulated pads take no input and screen-changing callbacks
// refuse to act. Never below 0: the setter clamps, the count-down stops at 0.
int32_t debounceFrames();
void debounceFramesSet(int32_t frames);
// The front-end tick's step: one less while above 0.
void debounceFramesCountDown();

// 1 or 2: the players of the current or next game (0 before the main menu sets it).
extern int32_t gamePlayerCount;
// The front-end tick's controller tracking, per player.
extern int32_t controllerJoined[2];
extern uint64_t previousControllerHandle[2];
// Set by the in-game tick in the run that unlocked the third character.
extern int32_t unlockedThisRun;
// Made by graphics start-up, deleted at release; nothing takes it.
extern PlatformMutex* gameSessionLock;
// Makes gameSessionLock unless it exists; without a lock the session runs on (nothing
// takes it).
void gameSessionLockCreate();

// [SECTION] Start images

// Largest image the machine accepts (emuLoadState); each buffer is this big.
constexpr uint32_t GAME_START_IMAGE_MAX_BYTES = 0xFD000;
// Package entries below "<base>ROMs\".
constexpr const char* GAME_START_IMAGE_ONE_PLAYER = "E58TT983D";
constexpr const char* GAME_START_IMAGE_TWO_PLAYERS = "FJDKWI834JK2F2";

struct GameStartImage {
  uint8_t* data;  // GAME_START_IMAGE_MAX_BYTES (heap 4) from gameLoadSessionData to release
  uint32_t size;  // bytes of the image; 0 unless valid
  int32_t valid;  // 1: read whole, within the buffer, and as long as its layout needs
};

// Start-up: reads both images from the package into their buffers. An image is valid
// only when its entry opened and read, holds at most GAME_START_IMAGE_MAX_BYTES and at
// least the bytes its own layout flag asks for; otherwise its buffer is left unfilled
// (nothing is written past it) and a line on stderr says why. The two load independently.
// Images already loaded are released first.
void gameLoadSessionData();
// The image a game of `players` (1 or 2) starts from, or null when it did not load (the
// game start then refuses) or for another count. Owned by the session until release.
const GameStartImage* gameStartImageFor(int32_t players);

// [SECTION] Life cycle

// Row 11: the live profile record (null clears it). The menus mapper's key bindings
// follow the record's keys (the defaults again for null), so the record must outlive
// the attachment: detach before freeing it.
void gameSessionAttachProfile(UserProfile* profile);
// Shut-down: frees both image buffers, stops the front-end sound (with its fade-out) and
// forgets it, deletes the session lock, and zeroes every field except the profile row.
// The movie frame texture is forgotten here; graphics start-up, which made it, frees it.
void gameReleaseSessionData();
// Stops the in-game music with its fade-out and forgets it; nothing without music.
void gameStopInGameMusic();

// [SECTION] Players

// The device slot (0-15) of player 0 or 1: the first slot of a device (type not 0)
// whose controller handle is the player's. -1 for a handle of 0 (no device), a handle no
// slot holds, or another player number. The keyboard player's handle is
// INPUT_HANDLE_ALL, which only the keyboard slot holds.
int32_t gamePlayerInputSlot(int32_t player);

// What the FrontEnd tick and the front end call of the in-game HD frame: one table the HD
// frame installs. Until it does, an entry left null does nothing, except:
//  - updateInGame: hdStandInUpdateInGame keeps the state the game flow depends on (the
//    lives, the scores, the loop marker) from the work RAM;
//  - inGameInitialize: hdStandInInGameInitialize clears the unlock-this-run flag.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

struct HdFrameHooks {
  // FrontEnd tick, while "InGame" is shown: before the emulated frame, and after it.
  void (*drawInGame)() = nullptr;
  void (*updateInGame)() = nullptr;
  // FrontEnd tick, every frame before the UI.
  void (*drawFadeQuad)() = nullptr;
  // The UI callback systemInGameInitialize (the "InGame" screen starts).
  UiCallback inGameInitialize = nullptr;
  // The character select's fighters: the atlas entry of an idle frame (null: none), and
  // its draw.
  const void* (*findAnimFrame)(int32_t artType, int32_t animation, int32_t frame) = nullptr;
  void (*drawSprite)(const void* entry, int32_t mirror, float z, float x, float y, uint32_t mask, float scale,
                     int32_t screenSpace) = nullptr;
};

// Copies the table; null restores the empty one.
void hdSetFrameHooks(const HdFrameHooks* hooks);
const HdFrameHooks& hdFrameHooks();

// The calls the FrontEnd tick makes (each the installed entry or its stand-in).
void hdCallDrawInGame();
void hdCallUpdateInGame();
void hdCallDrawFadeQuad();
// The callback registered as systemInGameInitialize.
void hdCallInGameInitialize(ClWidget* self, const UiEventCall* call);

// The stand-ins. Update: livesCopy = the two player slots' `lives`; totalScore grows by
// each player's decoded score change; a frame whose loop marker shows both words 0x4000
// counts a completed loop (loopDone 1, loopsCompleted + 1, the fade restarted), any other
// frame clears loopDone. Nothing without work RAM.
void hdStandInUpdateInGame();
void hdStandInInGameInitialize(ClWidget* self, const UiEventCall* call);

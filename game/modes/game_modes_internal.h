// Game-mode internals, for the modes' own files and their tests.
#pragma once

#include <cstdint>

#include "game/modes/game_modes.h"

struct ThreadState;

// The Load mode's UI atlas work (called directly, both arguments null): the font family,
// the debug counters' font flag, the two UI atlases, then the front end's registrations
// (the leaderboard screen's listener, the overlay placeholder); atlas loaded = 1.
void uiAtlasLoadJob(ThreadState* state, void* arg);


// The profile's volume to the in-game sound and the volume groups 0-3, then the audio
// manager's volumes: v = volume x global gain x 0.01, the in-game sound v clamped to 0..1.
void gameModeApplyProfileVolume();

// The FrontEnd tick's steps 2-6 (lost handles, joins and losses, UI sources, lights, the
// loss while enforcing) and step 7 (the prompt device), for tests.
void frontEndTrackControllers();
void frontEndUpdatePromptDevice();
// The colours last sent per slot (0xRRGGBB, -1 none) and their handles.
struct FrontEndLightState {
  uint64_t handle[16];
  int32_t colour[16];
};
extern FrontEndLightState frontEndLights;

// Audio manager internals, for the module and its tests.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

// The sink initialize opens: audioChooseSink(), unless a test replaced the choice.
AudioSinkChoice audioManagerSinkChoice();
// Replaces the choice (null restores audioChooseSink).
void audioManagerSetSinkChoice(AudioSinkChoice (*choose)());

// 1 between a focus loss and the next gain.
int32_t audioManagerFocusLost();
// The logo sound's volume kept by the last focus loss.
float audioManagerKeptMovieVolume();
// Back to the start-up focus state (flags clear, focus not lost, no host hooks).
void audioManagerResetFocus();

// The callbacks of the splash, intro and title screens, the options and key binding, the
// leaderboard screen, the credits, the prompts and the grid-font texts, by layout name.
//  - kFrontScreenCallbacks lists them in the front end's registration order; the
//    registrar registers each name with frontEndScreenCallback(name) where it has one.
//  - systemLeaderboardOnLeft and systemLeaderboardOnRight name one function.
#pragma once

#include <cstdint>

#include "ui/event.h"

struct FrontScreenCallback {
  const char* name;
  UiCallback fn;
};

constexpr int32_t FRONT_SCREEN_CALLBACK_COUNT = 61;
extern const FrontScreenCallback kFrontScreenCallbacks[FRONT_SCREEN_CALLBACK_COUNT];

// The function of that name, or null for a name this group does not own.
UiCallback frontEndScreenCallback(const char* name);
// uiRegisterCallback for every row, in order (only while uiInit runs its registrar).
// Returns the number registered.
int32_t frontEndRegisterScreenCallbacks();

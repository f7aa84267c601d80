// The callbacks of the splash, intro and title screens, the options and key binding, the
// leaderboard screen, the credits, the prompts and the grid-font texts, by layout name.
//  - kFrontScreenCallbacks lists them in the front end's registration order; the
//    registrar registers each name with frontEndScreenCallback(name) where it has one.
//  - systemLeaderboardOnLeft and systemLeaderboardOnRight name one function.
//
// What the rest of the front end connects (each has a working default until it does):
//  - the leaderboard listener passes operations 1-3 to leaderboardScreenOnDownload and
//    shut-down frees the rows with leaderboardScreenFreeRows;
//  - leaderboardScreenSetOwnEntryFlag(the results' own-entry flag);
//  - screenSetOptionsOriginFlag(where "Options" was opened from; default: the main menu);
//  - keyBindingSetBackHandler(the main menu's back button; default: "UICancel" and the
//    switch to the named screen);
//  - frontEndPromptsSetSlotSource(the prompt device's slot; default: none) and
//    frontEndPromptsClear when the FrontEnd mode is entered;
//  - textFilePagesReleaseAll at shut-down, after the UI.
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

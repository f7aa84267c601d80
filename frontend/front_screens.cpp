/*
 * Ties callback names to the functions of several front-end screens. One constant table holds the
 * pairs: frontEndScreenCallback looks up a single name in it, and frontEndRegisterScreenCallbacks
 * hands all its rows to the UI in one pass. Both read the same rows, so a callback added to the
 * table can be reached either way.
 */
#include "frontend/front_screens.h"

#include <cstring>

#include "frontend/credits_screen.h"
#include "frontend/grid_text.h"
#include "frontend/key_binding.h"
#include "frontend/leaderboard_screen.h"
#include "frontend/options_screen.h"
#include "frontend/prompts.h"
#include "frontend/splash_intro.h"

// Names are compared with case, so the uneven capitals matter, as in ZANT_FullscreenDown beside
// ZANT_fullscreenOnFocus. Registration runs from top to bottom, so moving a row changes its place
// in that order.
const FrontScreenCallback kFrontScreenCallbacks[] = {
    {"systemInitCredits", systemInitCredits},
    {"systemTickCredits", systemTickCredits},
    {"systemTextFileRenderZANT", systemTextFileRenderZANT},
    {"systemTextFileTransitionInZANT", systemTextFileTransitionInZANT},
    {"systemTextFileTransitionOutZANT", systemTextFileTransitionOutZANT},
    {"systemLeaderboardInitialize", systemLeaderboardInitialize},
    {"systemLeaderboardTick", systemLeaderboardTick},
    {"systemLeaderboardTerminate", systemLeaderboardTerminate},
    {"systemLeaderboardOnClick", systemLeaderboardOnClick},
    {"systemLeaderboardOnAlt1Click", systemLeaderboardOnAlt1Click},
    {"systemLeaderboardOnLeft", systemLeaderboardOnLeft},
    {"systemLeaderboardOnRight", systemLeaderboardOnLeft},
    {"systemLeaderboardOnUp", systemLeaderboardOnUp},
    {"systemLeaderboardOnDown", systemLeaderboardOnDown},
    {"ZANT_OnBackButtonSetKeys", ZANT_OnBackButtonSetKeys},
    {"ZANT_OptionsProfileToTemp", ZANT_OptionsProfileToTemp},
    {"ZANT_OptionsTempToProfile", ZANT_OptionsTempToProfile},
    {"ZANT_SetOptionValues", ZANT_SetOptionValues},
    {"ZANT_VolumeOnFocus", ZANT_VolumeOnFocus},
    {"ZANT_VolumeLoseFocus", ZANT_VolumeLoseFocus},
    {"ZANT_VolumeDown", ZANT_VolumeDown},
    {"ZANT_VolumeUp", ZANT_VolumeUp},
    {"ZANT_FullscreenDown", ZANT_FullscreenDown},
    {"ZANT_FullscreenUp", ZANT_FullscreenUp},
    {"ZANT_fullscreenOnFocus", ZANT_fullscreenOnFocus},
    {"ZANT_fullscreenLoseFocus", ZANT_fullscreenLoseFocus},
    {"ZANT_ResolutionDown", ZANT_ResolutionDown},
    {"ZANT_ResolutionUp", ZANT_ResolutionUp},
    {"ZANT_ResolutionOnFocus", ZANT_ResolutionOnFocus},
    {"ZANT_ResolutionLoseFocus", ZANT_ResolutionLoseFocus},
    {"ZANT_rumbleDown", ZANT_rumbleDown},
    {"ZANT_rumbleUp", ZANT_rumbleUp},
    {"ZANT_rumbleOnFocus", ZANT_rumbleOnFocus},
    {"ZANT_rumbleLoseFocus", ZANT_rumbleLoseFocus},
    {"ZANT_SetKeysValues", ZANT_SetKeysValues},
    {"ZANT_OnTickOptionsKeys", ZANT_OnTickOptionsKeys},
    {"ZANT_OnClickSetKey", ZANT_OnClickSetKey},
    {"ZANT_OnClickDefaultKeys", ZANT_OnClickDefaultKeys},
    {"systemOptionsOnCancel", systemOptionsOnCancel},
    {"systemInitTitleScreen", systemInitTitleScreen},
    {"systemTickTitleScreen", systemTickTitleScreen},
    {"systemScrollIntroA", systemScrollIntroA},
    {"systemScrollIntroB", systemScrollIntroB},
    {"systemInitIntroA", systemInitIntroA},
    {"systemSkipIntro", systemSkipIntro},
    {"ZANT_BlueTextRender", ZANT_BlueTextRender},
    {"ZANT_BlueTextFadeRender", ZANT_BlueTextFadeRender},
    {"ZANT_BlueTextFadeRenderA", ZANT_BlueTextFadeRenderA},
    {"ZANT_BlueTextFadeCreditsRender", ZANT_BlueTextFadeCreditsRender},
    {"ZANT_YellowTextRender", ZANT_YellowTextRender},
    {"systemInitSplashFMV", systemInitSplashFMV},
    {"systemTickSplashFMV", systemTickSplashFMV},
    {"systemTerminateSplashFMV", systemTerminateSplashFMV},
    {"systemButtonRenderWithArrow", systemButtonRenderWithArrow},
    {"ZANTSetTextToButtonName", ZANTSetTextToButtonName},
    {"ZANT_NavSelectRender", ZANT_NavSelectRender},
    {"ZANT_NavBackRender", ZANT_NavBackRender},
    {"ZANT_NavLBSelectRender", ZANT_NavLBSelectRender},
    {"ZANT_NavLBBackRender", ZANT_NavLBBackRender},
    {"ZANT_NavLBChangeRender", ZANT_NavLBChangeRender},
    {"ZANT_NavStartRender", ZANT_NavStartRender},
};
// Adding or removing a row needs the same change to FRONT_SCREEN_CALLBACK_COUNT in the header,
// which gives other code the array's size; the build stops if the two differ.
static_assert(sizeof(kFrontScreenCallbacks) / sizeof(kFrontScreenCallbacks[0]) == FRONT_SCREEN_CALLBACK_COUNT);

// Returns the first row with an equal name, so a name entered twice would give its upper row. A
// null or unknown name gives null, which lets a caller go on to another group of callbacks.
UiCallback frontEndScreenCallback(const char* name) {
  if (!name) return nullptr;
  for (const FrontScreenCallback& row : kFrontScreenCallbacks) {
    if (row.name && std::strcmp(row.name, name) == 0) return row.fn;
  }
  return nullptr;
}

// The result is the sum of what uiRegisterCallback returns for the rows, not the table's length,
// so a caller can compare it with FRONT_SCREEN_CALLBACK_COUNT.
int32_t frontEndRegisterScreenCallbacks() {
  int32_t n = 0;
  for (const FrontScreenCallback& row : kFrontScreenCallbacks) n += uiRegisterCallback(row.name, row.fn);
  return n;
}

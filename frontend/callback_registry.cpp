// The registrar (see callback_registry.h).

#include "frontend/callback_registry.h"

#include "frontend/front_screens.h"
#include "frontend/screens.h"
#include "foundation/text/name_hash.h"
#include "game/modes/hd_frame_hooks.h"
#include "ui/callbacks.h"

const char* const kFrontEndSharedPairs[FRONTEND_SHARED_PAIRS][2] = {
    {"systemButtonUnregisterWithMouse", "systemImageUnregisterWithMouse"},
    {"systemButtonShowTooltipIfPresent", "systemImageShowTooltipIfPresent"},
    {"systemButtonHideTooltipIfPresent", "systemImageHideTooltipIfPresent"},
    {"systemImageInitColor", "systemAnimInitColor"},
    {"systemImagePulse", "systemTextPulse"},
    {"systemWindowUnregisterWithPointer", "systemUnregisterScrollFingerArea"},
    {"systemLeaderboardOnLeft", "systemLeaderboardOnRight"}};

// The address of this function also serves as a marker. uiRegisterAllCallbacks compares a row's
// function with it to decide whether to ask for a screen's own callback, so another function with
// an empty body would not be treated the same way.
void frontEndEmptyCallback(ClWidget*, const UiEventCall*) {}

namespace {

constexpr UiCallback kEmpty = frontEndEmptyCallback;

// Gives the table a function of the UiCallback type to hold; the call to hdCallInGameInitialize is
// made when the callback runs, not when the table is built.
void inGameInitialize(ClWidget* self, const UiEventCall* call) { hdCallInGameInitialize(self, call); }

} // namespace

// The rows with kEmpty are names whose screens come later (credits, text pages,
// leaderboard, options, key binding, splash movie, intro and title, grid-font texts and
// prompts), and the names that do nothing.
const FrontEndCallbackRow kFrontEndCallbacks[FRONTEND_OWN_CALLBACKS] = {
    {"systemInitCredits", kEmpty},
    {"systemTickCredits", kEmpty},
    {"systemTextFileRenderZANT", kEmpty},
    {"systemTextFileTransitionInZANT", kEmpty},
    {"systemTextFileTransitionOutZANT", kEmpty},
    {"systemInGameInitialize", inGameInitialize},
    {"systemInGameTick", systemInGameTick},
    {"systemOnInGamePause", systemOnInGamePause},
    {"systemLeaderboardInitialize", kEmpty},
    {"systemLeaderboardTick", kEmpty},
    {"systemLeaderboardTerminate", kEmpty},
    {"systemLeaderboardOnClick", kEmpty},
    {"systemLeaderboardOnAlt1Click", kEmpty},
    {"systemLeaderboardOnLeft", kEmpty},
    {"systemLeaderboardOnRight", kEmpty}, // the same function as OnLeft: both toggle the board
    {"systemLeaderboardOnUp", kEmpty},
    {"systemLeaderboardOnDown", kEmpty},
    {"systemInitMainMenu", systemInitMainMenu},
    {"systemTickMainMenu", systemTickMainMenu},
    {"systemMainMenuSetNumPlayers", systemMainMenuSetNumPlayers},
    {"systemStoreAsPrevSelectedIndex", systemStoreAsPrevSelectedIndex},
    {"systemSwitchToPrevSelectedIndex", systemSwitchToPrevSelectedIndex},
    {"ZANT_OnBackButton", ZANT_OnBackButton},
    {"ZANT_OnBackButtonSetKeys", kEmpty},
    {"systemMainMenuOnQuitButton", systemMainMenuOnQuitButton},
    {"systemMainMenuOnOptionsButton", systemMainMenuOnOptionsButton},
    {"systemMainMenuHandleSwitchToControlDeviceSelection", systemMainMenuHandleSwitchToControlDeviceSelection},
    {"systemInitPause", systemInitPause},
    {"systemTickPause", kEmpty},
    {"systemOnPauseMenuResume", systemOnPauseMenuResume},
    {"systemBackToMainMenu", systemBackToMainMenu},
    {"systemOnPauseOptions", systemOnPauseOptions},
    {"systemOnPauseQuitGame", systemOnPauseQuitGame},
    {"systemInitPreGame", kEmpty},
    {"systemTickPreGame", kEmpty},
    {"systemInitOptionsMenu", kEmpty},
    {"systemTickOptionsMenu", kEmpty},
    {"ZANT_OptionsProfileToTemp", kEmpty},
    {"ZANT_OptionsTempToProfile", kEmpty},
    {"ZANT_SetOptionValues", kEmpty},
    {"ZANT_VolumeOnFocus", kEmpty},
    {"ZANT_VolumeLoseFocus", kEmpty},
    {"ZANT_VolumeDown", kEmpty},
    {"ZANT_VolumeUp", kEmpty},
    {"ZANT_FullscreenDown", kEmpty},
    {"ZANT_FullscreenUp", kEmpty},
    {"ZANT_fullscreenOnFocus", kEmpty},
    {"ZANT_fullscreenLoseFocus", kEmpty},
    {"ZANT_ResolutionDown", kEmpty},
    {"ZANT_ResolutionUp", kEmpty},
    {"ZANT_ResolutionOnFocus", kEmpty},
    {"ZANT_ResolutionLoseFocus", kEmpty},
    {"ZANT_rumbleDown", kEmpty},
    {"ZANT_rumbleUp", kEmpty},
    {"ZANT_rumbleOnFocus", kEmpty},
    {"ZANT_rumbleLoseFocus", kEmpty},
    {"ZANT_SetKeysValues", kEmpty},
    {"ZANT_OnTickOptionsKeys", kEmpty},
    {"ZANT_OnClickSetKey", kEmpty},
    {"ZANT_OnClickDefaultKeys", kEmpty},
    {"systemOptionsOnCancel", kEmpty},
    {"systemQuit", systemQuit},
    {"systemInitQuitDialog", kEmpty},
    {"systemTickQuitDialog", kEmpty},
    {"systemCancelQuitDialog", systemCancelQuitDialog},
    {"systemInitResults", systemInitResults},
    {"systemTickResults", systemTickResults},
    {"systemTryAgainResults", systemTryAgainResults},
    {"systemInitResultsUnlockToboro", systemInitResultsUnlockToboro},
    {"systemTickResultsUnlockToboro", systemTickResultsUnlockToboro},
    {"systemDisableEnforcingControllerConnection", systemDisableEnforcingControllerConnection},
    {"systemInitSelectCharactersMenu", systemInitSelectCharactersMenu},
    {"systemTickSelectCharactersMenu", systemTickSelectCharactersMenu},
    {"systemInitTitleScreen", kEmpty},
    {"systemTickTitleScreen", kEmpty},
    {"systemScrollIntroA", kEmpty},
    {"systemScrollIntroB", kEmpty},
    {"systemInitIntroA", kEmpty},
    {"systemTickIntroA", kEmpty},
    {"systemInitIntroB", kEmpty},
    {"systemTickIntroB", kEmpty},
    {"systemTerminateIntroA", kEmpty},
    {"systemTerminateIntroB", kEmpty},
    {"systemSkipIntro", kEmpty},
    {"ZANT_BlueTextRender", kEmpty},
    {"ZANT_BlueTextFadeRender", kEmpty},
    {"ZANT_BlueTextFadeRenderA", kEmpty},
    {"ZANT_BlueTextFadeCreditsRender", kEmpty},
    {"ZANT_YellowTextRender", kEmpty},
    {"systemSetDebounceFrameCount", systemSetDebounceFrameCount},
    {"systemInitSplashFMV", kEmpty},
    {"systemTickSplashFMV", kEmpty},
    {"systemTerminateSplashFMV", kEmpty},
    {"systemSetSplashSkippingForNonFinal", kEmpty},
    {"systemInitSelectControlDevice", systemInitSelectControlDevice},
    {"systemTickSelectControlDevice", systemTickSelectControlDevice},
    {"systemOnClickSelectControlDevice", systemOnClickSelectControlDevice},
    {"systemOnBackSelectControlDevice", systemOnBackSelectControlDevice},
    {"systemOnLeftSelectControlDevice", systemOnLeftSelectControlDevice},
    {"systemOnRightSelectControlDevice", systemOnRightSelectControlDevice},
    {"systemButtonRenderWithArrow", kEmpty},
    {"ZANTSetTextToButtonName", kEmpty},
    {"ZANT_NavSelectRender", kEmpty},
    {"ZANT_NavBackRender", kEmpty},
    {"ZANT_NavLBSelectRender", kEmpty},
    {"ZANT_NavLBBackRender", kEmpty},
    {"ZANT_NavLBChangeRender", kEmpty},
    {"ZANT_NavStartRender", kEmpty},
};

namespace {

// Fills three globals from fixed strings, so a repeated call writes the same values again. The
// registrar relies on that when it calls this on both sides of the system, widget and grid
// registrations.
void storeAlignmentHashes() {
  textAlignLeftHash = nameHash("L");
  textAlignRightHash = nameHash("R");
  textAlignCentreHash = nameHash("C");
}

// The array must hold at least count names. All of them get the same empty function, which keeps
// them known to the UI while no registrar of their own is installed.
void registerNames(const char* const* names, int32_t count) {
  for (int32_t i = 0; i < count; ++i) uiRegisterCallback(names[i], frontEndEmptyCallback);
}

} // namespace

// The order matters at the end: the loop over kFrontScreenCallbacks asks which names are already
// registered, so it has to follow all the other registrations. Moved earlier, it would add names
// that the widget, splash or front-end steps are about to register themselves.
void uiRegisterAllCallbacks() {
  // A null member in this structure means that layer has not installed its registrar. The widget
  // and splash members are tested separately, so one can be installed while the other still falls
  // back to its list of names.
  const FrontEndLaterHooks& later = frontEndLaterHooks();
  storeAlignmentHashes();
  uiRegisterSystemCallbacks();
  // Exactly one of the two branches runs. An installed registrar has to cover the whole group of
  // widget names itself, because the fallback list is then not registered at all.
  if (later.registerWidgetCallbacks) later.registerWidgetCallbacks();
  else registerNames(kUiWidgetCallbackNames, UI_WIDGET_CALLBACK_COUNT);
  uiRegisterGridCallbacks();
  storeAlignmentHashes();
  // Same choice as for the widget names, made independently. These names come before the front
  // end's own rows, in the order the header gives.
  if (later.registerSplashCallbacks) later.registerSplashCallbacks();
  else registerNames(kUiSplashCallbackNames, UI_SPLASH_CALLBACK_COUNT);
  // The screens' own functions take the place of the shared empty one; names of theirs
  // the list does not hold come after it.
  for (const FrontEndCallbackRow& row : kFrontEndCallbacks) {
    // Works on a copy because the table is const, so the lookup below is repeated whenever the
    // registrar runs. The table's size is fixed by FRONTEND_OWN_CALLBACKS: a row too many does not
    // compile, but a row too few leaves an entry with a null name that would reach this loop.
    // Change the constant together with the rows.
    UiCallback fn = row.fn;
    // A function written in the row wins; just the rows with the empty one are looked up.
    // "systemQuit" keeps systemQuit, while "systemInitCredits" takes what frontEndScreenCallback
    // returns for it, or stays empty when that returns null.
    if (fn == kEmpty) {
      if (const UiCallback screen = frontEndScreenCallback(row.name)) fn = screen;
    }
    uiRegisterCallback(row.name, fn);
  }
  for (const FrontScreenCallback& row : kFrontScreenCallbacks) {
    // The lookup goes by hash, the registration by name. A name from the table above is already
    // known here, even if it was registered with the empty function, so this step adds names and
    // does not replace any.
    if (!uiFindCallback(nameHash(row.name))) uiRegisterCallback(row.name, row.fn);
  }
}

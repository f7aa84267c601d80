#include "frontend/frontend_app.h"

#include "frontend/callback_registry.h"
#include "frontend/credits_screen.h"
#include "frontend/key_binding.h"
#include "frontend/leaderboard_screen.h"
#include "frontend/prompts.h"
#include "frontend/screen_support.h"
#include "frontend/leaderboard_client.h"
#include "frontend/screens.h"
#include "frontend/steam_layer.h"
#include "game/app/app.h"
#include "game/app/app_services.h"
#include "game/hd/hd.h"
#include "game/modes/game_modes.h"
#include "ui/callbacks.h"
#include "ui/ui.h"
#include "ui/widget.h"

namespace {

// PreLoad waits for the leaderboard layer: ready (4), or down for good (5) when the
// store layer could not register; a wait for a layer that never comes would hang.
int32_t leaderboardReady() { return leaderboardLayerState == 4 || leaderboardLayerState == 5 ? 1 : 0; }

} // namespace

void frontendInstallAppServices() {
  AppUpperServices services{};
  services.storeLayerStartup = steamInitialize;
  services.leaderboardTick = leaderboardFrameTick;
  services.storeTick = steamFrameTick;
  services.storeLayerShutdown = steamLayerShutdown;
  services.preLoadRegister = steamPreLoadRegister;
  services.leaderboardReady = leaderboardReady;
  services.atlasLoadRegister = frontEndAtlasLoadRegister;
  services.refreshButtonPrompts = frontEndRefreshButtonPrompts;
  services.buttonPromptsReset = frontEndPromptsClear;
  services.buttonPromptsRelease = frontEndPromptsClear;
  services.leaderboardScreenRelease = leaderboardScreenRelease;
  services.textPagesRelease = [] { textFilePagesReleaseAll(); };
  appSetUpperServices(&services);
  uiSetCallbackRegistrar(uiRegisterAllCallbacks);
  FrontEndLaterHooks later{};
  later.registerWidgetCallbacks = uiRegisterWidgetCallbacks;
  later.registerSplashCallbacks = uiRegisterSplashCallbacks;
  later.disableButton = [](ClWidget* button) { button->disableButton(); };
  later.enableButton = [](ClWidget* button) { button->enableButton(); };
  frontEndSetLaterHooks(&later);
  // The screens' connections to the flow.
  frontEndPromptsSetSlotSource([] { return promptDeviceSlot; });
  leaderboardScreenSetOwnEntryFlag(&resultsOwnEntryRanked);
  screenSetOptionsOriginFlag(&optionsFromMainMenu);
  keyBindingSetBackHandler(ZANT_OnBackButton);
  uiSetDemoModeQuery([] { return appDemoMode > 0 ? 1 : 0; });
  // No fade quad over the pause menu or the controller re-selection.
  hdHooks.fadeQuadHeld = [] { return frontEndPauseMenuHolds() || frontEndDeviceSelectHolds() ? 1 : 0; };
}

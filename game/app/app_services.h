// What the application shell and the game modes need of the layers above the game layer:
// the front end's store layer and screens. The program's entry installs the front end's
// table before appMain; an entry left null does nothing (or answers as noted), so the
// shell runs (and is tested) without a front end.
#pragma once

#include <cstdint>

struct AppUpperServices {
  int32_t (*storeLayerStartup)(); // start-up step 13; its result is not a failure of start-up
  void (*leaderboardTick)();      // frame tick step 5
  void (*storeTick)();            // frame tick step 7
  void (*storeLayerShutdown)();   // shut-down step 11
  // PreLoad's start of loading: the store layer's registrations (achievements, the
  // leaderboard listener list and handlers).
  void (*preLoadRegister)();
  // PreLoad: 1 once the leaderboard layer is ready, or down for good (null: ready).
  int32_t (*leaderboardReady)();
  // The UI atlas job: the leaderboard screen's result listener and the overlay
  // placeholder.
  void (*atlasLoadRegister)();
  // The FrontEnd tick: the prompt device changed (the button prompts follow it).
  void (*refreshButtonPrompts)();
  // FrontEnd enter and exit: the button prompts' texts emptied, and freed.
  void (*buttonPromptsReset)();
  void (*buttonPromptsRelease)();
  // Shut-down step 4: the leaderboard screen's listeners and rows.
  void (*leaderboardScreenRelease)();
  // Shut-down step 8, after the UI: text-file pages its widgets left behind.
  void (*textPagesRelease)();
};

// Copies the table; null clears it. Main thread, before appMain.
void appSetUpperServices(const AppUpperServices* services);
const AppUpperServices& appUpperServices();

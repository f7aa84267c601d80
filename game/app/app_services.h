// What the application shell needs of the layers above the game layer: the front end's
// store layer. The program's entry installs the front end's table before appMain; an
// entry left null does nothing, so the shell runs (and is tested) without a front end.
#pragma once

#include <cstdint>

struct AppUpperServices {
  int32_t (*storeLayerStartup)(); // start-up step 13; its result is not a failure of start-up
  void (*leaderboardTick)();      // frame tick step 5
  void (*storeTick)();            // frame tick step 7
  void (*storeLayerShutdown)();   // shut-down step 11
};

// Copies the table; null clears it. Main thread, before appMain.
void appSetUpperServices(const AppUpperServices* services);
const AppUpperServices& appUpperServices();

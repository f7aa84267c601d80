#include "frontend/frontend_app.h"

#include "frontend/leaderboard_client.h"
#include "frontend/steam_layer.h"
#include "game/app/app_services.h"

void frontendInstallAppServices() {
  const AppUpperServices services = {
      steamInitialize,
      leaderboardFrameTick,
      steamFrameTick,
      steamLayerShutdown,
  };
  appSetUpperServices(&services);
}

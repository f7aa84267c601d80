// The front end's side of the application shell: the table of store-layer steps the
// shell runs (game/app/app_services.h).
#pragma once

// Installs the store layer's start-up, frame and shut-down steps into the shell.
void frontendInstallAppServices();

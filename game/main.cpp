// Entry of the game executable: the crash report, the quit signals and the front end's
// steps, then appMain.
#include "frontend/frontend_app.h"
#include "game/app/app.h"
#include "platform/crash_report.h"
#include "platform/gfx/gfx.h"
#include "platform/quit_signal.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
  // Neither is fatal: without them a crash ends without a report, and a signal ends the
  // program without its shut-down.
  platformCrashHandlerInstall("Pellmora");
  platformQuitSignalsInstall();
  frontendInstallAppServices();
  // The GL driver's static objects are made now, with malloc: made later they would sit in
  // the heaps' arena, which is released before the driver's exit handlers run.
  gfxDriverPreload();
  const int32_t code = appMain(argc, argv);
  windowProcessShutdown();
  return code;
}

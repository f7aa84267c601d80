// Entry of the game executable: the crash report and the quit signals, then appMain.
#include "game/app/app.h"
#include "platform/crash_report.h"
#include "platform/quit_signal.h"

int main(int argc, char** argv) {
  // Neither is fatal: without them a crash ends without a report, and a signal ends the
  // program without its shut-down.
  platformCrashHandlerInstall("Pellmora");
  platformQuitSignalsInstall();
  return appMain(argc, argv);
}

/*
 * Thin wrappers through which a group of screens switches, plays sounds and shares one options
 * flag.
 */
#include "frontend/screen_support.h"

#include "media/audio/audio_manager.h"
#include "ui/focus.h"

namespace {
ScreenSoundObserver g_soundObserver = nullptr;
int32_t g_ownOptionsOrigin = 1;
// Never null: setting a null flag points back at the group's own storage, so callers can
// dereference the result unchecked.
int32_t* g_optionsOrigin = &g_ownOptionsOrigin;
} // namespace

ClWidget* screenSwitch(const char* name) { return uiSwitchTopLevel(name); }

void screenSound(const char* event) {
  ClAudioManager::playEventOneShot(event);
  if (g_soundObserver) g_soundObserver(event);
}

ScreenSoundObserver screenSetSoundObserver(ScreenSoundObserver observer) {
  ScreenSoundObserver previous = g_soundObserver;
  g_soundObserver = observer;
  return previous;
}

int32_t* screenOptionsFromMainMenu() { return g_optionsOrigin; }
void screenSetOptionsOriginFlag(int32_t* flag) { g_optionsOrigin = flag ? flag : &g_ownOptionsOrigin; }

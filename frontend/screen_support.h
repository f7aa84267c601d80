// What the screens of this group share: the screen switch, the menu sounds (with an
// observer for tests and the diagnostic trace) and the option-screen flag that says
// where "Options" was opened from. Main thread only.
#pragma once

#include <cstdint>

class ClWidget;

// "TopLevelSwitcher" shows the widget called name (pushed on the switch history); the
// target, or null when either is missing (nothing switches then).
ClWidget* screenSwitch(const char* name);

// One-shot event by name ("UISelect", "UICancel", "UIMove"), then the observer.
void screenSound(const char* event);
using ScreenSoundObserver = void (*)(const char* event);
// Null removes it. Returns the previous one.
ScreenSoundObserver screenSetSoundObserver(ScreenSoundObserver observer);

// Where the options screen was opened from: the flag's storage lives with the main menu;
// until it is plugged in (screenSetOptionsOriginFlag) this group keeps its own, 1.
int32_t* screenOptionsFromMainMenu();
void screenSetOptionsOriginFlag(int32_t* flag);

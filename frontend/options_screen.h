// The options screen: display mode, resolution, volume and rumble.
//  - Display mode, volume and rumble are edited on working copies (ZANT_OptionsProfileToTemp
//    takes them from the profile, ZANT_OptionsTempToProfile writes them back and asks for a
//    save). The volume reaches volume groups 0-3 and the emulator's sound at every step.
//  - The resolution is written into the profile at once; display changes apply at the
//    next start, which "FullscreenRestartMessage" says once per run.
//  - Every callback does nothing to the profile while there is none (userProfile null).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;
struct WindowDisplayMode;

// Working copies and the once-per-run flag (0 / 100 / 1 / 0 at start).
extern int32_t optionsFullscreen; // 0 / 1
extern int32_t optionsVolume;     // 0..100
extern int32_t optionsRumble;     // 0 / 1
extern int32_t restartMessageShown;

constexpr int32_t OPTIONS_VOLUME_STEP = 10;
constexpr int32_t DISPLAY_MODES_MAX = 511;

struct DisplayModeStepResult {
  int32_t width;
  int32_t height;
  float refresh; // Hz; -1 when there was no step
};

// The next smaller (direction < 0) or larger (direction > 0) display area than w x h among
// the first DISPLAY_MODES_MAX modes, at the highest refresh rate of that area; of two shapes
// with one area the first in list order. When windowed, modes wider or taller than the
// desktop are skipped. A refresh whose numerator or denominator is 0 counts as 60 Hz.
// Without a candidate: (w, h, -1).
DisplayModeStepResult displayModeStepIn(const WindowDisplayMode* modes, int32_t count, int32_t desktopWidth,
                                        int32_t desktopHeight, int32_t windowed, int32_t w, int32_t h,
                                        int32_t direction);
// The same over the modes of the window's display (the primary output of the first
// adapter; the fake list headless), windowed when optionsFullscreen is 0.
DisplayModeStepResult displayModeStep(int32_t w, int32_t h, int32_t direction);

// The emulator's and the volume groups' level for a volume in percent:
// clamp(volume x global gain x 0.01, 0, 1).
float optionsVolumeLevel(int32_t volumePercent);

// Layout callbacks (widget, call).
void ZANT_OptionsProfileToTemp(ClWidget* self, const UiEventCall* call);
void ZANT_OptionsTempToProfile(ClWidget* self, const UiEventCall* call);
void ZANT_SetOptionValues(ClWidget* self, const UiEventCall* call);
void ZANT_VolumeDown(ClWidget* self, const UiEventCall* call);
void ZANT_VolumeUp(ClWidget* self, const UiEventCall* call);
void ZANT_FullscreenDown(ClWidget* self, const UiEventCall* call);
void ZANT_FullscreenUp(ClWidget* self, const UiEventCall* call);
void ZANT_ResolutionDown(ClWidget* self, const UiEventCall* call);
void ZANT_ResolutionUp(ClWidget* self, const UiEventCall* call);
void ZANT_rumbleDown(ClWidget* self, const UiEventCall* call);
void ZANT_rumbleUp(ClWidget* self, const UiEventCall* call);
void ZANT_VolumeOnFocus(ClWidget* self, const UiEventCall* call);
void ZANT_VolumeLoseFocus(ClWidget* self, const UiEventCall* call);
void ZANT_fullscreenOnFocus(ClWidget* self, const UiEventCall* call);
void ZANT_fullscreenLoseFocus(ClWidget* self, const UiEventCall* call);
void ZANT_ResolutionOnFocus(ClWidget* self, const UiEventCall* call);
void ZANT_ResolutionLoseFocus(ClWidget* self, const UiEventCall* call);
void ZANT_rumbleOnFocus(ClWidget* self, const UiEventCall* call);
void ZANT_rumbleLoseFocus(ClWidget* self, const UiEventCall* call);
// Text argument: the screen to return to from the main menu (else "Pause").
void systemOptionsOnCancel(ClWidget* self, const UiEventCall* call);

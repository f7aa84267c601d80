/*
 * Steps the option values, shows them in the widgets and moves them to and from the user profile.
 * Display mode, volume and rumble live in file-level working copies that must be loaded from the
 * profile before editing and written back afterwards, while a resolution step goes straight into
 * the profile. Volume steps are also heard at once through the volume groups and the emulator's
 * sound. Changing the display mode or resolution shares one restart message, and the fullscreen
 * working copy also decides which resolutions can be reached.
 */
#include "frontend/options_screen.h"

#include <algorithm>
#include <cstdio>

#include "foundation/text/name_hash.h"
#include "frontend/screen_support.h"
#include "game/host/emu_host.h"
#include "game/profile/profile.h"
#include "media/audio/audio_manager.h"
#include "platform/window/window.h"
#include "render/render_device.h"
#include "ui/widget.h"

int32_t optionsFullscreen = 0;
int32_t optionsVolume = 100;
int32_t optionsRumble = 1;
int32_t restartMessageShown = 0;

namespace {

// Widget names of one option row: its two arrows and its value text, which rowColour recolours
// together.
struct OptionRow {
  const char* left;
  const char* right;
  const char* value;
};
constexpr OptionRow kVolumeRow = {"options_volume_arrowLeft", "options_volume_arrowRight", "Options_VolumeValue"};
constexpr OptionRow kDisplayRow = {"options_fullscreen_arrowLeft", "options_fullscreen_arrowRight",
                                   "Options_fullscreenValue"};
constexpr OptionRow kResolutionRow = {"options_resolution_arrowLeft", "options_resolution_arrowRight",
                                      "Options_resolutionValue"};
constexpr OptionRow kRumbleRow = {"options_rumble_arrowLeft", "options_rumble_arrowRight", "Options_rumbleValue"};

// The rate is a fraction, so 60000 / 1001 gives about 59.94. The zero test also keeps the division
// from producing infinity or NaN.
float modeRefresh(const WindowDisplayMode& mode) {
  if (mode.refreshNumerator == 0 || mode.refreshDenominator == 0) return 60.0f;
  return static_cast<float>(mode.refreshNumerator) / static_cast<float>(mode.refreshDenominator);
}

// Widens byte by byte, so it suits ASCII only. The cast to unsigned char prevents sign extension,
// and i + 1 < units keeps room for the terminator; units must be at least 1.
void wideFromAscii(const char* text, char16_t* out, size_t units) {
  size_t i = 0;
  for (; text[i] && i + 1 < units; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = 0;
}

void setWideText(const char* widgetName, const char* text) {
  ClWidget* widget = uiFindWidget(widgetName);
  if (!widget) return;
  char16_t wide[64];
  wideFromAscii(text, wide, 64);
  widget->setDynamicUnicodeText(wide);
}

// Sets a text identifier rather than literal words, unlike the volume and resolution values, which
// are written as plain text.
void setYesNo(const char* widgetName, int32_t yes) {
  if (ClWidget* widget = uiFindWidget(widgetName)) widget->setHashOfText("localizedID", yes ? "options_yes" : "options_no");
}

// The colours are read from a main menu button, so the rows share its palette. If that button is
// not found, the colour is 0.
void rowColour(const OptionRow& row, const char* colourName) {
  const ClWidget* source = uiFindWidget("mainMenu_onePlayerButton");
  const uint32_t colour = source ? static_cast<uint32_t>(source->getInt(colourName)) : 0u;
  for (const char* name : {row.left, row.right, row.value}) {
    if (ClWidget* widget = uiFindWidget(name)) widget->setColour(colour);
  }
}

// The profile's size when its width is set, else the back buffer's.
void currentSize(int32_t* w, int32_t* h) {
  if (userProfile && userProfile->width > 0) {
    *w = userProfile->width;
    *h = userProfile->height;
    return;
  }
  const RenderBackBuffer& back = renderBackBuffer();
  *w = back.width;
  *h = back.height;
}

// The flag is raised before the switch, and display mode and resolution steps share it: whichever
// comes first shows the message and later ones skip it.
void restartMessageOnce() {
  if (restartMessageShown) return;
  restartMessageShown = 1;
  screenSwitch("FullscreenRestartMessage");
}

// The group levels are set first and applyVolumes is called after them, once for all four. The
// emulator's sound has its own level and gets the same value.
void applyVolume() {
  const float level = optionsVolumeLevel(optionsVolume);
  for (int32_t g = 0; g <= 3; ++g) {
    if (VolumeGroup* group = ClAudioManager::volumeGroup(g)) group->volume = level;
  }
  ClAudioManager::applyVolumes();
  emuHostSoundVolume = level;
}

// Clamping makes the last step shorter when needed: 5 - 10 gives 0. The new value is heard
// immediately but reaches the profile only through ZANT_OptionsTempToProfile.
void stepVolume(int32_t delta) {
  optionsVolume = std::clamp(optionsVolume + delta, 0, PROFILE_VOLUME_MAX);
  applyVolume();
  screenSound("UIMove");
}

// Starts from the profile's size if one is set, so repeated presses walk on from the last choice
// although the back buffer has not changed.
void stepResolution(int32_t direction) {
  int32_t w = 0;
  int32_t h = 0;
  currentSize(&w, &h);
  const DisplayModeStepResult next = displayModeStep(w, h, direction);
  if (userProfile) {
    userProfile->width = next.width;
    userProfile->height = next.height;
    // The cast drops the fraction: 59.94 Hz is stored as 59.
    userProfile->refresh = static_cast<int32_t>(next.refresh);
  }
  restartMessageOnce();
  screenSound("UIMove");
}

} // namespace

float optionsVolumeLevel(int32_t volumePercent) {
  const float level = static_cast<float>(volumePercent) * ClAudioManager::globalGain() * 0.01f;
  // Comparisons with NaN are false, so the test is written as level > 0 to send NaN to the 0
  // branch. With a gain of 1, 70 percent gives 0.7.
  return level > 0.0f ? std::min(level, 1.0f) : 0.0f; // NaN gives 0 too
}

DisplayModeStepResult displayModeStepIn(const WindowDisplayMode* modes, int32_t count, int32_t desktopWidth,
                                        int32_t desktopHeight, int32_t windowed, int32_t w, int32_t h,
                                        int32_t direction) {
  DisplayModeStepResult best{w, h, -1.0f};
  // Areas are computed in 64 bits so that large sizes cannot overflow the product.
  const int64_t area = static_cast<int64_t>(w) * h;
  const bool down = direction < 0;
  // The starting bound is the loosest one for the direction: 0 when stepping down, the largest
  // 32-bit value when stepping up. A direction of 0 counts as up.
  int64_t bestArea = down ? 0 : 0x7FFFFFFF;
  bool found = false;
  count = modes ? std::min(count, DISPLAY_MODES_MAX) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const WindowDisplayMode& mode = modes[i];
    if (windowed && (mode.width > desktopWidth || mode.height > desktopHeight)) continue;
    const int64_t a = static_cast<int64_t>(mode.width) * mode.height;
    // Keeps the area nearest to the current one on the wanted side. Equality with bestArea is let
    // through so that further modes of the same area can raise the refresh rate. From 1920x1080
    // down, 1280x720 at 60 Hz and then at 144 Hz ends as 1280x720 at 144.
    const bool candidate = down ? (a < area && a >= bestArea) : (a > area && a <= bestArea);
    if (!candidate) continue;
    const float refresh = modeRefresh(mode);
    // found is needed because bestArea starts as a bound, not as a real mode: a first mode whose
    // area equals the bound must still replace best.
    if (found && a == bestArea) {
      best.refresh = std::max(best.refresh, refresh);
    } else {
      bestArea = a;
      best = {mode.width, mode.height, refresh};
      found = true;
    }
  }
  return best;
}

DisplayModeStepResult displayModeStep(int32_t w, int32_t h, int32_t direction) {
  WindowDisplayList list;
  windowEnumerateDisplays(&list);
  const WindowOutput* output = nullptr;
  for (const WindowAdapter& adapter : list) {
    for (const WindowOutput& o : adapter.outputs) {
      // Takes the first output, then replaces it once if a later one is primary. An adapter
      // without outputs is passed over, and the first one with any ends the search.
      if (!output || (o.primary && !output->primary)) output = &o;
    }
    if (output) break;
  }
  if (!output || output->modes.empty()) return {w, h, -1.0f};
  // The pointer refers into list, which stays alive until this call returns. The size filter uses
  // the working copy, so switching fullscreen changes the reachable modes before anything is
  // saved.
  return displayModeStepIn(output->modes.data(), static_cast<int32_t>(output->modes.size()), output->desktopWidth,
                           output->desktopHeight, optionsFullscreen == 0, w, h, direction);
}

void ZANT_OptionsProfileToTemp(ClWidget*, const UiEventCall*) {
  if (!userProfile) return;
  optionsVolume = std::clamp(userProfile->volume, 0, PROFILE_VOLUME_MAX);
  // Modes 0 and 1 both count as fullscreen, and anything else as windowed. Writing back stores
  // only 0 or 2, so a profile that held 1 comes back as 0.
  optionsFullscreen = (userProfile->displayMode == 0 || userProfile->displayMode == 1) ? 1 : 0;
  optionsRumble = userProfile->rumble;
}

void ZANT_OptionsTempToProfile(ClWidget*, const UiEventCall*) {
  if (!userProfile) return;
  userProfile->volume = optionsVolume;
  userProfile->displayMode = optionsFullscreen ? 0 : 2;
  userProfile->rumble = optionsRumble;
  // Sets the emulator's level again from the working copy, so it matches the saved volume even if
  // no volume step was made.
  emuHostSoundVolume = optionsVolumeLevel(optionsVolume);
  profileRequestSave();
}

// Reads the working copies, but the size comes from the profile or back buffer. It has to run
// again after a step for the new value to appear, since the step callbacks do not touch the value
// texts.
void ZANT_SetOptionValues(ClWidget*, const UiEventCall*) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(optionsVolume));
  setWideText("Options_VolumeValue", text);
  setYesNo("Options_fullscreenValue", optionsFullscreen);
  int32_t w = 0;
  int32_t h = 0;
  currentSize(&w, &h);
  std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(w), static_cast<int>(h));
  setWideText("Options_resolutionValue", text);
  setYesNo("Options_rumbleValue", optionsRumble);
}

void ZANT_VolumeDown(ClWidget*, const UiEventCall*) { stepVolume(-OPTIONS_VOLUME_STEP); }
void ZANT_VolumeUp(ClWidget*, const UiEventCall*) { stepVolume(OPTIONS_VOLUME_STEP); }

void ZANT_FullscreenDown(ClWidget*, const UiEventCall*) {
  optionsFullscreen = 0;
  restartMessageOnce();
  screenSound("UIMove");
}
void ZANT_FullscreenUp(ClWidget*, const UiEventCall*) {
  optionsFullscreen = 1;
  restartMessageOnce();
  screenSound("UIMove");
}

void ZANT_ResolutionDown(ClWidget*, const UiEventCall*) { stepResolution(-1); }
void ZANT_ResolutionUp(ClWidget*, const UiEventCall*) { stepResolution(1); }

void ZANT_rumbleDown(ClWidget*, const UiEventCall*) {
  optionsRumble = 0;
  screenSound("UIMove");
}
void ZANT_rumbleUp(ClWidget*, const UiEventCall*) {
  optionsRumble = 1;
  screenSound("UIMove");
}

void ZANT_VolumeOnFocus(ClWidget*, const UiEventCall*) { rowColour(kVolumeRow, "textColor_rollover"); }
void ZANT_VolumeLoseFocus(ClWidget*, const UiEventCall*) { rowColour(kVolumeRow, "textColor_on"); }
void ZANT_fullscreenOnFocus(ClWidget*, const UiEventCall*) { rowColour(kDisplayRow, "textColor_rollover"); }
void ZANT_fullscreenLoseFocus(ClWidget*, const UiEventCall*) { rowColour(kDisplayRow, "textColor_on"); }
void ZANT_ResolutionOnFocus(ClWidget*, const UiEventCall*) { rowColour(kResolutionRow, "textColor_rollover"); }
void ZANT_ResolutionLoseFocus(ClWidget*, const UiEventCall*) { rowColour(kResolutionRow, "textColor_on"); }
void ZANT_rumbleOnFocus(ClWidget*, const UiEventCall*) { rowColour(kRumbleRow, "textColor_rollover"); }
void ZANT_rumbleLoseFocus(ClWidget*, const UiEventCall*) { rowColour(kRumbleRow, "textColor_on"); }

// Only a flag of exactly 1 uses the screen named by the argument; any other value returns to
// "Pause". Nothing here undoes volume steps or resolution changes already made.
void systemOptionsOnCancel(ClWidget*, const UiEventCall* call) {
  ClAudioManager::playCue("UICancel");
  screenSound("UICancel");
  screenSwitch(*screenOptionsFromMainMenu() == 1 ? uiArgText(call, 0) : "Pause");
}

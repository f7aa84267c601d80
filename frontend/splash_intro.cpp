/*
 * Runs the logo movie, the two scrolling intro pages and the title animation from init and tick
 * callbacks. Both pages share introState: scroll counts down from 0, and each page adds its own
 * reference y to get its position. Page A sets scroll back to 0 as it hands over to page B, while
 * the step and pause carry on. The logo sound and intro music live in the session and the audio
 * manager, so an instance is emptied once it is released.
 */
#include "frontend/splash_intro.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "frontend/screen_support.h"
#include "game/app/trace.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/input.h"
#include "media/movie/movie.h"
#include "ui/ui.h"
#include "ui/widget.h"

IntroScrollState introState = {};

const int32_t kTitleFrameNumbers[TITLE_FRAMES] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const float kTitleFrameSeconds[TITLE_FRAMES] = {1.0f,  0.15f, 0.15f, 0.15f, 1.25f, 0.05f, 0.05f,
                                                0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};

namespace {


AudioInstance& logoSound() { return gameSession.frontEndSoundEvent; }
AudioInstance& introMusic() { return ClAudioManager::focusInstances().introMusic; }

// Stops before releasing, while the handle is still valid. Emptying it makes a second call do
// nothing, so the terminate callback can follow a tick that already cleaned up.
void stopAndForget(AudioInstance& instance) {
  if (!instance) return;
  audioInstanceStop(instance, AUDIO_STOP_ALLOW_FADEOUT);
  audioInstanceRelease(instance);
  instance = AudioInstance{};
}

int32_t alphaByte(float a) { return static_cast<int32_t>(std::clamp(a, 0.0f, 255.0f)); }

void setDarkener(const char* name, int32_t alpha) {
  if (ClWidget* widget = uiFindWidget(name)) widget->setColour(static_cast<uint32_t>(alpha) << 24);
}

// The page's reference y: "refY" once set; else the page's own start, stored.
float reference(ClWidget* self, float start) {
  // The flag marks the value as set, so a stored 0 counts too. Page B depends on keeping the first
  // value: it overwrites its layout y every tick, and reading that back would add the scroll
  // again.
  if (self->getFlag("layoutRefYSet")) return self->getFloat("refY");
  self->setFloat("refY", start);
  self->setFlagByHash(nameHash("layoutRefYSet"), 1);
  return start;
}

float layoutY(const ClWidget* self) {
  const WidgetValueCell* cell = self->findValue(nameHash("widgetLayout"));
  float y = 0.0f;
  if (cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES) {
    std::memcpy(&y, static_cast<const uint8_t*>(cell->data) + WIDGET_LAYOUT_Y_AT, sizeof y);
  }
  return y;
}

void setLayoutY(ClWidget* self, float y) {
  WidgetValueCell* cell = self->findValue(nameHash("widgetLayout"));
  if (cell && cell->data && cell->size >= WIDGET_LAYOUT_BLOCK_BYTES) {
    std::memcpy(static_cast<uint8_t*>(cell->data) + WIDGET_LAYOUT_Y_AT, &y, sizeof y);
  }
}

} // namespace

void introStateReset() { introState = IntroScrollState{}; }

// Fades in over the first 40 units and out over the last 40: d 832 gives 255, 812 gives 127, 400
// gives 0, 20 gives 127 and 0 gives 255.
int32_t introDarkenerAlphaA(float d) {
  const float e = std::clamp(d / INTRO_FADE_UNITS, 0.0f, 1.0f);
  const float f = std::min(1.0f, (INTRO_PAGE_HEIGHT - d) / INTRO_FADE_UNITS);
  return alphaByte(255.0f * (1.0f - std::min(e, f)));
}

int32_t introDarkenerAlphaB(float y) {
  return alphaByte(255.0f * (1.0f - std::min(1.0f, (INTRO_PAGE_HEIGHT - y) / INTRO_FADE_UNITS)));
}

// At 0.1 s a frame each call moves 6 units, and the fourteenth moves only the 2 left of the 80.
// With stepPause at 0, the next call moves nothing but loads the following step.
void introScrollStep(float frameSeconds) {
  if (introState.stepLeft > 0.0f) {
    const float s = std::min(introState.stepLeft, INTRO_UNITS_PER_SECOND * frameSeconds);
    introState.stepLeft -= s;
    introState.scroll -= s;
    return;
  }
  introState.stepPause = std::max(introState.stepPause, 0.0f) - frameSeconds;
  if (introState.stepPause <= 0.0f) introState.stepLeft = INTRO_STEP_UNITS;
}

void systemInitSplashFMV(ClWidget*, const UiEventCall*) {
  if (moviePlay("YurnLogo")) appTrace("movie", "play %s", "YurnLogo");
  stopAndForget(logoSound());
  logoSound() = ClAudioManager::startEventInstance("FMVLogoSFX");
}

void systemTickSplashFMV(ClWidget* self, const UiEventCall*) {
  const int32_t state = movieState();
  if (state == 1 || state == 2) return;
  if (logoSound()) {
    int32_t playback = AUDIO_STATE_STOPPED;
    // A failed query ends this tick without finishing the splash, and the next tick asks again.
    if (audioInstanceGetPlaybackState(logoSound(), &playback) != AUDIO_OK) return;
    if (playback != AUDIO_STATE_STOPPED) return;
  }
  if (self) self->setFloat("timeUntilFadeout", 0.0f);
  stopAndForget(logoSound());
}

void systemTerminateSplashFMV(ClWidget*, const UiEventCall*) { stopAndForget(logoSound()); }

void systemInitIntroA(ClWidget*, const UiEventCall*) {
  inputHoldOffFrames = 2;
  if (introMusic()) {
    int32_t playback = AUDIO_STATE_STOPPED;
    audioInstanceGetPlaybackState(introMusic(), &playback);
    // Music still playing is left alone, so entering the page again does not restart it.
    if (playback != AUDIO_STATE_STOPPED) return;
    audioInstanceRelease(introMusic());
    introMusic() = AudioInstance{};
  }
  introMusic() = ClAudioManager::startEventInstance("UIM_IntroMusic");
}

void systemSkipIntro(ClWidget*, const UiEventCall*) {
  stopAndForget(introMusic());
  if (debounceFrames() > 0) return;
  screenSound("UISelect");
  screenSwitch("TitleScreen");
}

void systemScrollIntroA(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float r = reference(self, INTRO_PAGE_HEIGHT);
  const float d = introState.scroll + r;
  // Scroll is zeroed before the switch so that page B starts at its own reference. The rest of
  // this tick still uses the old d, which makes the darkener fully opaque.
  if (d <= 0.0f) {
    introState.scroll = 0.0f;
    screenSwitch("IntroB");
  }
  setDarkener("intro_darkener_image2", introDarkenerAlphaA(d));
  introScrollStep(uiClockStep(0));
}

void systemScrollIntroB(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float r = reference(self, layoutY(self));
  const float y = introState.scroll + r;
  setLayoutY(self, y);
  setDarkener("introb_darkener_image2", introDarkenerAlphaB(y));
  introScrollStep(uiClockStep(0));
  // Cuts the overshoot after the step: a scroll of -302 becomes -300, so the page holds there
  // although steps keep being loaded.
  if (-introState.scroll > INTRO_B_STOP) introState.scroll = -INTRO_B_STOP;
}

void systemInitTitleScreen(ClWidget*, const UiEventCall*) { introState.titleTimer = 1.0f; }

void systemTickTitleScreen(ClWidget*, const UiEventCall*) {
  introState.titleTimer -= uiClockStep(1);
  if (introState.titleTimer > 0.0f) return;
  // Time past zero is dropped, so a long frame advances the title by one entry at most.
  introState.titleTimer = 0.0f;
  introState.titleFrame = (introState.titleFrame + 1) % TITLE_FRAMES;
  // In C++ the remainder of a negative number is not positive, and a negative index would read
  // before the tables.
  if (introState.titleFrame < 0) introState.titleFrame = 0;
  if (ClWidget* image = uiFindWidget("titleScreen_image")) {
    char name[40];
    std::snprintf(name, sizeof name, "IM-TitleScreenFrame%d", static_cast<int>(kTitleFrameNumbers[introState.titleFrame]));
    image->setString("TextureName", name);
  }
  introState.titleTimer = kTitleFrameSeconds[introState.titleFrame];
}

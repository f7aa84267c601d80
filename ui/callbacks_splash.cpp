// Splash-screen callbacks, and the registrars of the widget-type and splash callbacks.
//
// [SECTION] Splash screens
// [SECTION] Registrars

#include <iterator>

#include "media/movie/movie.h"
#include "ui/callbacks.h"
#include "ui/callbacks_internal.h"
#include "ui/focus.h"
#include "ui/ui.h"
#include "ui/ui_draw_internal.h"
#include "ui/widget.h"
#include "ui/widget_callbacks_internal.h"

namespace {

// Splash screens keep their state in named values on the widget itself. A transition-in stores two
// countdowns, clears the skip flag and may start a movie; the check callbacks then lower the
// countdowns on each call and switch to the next screen once the movie or the timers allow it. The
// checks wait for transitionDone, which these callbacks clear and leave to others, such as
// systemSetTransitionDoneAndClickEventMaskAfterTimer, to set. The rest pairs callback names with
// functions purely by array position, and the two registrars hand those pairs to
// uiRegisterCallback.
constexpr int32_t h(const char* name) { return nameHash(name); }

// Keys of values stored on the widget, hashed at compile time. A callback that uses the same
// spelling reads and writes the same value.
constexpr int32_t kTimeUntilFadeout = h("timeUntilFadeout");
constexpr int32_t kTimeUntilCanSkip = h("timeUntilCanSkip");
constexpr int32_t kUserSkipped = h("userSkippedThis");
constexpr int32_t kIsFmv = h("_splashIsFMV");
constexpr int32_t kFmvFailed = h("_splashFMVFailed");
// callbacks_values.cpp counts this same value down, so the spelling has to match the one there.
constexpr int32_t kTransitionTimer = h("transitionTimer");
// A stall longer than this counts as this much in the capped check.
constexpr float kMaxSplashStepSeconds = 0.05f;

// Null until a query is installed; uiDemoMode then reports 0.
UiDemoModeQuery g_demoMode = nullptr;

void showSplash(ClWidget* self) {
  self->setVisible(1);
  for (int32_t i = 0; i < self->children.count; ++i) self->children.items[i]->setVisibleRecursively(1);
}

// Both timers down by step (a missing timer counts as 0 and is made).
void countDown(ClWidget* self, float step) {
  // The timers are not held at zero but run on below it, which the <= 0 tests in timersSayGo
  // accept.
  self->setFloatByHash(kTimeUntilFadeout, self->getFloatByHash(kTimeUntilFadeout) - step);
  self->setFloatByHash(kTimeUntilCanSkip, self->getFloatByHash(kTimeUntilCanSkip) - step);
}

// Two ways to leave: the fade-out time is up, or the user skipped and the minimum time is up. With
// timeUntilFadeout 5 and timeUntilCanSkip 2, a press after 1 second is remembered and takes effect
// at 2; without a press the splash ends at 5.
bool timersSayGo(const ClWidget* self) {
  return (self->getIntByHash(kUserSkipped) != 0 && self->getFloatByHash(kTimeUntilCanSkip) <= 0.0f) ||
         self->getFloatByHash(kTimeUntilFadeout) <= 0.0f;
}

void switchTo(const ClWidget* self, int32_t targetHash) {
  // Only a null name falls back to the default switcher; an empty one is passed on as it is.
  const char* switcher = self->getStringByHash(h("switcherName"));
  uiSwitchByName(switcher ? switcher : "TopLevelSwitcher", targetHash);
}

} // namespace

void uiSetDemoModeQuery(UiDemoModeQuery query) { g_demoMode = query; }
int32_t uiDemoMode() { return g_demoMode ? g_demoMode() : 0; }

// [SECTION] Splash screens

void systemSplashTransitionIn(ClWidget* self, const UiEventCall* call) {
  // Argument 0 is the time until fade-out, argument 1 the time until a skip counts. With fewer
  // than two arguments nothing changes, not even the visibility.
  if (!self || !uiCallHas(call, 2)) return;
  self->setFloatByHash(kTimeUntilFadeout, uiArgFloat(call, 0));
  self->setFloatByHash(kTimeUntilCanSkip, uiArgFloat(call, 1));
  // Clears a press left from an earlier showing, which would otherwise end this one as soon as
  // timeUntilCanSkip ran out.
  self->setFlagByHash(kUserSkipped, 0);
  // Both check callbacks return while this is 1, so a splash shown again after a transition out
  // has to reset it.
  self->transitioningOut = 0;
  self->transitionDone = 0;
  showSplash(self);
  self->fireTransitionInOnStaticChildren();
  const char* movie = self->getStringByHash(h("fullScreenFMVName"));
  if (movie && movie[0]) {
    // Both movie flags are written in both branches, so no value from an earlier showing of the
    // same widget survives.
    self->setFlagByHash(kIsFmv, 1);
    // A zero result from moviePlay marks the movie as failed, which later sends
    // systemSplashCheckForSkip to the alternative screen.
    self->setFlagByHash(kFmvFailed, moviePlay(movie) ? 0 : 1);
  } else {
    self->setFlagByHash(kIsFmv, 0);
    self->setFlagByHash(kFmvFailed, 0);
  }
}

void systemSplashTransitionInFromColor(ClWidget* self, const UiEventCall* call) {
  if (!self || !uiCallHas(call, 2)) return;
  const uint32_t colour = static_cast<uint32_t>(uiArgInt(call, 0));
  const float seconds = uiArgFloat(call, 1);
  self->setVisible(1);
  self->transitionDone = 0;
  self->transitioningOut = 0;
  // The timer gets the same length as the fade, so the callback that counts it down can set
  // transitionDone at about the moment the fade ends.
  self->setFloatByHash(kTransitionTimer, seconds);
  // Only the alpha moves, from 0 to 255; whatever alpha the colour argument carried is replaced at
  // both ends.
  uiColourFadeBetween(&self->textureColour, seconds, uiWithAlpha(colour, 0), uiWithAlpha(colour, 255), 0.0f);
}

void systemSplashTransitionOutToColor(ClWidget* self, const UiEventCall* call) {
  if (!self || !uiCallHas(call, 2)) return;
  const uint32_t colour = static_cast<uint32_t>(uiArgInt(call, 0));
  const float seconds = uiArgFloat(call, 1);
  // The widget has to stay visible while it fades; hiding it is left to the callback that
  // completes the transition.
  self->setVisible(1);
  // Also stops both check callbacks from asking for another switch while the splash is leaving.
  self->transitioningOut = 1;
  self->transitionDone = 0;
  self->setFloatByHash(kTransitionTimer, seconds);
  // Starts from alpha 255 whatever the present colour is, unlike systemTextTransitionOutToAlpha,
  // which starts from the current one.
  uiColourFadeBetween(&self->textureColour, seconds, uiWithAlpha(colour, 255), uiWithAlpha(colour, 0), 0.0f);
}

void systemSplashSkip(ClWidget* self, const UiEventCall*) {
  // Only records the press; a later check acts on it. While a movie splash is up the flag has no
  // effect, because that branch goes by movieState instead.
  if (self) self->setFlagByHash(kUserSkipped, 1);
}

void systemSplashCheckForSkip(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  const float frame = uiClockStep(UI_CLOCK_SYSTEM);
  // A frame of 0.016 counts in full, but one of 0.4 takes only 0.05 off each timer, so a long
  // stall cannot use up the splash before it has been seen.
  countDown(self, frame < kMaxSplashStepSeconds ? frame : kMaxSplashStepSeconds);
  // The timers were lowered before this test, so time spent transitioning in counts towards them.
  if (self->transitionDone == 0 || self->transitioningOut == 1) return;
  int32_t target = 0;
  if (self->getIntByHash(kIsFmv) != 0) {
    // A movie that did not start is not replaced by a timed wait: the switch comes as soon as the
    // transition in is done.
    if (self->getIntByHash(kFmvFailed) != 0) {
      target = self->getIntByHash(h("nextScreenID_ALT"));
    } else {
      const int32_t state = movieState();
      // States 1 and 2 keep the splash up and the question is asked again on the next call; any
      // other state moves on. The timers play no part here.
      if (state == 1 || state == 2) return;
      target = self->getIntByHash(h("nextScreenID"));
    }
  } else {
    if (!timersSayGo(self)) return;
    target = self->getIntByHash(h("nextScreenID"));
  }
  switchTo(self, target);
}

void systemDemoOrNotSplashCheckForSkip(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  // The step is not capped here: a stall of 3 seconds takes 3 seconds off both timers.
  countDown(self, uiClockStep(UI_CLOCK_SYSTEM));
  if (self->transitionDone == 0 || self->transitioningOut == 1 || !timersSayGo(self)) return;
  // Demo mode is asked at the moment of the switch, so a change while the splash is showing still
  // counts.
  switchTo(self, self->getIntByHash(uiDemoMode() ? h("nextScreenID_Alt") : h("nextScreenID")));
}

// [SECTION] Registrars

const char* const kUiWidgetCallbackNames[UI_WIDGET_CALLBACK_COUNT] = {
    // buttons
    "systemButtonUnregisterWithMouse", "systemButtonRender", "systemButtonLoad", "systemButtonLocalizedLoad",
    "systemButtonImmediateTransitionIn", "systemButtonImmediateTransitionOut", "systemButtonTransitionInFromAlpha",
    "systemButtonTransitionOutToAlpha", "systemButtonGrabFullFocus", "systemButtonGetFocus", "systemButtonLoseFocus",
    "systemButtonClickSwitch", "systemDisableButton", "systemButtonDisableRecursively", "systemButtonEnableRecursively",
    "systemButtonStartHeldEventTimer", "systemButtonTickHeldEvent", "systemButtonStopHeldEventTimer",
    "systemButtonShowTooltipIfPresent", "systemButtonHideTooltipIfPresent",
    // images
    "systemImageLoad", "systemImageInitColor", "systemImageParams", "systemDeferredImageLoad",
    "systemDeferredImageLoadByName", "systemImageLocalizedLoad", "systemDeferredImageLocalizedLoad",
    "systemDeferredImageLocalizedLoadByName", "systemImagePulse", "systemImageRender", "systemNonUIImageRender",
    "systemImageAutoHideOnZeroAlpha", "systemImageTransitionInFromAlpha", "systemImageTransitionOutToAlpha",
    "systemImageTransitionOutNoFade", "systemImageShowTooltipIfPresent", "systemImageHideTooltipIfPresent",
    "systemImageEnableRecursively", "systemImageDisableRecursively", "systemImageRegisterWithMouse",
    "systemImageUnregisterWithMouse",
    // windows
    "systemWindowRender", "systemWindowGetPointer", "systemWindowLosePointer", "systemWindowRegisterWithPointer",
    "systemWindowUnregisterWithPointer",
    // texts and text files
    "systemTextRender", "systemTextLoad", "systemTextPulse", "systemTextDisableRecursively",
    "systemTextEnableRecursively", "systemTextTransitionInFromAlpha", "systemTextTransitionOutToAlpha",
    "systemTextFileRender", "systemTextFileTransitionIn", "systemTextFileTransitionOut", "systemTextFileScrollUp",
    "systemTextFileScrollDown",
    // scroll areas
    "systemScrollFingerRender", "systemRegisterScrollFingerArea", "systemUnregisterScrollFingerArea",
    "systemScrollFingerPushOnWindowStackForChildRender", "systemScrollFingerTransitionIn",
    "systemScrollFingerTransitionOut",
    // texture animations
    "systemAnimInitColor", "systemAnimRender", "systemDeleteTexAnimObj", "systemCreateTexAnimObj",
    "systemSetCumulRenderingOn",
};

// The order must match kSplashCallbacks below, since the index is the only link between a name and
// its function.
const char* const kUiSplashCallbackNames[UI_SPLASH_CALLBACK_COUNT] = {
    "systemSplashTransitionIn",  "systemSplashTransitionOutToColor", "systemSplashTransitionInFromColor",
    "systemSplashSkip",          "systemSplashCheckForSkip",         "systemDemoOrNotSplashCheckForSkip",
};

namespace {

// Entry i serves name i of kUiWidgetCallbackNames, so insert or move entries in both arrays
// together. Some functions serve several names: systemUnregisterWithMouse stands for the button
// and the image version, systemImagePulse also handles text pulses, and systemScrollFingerNothing
// fills three scroll-finger slots.
constexpr UiCallback kWidgetCallbacks[] = {
    systemUnregisterWithMouse, systemButtonRender, systemButtonLoad, systemButtonLocalizedLoad,
    systemButtonImmediateTransitionIn, systemButtonImmediateTransitionOut, systemButtonTransitionInFromAlpha,
    systemButtonTransitionOutToAlpha, systemButtonGrabFullFocus, systemButtonGetFocus, systemButtonLoseFocus,
    systemButtonClickSwitch, systemDisableButton, systemButtonDisableRecursively, systemButtonEnableRecursively,
    systemButtonStartHeldEventTimer, systemButtonTickHeldEvent, systemButtonStopHeldEventTimer,
    systemShowTooltipIfPresent, systemHideTooltipIfPresent,
    systemImageLoad, systemImageInitColor, systemImageParams, systemDeferredImageLoad, systemDeferredImageLoadByName,
    systemImageLocalizedLoad, systemDeferredImageLocalizedLoad, systemDeferredImageLocalizedLoadByName,
    systemImagePulse, systemImageRender, systemNonUIImageRender, systemImageAutoHideOnZeroAlpha,
    systemImageTransitionInFromAlpha, systemImageTransitionOutToAlpha, systemImageTransitionOutNoFade,
    systemShowTooltipIfPresent, systemHideTooltipIfPresent, systemImageEnableRecursively,
    systemImageDisableRecursively, systemImageRegisterWithMouse, systemUnregisterWithMouse,
    systemWindowRender, systemWindowGetPointer, systemWindowLosePointer, systemWindowRegisterWithPointer,
    systemWindowUnregisterWithPointer,
    systemTextRender, systemTextLoad, systemImagePulse, systemTextDisableRecursively, systemTextEnableRecursively,
    systemTextTransitionInFromAlpha, systemTextTransitionOutToAlpha, systemTextFileRender, systemTextFileTransitionIn,
    systemTextFileTransitionOut, systemTextFileScrollUp, systemTextFileScrollDown,
    systemScrollFingerNothing, systemRegisterScrollFingerArea, systemWindowUnregisterWithPointer,
    systemScrollFingerPushOnWindowStackForChildRender, systemScrollFingerNothing, systemScrollFingerNothing,
    systemImageInitColor, systemAnimRender, systemDeleteTexAnimObj, systemCreateTexAnimObj, systemSetCumulRenderingOn,
};

constexpr UiCallback kSplashCallbacks[] = {
    systemSplashTransitionIn, systemSplashTransitionOutToColor, systemSplashTransitionInFromColor,
    systemSplashSkip,         systemSplashCheckForSkip,         systemDemoOrNotSplashCheckForSkip,
};

// Compares lengths only: two swapped entries still compile and register under each other's names.
// A name left out of the fixed-size name array would show up as a null at its end, not here.
static_assert(std::size(kWidgetCallbacks) == UI_WIDGET_CALLBACK_COUNT, "one function per widget-type name");
static_assert(std::size(kSplashCallbacks) == UI_SPLASH_CALLBACK_COUNT, "one function per splash name");

} // namespace

// The asserts above keep index i inside the function array for the whole loop.
void uiRegisterWidgetCallbacks() {
  for (int32_t i = 0; i < UI_WIDGET_CALLBACK_COUNT; ++i) uiRegisterCallback(kUiWidgetCallbackNames[i], kWidgetCallbacks[i]);
}

void uiRegisterSplashCallbacks() {
  for (int32_t i = 0; i < UI_SPLASH_CALLBACK_COUNT; ++i) uiRegisterCallback(kUiSplashCallbackNames[i], kSplashCallbacks[i]);
}

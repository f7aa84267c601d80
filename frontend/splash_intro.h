// The first screens: the logo movie on "SplashScreen_Yurn", the two scrolling intro pages
// ("IntroB" is the second) and the animated title on "TitleScreen".
//  - The intro text moves up at 60 units per second in steps of 80 units; page A ends
//    when scroll + its reference y (832 unless the layout set "refY") reaches 0, page B
//    stops 300 units up. The darkeners' alphas are clamped to 0..255 whatever the
//    layout's y values, so the shift never spills into the colour.
//  - The title cycles 13 entries (3.1 s a cycle); its first change comes after 1 s.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;

struct IntroScrollState {
  float scroll;     // 0 at start, decreasing as the text moves up
  float titleTimer; // seconds until the next title frame
  int32_t titleFrame;
  float stepLeft;   // units still to scroll in this step
  float stepPause;  // seconds before the next step
};
extern IntroScrollState introState;

constexpr int32_t TITLE_FRAMES = 13;
extern const int32_t kTitleFrameNumbers[TITLE_FRAMES];
extern const float kTitleFrameSeconds[TITLE_FRAMES];
constexpr float INTRO_PAGE_HEIGHT = 832.0f;
constexpr float INTRO_FADE_UNITS = 40.0f;
constexpr float INTRO_STEP_UNITS = 80.0f;
constexpr float INTRO_UNITS_PER_SECOND = 60.0f;
constexpr float INTRO_B_STOP = 300.0f;

// The first page's darkener alpha (0..255) at d = scroll + reference.
int32_t introDarkenerAlphaA(float d);
// The second page's at y = scroll + reference.
int32_t introDarkenerAlphaB(float y);
// One scroll step of the system clock's frameSeconds.
void introScrollStep(float frameSeconds);
// Back to the start-up state (tests, a new run).
void introStateReset();

void systemInitSplashFMV(ClWidget* self, const UiEventCall* call);
void systemTickSplashFMV(ClWidget* self, const UiEventCall* call);
void systemTerminateSplashFMV(ClWidget* self, const UiEventCall* call);
void systemInitIntroA(ClWidget* self, const UiEventCall* call);
void systemSkipIntro(ClWidget* self, const UiEventCall* call);
void systemScrollIntroA(ClWidget* self, const UiEventCall* call);
void systemScrollIntroB(ClWidget* self, const UiEventCall* call);
void systemInitTitleScreen(ClWidget* self, const UiEventCall* call);
void systemTickTitleScreen(ClWidget* self, const UiEventCall* call);

// 20,000 random calls of the 54 system and grid callbacks on a compiled layout whose own
// events call further callbacks: missing arguments, wrong types, unknown hashes, odd
// floats, long texts and null calls, with the core's events fired on random widgets and
// ticks in between. Nothing may fault or hang
// (the sanitizer build runs this too), and after uiShutdown heap 4 is exactly as before
// uiInit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "tests/ui/runtime_support.h"

namespace {

using uitest::RuntimeTest;

// Screens on a switcher, two grids of buttons, panels, timers and events that call
// back into the callbacks, so random calls start cascades.
const char* const kLayout = R"(widget Root
  widget TopLevelSwitcher
    switch S1 S2 S3
    widget S1
      event onTransitionIn
        call systemChildrenTransitionIn
        call systemSetLocalValue "transitionTimer" 0.1
      event onTransitionOut
        call systemChildrenTransitionOut
        call systemSetLocalValue "transitionTimer" 0.2
      event onTick
        call systemSetTransitionDoneAndClickEventMaskAfterTimer
      event onTransitionInDoneAndIAmInFocus
        call systemSetFocus #B00
      widget Grid1
        event onLoad
          call systemGridRegisterChildren
        event onLeft
          call systemGridHandleLeft
        event onRight
          call systemGridHandleRight 0
        event onDown
          call systemGridHandleDown 1.0
        event onUp
          call systemGridHandleUp
        event onExitDown
          call systemSwitch #TopLevelSwitcher #S2
        widget B00
          intpair gridPos 0 0
          intpair gridOverrideUp 99 99
          event onDown
            call systemForwardEventToParent
          event onClick
            call systemSwitchToNextChild #TopLevelSwitcher
        widget B10
          intpair gridPos 1 0
          flag gridDisabled 1
          event onRight
            call systemForwardEventToParent
        widget Panel
          event onDown
            call systemForwardEventToParent 1 1
          widget B01
            intpair gridPos 0 1
            event onDown
              call systemForwardEventToParent
            event onFocus
              call systemDoDeferredEventCallSystemClock "onClick" 0.05
    widget S2
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemImmediateTransitionOut
      event onFocus
        call systemSetFocusToDefaultButtonIfOneIsDefinedAndControllerIsUsed
      text defaultButtonWidgetName "C1"
      widget Grid2
        event onLoad
          call systemGridRegisterChildren
        event onLeft
          call systemGridHandleLeft
        event onExitLeft
          call systemSwitchAndRememberWidgetSwitchedFrom #TopLevelSwitcher #S3
        widget C1
          intpair gridPos 3 2
          event onLeft
            call systemForwardEventToParent
          event onLoseFocus
            call systemSetFocusAndSnapPointer #C2
        widget C2
          intpair gridPos 40 3
          event onLeft
            call systemForwardEventToParent
    widget S3
      event onTransitionIn
        call systemSetTransitionDoneBasedOnChildren
        call systemBecomeVisibleAndChildren
      event onTransitionOut
        call systemChildrenTransitionOut
      event onTick
        call systemSetTransitionDoneWhenInterpolationsAreDone
        call systemAddWidgetToExclusiveClickableList #S3
      event onBack
        call systemSwitchBackToRememberedWidgetSwitchedFrom #S3
      widget Deep
        widget Deeper
          widget Deepest
            event onGetPointer
              call systemCallEvent "onBack"
  widget Loop
    event onPing
      call systemForwardEvent #Loop
      call systemDoDeferredEventCallGameplayClock "onPing" 0
)";

// Every widget of kLayout is listed here, 17 in all, and the test relies on that: it calls
// fireEventByName on what uiFindWidget returns without a null check. A widget renamed in the
// layout has to be renamed here too. The order matters as well, because the detectors are put on
// the even indexes 0 to 14, Root to Deeper.
const char* const kWidgets[] = {"Root", "TopLevelSwitcher", "S1", "Grid1", "B00", "B10", "Panel", "B01", "S2",
                                "Grid2", "C1", "C2", "S3", "Deep", "Deeper", "Deepest", "Loop"};
// The first four must stay event names: the test draws the current event of a widget from them
// with below(4). The remaining entries serve as hash and text arguments.
const char* const kNames[] = {"onClick", "onPing", "onBack", "onTick", "transitionTimer", "gridPos",
                              "isVisible", "delayMenuInputClickBack", "", "x"};

// At namespace scope because the observer is a plain function with nowhere else to keep its count;
// the test resets it before the run.
int64_t g_dispatched = 0;
void count(const ClWidget*, int32_t) { ++g_dispatched; }

// Source of all randomness in the run. The seed is fixed and below() uses a plain modulo instead
// of a standard distribution, whose results differ between libraries, so a failure comes back at
// the same call. Adding or moving a draw changes everything after it.
struct Fuzzer {
  std::mt19937 rng{20240611};
  // Filled in the constructor and not touched later: arg() hands out c_str() pointers into these
  // strings, which a later change of the vector could leave dangling.
  std::vector<std::string> texts;
  std::vector<std::string> callbacks;

  Fuzzer() {
    for (const char* n : kUiSystemCallbackNames) callbacks.emplace_back(n);
    for (const char* n : kUiGridCallbackNames) callbacks.emplace_back(n);
    for (const char* n : kWidgets) texts.emplace_back(n);
    for (const char* n : kNames) texts.emplace_back(n);
    texts.emplace_back(255, 'z');
  }
  // A value from 0 to n - 1. n must not be 0, as the modulo would be undefined.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

  // Mostly widget names (so switches, focus and forwarding find their widgets), else
  // value and event names or any hash.
  int32_t hashArg() {
    // Out of six draws, one gives a name of kNames, one any 32-bit value and four a widget of the
    // layout.
    switch (below(6)) {
      case 0: return nameHash(kNames[below(sizeof kNames / sizeof kNames[0])]);
      case 1: return static_cast<int32_t>(rng());
      default: return nameHash(kWidgets[below(sizeof kWidgets / sizeof kWidgets[0])]);
    }
  }

  UiEventArg arg() {
    UiEventArg a{};
    const uint32_t kind = below(10);
    // Of ten draws three are hashes, two ints, two floats and two texts. The tenth gets type 7 or
    // -1, neither of them one of the four types used here, and carries hash bits as its value.
    a.type = kind < 3 ? UI_ARG_HASH : kind < 5 ? UI_ARG_INT : kind < 7 ? UI_ARG_FLOAT : kind < 9 ? UI_ARG_TEXT : (below(2) ? 7 : -1);
    int32_t bits = 0;
    if (a.type == UI_ARG_INT) {
      const int32_t ints[] = {0, 1, -1, 2, 16, 40, INT32_MAX, INT32_MIN, 99};
      bits = ints[below(sizeof ints / sizeof ints[0])];
    } else if (a.type == UI_ARG_FLOAT) {
      const float floats[] = {0.0f, 0.05f, 0.29f, 1.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
      const float f = floats[below(sizeof floats / sizeof floats[0])];
      // Copies the bit pattern, so NaN and infinity reach the callback unchanged and no float is
      // converted to an int.
      std::memcpy(&bits, &f, 4);
    } else if (a.type == UI_ARG_TEXT) {
      a.text = texts[below(static_cast<uint32_t>(texts.size()))].c_str();
    } else {
      bits = hashArg();
    }
    std::memcpy(a.value, &bits, 4);
    return a;
  }
};

class Robustness : public RuntimeTest {};

TEST_F(Robustness, TwentyThousandRandomCallsLeaveNoFaultAndNoMemory) {
  uiShutdown(); // measured from before uiInit
  HeapStats before{};
  heapGetStats(HEAP_SYSTEM_SLOW, &before);
  ASSERT_EQ(uiInit(), 1);
  putText("Fuzz", kLayout);
  ASSERT_EQ(load("Fuzz"), 1);
  // Takes the place of the journal observer set by the fixture, so the run only counts events and
  // does not collect a line for each.
  uiSetDispatchObserver(count);
  g_dispatched = 0;
  uiSwitchTopLevel("S1");
  // Gives the ticks below something to hit: eight overlapping detectors, each starting 0.1 further
  // right than the last, on Root, S1, B00, Panel, S2, C1, S3 and Deeper. The last argument is true
  // for i = 0, 3 and 6.
  for (int i = 0; i < 8; ++i) uiDetectorCreate(uiFindWidget(kWidgets[i * 2]), 0.1f * static_cast<float>(i), 0.0f, 1.0f, 1.0f, i % 3 == 0);

  Fuzzer fuzz;
  // Four slots are enough because argCount is below(5), at most 4. Slots past argCount keep what
  // an earlier round left in them.
  UiEventArg args[4];
  std::set<const ClWidget*> focused;
  for (int i = 0; i < 20000; ++i) {
    const std::string& name = fuzz.callbacks[fuzz.below(static_cast<uint32_t>(fuzz.callbacks.size()))];
    // Looked up by hash as a layout would do it, so a listed name that was not registered fails
    // here.
    const UiCallbackEntry* entry = uiFindCallback(nameHash(name.c_str()));
    ASSERT_NE(entry, nullptr) << name;
    const int32_t argCount = static_cast<int32_t>(fuzz.below(5));
    for (int32_t a = 0; a < argCount; ++a) args[a] = fuzz.arg();
    const UiEventCall call{args, argCount, entry->nameHash};
    ClWidget* self = fuzz.below(50) == 0 ? nullptr : uiFindWidget(kWidgets[fuzz.below(sizeof kWidgets / sizeof kWidgets[0])]);
    // The callback is called directly and not from a running event, so the event it finds on the
    // widget is set by hand.
    if (self) self->currentEventHash = nameHash(kNames[fuzz.below(4)]);
    entry->fn(self, fuzz.below(10) == 0 ? nullptr : &call);
    // Checked after each call, so an entry left on the forwarding stack is blamed on the callback
    // that left it and not on a later one.
    ASSERT_EQ(uiForwardingStackCount(), 0) << "after " << name;
    ASSERT_LE(uiFocusCount(), UI_FOCUS_MAX_ENTRIES);
    if (const UiFocusEntry* e = uiFocusEntryAt(0)) focused.insert(e->widget);
    if (i % 8 == 0) {
      // An event of the core's on a random widget: the layout's own calls run.
      static const char* const kEvents[] = {"onDown", "onRight", "onLeft", "onUp", "onClick", "onFocus",
                                            "onTransitionIn", "onTransitionOut", "onBack", "onPing", "onGetPointer"};
      uiFindWidget(kWidgets[fuzz.below(sizeof kWidgets / sizeof kWidgets[0])])
          ->fireEventByName(kEvents[fuzz.below(sizeof kEvents / sizeof kEvents[0])]);
    }
    // Every 40th round, 500 times in all, the pointer moves to an x between 0.00 and 0.99 and a
    // whole frame runs, which lets timers and deferred events come due.
    if (i % 40 == 0) {
      uiPointers[0].x = static_cast<float>(fuzz.below(100)) / 100.0f;
      uiPointerForgetHits();
      uiTick();
      uiRender();
    }
    // While the exclusive list holds a widget, others are refused focus, and S3 adds itself on its
    // ticks. Without this the focus could stick and the count of focus owners below would stay
    // low. 997 shares no factor with 8 or 40, so the clearing falls at changing points of their
    // cycles.
    if (i % 997 == 0) uiExclusiveClickableClear();
  }
  // The run reached far: cascades of events, many focus owners, switches.
  EXPECT_GT(g_dispatched, 2000);
  // Lower bounds that show the run did not stall early; they are not exact results of the seed.
  EXPECT_GE(focused.size(), 6u);
  EXPECT_NE(uiSwitchHistory[0], nullptr);
  uiSetDispatchObserver(nullptr);
  uiShutdown();
  HeapStats after{};
  heapGetStats(HEAP_SYSTEM_SLOW, &after);
  EXPECT_EQ(after.usedChunks, before.usedChunks);
  EXPECT_EQ(after.usedBytes, before.usedBytes);
  EXPECT_EQ(after.freeBytes, before.freeBytes);
  ASSERT_EQ(uiInit(), 1); // for the fixture's shut-down
}

} // namespace

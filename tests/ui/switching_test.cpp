// Screen switching and focus: a timed out-transition handed over by the tick, switches
// interrupting switches, re-entrant switches, the switch history and remembering, and
// the focus list with its limit and the exclusive-clickable list.
//
// Cases still wanted: switchToKeepFocus inside a running hand-over of another switcher.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/runtime_support.h"

namespace {

using uitest::Lines;
using uitest::RuntimeTest;
using uitest::take;

// A: out through its children with a 0.29 s timer, B: in at once, C: both at once; D: in
// through a 0.49 s timer. Every event the core fires is declared so the journal sees it.
const char* const kScreens = R"(widget Root
  widget TopLevelSwitcher
    switch A B C D
    widget A
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemChildrenTransitionOut
        call systemSetLocalValue "transitionTimer" 0.29
      event onTick
        call systemSetTransitionDoneAndClickEventMaskAfterTimer
      event onTransitionOutIsDone
      event onTransitionInDoneAndIAmInFocus
      event onFocus
      event onLoseFocus
      event onBecomeInvisible
      widget APanel
        event onTransitionOut
        event onBecomeInvisible
        widget AButton
          event onBecomeInvisible
    widget B
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemImmediateTransitionOut
      event onTransitionOutIsDone
      event onTransitionInDoneAndIAmInFocus
      event onFocus
      event onLoseFocus
    widget C
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemImmediateTransitionOut
      event onTransitionOutIsDone
      event onTransitionInDoneAndIAmInFocus
      event onFocus
      event onLoseFocus
    widget D
      event onTransitionIn
        call systemChildrenTransitionIn
        call systemSetLocalValue "transitionTimer" 0.49
      event onTransitionOut
        call systemImmediateTransitionOut
      event onTick
        call systemSetTransitionDoneAndClickEventMaskAfterTimer
      event onTransitionOutIsDone
      event onTransitionInDoneAndIAmInFocus
      event onFocus
      event onLoseFocus
  widget Loner
    event onFocus
)";

// Each test starts with the four screens loaded, none switched to yet, and an empty journal, since
// loadText drops the events of the load.
class Switching : public RuntimeTest {
protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    loadText("Screens", kScreens);
    sw = w("TopLevelSwitcher");
  }
  // One state per entry in the order of the layout's switch line, so index 0 is A and 3 is D. A 0
  // in the expected lists is a screen that is neither shown nor in transition.
  std::vector<int32_t> states() const {
    std::vector<int32_t> s;
    for (int32_t i = 0; i < sw->switchEntries.count; ++i) s.push_back(sw->switchEntries.items[i].state);
    return s;
  }
  // Borrowed from the loaded layout; the test does not free it.
  ClWidget* sw = nullptr;
};

// The clock advances 1/60 s a tick: 17 ticks make 0.283 s, short of the 0.29 s timer, and 18 make
// 0.300 s. B must not start before that, although the switch to it was asked for at once.
TEST_F(Switching, TimedOutTransitionHandsOverOnThe18thTick) {
  ASSERT_EQ(uiSwitchTopLevel("A"), w("A"));
  EXPECT_EQ(take(), (Lines{"A.onTransitionIn", "A.onFocus", "A.onTransitionInDoneAndIAmInFocus"}));
  ticks(1);
  ASSERT_EQ(uiSwitchTopLevel("B"), w("B"));
  EXPECT_EQ(take(), (Lines{"A.onTransitionOut", "APanel.onTransitionOut"})) << "fired at once";
  EXPECT_EQ(states(), (std::vector<int32_t>{UI_SWITCH_TRANSITION_OUT, 0, 0, 0}));
  ticks(17);
  EXPECT_TRUE(take().empty()) << "0.29 s is not over after 17 steps of 1/60 s";
  ticks(1);
  // The order is the contract: the old screen is hidden from the parent down, its done event
  // fires, the new screen starts, the focus moves with the loss before the gain, and the in-done
  // event comes last because it needs the focus.
  EXPECT_EQ(take(), (Lines{"A.onBecomeInvisible", "APanel.onBecomeInvisible", "AButton.onBecomeInvisible",
                           "A.onTransitionOutIsDone", "B.onTransitionIn", "A.onLoseFocus", "B.onFocus",
                           "B.onTransitionInDoneAndIAmInFocus"}));
  EXPECT_EQ(states(), (std::vector<int32_t>{0, UI_SWITCH_SHOWN, 0, 0}));
  // A hand-over by the tick leaves the target at 0, while a switch that completes at once leaves
  // it at -1, as SwitchingToTheShownScreenRunsOutThenIn expects.
  EXPECT_EQ(sw->switchTarget, 0);
  for (const char* name : {"A", "APanel", "AButton"}) EXPECT_EQ(w(name)->visible, 0) << name;
  EXPECT_EQ(uitest::RuntimeTest::focusName(), "B");
}

// B was only waiting for A to leave, so it is dropped without one event. A still holds the focus
// at that point, which is why the loss is A's.
TEST_F(Switching, ASecondSwitchEndsAPendingOutTransitionWithoutItsDoneEvent) {
  uiSwitchTopLevel("A");
  uiSwitchTopLevel("B"); // A transitions out for 0.29 s
  take();
  uiSwitchTopLevel("C");
  EXPECT_EQ(take(), (Lines{"C.onTransitionIn", "A.onLoseFocus", "C.onFocus", "C.onTransitionInDoneAndIAmInFocus"}));
  EXPECT_EQ(states(), (std::vector<int32_t>{0, 0, UI_SWITCH_SHOWN, 0}));
  // 30 ticks are 0.5 s, well past A's 0.29 s, so a timer left over from the ended transition would
  // have shown itself.
  ticks(30);
  for (const std::string& line : take()) EXPECT_EQ(line.find("onTransitionOutIsDone"), std::string::npos) << line;
}

// D has the focus from the start of its in-transition, but its in-done event waits for the timer.
// The switch to C comes first, so that event must be absent while D still runs a normal
// out-transition.
TEST_F(Switching, ASecondSwitchEndsAPendingInTransitionWithoutItsDoneEvent) {
  uiSwitchTopLevel("D"); // in through its 0.49 s timer
  EXPECT_EQ(take(), (Lines{"D.onTransitionIn", "D.onFocus"}));
  EXPECT_EQ(states()[3], UI_SWITCH_TRANSITION_IN);
  uiSwitchTopLevel("C");
  EXPECT_EQ(take(), (Lines{"D.onTransitionOut", "D.onTransitionOutIsDone", "C.onTransitionIn", "D.onLoseFocus",
                           "C.onFocus", "C.onTransitionInDoneAndIAmInFocus"}));
  EXPECT_EQ(states(), (std::vector<int32_t>{0, 0, UI_SWITCH_SHOWN, 0}));
}

// 29 ticks are 0.483 s, under the 0.49 s timer; the 30th reaches 0.500 s.
TEST_F(Switching, AnInTransitionBecomesShownWhenItsTimerEnds) {
  uiSwitchTopLevel("D");
  ticks(29);
  EXPECT_EQ(states()[3], UI_SWITCH_TRANSITION_IN);
  ticks(1);
  EXPECT_EQ(states()[3], UI_SWITCH_SHOWN);
  EXPECT_EQ(sw->switchTarget, 0);
}

TEST_F(Switching, SwitchingToTheShownScreenRunsOutThenIn) {
  uiSwitchTopLevel("C");
  take();
  uiSwitchTopLevel("C");
  EXPECT_EQ(take(), (Lines{"C.onTransitionOut", "C.onTransitionOutIsDone", "C.onTransitionIn",
                           "C.onTransitionInDoneAndIAmInFocus"}))
      << "C keeps its focus, so no onFocus";
  EXPECT_EQ(states()[2], UI_SWITCH_SHOWN);
  EXPECT_EQ(sw->switchTarget, -1);
}

// Three separate cases: a widget that is no entry of the switcher, a null target, and a widget
// with no entries used as the switcher. The target is compared with its earlier value, so even a
// refused switch may not write to it.
TEST_F(Switching, TargetsThatAreNotEntriesAndSwitchersWithoutEntriesDoNothing) {
  uiSwitchTopLevel("C");
  take();
  const int32_t target = sw->switchTarget;
  sw->switchTo(w("Loner"));
  sw->switchTo(nullptr);
  w("Loner")->switchTo(w("C"));
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(states()[2], UI_SWITCH_SHOWN);
  EXPECT_EQ(sw->switchTarget, target);
}

// The hand-over of an out-transition whose switch target names no entry (a callback
// switched the switcher again and left it at -1, or it was stale) starts nothing.
TEST_F(Switching, HandOverWithATargetOutsideTheEntriesOnlyEndsTheOutTransition) {
  // One below the first index, one past the last (the entries are 0 to 3) and one far outside.
  // State and target are forced by hand on B, entry 1. Each pass ends with nothing shown, so the
  // next starts by switching B in again.
  for (int32_t target : {-1, 4, 1000}) {
    uiSwitchTopLevel("B");
    take();
    sw->switchEntries.items[1].state = UI_SWITCH_TRANSITION_OUT;
    sw->switchTarget = target;
    ticks(1);
    EXPECT_EQ(take(), (Lines{"B.onTransitionOutIsDone"})) << target;
    EXPECT_EQ(states(), (std::vector<int32_t>{0, 0, 0, 0})) << target;
  }
}

// C's out-transition switches the top level to B again: the outer switch's in-step must
// not index the entries with the -1 the inner switch left.
TEST_F(Switching, ASwitchInsideAnOutTransitionWins) {
  putText("Nested", R"(widget NestRoot
  widget Nest
    switch N1 N2 N3
    widget N1
      event onTransitionOut
        call systemSwitch #Nest #N2
      event onTransitionOutIsDone
    widget N2
      event onTransitionIn
        call systemImmediateTransitionIn
    widget N3
      event onTransitionIn
)");
  ASSERT_EQ(load("Nested"), 1);
  ClWidget* nest = w("Nest");
  // Marks N1 as shown by hand, so that the switch has an out-transition to run without an earlier
  // switch adding events. N3 declares its in-event only so that a wrong start would appear in the
  // journal.
  nest->switchEntries.items[0].state = UI_SWITCH_SHOWN;
  take();
  nest->switchTo(w("N3"));
  EXPECT_EQ(take(), (Lines{"N1.onTransitionOut", "N2.onTransitionIn", "N1.onTransitionOutIsDone"}));
  EXPECT_EQ(nest->switchEntries.items[1].state, UI_SWITCH_SHOWN);
  EXPECT_EQ(nest->switchEntries.items[2].state, UI_SWITCH_OFF) << "N3's in-transition never started";
  EXPECT_EQ(nest->switchTarget, -1);
}

// B finishes its in-transition inside the call, so nothing is left to mark, and it gets no in-done
// event because C has the focus. D needs 0.49 s, so the wish to leave the focus alone has to be
// stored on D as a flag until then.
TEST_F(Switching, KeepFocusLeavesTheFocusAndMarksAnUnfinishedTarget) {
  uiSwitchTopLevel("C");
  take();
  sw->switchToKeepFocus(w("B"));
  EXPECT_EQ(take(), (Lines{"C.onTransitionOut", "C.onTransitionOutIsDone", "B.onTransitionIn"}));
  EXPECT_EQ(uitest::RuntimeTest::focusName(), "C");
  EXPECT_EQ(sw->switchTarget, -1);
  sw->switchToKeepFocus(w("D"));
  EXPECT_EQ(w("D")->getInt("doNotAutomaticallyFocus"), 1) << "D's in-transition runs on";
}

// With A still going out, C cannot start inside the call. The hand-over on the 18th tick then
// focuses C like any other target, so keeping the focus does not outlast a pending out-transition.
TEST_F(Switching, KeepFocusWithARunningOutTransitionLeavesTheFocusToTheHandOver) {
  uiSwitchTopLevel("A");
  ticks(1);
  take();
  sw->switchToKeepFocus(w("C"));
  ticks(18);
  const Lines lines = take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "C.onFocus"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "C.onTransitionInDoneAndIAmInFocus"), lines.end());
}

// The flag is used up by the hand-over: the focus stays on A, although A is switched off by then,
// and the flag is back at 0, so the next switch to C focuses it again.
TEST_F(Switching, HandOverSkipsTheFocusOnceForAMarkedTarget) {
  uiSwitchTopLevel("A");
  ticks(1);
  w("C")->setFlagByHash(nameHash("doNotAutomaticallyFocus"), 1);
  uiSwitchTopLevel("C");
  ticks(18);
  EXPECT_EQ(uitest::RuntimeTest::focusName(), "A");
  EXPECT_EQ(w("C")->getInt("doNotAutomaticallyFocus"), 0);
}

// The ends do not wrap round: before A and after D there is nothing, and the call fires no event.
TEST_F(Switching, NextAndPreviousChildStopAtTheEnds) {
  uiSwitchTopLevel("B");
  sw->switchToPrevChild(); // to A
  EXPECT_EQ(states()[0], UI_SWITCH_SHOWN);
  take();
  sw->switchToPrevChild(); // A is first
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(states()[0], UI_SWITCH_SHOWN);
  uiSwitchTopLevel("D"); // A out (18 ticks), then D in (30 ticks)
  ticks(48);
  ASSERT_EQ(states()[3], UI_SWITCH_SHOWN);
  take();
  sw->switchToNextChild(); // D is last
  EXPECT_TRUE(take().empty());
}

// Nine switches go into eight slots, newest first, so only the very first A falls out. Repeated
// names are kept. No ticks run in between, so targets replaced before they were ever shown, such
// as the first B, are recorded too.
TEST_F(Switching, HistoryKeepsTheEightNewestTargets) {
  const char* order[] = {"A", "B", "C", "D", "A", "B", "C", "D", "C"};
  for (const char* name : order) uiSwitchTopLevel(name);
  const char* expected[] = {"C", "D", "C", "B", "A", "D", "C", "B"};
  for (int i = 0; i < UI_SWITCH_HISTORY_SLOTS; ++i) {
    ASSERT_NE(uiSwitchHistory[i], nullptr) << i;
    EXPECT_STREQ(uiSwitchHistory[i]->name, expected[i]) << i;
  }
  EXPECT_EQ(uiSwitchTopLevel("Nobody"), nullptr);
  EXPECT_STREQ(uiSwitchHistory[0]->name, "C") << "a missing target pushes nothing";
}

// The note is kept on the widget switched to: C stores the hashes of the switcher and of B, the
// child shown at the time. Going back clears it, so a second call finds nothing. B and C both
// change at once, so no ticks are needed.
TEST_F(Switching, RememberedSwitchReturnsToTheShownChild) {
  uiSwitchTopLevel("B");
  uiSwitchAndRemember(sw, w("C"));
  EXPECT_EQ(w("C")->rememberedSwitcherHash, nameHash("TopLevelSwitcher"));
  EXPECT_EQ(w("C")->rememberedChildHash, nameHash("B"));
  w("C")->switchBackToRemembered();
  EXPECT_EQ(states()[1], UI_SWITCH_SHOWN);
  EXPECT_EQ(w("C")->rememberedChildHash, 0);
  take();
  w("C")->switchBackToRemembered();
  EXPECT_TRUE(take().empty()) << "nothing remembered any more";
}

// [Focus]

class Focus : public RuntimeTest {
protected:
  // Ten widgets, F0 to F9: eight to fill the focus list, F8 to be refused and F9 to replace an
  // entry.
  void SetUp() override {
    RuntimeTest::SetUp();
    std::string text = "widget FRoot\n";
    for (int i = 0; i < 10; ++i) text += uitest::numbered("  widget F", i, "\n    event onFocus\n    event onLoseFocus\n");
    loadText("Focus", text);
  }
  static ClWidget* f(int i) { return w(uitest::numbered("F", i).c_str()); }
};

// An entry for any source gives way to one for a specific source, so the count stays 1. Source 4
// then has no owner, because no entry for any source is left to answer for it.
TEST_F(Focus, ASourceTakesFocusFromTheAnySourceEntry) {
  uiSetFocus(f(0), UI_SOURCE_ANY);
  take();
  uiSetFocus(f(1), 3);
  EXPECT_EQ(take(), (Lines{"F0.onLoseFocus", "F1.onFocus"}));
  ASSERT_EQ(uiFocusCount(), 1);
  EXPECT_EQ(uiFocusEntryAt(0)->inputSource, 3);
  EXPECT_EQ(uiFocusFor(3), f(1));
  EXPECT_EQ(uiFocusFor(4), nullptr);
}

// An entry for any source already covers source 5, so the second call adds nothing. The same holds
// for a repeated pair of widget and source.
TEST_F(Focus, FocusingAgainFiresNothing) {
  uiSetFocus(f(0), UI_SOURCE_ANY);
  take();
  uiSetFocus(f(0), UI_SOURCE_ANY);
  uiSetFocus(f(0), 5); // already held for any source
  EXPECT_TRUE(take().empty());
  uiSetFocus(f(1), 2);
  take();
  uiSetFocus(f(1), 2);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(uiFocusCount(), 1) << "F1 for 2 replaced F0 for any";
}

// Sources 0 to 7 fill the list and a new source 8 is refused without an event. Source 7 can still
// change owner, since replacing its entry does not make the list longer.
TEST_F(Focus, ANinthEntryIsRefused) {
  for (int i = 0; i < UI_FOCUS_MAX_ENTRIES; ++i) uiSetFocus(f(i), i);
  ASSERT_EQ(uiFocusCount(), UI_FOCUS_MAX_ENTRIES);
  take();
  uiSetFocus(f(8), 8);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(uiFocusCount(), UI_FOCUS_MAX_ENTRIES);
  EXPECT_EQ(uiFocusFor(8), nullptr);
  uiSetFocus(f(9), 7); // replaces the entry of source 7: room again
  EXPECT_EQ(take(), (Lines{"F7.onLoseFocus", "F9.onFocus"}));
  EXPECT_EQ(uiFocusFor(7), f(9));
}

// Adding a widget twice returns 1 both times but lists it once. While the list has an entry,
// focusing a widget outside it leaves the focus list untouched; an empty list restricts nothing.
TEST_F(Focus, TheExclusiveClickableListRefusesOthers) {
  ASSERT_EQ(uiExclusiveClickableAdd(f(1)), 1);
  ASSERT_EQ(uiExclusiveClickableAdd(f(1)), 1);
  EXPECT_EQ(uiExclusiveClickable.count, 1) << "listed once";
  uiSetFocus(f(0), UI_SOURCE_ANY);
  EXPECT_EQ(uiFocusCount(), 0);
  uiSetFocus(f(1), UI_SOURCE_ANY);
  EXPECT_EQ(uiFocusFor(0), f(1));
  uiExclusiveClickableClear();
  uiSetFocus(f(0), UI_SOURCE_ANY);
  EXPECT_EQ(uiFocusFor(0), f(0));
}

// The second call finds no entry of F1 and must fire nothing. The entries behind the removed one
// move up in order, so F2 goes from index 2 to 1.
TEST_F(Focus, LoseFocusRemovesTheFirstEntryAndKeepsTheOrder) {
  uiSetFocus(f(0), 0);
  uiSetFocus(f(1), 1);
  uiSetFocus(f(2), 2);
  take();
  f(1)->loseFocus();
  f(1)->loseFocus();
  EXPECT_EQ(take(), (Lines{"F1.onLoseFocus"}));
  ASSERT_EQ(uiFocusCount(), 2);
  EXPECT_EQ(uiFocusEntryAt(0)->widget, f(0));
  EXPECT_EQ(uiFocusEntryAt(1)->widget, f(2));
}

} // namespace

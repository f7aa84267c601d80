// The system callbacks: the registrars, forwarding flags, deferred events, values,
// transitions, visibility, switching, focus, pointer and exclusivity callbacks, the
// default button, and the argument rules.
//
// Cases still wanted: systemSwitchKeepFocus pushing its target while the switcher is
// still handing over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "media/input/input.h"
#include "tests/ui/runtime_support.h"

namespace {

using uitest::Lines;
using uitest::Registration;
using uitest::RuntimeTest;
using uitest::take;

// Runs the UI callbacks from small text layouts and checks the events, widget fields and globals
// they leave behind. Two logs record what happened: marks() is filled by the test's own Mark and
// Peek callbacks, and the journal holds fired events until take() hands them over and empties it.
// A callback is reached either through run(), which fires a new widget with one call line, or
// directly through uiFindCallback, which also permits a null call. Focus, pointers, clocks and
// input slots are globals, so tests set the ones they depend on.
std::vector<std::string>& marks() {
  static std::vector<std::string> list;
  return list;
}
// "<widget>:default" or "<widget>:call".
void mark(ClWidget* widget, const UiEventCall* call) {
  // A default callback receives no call record while a call line does, so the null pointer tells
  // the two apart.
  marks().push_back(std::string(widget->name) + (call ? ":call" : ":default"));
}

// "<widget>:peek <forwarder> <depth>": what the forwarding stack holds for a callback.
void peek(ClWidget* widget, const UiEventCall*) {
  // Read while the callback runs, because the forwarder is popped again afterwards. An empty stack
  // prints "-".
  const ClWidget* top = uiForwardingStackAt(0);
  marks().push_back(std::string(widget->name) + ":peek " + (top ? top->name : "-") + " " +
                    std::to_string(uiForwardingStackCount()));
}

class Callbacks : public RuntimeTest {
protected:
  void SetUp() override {
    marks().clear();
    // Filled before the base set-up, so both callbacks are in the list when the runtime starts.
    // The registrar test counts them as the two extra entries.
    uitest::registrations() = {Registration{"Mark", mark}, Registration{"Peek", peek}};
    RuntimeTest::SetUp();
  }
  // Runs `call LINE` as the only call of the onGo event of a new widget "RunN" (a layout
  // of its own; at most 16 layouts load). The widget.
  ClWidget* run(const std::string& callLine) {
    // A new number per call keeps widget and layout names unique within a test, so w() finds the
    // widget just loaded.
    const std::string name = uitest::numbered("Run", runs++);
    std::string text = "widget ";
    text += name;
    text += "\n  event onGo\n    call ";
    text += callLine;
    text += '\n';
    loadText(name, text);
    ClWidget* runner = w(name.c_str());
    // Drops what loading put in the journal, so that what follows belongs to the call under test.
    take();
    runner->fireEventByName("onGo");
    std::vector<std::string>& lines = uitest::journal().lines;
    // Removes the runner's own onGo line. What stays in the journal was caused by the call, and
    // the test collects it with take().
    lines.erase(std::remove(lines.begin(), lines.end(), name + ".onGo"), lines.end());
    return runner;
  }
  // Also numbers the widgets of the deferred event test, which builds its layouts itself.
  int runs = 0;
};

// [Registrars]

TEST_F(Callbacks, RegistrarsRegisterEveryNameInOrder) {
  EXPECT_EQ(uiCallbackCount(), UI_SYSTEM_CALLBACK_COUNT + UI_GRID_CALLBACK_COUNT + 2) << "and the test's Mark and Peek";
  for (const char* name : kUiSystemCallbackNames) EXPECT_NE(uiFindCallback(nameHash(name)), nullptr) << name;
  for (const char* name : kUiGridCallbackNames) EXPECT_NE(uiFindCallback(nameHash(name)), nullptr) << name;
  EXPECT_STREQ(kUiSystemCallbackNames[0], "systemIdle");
  // A fixed index pins the order of the list and not just its content.
  EXPECT_STREQ(kUiSystemCallbackNames[46], "systemRecursivelyDestroyAllClonedChildWidgets");
  EXPECT_STREQ(kUiGridCallbackNames[6], "systemSetFocusAndSnapPointer");
  // Two names for one function: the entries differ, the function pointer is the same.
  EXPECT_EQ(uiFindCallback(nameHash("systemRemovePointerExclusivity"))->fn,
            uiFindCallback(nameHash("systemClearPointerExclusive"))->fn);
  // Registration order is entry order: each entry follows the one before it.
  for (int i = 1; i < UI_SYSTEM_CALLBACK_COUNT; ++i) {
    // Entries lie side by side, so the next name's entry is the previous pointer plus one. The
    // loop starts at 1 because it looks back by one.
    EXPECT_EQ(uiFindCallback(nameHash(kUiSystemCallbackNames[i])), uiFindCallback(nameHash(kUiSystemCallbackNames[i - 1])) + 1)
        << kUiSystemCallbackNames[i];
  }
}

// [Forwarding]

struct ForwardRow {
  const char* args;
  Lines ran;
};

// The second argument switches the target's default callback and the third its calls. A flag that
// is left out or is not an int counts as on, while 0 and -5 count as off: with "no" and -5 the
// default runs alone, and 0.0 switches nothing off because it is a float. The target must be a
// hash; the text "T" forwards nothing.
TEST_F(Callbacks, ForwardEventRunsWhatItsFlagsAsk) {
  loadText("Fwd", R"(widget FRoot
  widget T
    event onGo default=Mark
      call Mark
)");
  const ForwardRow rows[] = {
      {"#T", {"T:default", "T:call"}},
      {"#T 0", {"T:call"}},
      {"#T 1 0", {"T:default"}},
      {"#T 0 0", {}},
      {"#T 0.0", {"T:default", "T:call"}},
      {"#T 1 0.0", {"T:default", "T:call"}},
      {"#T \"no\" -5", {"T:default"}},
      {"\"T\"", {}},
      {"#Missing", {}},
      {"", {}},
  };
  for (const ForwardRow& row : rows) {
    marks().clear();
    const ClWidget* runner = run(std::string("systemForwardEvent ") + row.args);
    EXPECT_EQ(marks(), row.ran) << row.args;
    if (!row.ran.empty()) {
      // The target remembers who forwarded to it. Rows in which nothing ran are left out.
      EXPECT_EQ(w("T")->forwardedFromHash, runner->nameHash) << row.args;
    }
  }
}

// The flags sit in second and third place here too, although the parent needs no name: the first
// argument is passed over, so "#any 0" switches off the parent's default and leaves its calls on.
// Peek shows Child on the stack at depth 1 while the parent's call runs.
TEST_F(Callbacks, ForwardToParentPushesTheForwarderWhileTheParentRuns) {
  const ForwardRow rows[] = {
      {"", {"Parent:default", "Parent:peek Child 1"}},
      {"#any 0", {"Parent:peek Child 1"}},
      {"raw:7:00000000 1 0", {"Parent:default"}},
      {"1 0.0 0.0", {"Parent:default", "Parent:peek Child 1"}},
  };
  loadText("Up", R"(widget Parent
  event onGo default=Mark
    call Peek
  widget Child
    event onGo
)");
  for (const ForwardRow& row : rows) {
    marks().clear();
    UiEventArg args[3] = {};
    int32_t count = 0;
    // The rows' arguments, built as the layout reader would.
    std::string words = row.args;
    // Cuts at spaces. For "#any 0" the first word ends at 4, the next starts at 5, and after the
    // last word the start lies past the end and stops the loop. The count limit protects the array
    // of three.
    for (size_t at = 0; at < words.size() && count < 3;) {
      const size_t end = words.find(' ', at) == std::string::npos ? words.size() : words.find(' ', at);
      const std::string word = words.substr(at, end - at);
      UiEventArg& a = args[count++];
      if (word[0] == '#') {
        a.type = UI_ARG_HASH;
        const int32_t h = nameHash(word.c_str() + 1);
        // The value is stored as raw bytes, so the number is copied in byte by byte, whatever the
        // argument type.
        std::memcpy(a.value, &h, 4);
      } else if (word.rfind("raw:", 0) == 0) {
        // Sets just the type; the value bytes keep the zeros of the array's initialiser.
        a.type = 7;
      } else if (word.find('.') != std::string::npos) {
        // The decimal point alone makes a float, so "0" and "0.0" become different types. The rows
        // rely on that difference.
        a.type = UI_ARG_FLOAT;
        const float f = std::stof(word);
        std::memcpy(a.value, &f, 4);
      } else {
        a.type = UI_ARG_INT;
        const int32_t i = std::stoi(word);
        std::memcpy(a.value, &i, 4);
      }
      at = end + 1;
    }
    const UiEventCall call{args, count, nameHash("systemForwardEventToParent")};
    ClWidget* child = w("Child");
    // The function is called directly and not from a firing event, so the event to forward has to
    // be set by hand.
    child->currentEventHash = nameHash("onGo");
    // Without arguments the callback gets a null pointer instead of an empty call, and must then
    // treat both flags as on.
    uiFindCallback(call.callbackHash)->fn(child, count ? &call : nullptr);
    EXPECT_EQ(marks(), row.ran) << row.args;
    EXPECT_EQ(uiForwardingStackCount(), 0) << "popped again";
  }
  marks().clear();
  uiFindCallback(nameHash("systemForwardEventToParent"))->fn(w("Parent"), nullptr);
  EXPECT_TRUE(marks().empty()) << "a widget without a parent forwards nothing";
}

// [Deferred events]

TEST_F(Callbacks, DeferredEventsTakeTextHashOrNoneAndIntOrFloatDelays) {
  // Both clocks advance a quarter second per tick, so a delay of 1 passes three silent ticks and
  // fires in the fourth, and 0.5 fires in the second. Quarters are exact in binary, so no rounding
  // shifts the tick.
  uiSetClockSteps(0.25f, 0.25f);
  struct Row {
    const char* call;
    int ticksBefore; // ticks that pass without the event
    // False for the row whose event argument is the number 12: it takes a queue entry and gives it
    // back when due, but names no event to fire.
    bool fires;
  };
  const Row rows[] = {
      {"systemDoDeferredEventCallSystemClock \"onLater\" 1", 3, true},
      {"systemDoDeferredEventCallSystemClock #onLater 0.5", 1, true},
      {"systemDoDeferredEventCallGameplayClock #onLater 0.25", 0, true},
      {"systemDoDeferredEventCallSystemClock #onLater \"soon\"", 0, true},
      {"systemDoDeferredEventCallSystemClock 12 0", 0, false},
  };
  for (const Row& row : rows) {
    const std::string name = uitest::numbered("Q", runs++);
    loadText(name, "widget " + name + "\n  event onGo\n    call " + row.call + "\n  event onLater\n");
    w(name.c_str())->fireEventByName("onGo");
    take();
    // Has to be an ASSERT: without exactly one queued event the tick counts that follow mean
    // nothing.
    ASSERT_EQ(uiDeferredEventsUsed(), 1) << row.call;
    ticks(row.ticksBefore);
    EXPECT_EQ(uiDeferredEventsUsed(), 1) << row.call;
    EXPECT_TRUE(take().empty()) << row.call;
    uiTick();
    EXPECT_EQ(uiDeferredEventsUsed(), 0) << row.call;
    EXPECT_EQ(take(), row.fires ? (Lines{name + ".onLater"}) : Lines{}) << row.call;
  }
  run("systemDoDeferredEventCallSystemClock \"onLater\"");
  EXPECT_EQ(uiDeferredEventsUsed(), 0) << "a call with one argument queues nothing";
}

TEST_F(Callbacks, ADeferredEventFiresOnItsWidgetAfterItsDelay) {
  // The second step is the gameplay clock's and is 0, so an event queued on that clock cannot come
  // due yet.
  uiSetClockSteps(0.25f, 0.0f);
  loadText("Later", R"(widget D
  event onGo
    call systemDoDeferredEventCallSystemClock "onLater" 0.5
    call systemDoDeferredEventCallGameplayClock #onLater 0.25
    call systemDoDeferredEventCallSystemClock 7 0
  event onLater
)");
  w("D")->fireEventByName("onGo");
  take();
  EXPECT_EQ(uiDeferredEventsUsed(), 3);
  uiTick();
  EXPECT_TRUE(take().empty()) << "the gameplay clock stands still; hash -1 names no event";
  // The second tick brings the system clock to 0.5, the first event's delay. The entry with delay
  // 0 has already left the queue without firing, so one entry remains.
  uiTick();
  EXPECT_EQ(take(), (Lines{"D.onLater"}));
  EXPECT_EQ(uiDeferredEventsUsed(), 1) << "the gameplay one waits";
  uiSetClockSteps(0.25f, 0.25f);
  // One tick is enough now: the gameplay clock moves by 0.25, which is that event's whole delay.
  uiTick();
  EXPECT_EQ(take(), (Lines{"D.onLater"}));
}

// [Values]

TEST_F(Callbacks, ValueSettersTakeTheTypeOfTheirSecondArgument) {
  // The key must be text and a value must follow it. The value's argument type decides the stored
  // type, and an unknown type stores nothing, so the three bad calls leave no entry behind.
  loadText("Vals", R"(widget V
  event onGo
    call systemSetLocalValue "i" 42
    call systemSetLocalValue "f" 2.5
    call systemSetLocalValue "t" "hello"
    call systemSetLocalValue "h" #Name
    call systemSetLocalValue "bad" raw:9:01020304
    call systemSetLocalValue #notText 1
    call systemSetLocalValue "short"
    call systemSetGlobalValue "g" 7
)");
  ClWidget* v = w("V");
  v->fireEventByName("onGo");
  EXPECT_EQ(v->getInt("i"), 42);
  EXPECT_EQ(v->findValue(nameHash("i"))->type, WIDGET_VALUE_INT);
  EXPECT_FLOAT_EQ(v->getFloat("f"), 2.5f);
  EXPECT_STREQ(v->getString("t"), "hello");
  EXPECT_EQ(v->getInt("h"), nameHash("Name"));
  // getInt reads a hash as well as an int, so the stored type needs its own check.
  EXPECT_EQ(v->findValue(nameHash("h"))->type, WIDGET_VALUE_HASH);
  EXPECT_FALSE(v->hasValue("bad"));
  EXPECT_FALSE(v->hasValue("notText"));
  EXPECT_FALSE(v->hasValue("short"));
  EXPECT_EQ(uiGlobalValues.getInt("g"), 7);
  // The global setter writes to the shared values and not to the widget that made the call.
  EXPECT_FALSE(v->hasValue("g"));
}

TEST_F(Callbacks, SaveWhichPadStoresTheSourceBeingDispatched) {
  // Set by hand, as no input event is being dispatched in this test.
  uiCurrentSource = 5;
  run("systemSaveWhichLogicalPadIntoGlobalVariable \"pad\"");
  EXPECT_EQ(uiGlobalValues.getInt("pad"), 5);
  run("systemSaveWhichLogicalPadIntoGlobalVariable #pad2");
  EXPECT_FALSE(uiGlobalValues.hasValue("pad2")) << "a name must be text";
}

TEST_F(Callbacks, BuildNumberText) {
  loadText("Build", "widget Label\n");
  run("systemSetBuildNumberText #Label");
  // The target is named by hash, and the text lands in its "dynamicText" value.
  EXPECT_STREQ(w("Label")->getString("dynamicText"), "v1.09.00");
}

// [Events and transitions]

TEST_F(Callbacks, CallEventFiresOnlyWhenDoneAndVisible) {
  loadText("CE", R"(widget E
  event onGo
    call systemCallEvent "onPing"
  event onPing
)");
  ClWidget* e = w("E");
  for (int done = 0; done < 2; ++done) {
    for (int visible = 0; visible < 2; ++visible) {
      // Goes through the four combinations of the two flags; onPing follows onGo when both are 1
      // and in no other case.
      e->transitionDone = done;
      e->visible = visible;
      take();
      e->fireEventByName("onGo");
      EXPECT_EQ(take(), done && visible ? (Lines{"E.onGo", "E.onPing"}) : (Lines{"E.onGo"})) << done << visible;
    }
  }
}

// Gives each transition callback an event of its own on T, so go() can start them one at a time.
// Shown is listed under switch and counts as a switched child, while Kid is a static one. GrandKid
// declares onBecomeInvisible alone, so other changes to it leave no line in the journal.
const char* const kTransitions = R"(widget T
  event onImmIn
    call systemImmediateTransitionIn
  event onImmOut
    call systemImmediateTransitionOut
  event onKidsIn
    call systemChildrenTransitionIn
  event onKidsOut
    call systemChildrenTransitionOut
  event onByKids
    call systemSetTransitionDoneBasedOnChildren
  event onByFades
    call systemSetTransitionDoneWhenInterpolationsAreDone
  event onByTimer
    call systemSetTransitionDoneAndClickEventMaskAfterTimer
  event onBecomeVisible
  event onBecomeInvisible
  switch Shown
  widget Shown
    event onTransitionIn
    event onTransitionOut
  widget Kid
    event onTransitionIn
    event onTransitionOut
    event onBecomeVisible
    event onBecomeInvisible
    widget GrandKid
      event onBecomeInvisible
)";

class Transitions : public Callbacks {
protected:
  void SetUp() override {
    Callbacks::SetUp();
    loadText("Tr", kTransitions);
    t = w("T");
    // Marks the switched child as shown without running a switch, which would have put events of
    // its own in the journal.
    t->switchEntries.items[0].state = UI_SWITCH_SHOWN;
  }
  Lines go(const char* event) {
    take();
    t->fireEventByName(event);
    Lines lines = take();
    // Relies on the fired event being the first line, so the event passed in must be one that T
    // declares.
    lines.erase(lines.begin()); // the event itself
    return lines;
  }
  ClWidget* t = nullptr;
};

// The order counts: visibility goes first to T and then to Kid, and after that Kid gets its
// transition. Shown is absent because it is a switched child.
TEST_F(Transitions, ImmediateInShowsTheTreeAndTellsTheStaticChildren) {
  EXPECT_EQ(go("onImmIn"), (Lines{"T.onBecomeVisible", "Kid.onBecomeVisible", "Kid.onTransitionIn"}));
  EXPECT_EQ(t->transitionDone, 1);
  EXPECT_EQ(t->transitioningOut, 0);
  // Visibility reached the grandchild too, though its layout has no event that would report it.
  EXPECT_EQ(w("GrandKid")->visible, 1);
}

// T was not visible to begin with, so no onBecomeInvisible is fired. The switched child that is
// shown is told along with the static one, unlike in the immediate transition in.
TEST_F(Transitions, ImmediateOutOnAnInvisibleWidgetStillTellsTheActiveChildren) {
  t->transitionDone = 0;
  EXPECT_EQ(go("onImmOut"), (Lines{"Shown.onTransitionOut", "Kid.onTransitionOut"}));
  EXPECT_EQ(t->transitionDone, 1);
  EXPECT_EQ(t->transitioningOut, 1);
}

// Here the children are told first and T becomes visible afterwards. transitionDone stays 0 in
// both directions, as handing the transition on does not finish it; another callback has to do
// that.
TEST_F(Transitions, ChildrenInAndOutHandTheTransitionOn) {
  EXPECT_EQ(go("onKidsIn"),
            (Lines{"Shown.onTransitionIn", "Kid.onTransitionIn", "T.onBecomeVisible", "Kid.onBecomeVisible"}));
  EXPECT_EQ(t->transitionDone, 0);
  EXPECT_EQ(go("onKidsOut"), (Lines{"Shown.onTransitionOut", "Kid.onTransitionOut"}));
  EXPECT_EQ(t->transitionDone, 0);
  EXPECT_EQ(t->transitioningOut, 1);
}

TEST_F(Transitions, DoneBasedOnChildrenWaitsForTheStaticChildren) {
  go("onImmIn");
  go("onKidsOut");
  // One unfinished static child is enough to hold T back.
  w("Kid")->transitionDone = 0;
  EXPECT_TRUE(go("onByKids").empty());
  EXPECT_EQ(t->transitionDone, 0);
  w("Kid")->transitionDone = 1;
  // T was on its way out, so finishing also makes it and everything below it invisible, parents
  // before children.
  EXPECT_EQ(go("onByKids"), (Lines{"T.onBecomeInvisible", "Kid.onBecomeInvisible", "GrandKid.onBecomeInvisible"}));
  EXPECT_EQ(t->transitionDone, 1);
  EXPECT_TRUE(go("onByKids").empty()) << "the flags no longer change";
}

TEST_F(Transitions, DoneBasedOnChildrenWithoutStaticChildrenFinishesAtOnce) {
  ClWidget* shown = w("Shown"); // no children at all
  shown->transitionDone = 0;
  // With no static child to wait for, the condition holds at once, and the callback copes with a
  // null call.
  uiFindCallback(nameHash("systemSetTransitionDoneBasedOnChildren"))->fn(shown, nullptr);
  EXPECT_EQ(shown->transitionDone, 1);
}

TEST_F(Transitions, DoneWhenInterpolationsAreDoneWaitsForTheFades) {
  go("onImmIn");
  go("onKidsOut");
  // Starts a fade of half a second. Two ticks of 0.25 finish it, after which the same callback may
  // end the transition.
  t->textColour.fadeTo(0.5f, 0xFFFFFFFFu, 0.0f);
  EXPECT_TRUE(go("onByFades").empty());
  EXPECT_EQ(t->transitionDone, 0);
  uiSetClockSteps(0.25f, 0.25f);
  ticks(2);
  take();
  EXPECT_EQ(go("onByFades"), (Lines{"T.onBecomeInvisible", "Kid.onBecomeInvisible", "GrandKid.onBecomeInvisible"}));
  EXPECT_EQ(t->transitionDone, 1);
}

TEST_F(Transitions, TimerEndsTheTransitionAndGivesTheClickMaskBack) {
  t->transitionDone = 0;
  t->savedEventMask = 3;
  t->eventMask = 0x30;
  EXPECT_TRUE(go("onByTimer").empty());
  EXPECT_EQ(t->transitionDone, 1) << "without a timer the first call finishes";
  // The saved bits are added to the mask and do not replace it: 0x30 | 3 = 0x33.
  EXPECT_EQ(t->eventMask, 0x33);
  t->transitionDone = 0;
  t->eventMask = 0;
  // Each call takes one step off the timer. Two calls leave it above zero, the third ends the
  // transition, and the fourth takes it clearly below zero.
  t->setFloat("transitionTimer", 0.05f);
  go("onByTimer");
  go("onByTimer");
  EXPECT_EQ(t->transitionDone, 0);
  go("onByTimer");
  EXPECT_EQ(t->transitionDone, 1);
  // The mask was cleared above, so the 3 shows that the saved bits were still there for a second
  // use.
  EXPECT_EQ(t->eventMask, 3);
  go("onByTimer");
  EXPECT_LT(t->getFloat("transitionTimer"), -0.01f) << "the timer runs on below 0";
}

// [Visibility]

TEST_F(Callbacks, VisibilityCallbacks) {
  loadText("Vis", R"(widget P
  event onBecomeVisible
  event onBecomeInvisible
  widget K1
    event onBecomeVisible
    event onBecomeInvisible
    widget G1
      event onBecomeVisible
  widget K2
    event onBecomeVisible
)");
  ClWidget* p = w("P");
  run("systemSetVisible #P 1");
  EXPECT_EQ(take(), (Lines{"P.onBecomeVisible"}));
  run("systemSetVisible #P 1");
  EXPECT_TRUE(take().empty()) << "already visible";
  run("systemSetVisibleRecursively #P 1");
  // The journal shows the walk: K1, then its child G1, then K2.
  EXPECT_EQ(take(), (Lines{"K1.onBecomeVisible", "G1.onBecomeVisible", "K2.onBecomeVisible"}))
      << "P itself is visible already; the flag still goes down the tree";
  run("systemSetVisible #P 0");
  EXPECT_EQ(take(), (Lines{"P.onBecomeInvisible"}));
  run("systemSetVisible #P");
  EXPECT_TRUE(take().empty()) << "one argument short: nothing";
  // Hides the whole tree again, and the take() after it drops the resulting events, so the next
  // callback starts from a known state.
  p->setVisibleRecursively(0);
  take();
  uiFindCallback(nameHash("systemBecomeVisibleAndChildren"))->fn(p, nullptr);
  EXPECT_EQ(take(), (Lines{"P.onBecomeVisible", "K1.onBecomeVisible", "K2.onBecomeVisible"})) << "direct children only";
  // G1 sits one level too deep for this callback.
  EXPECT_EQ(w("G1")->visible, 0);
  uiFindCallback(nameHash("systemBecomeVisible"))->fn(p, nullptr);
  EXPECT_TRUE(take().empty());
  run("systemSetVisible #P 7");
  EXPECT_EQ(p->visible, 1) << "a flag is 0 or 1";
  // Without a call there is no flag to read, so the widget must keep the visibility it has.
  uiFindCallback(nameHash("systemSetVisibleAndOnAllChildren"))->fn(p, nullptr);
  EXPECT_EQ(p->visible, 1) << "a null call reads no flag";
}

// [Switching and focus]

const char* const kSwitcher = R"(widget SRoot
  widget Sw
    switch One Two
    widget One
      event onTransitionIn
        call systemImmediateTransitionIn
      event onTransitionOut
        call systemChildrenTransitionOut
    widget Two
      event onTransitionIn
        call systemImmediateTransitionIn
    widget Parentless
  widget Holder
    widget Inside
      event onFocus
  widget Def
    text defaultButtonWidgetName "Inside"
)";

TEST_F(Callbacks, SwitchIfNotTransitioningWaitsForTheTransitions) {
  loadText("Sw", kSwitcher);
  ClWidget* sw = w("Sw");
  run("systemSwitch #Sw #One");
  EXPECT_EQ(uiSwitchHistory[0], w("One"));
  run("systemSwitch #Sw #Two"); // One transitions out until told otherwise
  // One's out event runs systemChildrenTransitionOut, which leaves transitionDone at 0, so entry 0
  // stays in this state until the test sets the flag below.
  ASSERT_EQ(sw->switchEntries.items[0].state, UI_SWITCH_TRANSITION_OUT);
  run("systemSwitchIfNotTransitioning #Sw #One");
  EXPECT_EQ(sw->switchEntries.items[0].state, UI_SWITCH_TRANSITION_OUT);
  w("One")->transitionDone = 1;
  // The flag alone changes nothing; the switcher notices it in the next tick and brings in Two.
  uiTick();
  ASSERT_EQ(sw->switchEntries.items[1].state, UI_SWITCH_SHOWN);
  ClWidget* top = uiSwitchHistory[0];
  run("systemSwitchIfNotTransitioning #Sw #One");
  EXPECT_EQ(sw->switchEntries.items[0].state, UI_SWITCH_SHOWN) << "switched";
  EXPECT_EQ(sw->switchEntries.items[1].state, UI_SWITCH_OFF);
  // systemSwitch put its target at the front of the history, but this variant leaves the history
  // as it was.
  EXPECT_EQ(uiSwitchHistory[0], top) << "no history push";
  run("systemSwitch #Sw #Nobody");
  run("systemSwitch #Sw");
  // An unknown child and a call without a child both leave the history untouched.
  EXPECT_EQ(uiSwitchHistory[0], top);
}

TEST_F(Callbacks, FocusCallbacks) {
  loadText("Sw", kSwitcher);
  run("systemSetFocus #Inside");
  EXPECT_EQ(uiFocusCount(), 0) << "Inside is not visible";
  w("Inside")->visible = 1;
  run("systemSetFocus #Inside");
  EXPECT_EQ(uiFocusFor(0), w("Inside"));
  // Focused for source 3 only: the parent is not focused.
  w("Inside")->loseFocus();
  uiSetFocus(w("Inside"), 3);
  // Focus that source 3 alone holds does not count as being in focus here, so it stays where it
  // is.
  uiFindCallback(nameHash("systemSetFocusToParentIfInFocus"))->fn(w("Inside"), nullptr);
  EXPECT_EQ(uiFocusFor(3), w("Inside"));
  EXPECT_EQ(uiFocusFor(0), nullptr);
  w("Inside")->loseFocus();
  // Focus for any source includes source 0, so now the parent takes over.
  uiSetFocus(w("Inside"), UI_SOURCE_ANY);
  uiFindCallback(nameHash("systemSetFocusToParentIfInFocus"))->fn(w("Inside"), nullptr);
  EXPECT_EQ(uiFocusFor(0), w("Holder"));
  run("systemSetFocusAndSnapPointer #Holder");
  EXPECT_EQ(uiFocusFor(0), w("Holder"));
  run("systemSetFocusAndSnapPointer #Inside");
  EXPECT_EQ(uiFocusFor(0), w("Inside"));
  // The entry is marked as shown by hand; the callback looks up the switched child through it, and
  // entry 1 is Two.
  w("Sw")->switchEntries.items[1].state = UI_SWITCH_SHOWN;
  uiFindCallback(nameHash("systemSetFocusToSwitchedChild"))->fn(w("Sw"), nullptr);
  EXPECT_EQ(uiFocusFor(0), w("Two"));
  uiFindCallback(nameHash("systemGrabFullFocus"))->fn(w("Def"), nullptr);
  EXPECT_EQ(uiFocusFor(0), w("Def"));
}

struct DefaultRow {
  const char* name;
  int32_t lastSource;
  // Written into the input slot that lastSource points at, when that index is within range.
  int32_t slotType;
  int32_t always;
  const char* buttonName;
  bool focuses;
};

// Controller and keyboard slots give focus to the default button, and another slot type does so
// just when the always flag is set. That flag does not help when the last source is no valid slot,
// as with -1 before any input or 40 past the end.
TEST_F(Callbacks, DefaultButtonFollowsTheSlotTypeOfTheLastEventSource) {
  loadText("Sw", kSwitcher);
  w("Inside")->visible = 1;
  const DefaultRow rows[] = {
      {"BeforeAnyInput", -1, INPUT_SLOT_CONTROLLER, 1, "Inside", false},
      {"Controller", 2, INPUT_SLOT_CONTROLLER, 0, "Inside", true},
      {"Keyboard", 0, INPUT_SLOT_KEYBOARD, 0, "Inside", true},
      {"OtherKindRefused", 2, INPUT_SLOT_TYPE4, 0, "Inside", false},
      {"OtherKindAlways", 2, INPUT_SLOT_TYPE4, 1, "Inside", true},
      {"EmptyName", 2, INPUT_SLOT_CONTROLLER, 1, "", false},
      {"SourceOutsideTheSlots", 40, INPUT_SLOT_CONTROLLER, 1, "Inside", false},
  };
  ClWidget* def = w("Def");
  for (const DefaultRow& row : rows) {
    // Clears the focus left by the row before, which would otherwise make a refused row look as if
    // it had focused.
    uiFocusShutdown();
    std::memset(&inputSlots, 0, sizeof inputSlots);
    // The rows with -1 and 40 must not be used as an index into the slots, so they write no type.
    if (row.lastSource >= 0 && row.lastSource < INPUT_SLOT_COUNT) inputSlots.type[row.lastSource] = row.slotType;
    uiLastEventSource = row.lastSource;
    def->setInt("alwaysSetFocusToDefaultButton", row.always);
    def->setString("defaultButtonWidgetName", row.buttonName);
    uiFindCallback(nameHash("systemSetFocusToDefaultButtonIfOneIsDefinedAndControllerIsUsed"))->fn(def, nullptr);
    EXPECT_EQ(uiFocusFor(0) == w("Inside"), row.focuses) << row.name;
  }
  // The slots are global and would carry the last row's type into later tests.
  std::memset(&inputSlots, 0, sizeof inputSlots);
}

// [Pointer and exclusivity]

TEST_F(Callbacks, PointerExclusivity) {
  loadText("Sw", kSwitcher);
  run("systemSetWidgetAsPointerExclusive #Holder");
  EXPECT_EQ(uiPointerExclusive, w("Holder"));
  run("systemSetWidgetAsPointerExclusive #Nobody");
  EXPECT_EQ(uiPointerExclusive, nullptr) << "an unknown name clears it";
  // The step above cleared the pointer, so it is set again; otherwise doing nothing and clearing
  // would look the same.
  uiPointerExclusive = w("Holder");
  run("systemSetWidgetAsPointerExclusive");
  EXPECT_EQ(uiPointerExclusive, w("Holder")) << "no argument: nothing";
  run("systemRemovePointerExclusivity");
  EXPECT_EQ(uiPointerExclusive, nullptr);
}

TEST_F(Callbacks, ExclusiveClickableListTakesEachWidgetOnce) {
  loadText("Ex", R"(widget XRoot
  widget Ticker
    event onTick
      call systemAddWidgetToExclusiveClickableList #Ticker
      call systemAddWidgetToExclusiveClickableList #Nobody
)");
  // Each tick tries to add Ticker and an unknown name. After 100 ticks one entry remains, so
  // repeats and unknown names are both ignored.
  ticks(100);
  ASSERT_EQ(uiExclusiveClickable.count, 1) << "one entry however often the layout adds it";
  EXPECT_EQ(uiExclusiveClickable.data[0], w("Ticker"));
  // Saved before the clear, so that the check below can tell an emptied list from one that gave up
  // its storage.
  const ClWidget* const* storage = uiExclusiveClickable.data;
  run("systemClearExclusiveWidgetList");
  EXPECT_EQ(uiExclusiveClickable.count, 0);
  EXPECT_EQ(uiExclusiveClickable.data, storage) << "its storage stays";
}

TEST_F(Callbacks, PointerLockingAndHits) {
  // A recognisable position: locking must store it as the saved x.
  uiPointers[0].x = 0.3f;
  run("systemLockPointer");
  EXPECT_EQ(uiPointers[0].lockX, 1);
  EXPECT_FLOAT_EQ(uiPointerSavedPosition[0], 0.3f);
  run("systemUnlockPointer");
  EXPECT_EQ(uiPointers[0].lockY, 0);
  uiDetectorDebugDisplay = 1;
  // Called without an argument, which switches the display off; it was set to 1 above so that the
  // change can be seen.
  run("systemSetPointerDisplay");
  EXPECT_EQ(uiDetectorDebugDisplay, 0);
}

} // namespace

// Events: dispatch order, forwarding, the registry past its first block, runaway
// re-entrancy, and deferred events on both clocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/debug/assert.h"
#include "tests/ui/ui_fixture.h"
#include "foundation/debug/miss_report.h"

namespace {

using uitest::numbered;
using uitest::Registration;
using uitest::registrations;
using uitest::UiTest;

// Loads small layouts whose events name registered callbacks, fires those events directly or
// through the deferred queue, and compares the log that the callbacks leave. The logs and counters
// are statics that outlive a single test, so they are cleared before use. Both fixtures fill
// registrations() before calling the base SetUp, then load their layout and look up its widgets.
// The registry test uses no fixture: it installs its own registrar and starts and stops the UI
// itself.
std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

// "<name>(<args>)" with each argument as the type the layout gave.
std::string describe(const char* name, const UiEventCall* call) {
  std::string s = name;
  s += '(';
  // A callback named by default= gets a null call, which is logged as "default"; the loop
  // condition tests call again for the same reason.
  if (!call) s += "default";
  for (int32_t i = 0; call && i < call->argCount; ++i) {
    if (i) s += ',';
    switch (call->args[i].type) {
      case UI_ARG_INT: s += std::to_string(uiArgInt(call, i)); break;
      // std::to_string prints six decimals, so the layout's 2.5 is logged as "2.500000".
      case UI_ARG_FLOAT: s += std::to_string(uiArgFloat(call, i)); break;
      case UI_ARG_TEXT: s += uiArgText(call, i); break;
      // A hash cannot be turned back into its name, so the one name used in the layout is
      // recognised by comparing hashes.
      case UI_ARG_HASH: s += uiArgHash(call, i) == nameHash("Three") ? "#Three" : "#?"; break;
      default: s += "?";
    }
  }
  return s + ')';
}

void first(ClWidget*, const UiEventCall* call) { calls().push_back(describe("First", call)); }
void record(ClWidget*, const UiEventCall* call) { calls().push_back(describe("Rec", call)); }

int g_again = 0;
// Fires the event being dispatched once more on the same widget.
void again(ClWidget* widget, const UiEventCall*) {
  ++g_again;
  widget->fireEvent(widget->currentEventHash);
}

class Events : public UiTest {
protected:
  void SetUp() override {
    calls().clear();
    g_again = 0;
    // "Nobody" is called by the layout but left out of this list, which gives onGo an unregistered
    // name between two registered ones.
    registrations() = {Registration{"First", first}, Registration{"Rec", record}, Registration{"Again", again}};
    UiTest::SetUp();
    // W carries the plain dispatch cases. Sw has three children, of which Shown and Off are listed
    // in its switch line; Static is not listed and so counts as a static child.
    putText("Events",
            "widget W\n"
            "  event onGo default=First\n"
            "    call Rec 1\n"
            "    call Nobody 2\n"
            "    call Rec \"two\" 2.5 #Three\n"
            "  event onQuiet\n"
            "  event onSelf\n"
            "    call Again\n"
            "  event onFan\n"
            "    call Again\n"
            "    call Again\n"
            "    call Rec 9\n"
            "  int notAnEvent 5\n"
            "  widget Sw\n"
            "    widget Shown\n"
            "      event onPing\n"
            "        call Rec 1\n"
            "    widget Off\n"
            "      event onPing\n"
            "        call Rec 2\n"
            "    widget Static\n"
            "      event onPing\n"
            "        call Rec 3\n"
            "      event onTransitionIn\n"
            "        call Rec 4\n"
            "    switch Shown Off\n");
    ASSERT_EQ(load("Events"), 1);
    w = uiFindWidget("W");
    ASSERT_NE(w, nullptr);
  }
  ClWidget* w = nullptr;
};

std::vector<std::string> g_misses;
void recordMiss(const char* kind, const char* name) { g_misses.push_back(std::string(kind) + " " + name); }

TEST_F(Events, WidgetsLookedUpByNameAndNotFoundAreReportedAsMisses) {
  // The observer is a plain function without context, so the misses go through a global that must
  // be emptied first.
  g_misses.clear();
  missSetObserver(recordMiss);
  EXPECT_NE(uiFindWidget("Sw"), nullptr);
  EXPECT_EQ(g_misses, std::vector<std::string>{}) << "a hit was reported";
  EXPECT_EQ(uiFindWidget("NoSuchWidget"), nullptr);
  // The observer is removed before the last check, so it does not stay installed for later tests.
  missSetObserver(nullptr);
  EXPECT_EQ(g_misses, std::vector<std::string>{"widget NoSuchWidget"});
}

TEST_F(Events, DefaultThenCallsInOrderSkippingUnregisteredNames) {
  w->fireEventByName("onGo");
  // The default runs first. The unregistered "Nobody" is passed over without stopping the third
  // call.
  EXPECT_EQ(calls(), (std::vector<std::string>{"First(default)", "Rec(1)", "Rec(two,2.500000,#Three)"}));
  EXPECT_EQ(w->currentEventHash, nameHash("onGo"));
  EXPECT_EQ(w->forwardedFromHash, 0);
}

TEST_F(Events, ForwardingRunsOnlyWhatIsAskedAndNamesTheSource) {
  // The two flags select the default callback and the listed calls, in that order. With false and
  // true First is left out; with true and false, further down, only First runs.
  w->forwardEvent(nameHash("Source"), nameHash("onGo"), false, true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Rec(1)", "Rec(two,2.500000,#Three)"}));
  EXPECT_EQ(w->forwardedFromHash, nameHash("Source"));
  calls().clear();
  w->forwardEvent(nameHash("Source"), nameHash("onGo"), true, false);
  EXPECT_EQ(calls(), (std::vector<std::string>{"First(default)"}));
}

TEST_F(Events, EmptyEventsAndNonEventsDoNothingButSetTheCurrentEvent) {
  // The three names are an event without calls, an int value that is no event, and a name that W
  // lacks altogether.
  for (const char* name : {"onQuiet", "notAnEvent", "onMissing"}) {
    w->fireEventByName(name);
    EXPECT_EQ(w->currentEventHash, nameHash(name));
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(Events, ActiveChildrenAreShownSwitchEntriesThenStaticChildren) {
  ClWidget* sw = uiFindWidget("Sw");
  sw->switchEntries.items[0].state = UI_SWITCH_SHOWN;
  // A switch entry that is still transitioning in does not count as shown, so Off's Rec(2) stays
  // out of the log.
  sw->switchEntries.items[1].state = UI_SWITCH_TRANSITION_IN;
  sw->fireEventOnActiveChildren("onPing");
  EXPECT_EQ(calls(), (std::vector<std::string>{"Rec(1)", "Rec(3)"}));
  calls().clear();
  sw->fireTransitionInOnStaticChildren();
  EXPECT_EQ(calls(), (std::vector<std::string>{"Rec(4)"}));
}

TEST_F(Events, SelfRefiringStopsAtTheNestingLimitAndRecovers) {
  w->fireEventByName("onSelf");
  // Each level runs the callback once and fires again from inside it. The fire beyond the limit is
  // dropped before it reaches the callback, so the count equals the limit exactly.
  EXPECT_EQ(g_again, UI_EVENT_MAX_NESTING);
  EXPECT_EQ(uiEventNesting(), 0);
  // The whole chain reports a single line, not one for each level that unwinds.
  ASSERT_EQ(uitest::debugLines().size(), 1u);
  EXPECT_NE(uitest::debugLines()[0].find("nested deeper than 128"), std::string::npos);
  // Two re-firing calls per level would double at every level: the first drop ends the
  // whole chain.
  g_again = 0;
  w->fireEventByName("onFan");
  EXPECT_EQ(g_again, UI_EVENT_MAX_NESTING);
  // Rec 9 comes after both Again calls, so an empty log shows that every level gave up its
  // remaining calls after the drop.
  EXPECT_TRUE(calls().empty()) << "calls after the drop ran";
  w->fireEventByName("onGo");
  EXPECT_EQ(calls().size(), 3u) << "dispatch works again once the chain unwound";
}

TEST_F(Events, ArgumentReadersStayInsideTheCall) {
  // A null call, an index past the end and a negative index all read as zero or empty text, so a
  // callback may ask for arguments that the layout did not give.
  EXPECT_EQ(uiArgInt(nullptr, 0), 0);
  EXPECT_STREQ(uiArgText(nullptr, 0), "");
  const UiEventArg arg{UI_ARG_INT, {1, 0, 0, 0}, nullptr};
  const UiEventCall call{&arg, 1, 0};
  EXPECT_EQ(uiArgInt(&call, 0), 1);
  EXPECT_EQ(uiArgInt(&call, 1), 0);
  EXPECT_EQ(uiArgInt(&call, -1), 0);
  EXPECT_EQ(uiArgFloat(&call, 3), 0.0f);
}

std::vector<std::string>& registered() {
  static std::vector<std::string> names;
  return names;
}
// The registry test compares the addresses of these two functions to tell which entry a lookup
// returned.
void nothing(ClWidget*, const UiEventCall*) {}
void other(ClWidget*, const UiEventCall*) {}

TEST(CallbackRegistry, ElevenHundredRegistrationsStayFindable) {
  registered().clear();
  for (int i = 0; i < 1100; ++i) registered().push_back(numbered("systemCallback", i));
  // The lambda captures nothing, so it takes the names from the static list, which must be filled
  // before uiInit.
  uiSetCallbackRegistrar([] {
    for (const std::string& name : registered()) uiRegisterCallback(name.c_str(), nothing);
    uiRegisterCallback("systemCallback7", other); // a second entry for a name
    EXPECT_EQ(uiRegisterCallback("", nothing), 0);
  });
  ASSERT_EQ(uiInit(), 1);
  // The 1100 names and the repeated systemCallback7 make 1101. The empty name is refused and not
  // counted.
  EXPECT_EQ(uiCallbackCount(), 1101);
  for (int i = 0; i < 1100; ++i) {
    const UiCallbackEntry* entry = uiFindCallback(nameHash(registered()[static_cast<size_t>(i)].c_str()));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->nameHash, nameHash(registered()[static_cast<size_t>(i)].c_str()));
    // This matters at i = 7, where a later entry under the same name holds the other function.
    EXPECT_EQ(entry->fn, &nothing) << i << ": lookups keep finding the first entry";
  }
  uiShutdown();
  // The registrar is cleared as well, so a later uiInit does not register these names again.
  uiSetCallbackRegistrar(nullptr);
  EXPECT_EQ(uiFindCallback(nameHash("systemCallback1")), nullptr);
}

// [Deferred events]

std::vector<std::string>& fired() {
  static std::vector<std::string> list;
  return list;
}
// The layout names this callback with default=, so the call argument is null here and only the
// widget is used.
void noteFire(ClWidget* widget, const UiEventCall*) { fired().emplace_back(widget->name); }
void queueAnother(ClWidget* widget, const UiEventCall*) {
  fired().emplace_back(std::string("requeue:") + widget->name);
  // Queues a new zero-delay event while the queue is already firing one, which is the case the
  // next-frame test needs.
  uiQueueDeferredEvent(uiFindWidget("A"), nameHash("onLater"), 0.0f, UI_CLOCK_SYSTEM);
}

// A and B both log onLater through their default callback, so the log shows which widget fired and
// in what order. Only B has onChain, which queues onLater on A.
class Deferred : public UiTest {
protected:
  void SetUp() override {
    fired().clear();
    registrations() = {Registration{"Note", noteFire}, Registration{"Requeue", queueAnother}};
    UiTest::SetUp();
    putText("Later",
            "widget Root\n"
            "  widget A\n"
            "    event onLater default=Note\n"
            "  widget B\n"
            "    event onLater default=Note\n"
            "    event onChain default=Requeue\n");
    ASSERT_EQ(load("Later"), 1);
    a = uiFindWidget("A");
    b = uiFindWidget("B");
  }
  int32_t later = nameHash("onLater");
  ClWidget* a = nullptr;
  ClWidget* b = nullptr;
};

TEST_F(Deferred, ZeroSecondsFiresAtTheEndOfTheFirstTick) {
  ASSERT_EQ(uiQueueDeferredEvent(a, later, 0.0f, UI_CLOCK_SYSTEM), 1);
  // Queueing does not fire anything, even without a delay; the event waits for uiTick.
  EXPECT_TRUE(fired().empty());
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(uiDeferredEventsUsed(), 0);
}

TEST_F(Deferred, EventsDueTogetherFireLastQueuedFirst) {
  // The arguments are the system step and the gameplay step. With 0.25 a tick, a delay of 0.5 has
  // 0.25 left after the first tick and none after the second. These values are exact in binary, so
  // rounding cannot shift the tick.
  uiSetClockSteps(0.25f, 0.25f);
  ASSERT_EQ(uiQueueDeferredEvent(a, later, 0.5f, UI_CLOCK_SYSTEM), 1);
  // B uses the other clock, so the last-first order is shown to hold across both clocks.
  ASSERT_EQ(uiQueueDeferredEvent(b, later, 0.5f, UI_CLOCK_GAMEPLAY), 1);
  uiTick();
  EXPECT_TRUE(fired().empty());
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(Deferred, SeventeenthIsRefusedAndBadDelaysCountAsNone) {
  for (int i = 0; i < UI_DEFERRED_EVENT_COUNT; ++i) ASSERT_EQ(uiQueueDeferredEvent(a, later, 10.0f, UI_CLOCK_SYSTEM), 1);
  // The loop has taken every slot, so this call returns 0 and nothing queued earlier is pushed
  // out.
  EXPECT_EQ(uiQueueDeferredEvent(a, later, 10.0f, UI_CLOCK_SYSTEM), 0);
  EXPECT_EQ(uiQueueDeferredEvent(nullptr, later, 1.0f, UI_CLOCK_SYSTEM), 0);
  // The restart empties the full queue. From here on the test uses a newly loaded widget instead
  // of a.
  uiShutdown();
  ASSERT_EQ(uiInit(), 1);
  putText("Later2", "widget Solo\n  event onLater default=Note\n");
  ASSERT_EQ(load("Later2"), 1);
  ClWidget* solo = uiFindWidget("Solo");
  ASSERT_EQ(uiQueueDeferredEvent(solo, later, -5.0f, UI_CLOCK_SYSTEM), 1);
  // NaN fails ordinary comparisons, so a plain test for a negative delay would not catch it. It
  // must count as no delay, like -5, so both events fire on the first tick.
  ASSERT_EQ(uiQueueDeferredEvent(solo, later, std::numeric_limits<float>::quiet_NaN(), UI_CLOCK_GAMEPLAY), 1);
  uiTick();
  EXPECT_EQ(fired().size(), 2u);
}

TEST_F(Deferred, GameplayClockEventWaitsWhileTheGameplayStepIsZero) {
  uiSetClockSteps(0.1f, 0.0f);
  ASSERT_EQ(uiQueueDeferredEvent(a, later, 0.05f, UI_CLOCK_GAMEPLAY), 1);
  // A hundred ticks advance the system clock by about 10 seconds, while the event's 0.05 seconds
  // on the gameplay clock do not shrink.
  for (int i = 0; i < 100; ++i) uiTick();
  EXPECT_TRUE(fired().empty());
  // With the steps swapped, a single gameplay step of 0.1 covers the whole 0.05.
  uiSetClockSteps(0.0f, 0.1f);
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"A"}));
}

TEST_F(Deferred, EventsQueuedByAFiredEventWaitForTheNextFrame) {
  ASSERT_EQ(uiQueueDeferredEvent(b, nameHash("onChain"), 0.0f, UI_CLOCK_SYSTEM), 1);
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"requeue:B"}));
  // A's event has no delay but is still queued after the tick that created it. If it fired in the
  // same tick, an event that queues itself again could keep that tick from ending.
  EXPECT_EQ(uiDeferredEventsUsed(), 1);
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"requeue:B", "A"}));
}

int g_asserts = 0;

TEST_F(Deferred, AClockOtherThanTheTwoIsAProgrammerError) {
  g_asserts = 0;
  // The handler counts the assertion so that the test can go on. The previous handler is put back
  // before the results are checked.
  const PmAssertHandler previous = pmAssertSetHandler([](const char*, const char*, int) { ++g_asserts; });
  EXPECT_EQ(uiQueueDeferredEvent(a, later, 1.0f, 2), 0);
  pmAssertSetHandler(previous);
  // Where assertions are disabled the counter stays at 0, but the call still returns 0 and takes
  // no slot.
  EXPECT_EQ(g_asserts, pmAssertsEnabled ? 1 : 0);
  EXPECT_EQ(uiDeferredEventsUsed(), 0);
}

TEST_F(Deferred, ADestroyedWidgetTakesItsQueuedEventsWithIt) {
  ClWidget* temporary = uiWidgetCreate();
  ASSERT_NE(temporary, nullptr);
  temporary->initDefault();
  ASSERT_EQ(uiQueueDeferredEvent(temporary, later, 1.0f, UI_CLOCK_SYSTEM), 1);
  ASSERT_EQ(uiQueueDeferredEvent(a, later, 1.0f, UI_CLOCK_SYSTEM), 1);
  temporary->releaseContents();
  uiWidgetDestroy(temporary);
  // Two events were queued and one remains: the destroyed widget's entry is gone and a's was left
  // alone.
  EXPECT_EQ(uiDeferredEventsUsed(), 1);
  // A system step of 2 seconds passes the 1 second delay in one tick. An entry left for the
  // destroyed widget would be used here with a dangling pointer.
  uiSetClockSteps(2.0f, 0.0f);
  uiTick();
  EXPECT_EQ(fired(), (std::vector<std::string>{"A"}));
}

} // namespace

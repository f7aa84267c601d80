// The window layer on SDL's event queue and its offscreen video driver: listeners, the
// quit latch, dropped files, focus hooks, SDL's display list and the main window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/quit_signal.h"
#include "platform/window/window.h"

namespace {

// Feeds made-up SDL events to the window layer and checks what comes out the other side. The
// listeners write short marks into g_seen through note, so one comparison covers which listener
// ran, for which event and in what order. WindowEvents needs only SDL's event queue, while
// OffscreenWindow brings up the offscreen video driver for displays and a real window. Listeners,
// hooks and the quit latch outlive a test, so the fixtures reset the ones their tests touch. Hooks
// capture nothing and therefore record into statics.
std::vector<std::string> g_seen;

// SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
// number on error. A failed ASSERT leaves only this helper, not the test that called it.
void pushUser(int32_t code) {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  e.user.code = code;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}
void pushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// "A1": listener A saw user event 1; "A?" any other event.
void note(char who, const SDL_Event* e) {
  char text[32];
  if (e->type == SDL_USEREVENT) std::snprintf(text, sizeof text, "%c%d", who, static_cast<int>(e->user.code));
  else std::snprintf(text, sizeof text, "%c?", who);
  g_seen.emplace_back(text);
}
void listenerA(const SDL_Event* e) { note('A', e); }
void listenerB(const SDL_Event* e) { note('B', e); }

class WindowEvents : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Drops events that are already queued, so that g_seen will hold only what the test itself
    // pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    g_seen.clear();
    windowClearListeners();
    windowClearQuit();
  }
  void TearDown() override {
    windowClearListeners();
    windowClearQuit();
    windowSetFocusHooks(nullptr);
    // SDL counts subsystem starts, so this pairs with the one in SetUp.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
};

TEST_F(WindowEvents, EveryListenerSeesEveryEventInOrder) {
  ASSERT_EQ(windowAddListener(listenerA), 1);
  ASSERT_EQ(windowAddListener(listenerB), 1);
  // Adding A again reports success but makes no second entry; otherwise each event below would
  // leave two A marks.
  ASSERT_EQ(windowAddListener(listenerA), 1) << "listed once";
  pushUser(1);
  pushUser(2);
  EXPECT_EQ(windowPumpMessages(), 1);
  // Each event goes to all listeners, in the order they were added, before the next event is
  // taken.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
  windowRemoveListener(listenerA);
  g_seen.clear();
  pushUser(3);
  EXPECT_EQ(windowPumpMessages(), 1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"B3"}));
}

TEST_F(WindowEvents, TheListIsBounded) {
  windowClearListeners();
  // Each lambda expression is a function of its own. The same listener added eight times would be
  // listed once and never fill the list.
  static std::vector<WindowListener> many = {
      [](const SDL_Event*) {}, [](const SDL_Event*) {}, [](const SDL_Event*) {}, [](const SDL_Event*) {},
      [](const SDL_Event*) {}, [](const SDL_Event*) {}, [](const SDL_Event*) {}, [](const SDL_Event*) {}};
  for (WindowListener l : many) EXPECT_EQ(windowAddListener(l), 1);
  EXPECT_EQ(windowAddListener(listenerA), 0) << "a ninth listener is refused";
  EXPECT_EQ(windowAddListener(nullptr), 0);
}

TEST_F(WindowEvents, QuitIsTakenNotHandedOnAndStaysLatched) {
  ASSERT_EQ(windowAddListener(listenerA), 1);
  pushUser(1);
  pushQuit();
  pushUser(2);
  // The first pump delivers event 1, takes the quit and stops with event 2 still queued. The
  // second pump delivers event 2 and returns 0 again because of the latch.
  EXPECT_EQ(windowPumpMessages(), 0);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A1"})) << "the quit is not dispatched; the rest waits";
  EXPECT_EQ(windowPumpMessages(), 0) << "a later pump still reports the quit";
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A1", "A2"}));
  windowClearQuit();
  EXPECT_EQ(windowPumpMessages(), 1);
}

TEST_F(WindowEvents, QuitSignalEndsThePump) {
  ASSERT_EQ(platformQuitSignalsInstall(), 1);
  // A signal noted earlier would make the first pump below return 0.
  platformQuitSignalClear();
  EXPECT_EQ(windowPumpMessages(), 1);
  // The handler has run by the time raise returns, so the next pump must see the signal. Without
  // the install above, SIGTERM's default action would end the test program.
  raise(SIGTERM);
  EXPECT_EQ(windowPumpMessages(), 0);
  // The signal's flag and the window layer's quit latch are separate states, and both are cleared
  // before the pump is expected to return 1 again.
  platformQuitSignalClear();
  windowClearQuit();
  EXPECT_EQ(windowPumpMessages(), 1);
}

TEST_F(WindowEvents, DroppedFilesAreFreed) {
  // The sanitizer build reports the text as a leak if the pump keeps it.
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  // The text of a drop event belongs to whoever takes the event and is released with SDL_free, so
  // it has to come from SDL's allocator.
  e.drop.file = SDL_strdup("/tmp/dropped file.txt");
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(windowPumpMessages(), 1);
}

TEST_F(WindowEvents, HeadlessRunsAreFocusedFromTheStart) {
  static int gained = 0;
  // The static keeps its value when the test is repeated in one process, so it is set back here.
  gained = 0;
  const WindowFocusHooks hooks{[] { ++gained; }, nullptr};
  windowSetFocusHooks(&hooks);
  // No event is pushed or pumped: the gained hook must run from this call itself, exactly once.
  windowOpenHeadless();
  EXPECT_EQ(gained, 1);
}

// [SECTION] SDL's offscreen driver

class OffscreenWindow : public testing::Test {
protected:
  void SetUp() override {
    // The GL driver stays loaded to the end (as in the program): SDL's own EGL display
    // would unload it when its video stops, and its leftovers would lose their module.
    ASSERT_EQ(gfxDriverPreload(), 1);
    ASSERT_EQ(windowForceMode(WINDOW_MODE_WINDOWED), 1) << SDL_GetError();
    ASSERT_STREQ(windowVideoDriver(), "offscreen") << "the gl tests run on SDL's offscreen driver";
  }
  void TearDown() override {
    windowSetFocusHooks(nullptr);
    // Takes back the forced mode, so that the next test decides it anew.
    windowForceMode(WINDOW_MODE_UNDECIDED);
  }
};

TEST_F(OffscreenWindow, DisplaysAreOneAdapterWithPrimaryFirstAndFormat28Modes) {
  WindowDisplayList list;
  windowEnumerateDisplays(&list);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_FALSE(list[0].outputs.empty());
  EXPECT_EQ(list[0].probeOk, 1);
  EXPECT_EQ(list[0].outputs[0].primary, 1);
  // Exactly one output is primary, and it is the first.
  for (size_t i = 1; i < list[0].outputs.size(); ++i) EXPECT_EQ(list[0].outputs[i].primary, 0);
  for (const WindowOutput& o : list[0].outputs) {
    EXPECT_GT(o.desktopWidth, 0);
    ASSERT_FALSE(o.modes.empty());
    for (const WindowDisplayMode& m : o.modes) {
      EXPECT_EQ(m.format, WINDOW_FORMAT_R8G8B8A8_UNORM);
      EXPECT_GT(m.refreshNumerator, 0u) << "a refresh of 0 is read as 60 Hz";
      EXPECT_EQ(m.refreshDenominator, 1u);
    }
  }
}

TEST_F(OffscreenWindow, MainWindowIsTitledAndFollowsFocusEvents) {
  static std::vector<std::string> focus;
  focus.clear();
  const WindowFocusHooks hooks{[] { focus.push_back("gained"); }, [] { focus.push_back("lost"); }};
  windowSetFocusHooks(&hooks);
  WindowCreateDesc desc{};
  desc.x = 10;
  desc.y = 20;
  desc.width = 64;
  desc.height = 48;
  int32_t error = 0;
  const char* why = nullptr;
  SDL_Window* w = windowCreate(desc, &error, &why);
  ASSERT_TRUE(w) << why;
  EXPECT_EQ(windowMain(), w);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Pellmora");
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  EXPECT_EQ(cw, 64);
  EXPECT_EQ(ch, 48);
  // The first window still exists, so the second call must return null and set an error.
  EXPECT_EQ(windowCreate(desc, &error, &why), nullptr) << "one main window";
  EXPECT_NE(error, 0);
  // Creating the window can queue focus events of its own, which would add entries to the list
  // compared below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Minimizing counts as losing focus and restoring as gaining it, so these four events give lost,
  // gained, lost, gained.
  for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
                     SDL_WINDOWEVENT_RESTORED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = kind;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  SDL_Event other{};
  other.type = SDL_WINDOWEVENT;
  // An id that is not the main window's. If the pump ignored ids, the list would end in a fifth
  // entry, "lost".
  other.window.windowID = SDL_GetWindowID(w) + 100; // another window's
  other.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&other), 1);
  EXPECT_EQ(windowPumpMessages(), 1);
  EXPECT_EQ(focus, (std::vector<std::string>{"lost", "gained", "lost", "gained"}));
  windowDestroy();
  EXPECT_EQ(windowMain(), nullptr);
}

} // namespace

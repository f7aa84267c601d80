// Input over real SDL: key events pushed into SDL's queue, game controllers attached as
// SDL virtual joysticks. The drivers are chosen here (dummy video, no HIDAPI), so the
// machine's own devices stay out of it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "tests/media/input_fixture.h"
#include "platform/input/sdl_input.h"

namespace {

using inputtest::InputTest;

// What a test knows about one attached pad, and what SDL has sent to it. SDL gets this object's
// address as user data, so the object must stay where it is; the fixture therefore keeps pointers,
// not values. deviceIndex can go out of date when other pads leave, while instance keeps naming
// the same pad.
struct VirtualPad {
  int deviceIndex = -1;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID instance = -1;
  std::vector<std::pair<Uint16, Uint16>> rumble; // low, high
  std::vector<std::array<Uint8, 3>> leds;
};

// Called by SDL with the pad as user data. Returning 0 reports success to SDL.
int SDLCALL padRumble(void* user, Uint16 low, Uint16 high) {
  static_cast<VirtualPad*>(user)->rumble.emplace_back(low, high);
  return 0;
}
int SDLCALL padLed(void* user, Uint8 r, Uint8 g, Uint8 b) {
  static_cast<VirtualPad*>(user)->leds.push_back({r, g, b});
  return 0;
}

// Runs the input layer on the real SDL backends. The two backends are members because the input
// layer is handed their addresses and must be shut down before they go.
class SdlInput : public InputTest {
protected:
  void SetUp() override {
    // The driver and the hint are set before anything below starts SDL, since SDL chooses its
    // drivers at start-up.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    InputTest::SetUp();
    ASSERT_EQ(controllers_.start(), 1) << SDL_GetError();
    inputInstallBackends(&keyboard_, &controllers_);
    ASSERT_EQ(inputInitialize(), 1);
    // Every player gets the menus mapper, so that action values can be read for the pads in slots
    // 1 and up as well as for the keyboard.
    for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
    rumbleSetGate(1);
  }
  void TearDown() override {
    InputTest::TearDown(); // input shut-down closes the keyboard
    for (VirtualPad* p : pads_) delete p;
    pads_.clear();
    controllers_.stop();
    // The flag is set by one test and outlives the fixture, so it is put back here for the next
    // one.
    sdlInputSetWindowPumps(0);
  }

  // Attaches a virtual pad and opens it. The fixture owns the returned object until TearDown. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  VirtualPad* attach(Uint16 vendor, Uint16 product) {
    auto* pad = new VirtualPad;
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.vendor_id = vendor;
    d.product_id = product;
    // One bit for each button, and below for each axis: with six axes the mask is (1 << 6) - 1 =
    // 63.
    d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    d.name = "test pad";
    d.userdata = pad;
    d.Rumble = padRumble;
    d.SetLED = padLed;
    pad->deviceIndex = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(pad->deviceIndex, 0) << SDL_GetError();
    // The test's own open handle, through which it later sets buttons and axes.
    pad->joystick = SDL_JoystickOpen(pad->deviceIndex);
    EXPECT_NE(pad->joystick, nullptr);
    pad->instance = SDL_JoystickInstanceID(pad->joystick);
    pads_.push_back(pad);
    return pad;
  }
  // The handle the backend gives the pad: its instance id + 1.
  static uint64_t handleOf(const VirtualPad* pad) {
    // Adding one keeps the first instance id, 0, away from handle 0, which addresses no
    // controller.
    return static_cast<uint64_t>(pad->instance) + 1;
  }
  // The object stays in pads_ and keeps its instance id; only the SDL device goes away.
  void detach(VirtualPad* pad) {
    SDL_JoystickClose(pad->joystick);
    pad->joystick = nullptr;
    // Device indices shift as pads go: find this one's current index by its id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == pad->instance) {
        SDL_JoystickDetachVirtual(i);
        return;
      }
  }
  // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it, so anything
  // but 1 ends the helper with a failure.
  void pushKey(SDL_Scancode sc, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  ClSdlKeyboard keyboard_;
  ClSdlControllers controllers_;
  std::vector<VirtualPad*> pads_;
};

// Each change needs two frames here: the first moves SDL's events into the keyboard queue, the
// second turns them into states. The states seen are 0 for untouched, 1 for pressed and 2 for just
// released.
TEST_F(SdlInput, KeyEventsBecomeKeyStatesAndAutoRepeatIsDropped) {
  const int32_t kReturn = keyboardCompactIndex(0x1C);
  pushKey(SDL_SCANCODE_RETURN, true, true); // a repeat without its first press
  frame();                                  // drained into the keyboard queue
  frame();
  EXPECT_EQ(inputSlots.type[0], INPUT_SLOT_KEYBOARD);
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 0);
  pushKey(SDL_SCANCODE_RETURN, true, false);
  frame();
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 1);
  EXPECT_FLOAT_EQ(inputActionValue(0, ACTION_SELECT), 1.0f);
  pushKey(SDL_SCANCODE_RETURN, false, false);
  frame();
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][kReturn], 2);
}

TEST_F(SdlInput, TheWindowLayersPumpFeedsTheSameListener) {
  sdlInputSetWindowPumps(1);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_UP;
  // The event goes straight to the listener and does not wait in SDL's queue, which saves the
  // draining frame of the test above.
  sdlInputHandleEvent(&e);
  frame();
  EXPECT_EQ(inputSlots.keyStates[0][121], 1) << "handed over directly, read in the same frame";
}

TEST_F(SdlInput, PadsTakeSlotsInOrderAndKeepThemWhenOthersGo) {
  VirtualPad* a = attach(0x1234, 0x0001);
  VirtualPad* b = attach(0x1234, 0x0002);
  frame();
  frame();
  EXPECT_EQ(inputSlots.handle[1], handleOf(a));
  EXPECT_EQ(inputSlots.handle[2], handleOf(b));
  EXPECT_EQ(inputSlots.type[1], INPUT_SLOT_CONTROLLER);
  const uint64_t aHandle = handleOf(a), bHandle = handleOf(b);
  // Frees slot 1 while the second pad stays in slot 2, so the third pad must fill the gap and not
  // move anyone.
  detach(a);
  frame();
  frame();
  EXPECT_EQ(inputSlots.connected[1], 0);
  EXPECT_EQ(inputSlots.handle[2], bHandle);
  VirtualPad* c = attach(0x1234, 0x0003);
  frame();
  frame();
  EXPECT_EQ(inputSlots.handle[1], handleOf(c));
  EXPECT_NE(handleOf(c), aHandle) << "a new pad is a new controller";
}

TEST_F(SdlInput, ButtonsAndSticksFollowTheActiveSet) {
  VirtualPad* pad = attach(0x1234, 0x0001);
  frame();
  SDL_JoystickSetVirtualButton(pad->joystick, SDL_CONTROLLER_BUTTON_A, 1);
  frame();
  frame();
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_SELECT), 1.0f);
  EXPECT_EQ(inputActionValue(1, ACTION_GAME_B), 0.0f);
  // The button is still held. Changing the set alone moves its value from ACTION_SELECT to
  // ACTION_GAME_B in the next frame.
  steamInputActivateActionSet(INPUT_ACTION_SET_IN_GAME);
  frame();
  EXPECT_EQ(inputActionValue(1, ACTION_SELECT), 0.0f);
  EXPECT_FLOAT_EQ(inputActionValue(1, ACTION_GAME_B), 1.0f);
  for (int32_t a = 0; a < INPUT_ACTION_COUNT; ++a)
    if (a != ACTION_GAME_B) {
      EXPECT_EQ(inputActionValue(1, a), 0.0f) << a;
    }
  // Released and switched back to the menu set, because the stick rows below look at the menu
  // directions.
  SDL_JoystickSetVirtualButton(pad->joystick, SDL_CONTROLLER_BUTTON_A, 0);
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);

  struct StickRow {
    Sint16 x, y;
    std::vector<int32_t> actions;
  };
  // The stick counts from 16384, about half of its range; 16383 is still at rest. In SDL a
  // negative y points up, and the two axes are judged separately, so a diagonal gives two actions.
  const StickRow rows[] = {
      {16384, 0, {ACTION_RIGHT}},         {16383, 0, {}},
      {-16384, 0, {ACTION_LEFT}},         {0, -16384, {ACTION_UP}},
      {0, 32767, {ACTION_DOWN}},          {16384, -16384, {ACTION_RIGHT, ACTION_UP}},
      {-32768, 32767, {ACTION_LEFT, ACTION_DOWN}},
  };
  for (const StickRow& row : rows) {
    // Both axes are set for every row, so nothing is left over from the row before.
    SDL_JoystickSetVirtualAxis(pad->joystick, SDL_CONTROLLER_AXIS_LEFTX, row.x);
    SDL_JoystickSetVirtualAxis(pad->joystick, SDL_CONTROLLER_AXIS_LEFTY, row.y);
    frame();
    for (int32_t a : {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT}) {
      const bool expected = std::find(row.actions.begin(), row.actions.end(), a) != row.actions.end();
      EXPECT_EQ(inputActionValue(1, a), expected ? 1.0f : 0.0f) << row.x << "," << row.y << " action " << a;
    }
  }
}

TEST_F(SdlInput, VibrationAndLightsReachThePad) {
  VirtualPad* pad = attach(0x1234, 0x0001);
  frame();
  rumbleStart(1, 2); // preset 2: the left (low-frequency) motor only
  // The motors are driven from the frame, so the start reaches the pad here. The stop below
  // arrives without another frame.
  frame();
  ASSERT_FALSE(pad->rumble.empty());
  EXPECT_EQ(pad->rumble.back(), (std::pair<Uint16, Uint16>{65535, 0}));
  rumbleStopAll();
  EXPECT_EQ(pad->rumble.back(), (std::pair<Uint16, Uint16>{0, 0}));
  steamInputSetLedColor(handleOf(pad), 255, 0, 0, 0);
  ASSERT_FALSE(pad->leds.empty());
  EXPECT_EQ(pad->leds.back(), (std::array<Uint8, 3>{255, 0, 0}));
  // The all-controllers handle reaches the same pad, again without a frame in between.
  steamInputSetLedColor(INPUT_HANDLE_ALL, 0, 0, 255, 0);
  EXPECT_EQ(pad->leds.back(), (std::array<Uint8, 3>{0, 0, 255}));
}

// The name of every virtual pad is the same, so only the two ids can tell the types apart.
TEST_F(SdlInput, InputTypesComeFromTheVendorAndProduct) {
  attach(0x045E, 0x028E); // an Xbox 360 pad
  attach(0x054C, 0x05C4); // a PS4 pad
  attach(0x1234, 0x5678); // unknown
  frame();
  frame();
  EXPECT_EQ(steamInputGetInputType(1), CONTROLLER_INPUT_TYPE_XBOX360);
  EXPECT_EQ(steamInputGetInputType(2), CONTROLLER_INPUT_TYPE_PS4);
  EXPECT_EQ(steamInputGetInputType(3), CONTROLLER_INPUT_TYPE_UNKNOWN);
}

} // namespace

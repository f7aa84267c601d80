/*
 * SDL events and controller state become queued key events and per-pad button and axis values.
 * sdlInputHandleEvent reaches the open devices through file-level pointers, which open and start
 * set and close and stop clear. Key events wait in a queue until they are read; controller events
 * just open or close pads, whose buttons and axes are polled in runFrame. g_windowPumps decides
 * whether runFrame also drains SDL's event queue.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include "platform/input/key_codes.h"

namespace {

// The open devices the listener feeds (one of each at a time).
ClSdlKeyboard* g_keyboard = nullptr;
ClSdlControllers* g_controllers = nullptr;
int32_t g_windowPumps = 0;

// Called before each SDL_InitSubSystem, because SDL looks at this hint when its event subsystem
// starts.
void setHints() {
  // The program keeps its own SIGINT and SIGTERM handling (platform/quit_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// The negative side reaches one step further: -32768 / 32767 is about -1.00003, which the clamp
// turns into -1.
float axisUnit(Sint16 value) {
  const float v = static_cast<float>(value) / 32767.0f;
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

void sdlInputHandleEvent(const SDL_Event* event) {
  if (!event) return;
  switch (event->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (g_keyboard) g_keyboard->handleEvent(*event);
    break;
  case SDL_CONTROLLERDEVICEADDED:
  case SDL_CONTROLLERDEVICEREMOVED:
    if (g_controllers) g_controllers->handleEvent(*event);
    break;
  default: break;
  }
}

void sdlInputSetWindowPumps(int32_t pumps) { g_windowPumps = pumps ? 1 : 0; }
int32_t sdlInputWindowPumps() { return g_windowPumps; }

// [SECTION] Keyboard

ClSdlKeyboard::~ClSdlKeyboard() { close(); }

int32_t ClSdlKeyboard::open() {
  if (open_) return 1;
  setHints();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return 0;
  open_ = true;
  queue_.clear();
  g_keyboard = this;
  return 1;
}

int32_t ClSdlKeyboard::capsLock() { return (SDL_GetModState() & KMOD_CAPS) ? 1 : 0; }

void ClSdlKeyboard::close() {
  if (!open_) return;
  open_ = false;
  queue_.clear();
  if (g_keyboard == this) g_keyboard = nullptr;
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void ClSdlKeyboard::handleEvent(const SDL_Event& event) {
  if (!open_ || event.key.repeat) return;
  // A key without a set-1 code is still queued, with code 0.
  const uint8_t code = inputScanCodeFromSdl(event.key.keysym.scancode);
  queue_.push({code, static_cast<uint8_t>(event.type == SDL_KEYDOWN ? 0x80 : 0)});
}

// [SECTION] Controllers

ClSdlControllers::~ClSdlControllers() { stop(); }

int32_t ClSdlControllers::start() {
  if (started_) return 1;
  setHints();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return 0;
  started_ = true;
  g_controllers = this;
  return 1;
}

void ClSdlControllers::stop() {
  if (!started_) return;
  // The pad list holds the device pointers, so the devices are closed before removeAllPads drops
  // it and before the subsystem stops.
  for (int32_t i = 0; i < padCount(); ++i) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad(i)->device));
  removeAllPads();
  started_ = false;
  // Another object may have started since and taken the pointer; it must keep receiving events.
  if (g_controllers == this) g_controllers = nullptr;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void ClSdlControllers::handleEvent(const SDL_Event& event) {
  if (!started_) return;
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // For an arrival, which is a device index; for a removal it is already the instance id. Both
    // paths must end at the same handle, so the index is converted first.
    const int32_t index = event.cdevice.which;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0) return;
    // Instance ids start at 0, so the added 1 keeps 0 from being a handle: id 0 becomes handle 1.
    const ControllerHandle handle = static_cast<ControllerHandle>(id) + 1;
    // SDL may report a pad that is already open (present at start-up and added again).
    if (findPad(handle) || padCount() >= CONTROLLER_MAX) return;
    SDL_GameController* gc = SDL_GameControllerOpen(index);
    if (!gc) return;
    // When addPad refuses, no list entry holds gc, so it is closed here.
    if (!addPad(handle, SDL_GameControllerGetType(gc), gc)) SDL_GameControllerClose(gc);
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    const ControllerHandle handle = static_cast<ControllerHandle>(event.cdevice.which) + 1;
    if (PadState* p = findPad(handle)) {
      SDL_GameControllerClose(static_cast<SDL_GameController*>(p->device));
      removePad(handle);
    }
  }
}

void ClSdlControllers::runFrame() {
  if (!started_) return;
  // Polling here while the window layer pumps would take events out of the queue before that layer
  // saw them.
  if (!g_windowPumps) {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) sdlInputHandleEvent(&event);
  }
  // Runs after the drain, so a pad opened by it is read in the same frame and a removed one is no
  // longer touched.
  for (int32_t i = 0; i < padCount(); ++i) {
    PadState* p = pad(i);
    SDL_GameController* gc = static_cast<SDL_GameController*>(p->device);
    for (int32_t b = 0; b < PAD_BUTTON_COUNT; ++b)
      p->buttons[b] = SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(b)) ? 1 : 0;
    for (int32_t a = 0; a < PAD_AXIS_COUNT; ++a)
      p->axes[a] = axisUnit(SDL_GameControllerGetAxis(gc, static_cast<SDL_GameControllerAxis>(a)));
  }
}

void ClSdlControllers::sendVibration(PadState& pad, uint16_t left, uint16_t right) {
  SDL_GameControllerRumble(static_cast<SDL_GameController*>(pad.device), left, right, SDL_INPUT_RUMBLE_MS);
}

void ClSdlControllers::sendLed(PadState& pad, uint8_t red, uint8_t green, uint8_t blue) {
  SDL_GameControllerSetLED(static_cast<SDL_GameController*>(pad.device), red, green, blue);
}

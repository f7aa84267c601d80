// Game controllers as the engine's controller input sees them: named action sets of
// named digital and analog actions, read per controller handle.
//
//  - Handles are never 0 (no controller) and never CONTROLLER_HANDLE_ALL, which
//    addresses every controller for activation, vibration and lights. Reads through
//    CONTROLLER_HANDLE_ALL report inactive: a slot holding it (the keyboard's) must not
//    see every pad's presses a second time.
//  - Action-set and action handles are the row of the name in the configuration plus 1;
//    0 for an unknown name.
//  - ClPadControllerBackend holds the shared part: pads in connection order with their
//    button and stick state, the action configuration, the active set per pad. Its
//    subclasses (SDL game controllers, the scripted timeline) fill the pad state in
//    runFrame and carry vibration and lights to their devices.
//  - Main thread only.
//
// [SECTION] Interface          ClControllerBackend
// [SECTION] Configuration      action sets, actions, the default button mapping
// [SECTION] Shared pad state   ClPadControllerBackend
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Interface

using ControllerHandle = uint64_t;
constexpr ControllerHandle CONTROLLER_HANDLE_ALL = ~0ull;
constexpr int32_t CONTROLLER_MAX = 16; // controllers listed at once

// Input types (the device kind the front end shows prompts and images for).
constexpr int32_t CONTROLLER_INPUT_TYPE_UNKNOWN = 0;
constexpr int32_t CONTROLLER_INPUT_TYPE_XBOX360 = 2;
constexpr int32_t CONTROLLER_INPUT_TYPE_XBOXONE = 3;
constexpr int32_t CONTROLLER_INPUT_TYPE_GENERIC = 4;
constexpr int32_t CONTROLLER_INPUT_TYPE_PS4 = 5;
constexpr int32_t CONTROLLER_INPUT_TYPE_SWITCH_PRO = 10;
constexpr int32_t CONTROLLER_INPUT_TYPE_PS3 = 12;

struct ControllerDigitalData {
  int32_t state;  // 1 while pressed
  int32_t active; // 1 when the action is in the controller's active set
};

struct ControllerAnalogData {
  float x; // -1..1, right positive
  float y; // -1..1, up positive
  int32_t active;
};

class ClControllerBackend {
public:
  virtual ~ClControllerBackend() = default;
  // Brings the controllers' state up to date (once per frame, before the reads).
  virtual void runFrame() = 0;
  // Writes the connected handles (at most CONTROLLER_MAX) in connection order to out;
  // returns their number.
  virtual int32_t connectedControllers(ControllerHandle* out) = 0;
  virtual uint64_t actionSetHandle(const char* name) = 0;
  virtual uint64_t digitalActionHandle(const char* name) = 0;
  virtual uint64_t analogActionHandle(const char* name) = 0;
  // Makes `set` the active set of the controller (every controller for
  // CONTROLLER_HANDLE_ALL). Unknown handles and sets change nothing.
  virtual void activateActionSet(ControllerHandle controller, uint64_t set) = 0;
  // Inactive for an unknown controller or action, and for CONTROLLER_HANDLE_ALL.
  virtual ControllerDigitalData digitalActionData(ControllerHandle controller, uint64_t action) = 0;
  virtual ControllerAnalogData analogActionData(ControllerHandle controller, uint64_t action) = 0;
  // Motor speeds 0-65535: left the low-frequency motor, right the high-frequency one.
  virtual void triggerVibration(ControllerHandle controller, uint16_t left, uint16_t right) = 0;
  virtual void setLedColor(ControllerHandle controller, uint8_t red, uint8_t green, uint8_t blue, uint32_t flags) = 0;
  // CONTROLLER_INPUT_TYPE_*; UNKNOWN for an unknown handle.
  virtual int32_t inputType(ControllerHandle controller) = 0;

  // -- prompts: what a button prompt shows for an action --
  // The origins (CONTROLLER_ORIGIN_*) that trigger digital `action` in action set `set` on
  // the controller, at most `max` into out. Returns how many were written: 0 for an unknown
  // controller, set or action, an action of another set, or max <= 0.
  virtual int32_t digitalActionOrigins(ControllerHandle controller, uint64_t set, uint64_t action, int32_t* out,
                                       int32_t max) = 0;
  // The origin's name ("A Button", "D-Pad Up"); "" for CONTROLLER_ORIGIN_NONE or an
  // unknown origin. Static text.
  virtual const char* originName(int32_t origin) = 0;
  // The absolute path of the origin's glyph image into out (size bytes, terminated).
  // 1, or 0 with out "" for an unknown origin or a path that does not fit.
  virtual int32_t originGlyphPath(int32_t origin, char* out, size_t size) = 0;
};

// [SECTION] Origins
// An origin is a physical control a prompt can show: CONTROLLER_ORIGIN_NONE, or a
// game-controller button (SDL_GameControllerButton) + 1.
constexpr int32_t CONTROLLER_ORIGIN_NONE = 0;
constexpr int32_t CONTROLLER_ORIGIN_COUNT = 22; // NONE and the 21 buttons
// The button's origin, or NONE outside the buttons.
int32_t controllerOriginOfButton(int32_t button);
// "A Button" ... ; "" for NONE or outside.
const char* controllerOriginName(int32_t origin);
// The glyph file's name without its folder ("button_a.png"); null for NONE or outside.
const char* controllerOriginGlyphFile(int32_t origin);
// The folder of the glyph images: the program's folder + "glyphs/", unless a folder was
// set (tests, tools). Static text, ending in '/'; "" when the program's folder is unknown.
const char* controllerGlyphFolder();
// null or "" restores the default. A folder of 700 characters or more is refused (returns
// 0); a missing final '/' is added.
int32_t controllerSetGlyphFolder(const char* folder);
// The glyph path of origin under controllerGlyphFolder() into out; see originGlyphPath.
int32_t controllerOriginGlyphPath(int32_t origin, char* out, size_t size);

// [SECTION] Configuration

constexpr int32_t CONTROLLER_ACTION_SET_COUNT = 3;
constexpr int32_t CONTROLLER_DIGITAL_COUNT = 22;
constexpr int32_t CONTROLLER_ANALOG_COUNT = 3;

// The names, in handle order (handle = index + 1).
extern const char* const kControllerActionSetNames[CONTROLLER_ACTION_SET_COUNT];
extern const char* const kControllerDigitalNames[CONTROLLER_DIGITAL_COUNT];
extern const char* const kControllerAnalogNames[CONTROLLER_ANALOG_COUNT];

// One button of the default mapping: in action set `set` (index), digital action
// `action` (index) reads game-controller button `button` (SDL_GameControllerButton).
struct ControllerBinding {
  int32_t set;
  int32_t action;
  int32_t button;
};
// One row per digital action. Every set's analog action (the set's own, index = set
// index) reads the left stick.
extern const ControllerBinding kControllerBindings[CONTROLLER_DIGITAL_COUNT];

// CONTROLLER_INPUT_TYPE_* of an SDL_GameControllerType.
int32_t controllerInputTypeFromSdl(int32_t sdlType);

// [SECTION] Shared pad state

constexpr int32_t PAD_BUTTON_COUNT = 21; // SDL_CONTROLLER_BUTTON_MAX
constexpr int32_t PAD_AXIS_COUNT = 6;    // SDL_CONTROLLER_AXIS_MAX

struct PadState {
  ControllerHandle handle;
  int32_t sdlType;   // SDL_GameControllerType
  uint64_t actionSet; // handle of the active set; the first set until one is activated
  uint8_t buttons[PAD_BUTTON_COUNT]; // 1 while down
  float axes[PAD_AXIS_COUNT];        // -1..1 with SDL's signs (stick y down positive)
  void* device;                      // the subclass's device
};

class ClPadControllerBackend : public ClControllerBackend {
public:
  int32_t connectedControllers(ControllerHandle* out) override;
  uint64_t actionSetHandle(const char* name) override;
  uint64_t digitalActionHandle(const char* name) override;
  uint64_t analogActionHandle(const char* name) override;
  void activateActionSet(ControllerHandle controller, uint64_t set) override;
  ControllerDigitalData digitalActionData(ControllerHandle controller, uint64_t action) override;
  ControllerAnalogData analogActionData(ControllerHandle controller, uint64_t action) override;
  void triggerVibration(ControllerHandle controller, uint16_t left, uint16_t right) override;
  void setLedColor(ControllerHandle controller, uint8_t red, uint8_t green, uint8_t blue, uint32_t flags) override;
  int32_t inputType(ControllerHandle controller) override;
  // From the default mapping: one origin per action, in the action's own set.
  int32_t digitalActionOrigins(ControllerHandle controller, uint64_t set, uint64_t action, int32_t* out,
                               int32_t max) override;
  const char* originName(int32_t origin) override;
  int32_t originGlyphPath(int32_t origin, char* out, size_t size) override;

  int32_t padCount() const { return padCount_; }
  PadState* pad(int32_t index) { return index >= 0 && index < padCount_ ? &pads_[index] : nullptr; }
  // The pad of a handle, or null (also for 0 and CONTROLLER_HANDLE_ALL).
  PadState* findPad(ControllerHandle controller);

protected:
  // Appends a pad (all released, sticks centred, the first set active). Null when
  // CONTROLLER_MAX pads are connected, or for handle 0, CONTROLLER_HANDLE_ALL or a handle
  // already connected.
  PadState* addPad(ControllerHandle controller, int32_t sdlType, void* device);
  // Removes a pad; the later ones keep their order. 0 for an unknown handle.
  int32_t removePad(ControllerHandle controller);
  void removeAllPads() { padCount_ = 0; }
  // Carry a vibration or a light colour to one pad's device.
  virtual void sendVibration(PadState& pad, uint16_t left, uint16_t right) = 0;
  virtual void sendLed(PadState& pad, uint8_t red, uint8_t green, uint8_t blue) = 0;

private:
  PadState pads_[CONTROLLER_MAX] = {};
  int32_t padCount_ = 0;
};

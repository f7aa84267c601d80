/*
 * Answers reads of named controller actions from the button and stick state that a subclass keeps
 * in pads_. A name becomes a handle, its row plus 1; a digital handle picks a row of kRoutes,
 * built at compile time from kControllerBindings, and the read counts only while that action's set
 * is active on the pad. Vibration and light commands go the other way, through the subclass's send
 * methods. Separately, a button becomes an origin number, which leads to a prompt text and a glyph
 * path.
 */
#include "platform/input/controller_backend.h"

#include <SDL_filesystem.h>
#include <SDL_gamecontroller.h>
#include <SDL_stdinc.h>

#include <cstdio>
#include <cstring>

// PadState's arrays are indexed directly with SDL's button and axis numbers, so an SDL with other
// counts has to stop the build.
static_assert(PAD_BUTTON_COUNT == SDL_CONTROLLER_BUTTON_MAX && PAD_AXIS_COUNT == SDL_CONTROLLER_AXIS_MAX,
              "pad state holds every SDL game-controller button and axis");

// [SECTION] Configuration

const char* const kControllerActionSetNames[CONTROLLER_ACTION_SET_COUNT] = {
    "menu_controls", "in_game_controls", "leaderboard_controls"};

// The row order fixes the handles and the action column of kControllerBindings: in_game_a is row
// 11, handle 12. A name inserted midway moves the rows after it, and the bindings must move with
// them.
const char* const kControllerDigitalNames[CONTROLLER_DIGITAL_COUNT] = {
    "menu_up", "menu_down", "menu_left", "menu_right", "menu_start", "menu_select", "menu_cancel",
    "in_game_up", "in_game_down", "in_game_left", "in_game_right", "in_game_a", "in_game_b", "in_game_c",
    "in_game_pause", "leaderboard_up", "leaderboard_down", "leaderboard_left", "leaderboard_right",
    "leaderboard_cancel", "leaderboard_mode", "leaderboard_select"};

// Rows follow the order of the action sets, because analogActionData compares an analog handle
// directly with the active set's handle.
const char* const kControllerAnalogNames[CONTROLLER_ANALOG_COUNT] = {
    "menu_up_down_left_right", "in_game_up_down_left_right", "leaderboard_up_down_left_right"};

// Columns are set index, action row and SDL button. A button may recur in different sets, as D-pad
// up does for actions 0, 7 and 15, since a pad has one active set at a time. Action and button
// letters differ: in_game_a reads X.
constexpr ControllerBinding kControllerBindings[CONTROLLER_DIGITAL_COUNT] = {
    {0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP},     {0, 1, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {0, 2, SDL_CONTROLLER_BUTTON_DPAD_LEFT},   {0, 3, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {0, 4, SDL_CONTROLLER_BUTTON_START},       {0, 5, SDL_CONTROLLER_BUTTON_A},
    {0, 6, SDL_CONTROLLER_BUTTON_B},
    {1, 7, SDL_CONTROLLER_BUTTON_DPAD_UP},     {1, 8, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {1, 9, SDL_CONTROLLER_BUTTON_DPAD_LEFT},   {1, 10, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {1, 11, SDL_CONTROLLER_BUTTON_X},          {1, 12, SDL_CONTROLLER_BUTTON_A},
    {1, 13, SDL_CONTROLLER_BUTTON_B},          {1, 14, SDL_CONTROLLER_BUTTON_START},
    {2, 15, SDL_CONTROLLER_BUTTON_DPAD_UP},    {2, 16, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {2, 17, SDL_CONTROLLER_BUTTON_DPAD_LEFT},  {2, 18, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {2, 19, SDL_CONTROLLER_BUTTON_B},          {2, 20, SDL_CONTROLLER_BUTTON_Y},
    {2, 21, SDL_CONTROLLER_BUTTON_A},
};

namespace {

// Per digital action: its set and its button (each action has exactly one binding).
struct ActionRoute {
  // Counted from 0, unlike PadState::actionSet, which holds the index plus 1.
  int32_t set;
  int32_t button;
};

struct RouteTable {
  ActionRoute routes[CONTROLLER_DIGITAL_COUNT];
};

// Reorders the bindings by action, so that a read needs one lookup and no search. The -1 entries
// are placeholders; bindingsValid proves that each gets replaced.
constexpr RouteTable makeRoutes() {
  RouteTable table{};
  for (ActionRoute& r : table.routes) r = {-1, -1};
  for (const ControllerBinding& b : kControllerBindings) table.routes[b.action] = {b.set, b.button};
  return table;
}

constexpr bool bindingsValid() {
  int32_t seen[CONTROLLER_DIGITAL_COUNT] = {};
  for (const ControllerBinding& b : kControllerBindings) {
    if (b.set < 0 || b.set >= CONTROLLER_ACTION_SET_COUNT || b.action < 0 || b.action >= CONTROLLER_DIGITAL_COUNT ||
        b.button < 0 || b.button >= PAD_BUTTON_COUNT)
      return false;
    ++seen[b.action];
  }
  // 0 means an action without a button, 2 or more a repeated one. Were row 5 to name action 4,
  // seen[4] would be 2 and seen[5] 0.
  for (int32_t n : seen)
    if (n != 1) return false;
  return true;
}
static_assert(bindingsValid(), "every digital action has exactly one binding, inside the tables");

constexpr RouteTable kRoutes = makeRoutes();

// Case-sensitive search; adding 1 leaves 0 free to mean no match, so menu_select in row 5 gives 6.
uint64_t findName(const char* const* names, int32_t count, const char* name) {
  if (!name) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return static_cast<uint64_t>(i) + 1;
  return 0;
}

float clampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

// Unknown and virtual devices give UNKNOWN, while a type without a case here, such as a Joy-Con,
// gives GENERIC. PS5 pads share the PS4 value.
int32_t controllerInputTypeFromSdl(int32_t sdlType) {
  switch (sdlType) {
  case SDL_CONTROLLER_TYPE_UNKNOWN:
  case SDL_CONTROLLER_TYPE_VIRTUAL: return CONTROLLER_INPUT_TYPE_UNKNOWN;
  case SDL_CONTROLLER_TYPE_XBOX360: return CONTROLLER_INPUT_TYPE_XBOX360;
  case SDL_CONTROLLER_TYPE_XBOXONE: return CONTROLLER_INPUT_TYPE_XBOXONE;
  case SDL_CONTROLLER_TYPE_PS3: return CONTROLLER_INPUT_TYPE_PS3;
  case SDL_CONTROLLER_TYPE_PS4:
  case SDL_CONTROLLER_TYPE_PS5: return CONTROLLER_INPUT_TYPE_PS4;
  case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return CONTROLLER_INPUT_TYPE_SWITCH_PRO;
  default: return CONTROLLER_INPUT_TYPE_GENERIC;
  }
}

// [SECTION] Shared pad state

int32_t ClPadControllerBackend::connectedControllers(ControllerHandle* out) {
  // There is no size argument: out needs room for CONTROLLER_MAX handles.
  for (int32_t i = 0; i < padCount_; ++i) out[i] = pads_[i].handle;
  return padCount_;
}

uint64_t ClPadControllerBackend::actionSetHandle(const char* name) {
  return findName(kControllerActionSetNames, CONTROLLER_ACTION_SET_COUNT, name);
}
uint64_t ClPadControllerBackend::digitalActionHandle(const char* name) {
  return findName(kControllerDigitalNames, CONTROLLER_DIGITAL_COUNT, name);
}
uint64_t ClPadControllerBackend::analogActionHandle(const char* name) {
  return findName(kControllerAnalogNames, CONTROLLER_ANALOG_COUNT, name);
}

// The result points at a slot of pads_, which is not tied to one controller: removePad shifts
// later pads down, so do not keep the pointer across a removal.
PadState* ClPadControllerBackend::findPad(ControllerHandle controller) {
  if (controller == 0 || controller == CONTROLLER_HANDLE_ALL) return nullptr;
  for (int32_t i = 0; i < padCount_; ++i)
    if (pads_[i].handle == controller) return &pads_[i];
  return nullptr;
}

void ClPadControllerBackend::activateActionSet(ControllerHandle controller, uint64_t set) {
  if (set < 1 || set > CONTROLLER_ACTION_SET_COUNT) return;
  if (controller == CONTROLLER_HANDLE_ALL) {
    for (int32_t i = 0; i < padCount_; ++i) pads_[i].actionSet = set;
  } else if (PadState* p = findPad(controller)) {
    p->actionSet = set;
  }
}

// Handle 12, in_game_a, takes routes[11], set 1 and button X, so it is active only while actionSet
// is 2. Under another set a held button reads as released and inactive.
ControllerDigitalData ClPadControllerBackend::digitalActionData(ControllerHandle controller, uint64_t action) {
  const PadState* p = findPad(controller);
  if (!p || action < 1 || action > CONTROLLER_DIGITAL_COUNT) return {0, 0};
  const ActionRoute& r = kRoutes.routes[action - 1];
  if (p->actionSet != static_cast<uint64_t>(r.set) + 1) return {0, 0};
  return {p->buttons[r.button] ? 1 : 0, 1};
}

ControllerAnalogData ClPadControllerBackend::analogActionData(ControllerHandle controller, uint64_t action) {
  const PadState* p = findPad(controller);
  // Each set's own analog action has that set's index.
  if (!p || action < 1 || action > CONTROLLER_ANALOG_COUNT || p->actionSet != action) return {0.0f, 0.0f, 0};
  // SDL counts stick down as positive, the result counts up: an axis value of -0.5 gives y 0.5.
  return {clampUnit(p->axes[SDL_CONTROLLER_AXIS_LEFTX]), clampUnit(-p->axes[SDL_CONTROLLER_AXIS_LEFTY]), 1};
}

void ClPadControllerBackend::triggerVibration(ControllerHandle controller, uint16_t left, uint16_t right) {
  if (controller == CONTROLLER_HANDLE_ALL) {
    for (int32_t i = 0; i < padCount_; ++i) sendVibration(pads_[i], left, right);
  } else if (PadState* p = findPad(controller)) {
    sendVibration(*p, left, right);
  }
}

void ClPadControllerBackend::setLedColor(ControllerHandle controller, uint8_t red, uint8_t green, uint8_t blue,
                                         uint32_t) {
  if (controller == CONTROLLER_HANDLE_ALL) {
    for (int32_t i = 0; i < padCount_; ++i) sendLed(pads_[i], red, green, blue);
  } else if (PadState* p = findPad(controller)) {
    sendLed(*p, red, green, blue);
  }
}

int32_t ClPadControllerBackend::inputType(ControllerHandle controller) {
  const PadState* p = findPad(controller);
  return p ? controllerInputTypeFromSdl(p->sdlType) : CONTROLLER_INPUT_TYPE_UNKNOWN;
}

// Works from the mapping alone; the pad's active set plays no part, so a prompt can be looked up
// for a set that is not active. Set 2 with action 12 finds button X, number 2, and writes origin
// 3.
int32_t ClPadControllerBackend::digitalActionOrigins(ControllerHandle controller, uint64_t set, uint64_t action,
                                                    int32_t* out, int32_t max) {
  if (!out || max <= 0 || !findPad(controller)) return 0;
  if (set < 1 || set > CONTROLLER_ACTION_SET_COUNT || action < 1 || action > CONTROLLER_DIGITAL_COUNT) return 0;
  const ActionRoute& route = kRoutes.routes[action - 1];
  if (route.set != static_cast<int32_t>(set - 1)) return 0;
  out[0] = controllerOriginOfButton(route.button);
  return 1;
}

const char* ClPadControllerBackend::originName(int32_t origin) { return controllerOriginName(origin); }

int32_t ClPadControllerBackend::originGlyphPath(int32_t origin, char* out, size_t size) {
  return controllerOriginGlyphPath(origin, out, size);
}

PadState* ClPadControllerBackend::addPad(ControllerHandle controller, int32_t sdlType, void* device) {
  if (padCount_ >= CONTROLLER_MAX || controller == 0 || controller == CONTROLLER_HANDLE_ALL || findPad(controller))
    return nullptr;
  PadState& p = pads_[padCount_++];
  // The slot may still hold a removed pad's state, since removal only shifts and shortens the
  // list.
  p = PadState{};
  p.handle = controller;
  p.sdlType = sdlType;
  // Handle of the first set; 0 would match no action.
  p.actionSet = 1;
  p.device = device;
  return &p;
}

// Closes the gap by moving later pads down one slot: handles 5, 7, 9 without 5 become 7, 9. The
// device pointer is only dropped; nothing is released here.
int32_t ClPadControllerBackend::removePad(ControllerHandle controller) {
  PadState* p = findPad(controller);
  if (!p) return 0;
  const int32_t index = static_cast<int32_t>(p - pads_);
  for (int32_t i = index + 1; i < padCount_; ++i) pads_[i - 1] = pads_[i];
  --padCount_;
  return 1;
}

// [SECTION] Origins

namespace {

struct OriginText {
  const char* name;
  const char* file;
};
// By SDL_GameControllerButton.
constexpr OriginText kOriginTexts[PAD_BUTTON_COUNT] = {
    {"A Button", "button_a.png"},
    {"B Button", "button_b.png"},
    {"X Button", "button_x.png"},
    {"Y Button", "button_y.png"},
    {"Back Button", "button_back.png"},
    {"Guide Button", "button_guide.png"},
    {"Start Button", "button_start.png"},
    {"Left Stick Click", "stick_left_click.png"},
    {"Right Stick Click", "stick_right_click.png"},
    {"Left Bumper", "bumper_left.png"},
    {"Right Bumper", "bumper_right.png"},
    {"D-Pad Up", "dpad_up.png"},
    {"D-Pad Down", "dpad_down.png"},
    {"D-Pad Left", "dpad_left.png"},
    {"D-Pad Right", "dpad_right.png"},
    {"Misc Button", "button_misc.png"},
    {"Paddle 1", "paddle_1.png"},
    {"Paddle 2", "paddle_2.png"},
    {"Paddle 3", "paddle_3.png"},
    {"Paddle 4", "paddle_4.png"},
    {"Touchpad Click", "touchpad_click.png"},
};
static_assert(CONTROLLER_ORIGIN_COUNT == PAD_BUTTON_COUNT + 1, "one origin per button and none");
// Samples the first, a middle and the last row; the table is positional, so a shifted SDL enum
// would pair buttons with the wrong texts.
static_assert(SDL_CONTROLLER_BUTTON_A == 0 && SDL_CONTROLLER_BUTTON_DPAD_UP == 11 &&
                  SDL_CONTROLLER_BUTTON_TOUCHPAD == 20,
              "the origin texts follow SDL's button order");

constexpr size_t kGlyphFolderChars = 700;
// The 2 extra chars leave room for an added '/' and the terminator: a folder of 699 characters,
// the longest accepted, then takes 701 bytes.
char g_glyphFolder[kGlyphFolderChars + 2] = {};
bool g_glyphFolderSet = false;
char g_programGlyphFolder[kGlyphFolderChars + 2] = {};
bool g_programGlyphFolderKnown = false;

} // namespace

int32_t controllerOriginOfButton(int32_t button) {
  return button >= 0 && button < PAD_BUTTON_COUNT ? button + 1 : CONTROLLER_ORIGIN_NONE;
}

const char* controllerOriginName(int32_t origin) {
  return origin >= 1 && origin < CONTROLLER_ORIGIN_COUNT ? kOriginTexts[origin - 1].name : "";
}

const char* controllerOriginGlyphFile(int32_t origin) {
  return origin >= 1 && origin < CONTROLLER_ORIGIN_COUNT ? kOriginTexts[origin - 1].file : nullptr;
}

// A set folder wins; otherwise the program's folder is looked up on the first such call and the
// outcome kept, even a failed one. The result points into a static buffer, whose text a later
// controllerSetGlyphFolder can change.
const char* controllerGlyphFolder() {
  if (g_glyphFolderSet) return g_glyphFolder;
  if (!g_programGlyphFolderKnown) {
    g_programGlyphFolderKnown = true;
    char* base = SDL_GetBasePath(); // ends in the separator
    // A base too long for the buffer leaves the folder empty, not cut short.
    if (base && std::strlen(base) + std::strlen("glyphs/") <= kGlyphFolderChars) {
      std::snprintf(g_programGlyphFolder, sizeof g_programGlyphFolder, "%sglyphs/", base);
    }
    SDL_free(base);
  }
  return g_programGlyphFolder;
}

// A folder that is too long leaves the previous choice in force. Restoring the default only clears
// the flag; the old text stays behind unused.
int32_t controllerSetGlyphFolder(const char* folder) {
  if (!folder || !folder[0]) {
    g_glyphFolderSet = false;
    return 1;
  }
  const size_t n = std::strlen(folder);
  if (n >= kGlyphFolderChars) return 0;
  std::memcpy(g_glyphFolder, folder, n + 1);
  // n is at least 1 here, the empty string having returned above. For "art" n is 3, so '/' goes to
  // index 3 and the terminator to 4.
  if (folder[n - 1] != '/') {
    g_glyphFolder[n] = '/';
    g_glyphFolder[n + 1] = 0;
  }
  g_glyphFolderSet = true;
  return 1;
}

int32_t controllerOriginGlyphPath(int32_t origin, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  const char* file = controllerOriginGlyphFile(origin);
  const char* folder = controllerGlyphFolder();
  if (!file || !folder[0]) return 0;
  const int written = std::snprintf(out, size, "%s%s", folder, file);
  // snprintf returns the full length wanted, without the terminator: "art/" and "button_a.png"
  // make 16, which needs a size of 17. A cut path is emptied, since it would name some other file.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

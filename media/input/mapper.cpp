/*
 * Turns a slot's device state into actions, one player at a time, through stacks of mapper
 * objects. inputMapperRunAll takes a player's top mapper and calls map with the player's number as
 * the slot. The menus mapper then reads the controller and adds the bound keys of the current
 * action set, while the debug camera mapper fills its own control table. The mapper objects live
 * in file-level pointers between inputMappersCreate and inputMappersDestroy. The stacks hold plain
 * pointers to them and destroying leaves the stacks alone, so they must be emptied before another
 * run.
 */
#include "media/input/mapper.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"

InputMapperStack inputMapperStacks[INPUT_PLAYER_COUNT] = {};

// [SECTION] Key bindings

const char* const kInputKeyBindingNames[INPUT_KEY_BINDING_COUNT] = {
    "E_GSSIDIGA_MENU_UP",          "E_GSSIDIGA_MENU_DOWN",         "E_GSSIDIGA_MENU_LEFT",
    "E_GSSIDIGA_MENU_RIGHT",       "E_GSSIDIGA_MENU_START_BUTTON", "E_GSSIDIGA_MENU_SELECT",
    "E_GSSIDIGA_MENU_CANCEL",      "E_GSSIDIGA_IN_GAME_UP",        "E_GSSIDIGA_IN_GAME_DOWN",
    "E_GSSIDIGA_IN_GAME_LEFT",     "E_GSSIDIGA_IN_GAME_RIGHT",     "E_GSSIDIGA_IN_GAME_A",
    "E_GSSIDIGA_IN_GAME_B",        "E_GSSIDIGA_IN_GAME_C",         "E_GSSIDIGA_IN_GAME_PAUSE",
    "E_GSSIDIGA_LEADERBOARD_UP",   "E_GSSIDIGA_LEADERBOARD_DOWN",  "E_GSSIDIGA_LEADERBOARD_LEFT",
    "E_GSSIDIGA_LEADERBOARD_RIGHT", "E_GSSIDIGA_LEADERBOARD_CANCEL", "E_GSSIDIGA_LEADERBOARD_MODE",
    "E_GSSIDIGA_LEADERBOARD_SELECT"};

// The menus mapper walks kSetKeys, not this table, and the static_assert below does not compare
// the two. A binding moved to another set must change in both.
const int32_t kInputKeyBindingSets[INPUT_KEY_BINDING_COUNT] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,
                                                               1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};

// An action may stand under several sets, since one set is read at a time: bindings 4 and 14 both
// write ACTION_START, for set 0 and set 1.
const int32_t kInputKeyBindingActions[INPUT_KEY_BINDING_COUNT] = {
    ACTION_UP,        ACTION_DOWN,      ACTION_LEFT,      ACTION_RIGHT,  ACTION_START,  ACTION_SELECT,
    ACTION_CANCEL,    ACTION_GAME_UP,   ACTION_GAME_DOWN, ACTION_GAME_LEFT, ACTION_GAME_RIGHT,
    ACTION_GAME_A,    ACTION_GAME_B,    ACTION_GAME_C,    ACTION_START,  ACTION_UP,     ACTION_DOWN,
    ACTION_LEFT,      ACTION_RIGHT,     ACTION_CANCEL,    ACTION_MODE,   ACTION_SELECT};

// Arrows, Space, Return, Backspace; in game Z, C, X; Tab for the leaderboard mode.
const int32_t kInputDefaultKeyBindings[INPUT_KEY_BINDING_COUNT] = {121, 126, 123, 124, 57, 28, 14, 121, 126, 123, 124,
                                                                   44,  46,  45,  57,  121, 126, 123, 124, 14, 15, 28};

namespace {

// Never null, because inputSetKeyBindings swaps null for the defaults; map indexes it without a
// check.
const int32_t* g_bindings = kInputDefaultKeyBindings;

// The order in which each set's keys are read (values are summed, so it shows nowhere).
constexpr int32_t kSetKeyOrder0[] = {0, 1, 2, 3, 5, 6, 4};
constexpr int32_t kSetKeyOrder1[] = {11, 12, 13, 7, 8, 9, 10, 14};
constexpr int32_t kSetKeyOrder2[] = {15, 16, 17, 18, 21, 19, 20};

struct SetKeys {
  const int32_t* keys;
  int32_t count;
};
constexpr SetKeys kSetKeys[INPUT_ACTION_SET_COUNT] = {
    {kSetKeyOrder0, 7}, {kSetKeyOrder1, 8}, {kSetKeyOrder2, 7}};

// Counts how often a binding occurs across the three orders: 7 + 8 + 7 entries must cover the 22
// bindings once each. One left out would never act, and one listed twice would add its action
// twice.
constexpr bool setOrdersMatch() {
  int32_t seen[INPUT_KEY_BINDING_COUNT] = {};
  for (int32_t s = 0; s < INPUT_ACTION_SET_COUNT; ++s)
    for (int32_t i = 0; i < kSetKeys[s].count; ++i) {
      const int32_t k = kSetKeys[s].keys[i];
      if (k < 0 || k >= INPUT_KEY_BINDING_COUNT) return false;
      ++seen[k];
    }
  for (int32_t n : seen)
    if (n != 1) return false;
  return true;
}
static_assert(setOrdersMatch(), "every binding is read in exactly one set");

ClInputMapperMenus* g_menus = nullptr;
ClInputMapperGAMENormalGameplay* g_gameplay = nullptr;
ClInputMapperDebugCamera* g_debugCamera = nullptr;

template <typename T>
T* makeMapper() {
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(T));
  return block ? new (block) T : nullptr;
}

// Placement new built the object, so the destructor is called by hand before the block returns to
// the heap it came from. Nulling the caller's pointer makes a second destroy do nothing.
template <typename T>
void destroyMapper(T*& mapper) {
  if (!mapper) return;
  mapper->~T();
  heapFree(HEAP_SYSTEM_SLOW, mapper);
  mapper = nullptr;
}

} // namespace

void inputSetKeyBindings(const int32_t* bindings) { g_bindings = bindings ? bindings : kInputDefaultKeyBindings; }
const int32_t* inputKeyBindings() { return g_bindings; }

// [SECTION] Mappers

int32_t inputMappersCreate() {
  // Must not run again before inputMappersDestroy: the pointers would be overwritten and their
  // blocks lost. If one allocation fails, the others are undone.
  g_menus = makeMapper<ClInputMapperMenus>();
  g_gameplay = makeMapper<ClInputMapperGAMENormalGameplay>();
  g_debugCamera = makeMapper<ClInputMapperDebugCamera>();
  if (g_menus && g_gameplay && g_debugCamera) return 1;
  inputMappersDestroy();
  return 0;
}

void inputMappersDestroy() {
  destroyMapper(g_menus);
  destroyMapper(g_gameplay);
  destroyMapper(g_debugCamera);
}

ClInputMapperMenus* inputMapperMenus() { return g_menus; }
ClInputMapperGAMENormalGameplay* inputMapperGameplay() { return g_gameplay; }
ClInputMapperDebugCamera* inputMapperDebugCamera() { return g_debugCamera; }

void ClInputMapperMenus::map(int32_t slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  if (ClInputHWtoECPlatform* platform = inputPlatform()) platform->readSteamInputSlot(slot);
  // The set is shared by all slots and picks which bindings count. With the default keys and set
  // 1, key 44 down in this slot matches binding 11 and adds 1.0 to ACTION_GAME_A; in set 0 the
  // same key does nothing.
  const int32_t set = steamInputCurrentActionSet();
  if (set < 0 || set >= INPUT_ACTION_SET_COUNT) return;
  const int32_t* states = inputSlots.keyStates[slot];
  for (int32_t i = 0; i < kSetKeys[set].count; ++i) {
    const int32_t binding = kSetKeys[set].keys[i];
    const int32_t key = g_bindings[binding];
    // A profile is outside input: a key index past the block is no key at all.
    if (key < 0 || key >= INPUT_KEY_COUNT) continue;
    if (states[key] == 1) inputActionAdd(slot, kInputKeyBindingActions[binding], 1.0f);
  }
}

// Adds into one table that all slots share, so several players with this mapper on top are summed.
// A stick axis is split into two non-negative halves: a left X of -0.4 adds 0.4 to entry 0 and 0
// to entry 1.
void ClInputMapperDebugCamera::map(int32_t slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return;
  const float* c = inputSlots.controls[slot];
  const int32_t f = inputFrameIndex;
  ActionEntry* e = inputDebugCameraControls;
  e[0].frame[f] += std::fabs(std::clamp(c[CONTROL_LEFT_X], -1.0f, 0.0f));
  e[1].frame[f] += std::clamp(c[CONTROL_LEFT_X], 0.0f, 1.0f);
  e[4].frame[f] += std::clamp(c[CONTROL_LEFT_Y], 0.0f, 1.0f);
  e[5].frame[f] += std::fabs(std::clamp(c[CONTROL_LEFT_Y], -1.0f, 0.0f));
  if (c[CONTROL_DPAD_UP] > 0.5f) e[2].frame[f] += 1.0f;
  if (c[CONTROL_DPAD_DOWN] > 0.5f) e[3].frame[f] += 1.0f;
  // Both triggers share this entry, so holding the two adds 2.
  e[9].frame[f] += static_cast<float>((c[CONTROL_LEFT_TRIGGER] > 0.5f ? 1 : 0) + (c[CONTROL_RIGHT_TRIGGER] > 0.5f ? 1 : 0));
  if (c[CONTROL_LB] > 0.5f) e[10].frame[f] += 1.0f;
  if (c[CONTROL_RB] > 0.5f) e[11].frame[f] += 1.0f;
  e[6].frame[f] += 3.0f * c[CONTROL_RIGHT_X];
  e[7].frame[f] += 3.0f * c[CONTROL_RIGHT_Y];
  e[13].frame[f] += c[CONTROL_SELECT];
  // The C key (compact index 46) on the keyboard's slot.
  if (inputSlots.keyStates[0][46] == 1) e[14].frame[f] += 1.0f;
}

// [SECTION] Stacks

int32_t inputMapperPush(int32_t player, ClInputMapperBase* mapper) {
  PM_ASSERT(player >= 0 && player < INPUT_PLAYER_COUNT && mapper && "inputMapperPush: player outside 0-15 or no mapper");
  if (player < 0 || player >= INPUT_PLAYER_COUNT || !mapper) return 0;
  InputMapperStack& s = inputMapperStacks[player];
  // A caller that gets 0 here must not pop later, or it would remove somebody else's mapper.
  if (s.count >= INPUT_MAPPER_STACK_DEPTH) return 0;
  s.entries[s.count++] = mapper;
  return 1;
}

int32_t inputMapperPop(int32_t player) {
  PM_ASSERT(player >= 0 && player < INPUT_PLAYER_COUNT && "inputMapperPop: player outside 0-15");
  if (player < 0 || player >= INPUT_PLAYER_COUNT) return 0;
  InputMapperStack& s = inputMapperStacks[player];
  if (s.count <= 0) return 0;
  --s.count;
  return 1;
}

ClInputMapperBase* inputMapperTop(int32_t player) {
  if (player < 0 || player >= INPUT_PLAYER_COUNT) return nullptr;
  const InputMapperStack& s = inputMapperStacks[player];
  return s.count > 0 ? s.entries[s.count - 1] : nullptr;
}

void inputMapperClearStacks() {
  for (InputMapperStack& s : inputMapperStacks) s.count = 0;
}

void inputMapperRunAll() {
  // The player's number doubles as the slot. A mapper on top of several stacks runs once for each
  // of them.
  for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p)
    if (ClInputMapperBase* m = inputMapperTop(p)) m->map(p);
}

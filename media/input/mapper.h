// Input mappers: each of the sixteen players has a stack of mappers; once per frame the
// time step asks the top mapper of every player with a non-empty stack to map the device
// slot whose number is the player's number (inputMapperRunAll).
//
//  - ClInputMapperMenus (all front-end and in-game input): the slot's controller
//    actions (while the input tester runs, its controls of the slot), then the keyboard bindings of the current action set whose key is down
//    (state 1) in the slot's key block. Only slot 0 has key states, so keys act for
//    player 0 only.
//  - ClInputMapperGAMENormalGameplay maps nothing. ClInputMapperDebugCamera maps the
//    slot's DeviceControls into the debug-camera controls.
//  - One instance of each exists between inputInitialize and inputShutdown.
//  - The game modes push on enter and pop on exit. Main thread only.
#pragma once

#include <cstdint>

class ClInputMapperBase {
public:
  virtual ~ClInputMapperBase() = default;
  // Adds slot `slot`'s device state into its current action frame.
  virtual void map(int32_t slot) = 0;
};

class ClInputMapperMenus final : public ClInputMapperBase {
public:
  void map(int32_t slot) override;
};

class ClInputMapperGAMENormalGameplay final : public ClInputMapperBase {
public:
  void map(int32_t) override {}
};

class ClInputMapperDebugCamera final : public ClInputMapperBase {
public:
  void map(int32_t slot) override;
};

// The instances (null outside inputInitialize..inputShutdown).
ClInputMapperMenus* inputMapperMenus();
ClInputMapperGAMENormalGameplay* inputMapperGameplay();
ClInputMapperDebugCamera* inputMapperDebugCamera();

// [SECTION] Stacks

constexpr int32_t INPUT_PLAYER_COUNT = 16;
constexpr int32_t INPUT_MAPPER_STACK_DEPTH = 32;

struct InputMapperStack {
  ClInputMapperBase* entries[INPUT_MAPPER_STACK_DEPTH];
  int32_t count;
};
extern InputMapperStack inputMapperStacks[INPUT_PLAYER_COUNT];

// Pushes a mapper onto a player's stack. 1; 0 (nothing changed) for a full stack, and
// for a null mapper or a player outside 0-15 (the caller's mistake).
int32_t inputMapperPush(int32_t player, ClInputMapperBase* mapper);
// Pops a player's top mapper. 1; 0 for an empty stack or a player outside 0-15.
int32_t inputMapperPop(int32_t player);
// The top mapper of a player, or null.
ClInputMapperBase* inputMapperTop(int32_t player);
// Empties every stack.
void inputMapperClearStacks();
// The time step's mapper pass: map(p) of the top mapper of each player p = 0..15.
void inputMapperRunAll();

// [SECTION] Key bindings

// The profile's 22 key bindings, compact key indices in this order.
enum InputKeyBinding : int32_t {
  E_GSSIDIGA_MENU_UP = 0,
  E_GSSIDIGA_MENU_DOWN,
  E_GSSIDIGA_MENU_LEFT,
  E_GSSIDIGA_MENU_RIGHT,
  E_GSSIDIGA_MENU_START_BUTTON,
  E_GSSIDIGA_MENU_SELECT,
  E_GSSIDIGA_MENU_CANCEL,
  E_GSSIDIGA_IN_GAME_UP,
  E_GSSIDIGA_IN_GAME_DOWN,
  E_GSSIDIGA_IN_GAME_LEFT,
  E_GSSIDIGA_IN_GAME_RIGHT,
  E_GSSIDIGA_IN_GAME_A,
  E_GSSIDIGA_IN_GAME_B,
  E_GSSIDIGA_IN_GAME_C,
  E_GSSIDIGA_IN_GAME_PAUSE,
  E_GSSIDIGA_LEADERBOARD_UP,
  E_GSSIDIGA_LEADERBOARD_DOWN,
  E_GSSIDIGA_LEADERBOARD_LEFT,
  E_GSSIDIGA_LEADERBOARD_RIGHT,
  E_GSSIDIGA_LEADERBOARD_CANCEL,
  E_GSSIDIGA_LEADERBOARD_MODE,
  E_GSSIDIGA_LEADERBOARD_SELECT,
  INPUT_KEY_BINDING_COUNT,
};

// Per binding: its name ("E_GSSIDIGA_MENU_UP"), its action set, the action it writes
// and its default key.
extern const char* const kInputKeyBindingNames[INPUT_KEY_BINDING_COUNT];
extern const int32_t kInputKeyBindingSets[INPUT_KEY_BINDING_COUNT];
extern const int32_t kInputKeyBindingActions[INPUT_KEY_BINDING_COUNT];
extern const int32_t kInputDefaultKeyBindings[INPUT_KEY_BINDING_COUNT];

// Aims the menus mapper at 22 bindings (the live profile's); null restores the
// defaults. Not copied: the block must stay valid. A binding outside 0-144 (a damaged
// profile) is unbound.
void inputSetKeyBindings(const int32_t* bindings);
const int32_t* inputKeyBindings();

// The control-device selection: each player picks the device he plays with.
//
// The shown devices are the first four connected slots in slot order. Every row move is
// bounded by one round of the devices, and with no device at all the rows stay at 0 and
// a click only plays its sound.

#include <cstdio>

#include "frontend/screens.h"
#include "frontend/screens_internal.h"
#include "game/app/frame.h"
#include "game/host/emu_host.h"
#include "game/session/session.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "platform/input/controller_backend.h"
#include "ui/focus.h"
#include "ui/pointer.h"
#include "ui/widget.h"

// Keeps one choice per player (a row among the shown devices, the handle of the device on it and a
// lock) and drives it with the left, right, click and back callbacks. Init sets the choices up for
// the current mode; after that the tick runs deviceSelectRefresh, which repairs the choices when
// the devices changed and then sets windows, titles, images and prompts from them, so the input
// callbacks change state and leave the drawing to it. A click locks a row, and a later one copies
// the handle into gameSessionPairs. In a re-selection the players come from lostControllerPlayers,
// and the screen closes once none is lost.
DeviceChoice deviceChoices[2] = {};
// The player (0 or 1) now choosing a new device in a re-selection, -1 for none. Its range is
// checked before it indexes deviceChoices.
int32_t reselectPlayer = -1;
// The slot shown in each row when deviceSelectDevicesChanged last ran, -1 for an empty row; with
// the count below it is what the next call compares against.
int32_t rememberedDevices[DEVICE_SELECT_SHOWN_MAX] = {-1, -1, -1, -1};
int32_t rememberedDeviceCount = 0;

namespace {

// The values of selectDeviceReason handled here. With another value a move, click or back only
// plays its sound.
constexpr int32_t kModeOnePlayer = 0;
constexpr int32_t kModeTwoPlayers = 1;
constexpr int32_t kModeReselect = 2;

constexpr const char* kNeedAnotherDevice = "selectControlDeviceWindow_need_to_insert_another_device";
constexpr const char* kTitle = "select_control_device_text";
constexpr const char* kSelectText = "selectControlDeviceNavSelectText";
constexpr const char* kSelectImage = "selectControlDeviceNavSelectButtonImage";
constexpr const char* kBackText = "selectControlDeviceNavBackText";
constexpr const char* kBackImage = "selectControlDeviceNavBackTextButtonImage";

constexpr const char* kKeyOnePlayer = "select_control_device_one_player_text";
constexpr const char* kKeyTwoPlayers = "select_control_device_two_player_text";
constexpr const char* kKeyReselectOne = "select_control_device_reselect_one_player_text";
constexpr const char* kKeyReselectTwo = "select_control_device_reselect_two_player_text";
constexpr const char* kKeyNext = "select_control_device_select_next_text";
constexpr const char* kKeyLock = "select_control_device_select_lock_text";
constexpr const char* kKeyUnlock = "select_control_device_back_unlock_text";
constexpr const char* kKeyReturn = "select_control_device_back_return_text";

int32_t mode() { return selectDeviceReason; }
// Any count other than 2 is taken as one player, so loops over players() stay inside the two-entry
// arrays.
int32_t players() { return gamePlayerCount == 2 ? 2 : 1; }

// Formats with a single number leave b unused, which printf permits. A name of more than 95
// characters would be cut and no longer match its widget.
ClWidget* widgetf(const char* format, int32_t a, int32_t b = 0) {
  char name[96];
  std::snprintf(name, sizeof name, format, a, b);
  return uiFindWidget(name);
}

// Both overloads pass over a widget the layout does not have, so callers can build names for any
// device count without checking the result.
void setVisible(const char* name, int32_t on) {
  if (ClWidget* w = uiFindWidget(name)) w->setVisibleRecursively(on);
}
void setVisible(ClWidget* w, int32_t on) {
  if (w) w->setVisibleRecursively(on);
}
void setKey(const char* widget, const char* key) {
  if (ClWidget* w = uiFindWidget(widget)) w->setHashOfText("localizedID", key);
}

// The row `steps` moves away from `row` in direction dir (+1 right, -1 left) with
// wrap-around, stepping past `skip` (-1: nothing to skip). One round at most: with a
// single device the row stays.
int32_t stepRow(int32_t row, int32_t dir, int32_t skip) {
  const int32_t n = deviceSelectDeviceCount();
  if (n == 0) return 0;
  int32_t r = row;
  for (int32_t step = 0; step < n; ++step) {
    // The second "+ n" is needed because % keeps the sign: going left from row 0 with three
    // devices, -1 % 3 is -1, which becomes row 2. If row 2 is the one to skip, the next pass gives
    // row 1.
    r = ((r + dir) % n + n) % n;
    if (r != skip) return r;
  }
  // Reached only with a single device whose row is the skipped one; with two or more, a round
  // always meets another row.
  return row;
}

void movePlayer(int32_t player, int32_t dir, int32_t skip) {
  deviceSelectSetRow(player, stepRow(deviceChoices[player].row, dir, skip));
}

// Player 2 starts one step right of row 0, past player 1's row (one device: 0).
void placePlayerTwoAfterPlayerOne() {
  deviceSelectSetRow(1, 0);
  // With three devices and player 1 on row 1, the step from row 0 meets row 1, passes it and ends
  // on row 2. With two devices it wraps back to row 0.
  if (deviceSelectDeviceCount() > 1) movePlayer(1, +1, deviceChoices[0].row);
}

void unlock(int32_t player) { deviceChoices[player].locked = 0; }
void lock(int32_t player) { deviceChoices[player].locked = 1; }

// 0 stands for "no device": a row without a connected slot gives it, and the searches by handle
// never look for it.
uint64_t rowHandle(int32_t row) {
  const int32_t slot = deviceSelectSlotAt(row);
  return slot >= 0 ? inputSlots.handle[slot] : 0;
}

// Like completeReselection, clears deviceSelectActive before the switch.
void leaveFor(const char* screen) {
  deviceSelectActive = 0;
  frontEndSwitch(screen);
}

bool isTopLevelScreen(const ClWidget* switcher, const ClWidget* w) {
  if (!switcher || !w) return false;
  for (int32_t i = 0; i < switcher->switchEntries.count; ++i)
    if (switcher->switchEntries.items[i].child == w) return true;
  return false;
}

// The screen the re-selection was opened over: the newest history entry that is a
// screen of "TopLevelSwitcher" (the device screen itself passed over), at most 8 looks.
void returnToScreenBefore() {
  ClWidget* switcher = uiFindWidget("TopLevelSwitcher");
  const ClWidget* self = uiFindWidget("SelectControlDevice");
  for (int32_t looks = 0; looks < UI_SWITCH_HISTORY_SLOTS; ++looks) {
    ClWidget* newest = uiSwitchHistory[0];
    // The entry is tested before the shift below, so the screen returned to is still in slot 0
    // when switchTo runs.
    if (newest && newest != self && isTopLevelScreen(switcher, newest)) {
      switcher->switchTo(newest);
      uiPointerForgetHits();
      return;
    }
    // Drops the newest entry by moving the others one slot forward. The last slot is cleared, so a
    // full round without a match leaves the history empty and no switch is made.
    for (int32_t i = 0; i + 1 < UI_SWITCH_HISTORY_SLOTS; ++i) uiSwitchHistory[i] = uiSwitchHistory[i + 1];
    uiSwitchHistory[UI_SWITCH_HISTORY_SLOTS - 1] = nullptr;
  }
}

// When both players lost their device, player 1 chooses first.
int32_t firstLostPlayer() {
  for (int32_t p = 0; p < players(); ++p)
    if (lostControllerPlayers[p]) return p;
  return -1;
}

// Every lost player has a device again: the game (if any) goes on where it was.
void completeReselection() {
  reselectPlayer = -1;
  deviceSelectActive = 0;
  // Without a running game the menu action set chosen by the init callback stays active and only
  // the screen changes.
  if (gameSession.inGame) {
    steamInputActivateActionSet(INPUT_ACTION_SET_IN_GAME);
    emuHostResume();
    debounceFramesSet(15);
  }
  returnToScreenBefore();
}

// Widget names hold the device count and a row number from 1: with three devices, row 0 is
// selectControlDeviceWindow_3_device_1_image. The highlight follows this player while he is
// unlocked, and the 1P and 2P marks show the locked rows of both, so a second call for the other
// player replaces the highlights but sets the same marks.
void drawDevicesFor(int32_t player) {
  const int32_t n = deviceSelectDeviceCount();
  for (int32_t j = 0; j < n; ++j) {
    const int32_t slot = deviceSelectSlotAt(j);
    ClWidget* image = widgetf("selectControlDeviceWindow_%d_device_%d_image", n, j + 1);
    ClWidget* highlight = widgetf("selectControlDeviceWindow_%d_device_%d_image_HL", n, j + 1);
    const char* texture = deviceSelectImageName(slot);
    if (texture) {
      if (image) {
        image->setVisible(1);
        image->setString("textureName", texture);
      }
      setVisible(highlight, !deviceChoices[player].locked && deviceChoices[player].row == j);
    } else {
      setVisible(image, 0);
      setVisible(highlight, 0);
    }
    setVisible(widgetf("selectControlDeviceWindow_%d_device_%d_image_1P", n, j + 1),
               deviceChoices[0].locked && deviceChoices[0].row == j);
    setVisible(widgetf("selectControlDeviceWindow_%d_device_%d_image_2P", n, j + 1),
               deviceChoices[1].locked && deviceChoices[1].row == j);
  }
}

// A null backKey leaves the back text as it was, which is enough while that prompt is hidden.
void setPrompts(bool showBack, const char* selectKey, const char* backKey) {
  setVisible(kSelectText, 1);
  setVisible(kSelectImage, 1);
  setVisible(kBackText, showBack);
  setVisible(kBackImage, showBack);
  setKey(kSelectText, selectKey);
  if (backKey) setKey(kBackText, backKey);
}

} // namespace

// [SECTION] Devices

int32_t deviceSelectDeviceCount() {
  int32_t n = 0;
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT && n < DEVICE_SELECT_SHOWN_MAX; ++slot)
    if (inputSlots.type[slot] != INPUT_SLOT_NONE) ++n;
  return n;
}

// Counts connected slots up to the row: with only slots 1 and 3 in use, row 0 is slot 1, row 1 is
// slot 3 and row 2 gives -1. Rows shift when an earlier slot fills or empties, which is why a
// choice also keeps a handle.
int32_t deviceSelectSlotAt(int32_t row) {
  if (row < 0 || row >= DEVICE_SELECT_SHOWN_MAX) return -1;
  int32_t n = 0;
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot) {
    if (inputSlots.type[slot] == INPUT_SLOT_NONE) continue;
    if (n == row) return slot;
    ++n;
  }
  return -1;
}

// Null tells drawDevicesFor to hide the row's image and highlight. A controller slot whose handle
// is 0 gets it too.
const char* deviceSelectImageName(int32_t slot) {
  if (slot < 0 || slot >= INPUT_SLOT_COUNT) return nullptr;
  if (inputSlots.type[slot] == INPUT_SLOT_KEYBOARD) return "controller-config-keyboard";
  if (inputSlots.type[slot] != INPUT_SLOT_CONTROLLER || inputSlots.handle[slot] == 0) return nullptr;
  switch (steamInputGetInputType(slot)) {
  case CONTROLLER_INPUT_TYPE_UNKNOWN:
  case CONTROLLER_INPUT_TYPE_XBOXONE:
  case CONTROLLER_INPUT_TYPE_GENERIC: return "controller-config-controller-xboxone";
  case 1: return "cropped-controller-config-controller"; // the store's own controller
  case CONTROLLER_INPUT_TYPE_XBOX360: return "controller-config-controller-x360";
  case CONTROLLER_INPUT_TYPE_PS4: return "controller-config-controller-ps4";
  case CONTROLLER_INPUT_TYPE_SWITCH_PRO: return "controller-config-controller-switch-pro";
  case CONTROLLER_INPUT_TYPE_PS3: return "controller-config-controller-ps3";
  default: return "";
  }
}

// Row and handle are set together, so the device can be found again after the rows shift. Callers
// pass a row below the device count; one past it would store handle 0.
void deviceSelectSetRow(int32_t player, int32_t row) {
  if (player < 0 || player > 1) return;
  if (deviceSelectDeviceCount() == 0) row = 0;
  deviceChoices[player].row = row;
  deviceChoices[player].handle = rowHandle(row);
}

// Reports a change once: the call stores the present rows as the new baseline, so calling it again
// with the same slots returns false.
bool deviceSelectDevicesChanged() {
  int32_t now[DEVICE_SELECT_SHOWN_MAX] = {-1, -1, -1, -1};
  const int32_t count = deviceSelectDeviceCount();
  for (int32_t j = 0; j < count; ++j) now[j] = deviceSelectSlotAt(j);
  bool changed = count != rememberedDeviceCount;
  for (int32_t j = 0; j < DEVICE_SELECT_SHOWN_MAX; ++j) {
    // The loop must not stop at the first difference, since the remaining rows still have to be
    // stored.
    changed = changed || now[j] != rememberedDevices[j];
    rememberedDevices[j] = now[j];
  }
  rememberedDeviceCount = count;
  return changed;
}

// Follows the device, not the row: when an earlier slot empties, a device on row 2 is found on row
// 1 and the choice moves along with its lock kept. If the device is not found the choice is left
// alone, and the caller decides what to reset.
bool deviceSelectFindPlayerDevice(int32_t player) {
  if (player < 0 || player > 1) return false;
  const uint64_t handle = deviceChoices[player].handle;
  if (handle == 0) return false;
  const int32_t n = deviceSelectDeviceCount();
  for (int32_t j = 0; j < n; ++j) {
    if (rowHandle(j) == handle) {
      deviceChoices[player].row = j;
      return true;
    }
  }
  return false;
}

// Returns false while a player is still lost. Lost players are unlocked and given a starting row;
// the others go back to the device whose handle gameSessionPairs holds and are locked on it.
bool deviceSelectReassign() {
  bool complete = true;
  const int32_t n = deviceSelectDeviceCount();
  for (int32_t p = 0; p < players(); ++p) {
    if (lostControllerPlayers[p]) {
      unlock(p);
      deviceSelectSetRow(p, 0);
      const int32_t other = 1 - p;
      // The step right from row 0 passes the other player's row. With two devices, the other on
      // row 0 gives row 1, and the other on row 1 wraps back to row 0.
      const int32_t skip = players() == 2 && n > 1 ? deviceChoices[other].row : -1;
      movePlayer(p, +1, skip);
      complete = false;
      continue;
    }
    if (mode() == kModeReselect) lock(p);
    else if (mode() == kModeOnePlayer && p == 1) unlock(1);
    const uint64_t handle = p == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle;
    // A player whose stored handle is 0 or not among the shown devices keeps the row he had.
    for (int32_t j = 0; handle != 0 && j < n; ++j) {
      if (rowHandle(j) == handle) {
        deviceSelectSetRow(p, j);
        lock(p);
        break;
      }
    }
  }
  return complete;
}

// Depends on locks and the device count, not on rows; onMove uses the answer only to pick its
// sound. With two devices and one locked by the other player, a step wraps round to the same row,
// so there is nowhere to go.
bool deviceSelectCanMove() {
  const int32_t n = deviceSelectDeviceCount();
  const bool l1 = deviceChoices[0].locked != 0;
  const bool l2 = deviceChoices[1].locked != 0;
  switch (mode()) {
  case kModeOnePlayer: return !l1 && n > 1;
  case kModeTwoPlayers:
    if (!l1 && !l2) return true;
    if (l1 != l2) return n != 2;
    return false;
  case kModeReselect: {
    if (reselectPlayer < 0 || reselectPlayer > 1) return false;
    if (deviceChoices[reselectPlayer].locked || n <= 1) return false;
    const int32_t other = 1 - reselectPlayer;
    if (other >= players() || !deviceChoices[other].locked) return true;
    return n != 2;
  }
  default: return false;
  }
}

// The choices are put right first, because every later step draws from their rows and locks.
void deviceSelectRefresh() {
  const int32_t m = mode();
  // 1. Players whose device went away.
  if (deviceSelectDevicesChanged()) {
    if (m == kModeOnePlayer) {
      if (!deviceSelectFindPlayerDevice(0)) {
        unlock(0);
        deviceSelectSetRow(0, 0);
      }
    } else if (m == kModeTwoPlayers) {
      for (int32_t p = 0; p < 2; ++p) {
        if (deviceSelectFindPlayerDevice(p)) continue;
        unlock(p);
        deviceSelectSetRow(p, 0);
        // Player 2 chooses after player 1, so his lock goes too when player 1 has to choose again.
        // His row is kept if his own device is still found.
        if (p == 0) unlock(1);
      }
    } else if (m == kModeReselect) {
      for (int32_t p = 0; p < players(); ++p) {
        if (deviceSelectFindPlayerDevice(p)) continue;
        unlock(p);
        deviceSelectSetRow(p, 0);
      }
      // A reset to row 0 can put both players on one row. The one moved to row 1 is player 1 if
      // only he is still choosing, otherwise player 2.
      if (players() == 2 && deviceSelectDeviceCount() == 2 && deviceChoices[0].row == 0 && deviceChoices[1].row == 0) {
        const int32_t mover = !deviceChoices[0].locked && deviceChoices[1].locked ? 0 : 1;
        deviceSelectSetRow(mover, 1);
      }
    }
  }
  const int32_t n = deviceSelectDeviceCount();
  // 2. Two players need two devices.
  if (m == kModeTwoPlayers && n == 1) {
    leaveFor("MainMenu");
    return;
  }
  // 3. Waiting for a second device.
  if ((m == kModeTwoPlayers || m == kModeReselect) && players() == 2 && n == 1) {
    setVisible(kNeedAnotherDevice, 1);
    for (int32_t v = 0; v <= DEVICE_SELECT_SHOWN_MAX; ++v) setVisible(widgetf("selectControlDeviceWindow_%d_devices", v), 0);
    setVisible(kSelectText, 0);
    setVisible(kSelectImage, 0);
    setVisible(kBackText, 0);
    setVisible(kBackImage, 0);
    return;
  }
  // 4. The window for this many devices.
  setVisible(kNeedAnotherDevice, 0);
  // Goes through every count from 0 up, so the window for the previous number of devices is hidden
  // when that number changes.
  for (int32_t v = 0; v <= DEVICE_SELECT_SHOWN_MAX; ++v)
    setVisible(widgetf("selectControlDeviceWindow_%d_devices", v), v == n);
  // 5, 6. Title and devices.
  const bool l1 = deviceChoices[0].locked != 0;
  const bool l2 = deviceChoices[1].locked != 0;
  if (m == kModeOnePlayer) {
    setKey(kTitle, kKeyOnePlayer);
    drawDevicesFor(0);
  } else if (m == kModeTwoPlayers) {
    setKey(kTitle, l1 ? kKeyTwoPlayers : kKeyOnePlayer);
    drawDevicesFor(0);
    // Player 1 is locked here, so the call above lit no highlight for him and this one adds player
    // 2's.
    if (l1) drawDevicesFor(1);
  } else if (m == kModeReselect && reselectPlayer >= 0 && reselectPlayer <= 1) {
    const int32_t rp = reselectPlayer;
    setKey(kTitle, rp == 1 ? kKeyReselectTwo : kKeyReselectOne);
    drawDevicesFor(rp);
    const int32_t other = 1 - rp;
    if (other < players() && deviceChoices[other].locked) {
      const int32_t j = deviceChoices[other].row;
      char marker[96];
      std::snprintf(marker, sizeof marker, "selectControlDeviceWindow_%d_device_%d_image_%s", n, j + 1,
                    other == 1 ? "2P" : "1P");
      setVisible(marker, 1);
      std::snprintf(marker, sizeof marker, "selectControlDeviceWindow_%d_device_%d_image_%s", n, j + 1,
                    other == 1 ? "1P" : "2P");
      setVisible(marker, 0);
      std::snprintf(marker, sizeof marker, "selectControlDeviceWindow_%d_device_%d_image_HL", n, j + 1);
      // The other player's row keeps its highlight only while the choosing player stands on it
      // unlocked.
      if (j != deviceChoices[rp].row || deviceChoices[rp].locked) setVisible(marker, 0);
    }
  }
  // 7. Prompts.
  if (n == 0) {
    setVisible(kSelectText, 0);
    setVisible(kSelectImage, 0);
    setVisible(kBackText, 0);
    setVisible(kBackImage, 0);
    return;
  }
  // The prompts must agree with the click and back callbacks: unlocked, select locks and back
  // returns to the menu; locked, select goes on and back unlocks.
  if (m == kModeOnePlayer) setPrompts(true, l1 ? kKeyNext : kKeyLock, l1 ? kKeyUnlock : kKeyReturn);
  else if (m == kModeTwoPlayers) {
    if (!l1) setPrompts(true, kKeyLock, kKeyReturn);
    else if (l2) setPrompts(true, kKeyNext, kKeyUnlock);
    else setPrompts(true, kKeyLock, kKeyUnlock);
  } else if (m == kModeReselect) {
    // Back is offered only after the lock, since in this mode all it does is take the lock back.
    const bool locked = reselectPlayer >= 0 && reselectPlayer <= 1 && deviceChoices[reselectPlayer].locked;
    if (locked) setPrompts(true, kKeyNext, kKeyUnlock);
    else setPrompts(false, kKeyLock, nullptr);
  }
}

// [SECTION] Callbacks

void systemInitSelectControlDevice(ClWidget*, const UiEventCall*) {
  frontEndStopInstance(frontEndMusic());
  steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
  // The result is dropped because the call is made for its baseline: devices connected before the
  // screen opened then do not count as a change in the refresh below.
  deviceSelectDevicesChanged();
  deviceSelectActive = 1;
  if (mode() == kModeReselect) {
    setVisible(kBackText, 0);
    setVisible(kBackImage, 0);
    const int32_t lost = firstLostPlayer();
    if (lost >= 0) reselectPlayer = lost;
    deviceSelectReassign();
  } else {
    setVisible(kBackText, 1);
    setVisible(kBackImage, 1);
    // A normal selection starts afresh, while the branch above keeps the choices, as it needs the
    // row of a player who still has his device.
    deviceChoices[0] = DeviceChoice{};
    deviceChoices[1] = DeviceChoice{};
    // Each choice names the device under it from the start: a device arriving later does
    // not take a player who has not moved off his row.
    deviceSelectSetRow(0, 0);
    deviceSelectSetRow(1, 0);
    reselectPlayer = -1;
  }
  deviceSelectRefresh();
}

void systemTickSelectControlDevice(ClWidget*, const UiEventCall*) {
  // A re-selection with nobody left to re-select is complete.
  if (mode() == kModeReselect && deviceSelectActive && firstLostPlayer() < 0 &&
      (reselectPlayer < 0 || !lostControllerPlayers[reselectPlayer])) {
    completeReselection();
    return;
  }
  deviceSelectRefresh();
}

namespace {

void onMove(int32_t dir) {
  const int32_t n = deviceSelectDeviceCount();
  switch (mode()) {
  case kModeOnePlayer:
    if (!deviceChoices[0].locked) movePlayer(0, dir, -1);
    break;
  case kModeTwoPlayers:
    // Player 2 moves only once player 1 is locked, and passes player 1's row if there is another
    // one to go to.
    if (!deviceChoices[0].locked) movePlayer(0, dir, -1);
    else if (!deviceChoices[1].locked) movePlayer(1, dir, n > 1 ? deviceChoices[0].row : -1);
    break;
  case kModeReselect: {
    const int32_t rp = reselectPlayer;
    if (rp < 0 || rp > 1 || deviceChoices[rp].locked) break;
    const int32_t other = 1 - rp;
    const bool skipOther = other < players() && deviceChoices[other].locked && n >= 2;
    movePlayer(rp, dir, skipOther ? deviceChoices[other].row : -1);
    break;
  }
  default: break;
  }
  frontEndSound(deviceSelectCanMove() ? FRONTEND_SOUND_MOVE : FRONTEND_SOUND_CANCEL);
}

} // namespace

void systemOnLeftSelectControlDevice(ClWidget*, const UiEventCall*) { onMove(-1); }
void systemOnRightSelectControlDevice(ClWidget*, const UiEventCall*) { onMove(+1); }

// Each player locks with one click, and one more confirms. For two players the first click locks
// player 1 and places player 2, the second locks player 2, and the third stores both handles and
// leaves. Nothing reaches gameSessionPairs before the confirming click, so backing out earlier
// keeps the old pairing.
void systemOnClickSelectControlDevice(ClWidget*, const UiEventCall*) {
  frontEndSound(FRONTEND_SOUND_SELECT);
  const int32_t m = mode();
  if (m == kModeReselect) {
    const int32_t rp = reselectPlayer;
    if (rp < 0 || rp > 1) {
      completeReselection();
      return;
    }
    if (deviceSelectDeviceCount() == 0) return;
    if (!deviceChoices[rp].locked) {
      lock(rp);
      return;
    }
    (rp == 0 ? gameSessionPairs.player1ControllerHandle : gameSessionPairs.player2ControllerHandle) =
        rowHandle(deviceChoices[rp].row);
    // The new handle and the cleared flag must be in place before deviceSelectReassign reads them;
    // with the flag still set it would unlock this player again. If the other player is lost as
    // well, it returns false and he becomes the one choosing.
    reselectPlayer = -1;
    lostControllerPlayers[rp] = 0;
    if (deviceSelectReassign()) completeReselection();
    else reselectPlayer = firstLostPlayer();
    return;
  }
  if (deviceSelectDeviceCount() == 0) return;
  if (m == kModeOnePlayer) {
    if (!deviceChoices[0].locked) {
      lock(0);
      return;
    }
    gameSessionPairs.player1ControllerHandle = rowHandle(deviceChoices[0].row);
    leaveFor("SelectCharacters");
  } else if (m == kModeTwoPlayers) {
    if (!deviceChoices[0].locked) {
      lock(0);
      unlock(1);
      placePlayerTwoAfterPlayerOne();
    } else if (deviceChoices[1].locked) {
      gameSessionPairs.player1ControllerHandle = rowHandle(deviceChoices[0].row);
      gameSessionPairs.player2ControllerHandle = rowHandle(deviceChoices[1].row);
      leaveFor("SelectCharacters");
    } else {
      lock(1);
    }
  }
}

// Takes back one step of the click callback. With two players both locked, player 2 is freed and
// placed anew past player 1; with only player 1 locked, he is freed; with neither, the main menu
// opens.
void systemOnBackSelectControlDevice(ClWidget*, const UiEventCall*) {
  frontEndSound(FRONTEND_SOUND_CANCEL);
  switch (mode()) {
  case kModeOnePlayer:
    if (deviceChoices[0].locked) unlock(0);
    else leaveFor("MainMenu");
    break;
  case kModeTwoPlayers:
    if (deviceChoices[0].locked && !deviceChoices[1].locked) unlock(0);
    else if (deviceChoices[0].locked && deviceChoices[1].locked) {
      unlock(1);
      placePlayerTwoAfterPlayerOne();
    } else leaveFor("MainMenu");
    break;
  case kModeReselect:
    // There is no way back from a re-selection.
    if (reselectPlayer >= 0 && reselectPlayer <= 1) unlock(reselectPlayer);
    break;
  default: break;
  }
}

// Control-device selection over devices given to slots: what the screen shows (windows,
// images, highlights, markers, title and prompt keys), the sounds, and where it leads.
#include "tests/frontend/frontend_fixture.h"

namespace {

using fetest::kKeyboardHandle;
using fetest::kPadA;
using fetest::kPadB;
using fetest::kPadC;

// Drives the control-device screen by calling its callbacks directly and then reading widget
// values, recorded sounds, deviceChoices and the stored controller handles. A test plugs devices
// into slots, opens the screen through open() or sets up a re-selection by hand, then alternates
// clicks, moves and ticks. For a player with a device, a click first locks his choice; a further
// click with all choices locked stores the handles and leaves the screen. Rows in deviceChoices
// count the shown devices from zero, while widget names count windows by number of devices and
// positions from one.
class DeviceSelect : public fetest::FrontEndTest {
protected:
  // Opens the screen in `mode` for `players` as the main menu does.
  void open(int32_t players, int32_t mode) {
    call(systemMainMenuSetNumPlayers, {intArg(players)});
    // The handler must switch the screen before the set-up below runs. A failed assertion here
    // ends only open(), not the test that called it.
    call(systemMainMenuHandleSwitchToControlDeviceSelection, {intArg(mode)});
    ASSERT_EQ(shown(), "SelectControlDevice");
    call(systemInitSelectControlDevice);
    // Drops the sounds of the opening, so each test compares only the sounds of its own input.
    takeSounds();
  }
  static int32_t key(const char* widget) { return w(widget)->getIntOr("localizedID", 0); }
  // For example devName(2, 1, "image_1P") gives selectControlDeviceWindow_2_device_1_image_1P: the
  // window for two devices, its first position, which is row 0.
  static std::string devName(int32_t n, int32_t j, const char* suffix) {
    return "selectControlDeviceWindow_" + std::to_string(n) + "_device_" + std::to_string(j) + "_" + suffix;
  }
  static int32_t vis(int32_t n, int32_t j, const char* suffix) { return visible(devName(n, j, suffix).c_str()); }
  static std::string texture(int32_t n, int32_t j) { return str(devName(n, j, "image").c_str(), "textureName"); }
  void left() { call(systemOnLeftSelectControlDevice); }
  void right() { call(systemOnRightSelectControlDevice); }
  void click() { call(systemOnClickSelectControlDevice); }
  void back() { call(systemOnBackSelectControlDevice); }
  void tick() { call(systemTickSelectControlDevice); }
  using Sounds = std::vector<std::string>;
};

TEST_F(DeviceSelect, OnePlayerOneDeviceCannotMoveAndLocksTheKeyboard) {
  plugKeyboard(0);
  open(1, 0);
  EXPECT_EQ(visible("selectControlDeviceWindow_1_devices"), 1);
  EXPECT_EQ(visible("selectControlDeviceWindow_2_devices"), 0);
  EXPECT_EQ(texture(1, 1), "controller-config-keyboard");
  EXPECT_EQ(vis(1, 1, "image_HL"), 1);
  EXPECT_EQ(key("select_control_device_text"), nameHash("select_control_device_one_player_text"));
  EXPECT_EQ(key("selectControlDeviceNavSelectText"), nameHash("select_control_device_select_lock_text"));
  EXPECT_EQ(key("selectControlDeviceNavBackText"), nameHash("select_control_device_back_return_text"));
  // With a single device there is no other row, so each direction gives the refusal sound and
  // leaves the row alone.
  left();
  right();
  EXPECT_EQ(takeSounds(), (Sounds{"UICancel", "UICancel"}));
  EXPECT_EQ(deviceChoices[0].row, 0);
  click();
  tick();
  EXPECT_EQ(deviceChoices[0].locked, 1);
  EXPECT_EQ(vis(1, 1, "image_1P"), 1);
  EXPECT_EQ(vis(1, 1, "image_HL"), 0);
  EXPECT_EQ(key("selectControlDeviceNavSelectText"), nameHash("select_control_device_select_next_text"));
  EXPECT_EQ(key("selectControlDeviceNavBackText"), nameHash("select_control_device_back_unlock_text"));
  // The only player is locked, so this second click confirms instead of locking.
  click();
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, kKeyboardHandle) << "the keyboard slot's own handle";
  EXPECT_EQ(deviceSelectActive, 0);
  EXPECT_EQ(shown(), "SelectCharacters");
  EXPECT_EQ(gamePlayerInputSlot(0), 0) << "the character select finds the keyboard player";
}

TEST_F(DeviceSelect, TwoPlayersTwoDevicesAndBackAfterBothLocked) {
  plugKeyboard(0);
  plugPad(3, kPadA);
  open(2, 1);
  EXPECT_EQ(key("select_control_device_text"), nameHash("select_control_device_one_player_text"));
  click(); // player 1 locks the keyboard
  tick();
  EXPECT_EQ(deviceChoices[1].row, 1) << "player 2 starts on the other device";
  EXPECT_EQ(key("select_control_device_text"), nameHash("select_control_device_two_player_text"));
  EXPECT_EQ(vis(2, 2, "image_HL"), 1);
  takeSounds();
  // Row 0 is locked by player 1 and row 1 is the player's own, so neither direction has a free
  // row.
  left();
  right();
  EXPECT_EQ(takeSounds(), (Sounds{"UICancel", "UICancel"}));
  EXPECT_EQ(deviceChoices[1].row, 1);
  click(); // player 2 locks the pad
  tick();
  EXPECT_EQ(vis(2, 1, "image_1P"), 1);
  EXPECT_EQ(vis(2, 2, "image_2P"), 1);
  // Back with both locked releases the last player to lock and keeps his row, so he can lock the
  // same pad again.
  back();
  tick();
  EXPECT_EQ(deviceChoices[0].locked, 1) << "only player 2 is unlocked";
  EXPECT_EQ(deviceChoices[1].locked, 0);
  EXPECT_EQ(deviceChoices[1].row, 1);
  EXPECT_EQ(shown(), "SelectControlDevice");
  // The first click locks player 2 again, the second confirms both choices.
  click();
  click();
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, kKeyboardHandle);
  EXPECT_EQ(gameSessionPairs.player2ControllerHandle, kPadA);
  EXPECT_EQ(shown(), "SelectCharacters");
  back();
}

TEST_F(DeviceSelect, FiveDevicesShowFourAndRowsWrapOverThem) {
  plugKeyboard(0);
  // The pads get handles 0x101 to 0x104 in slots 1 to 4. With the keyboard in slot 0 that makes
  // five devices, and the last pad gets no row.
  for (int32_t s = 1; s <= 4; ++s) plugPad(s, 0x100 + s);
  open(1, 0);
  EXPECT_EQ(visible("selectControlDeviceWindow_4_devices"), 1);
  // The row goes 0, 1, 2, 3, 0; a fifth row would have left it at 4.
  for (int32_t i = 0; i < 4; ++i) right();
  EXPECT_EQ(deviceChoices[0].row, 0) << "four steps right come back round";
  left();
  EXPECT_EQ(deviceChoices[0].row, 3);
  EXPECT_EQ(takeSounds().back(), "UIMove");
  click();
  click();
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, 0x103u) << "the fourth shown device, slot 3";
}

TEST_F(DeviceSelect, NoDeviceKeepsRowsAtZeroAndAClickOnlySounds) {
  open(1, 0);
  EXPECT_EQ(visible("selectControlDeviceWindow_0_devices"), 1);
  EXPECT_EQ(visible("selectControlDeviceNavSelectText"), 0);
  EXPECT_EQ(visible("selectControlDeviceNavBackText"), 0);
  left();
  right();
  click();
  // With a device, two clicks would lock and confirm. Here neither changes the lock, the screen or
  // the stored handle.
  click();
  EXPECT_EQ(takeSounds(), (Sounds{"UICancel", "UICancel", "UISelect", "UISelect"}));
  EXPECT_EQ(deviceChoices[0].row, 0);
  EXPECT_EQ(deviceChoices[0].locked, 0);
  EXPECT_EQ(shown(), "SelectControlDevice");
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, 0u);
  // The same holds for two players: player 1 has nothing to lock, and player 2's row stays at
  // zero.
  open(2, 1);
  click();
  right();
  EXPECT_EQ(deviceChoices[1].row, 0);
}

TEST_F(DeviceSelect, APadVanishingWhileLockedUnlocksItsPlayers) {
  plugKeyboard(0);
  plugPad(2, kPadA);
  plugPad(4, kPadB);
  open(2, 1);
  // The rows are keyboard 0, slot 2's pad 1 and slot 4's pad 2, so one step right reaches kPadA.
  right(); // player 1 on the first pad
  click();
  click(); // player 2 locks the second pad
  ASSERT_EQ(deviceChoices[0].locked + deviceChoices[1].locked, 2);
  // This takes player 1's pad. The keyboard and kPadB remain, enough for two players, so the
  // screen stays and player 1 falls back to row 0.
  unplug(2);
  tick();
  EXPECT_EQ(deviceChoices[0].locked, 0);
  EXPECT_EQ(deviceChoices[1].locked, 0) << "player 1 losing his device unlocks player 2";
  EXPECT_EQ(deviceChoices[0].row, 0);
  EXPECT_EQ(visible("selectControlDeviceWindow_2_devices"), 1);
  unplug(4);
  tick();
  EXPECT_EQ(shown(), "MainMenu") << "two players need two devices";
  EXPECT_EQ(deviceSelectActive, 0);
}

TEST_F(DeviceSelect, ADeviceArrivingDoesNotMoveAPlayerWhoHasNotMoved) {
  plugPad(3, kPadA);
  open(1, 0);
  click();
  // The keyboard in slot 0 pushes the pad in slot 3 from row 0 to row 1. The row has to change for
  // the player to keep the same device.
  plugKeyboard(0); // comes first in slot order
  tick();
  EXPECT_EQ(deviceChoices[0].locked, 1);
  EXPECT_EQ(deviceChoices[0].row, 1) << "the choice follows its pad";
  // The lock survived the new arrival, so one click is enough to confirm.
  click();
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, kPadA);
}

TEST_F(DeviceSelect, ImageNamesByDevice) {
  plugKeyboard(0);
  plugPad(1, kPadA);
  // Only the type is set for these two slots, and neither gets an image name.
  inputSlots.type[2] = INPUT_SLOT_CONTROLLER; // a controller slot without a handle
  inputSlots.type[3] = INPUT_SLOT_TYPE4;
  EXPECT_STREQ(deviceSelectImageName(0), "controller-config-keyboard");
  EXPECT_STREQ(deviceSelectImageName(1), "controller-config-controller-xboxone") << "not identified";
  EXPECT_EQ(deviceSelectImageName(2), nullptr);
  EXPECT_EQ(deviceSelectImageName(3), nullptr);
  EXPECT_EQ(deviceSelectImageName(-1), nullptr);
  EXPECT_EQ(deviceSelectImageName(16), nullptr);
  open(1, 0);
  EXPECT_EQ(vis(4, 3, "image"), 0);
  EXPECT_EQ(vis(4, 3, "image_HL"), 0);
}

TEST_F(DeviceSelect, ReselectionKeepsTheOtherPlayerAndBackNeverLeaves) {
  plugKeyboard(0);
  plugPad(2, kPadA);
  gamePlayerCount = 2;
  gameSessionPairs.player1ControllerHandle = kKeyboardHandle;
  gameSessionPairs.player2ControllerHandle = 0; // lost
  lostControllerPlayers[1] = 1;
  // InGame goes up first so that uiSwitchAndRemember has a screen to come back to; the end of the
  // test expects it again.
  uiSwitchTopLevel("InGame");
  // Reason 2 marks a re-selection, and it is set before the set-up runs.
  selectDeviceReason = 2;
  uiSwitchAndRemember(uiFindWidget("TopLevelSwitcher"), uiFindWidget("SelectControlDevice"));
  call(systemInitSelectControlDevice);
  tick();
  EXPECT_EQ(reselectPlayer, 1);
  // Player 1's stored handle still belongs to the keyboard slot, so he is locked without a click.
  EXPECT_EQ(deviceChoices[0].locked, 1);
  EXPECT_EQ(deviceChoices[1].row, 1) << "past the keyboard player's row";
  EXPECT_EQ(key("select_control_device_text"), nameHash("select_control_device_reselect_two_player_text"));
  EXPECT_EQ(visible("selectControlDeviceNavBackText"), 0);
  EXPECT_EQ(vis(2, 1, "image_1P"), 1);
  takeSounds();
  right();
  EXPECT_EQ(takeSounds(), (Sounds{"UICancel"})) << "two devices, the other locked: nowhere to go";
  // During a re-selection back has nowhere to lead: its prompt is hidden and the screen stays up.
  back();
  tick();
  EXPECT_EQ(shown(), "SelectControlDevice");
  // One click locks player 2's pad; the next stores its handle, clears his lost flag and returns
  // to the remembered screen.
  click();
  click();
  EXPECT_EQ(gameSessionPairs.player2ControllerHandle, kPadA);
  EXPECT_EQ(lostControllerPlayers[1], 0);
  EXPECT_EQ(deviceSelectActive, 0);
  EXPECT_EQ(shown(), "InGame");
}

TEST_F(DeviceSelect, ReselectionWithNobodyToReselectCompletesAtOnce) {
  plugKeyboard(0);
  gamePlayerCount = 1;
  gameSessionPairs.player1ControllerHandle = kKeyboardHandle;
  uiSwitchTopLevel("Pause");
  selectDeviceReason = 2;
  uiSwitchAndRemember(uiFindWidget("TopLevelSwitcher"), uiFindWidget("SelectControlDevice"));
  call(systemInitSelectControlDevice);
  // Player 1's handle matches a connected device and no lost flag is set, so the set-up finds
  // nobody and the first tick closes the screen.
  EXPECT_EQ(reselectPlayer, -1);
  tick();
  EXPECT_EQ(shown(), "Pause");
  EXPECT_EQ(deviceSelectActive, 0);
  // reselectPlayer is still -1, which would index before the start of deviceChoices. No
  // expectation follows; the call only has to return.
  click(); // a click with nobody to re-select reads no choice
}

} // namespace

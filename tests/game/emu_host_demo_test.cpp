// The emulator host with the demo cartridge, as a game runs it: the ROM and the start
// states from a test package through the session data, input over scripted devices (a
// keyboard and pads) with every player's menus mapper, the in-game action set, and the
// audio engine's null sink pulled against a 60 Hz host clock. The mailbox (0xFF0100)
// shows what the 68000 read.
//
// Covered: starting twice, a missing ROM, pause and resume; a held action reaching the
// 68000 in the same frame and moving slot 0; debounce; which pad a player drives; Start
// never pressed; the keyboard player through the live profile's bindings; 60 seconds of
// sound; the PAL build against the 60 Hz clock.
#include "tests/game/emu_host_fixture.h"

#include <memory>
#include <set>

#include "content/cartridge/mailbox.h"
#include "game/profile/profile.h"
#include "game/zv_ram.h"
#include "media/input/controllers.h"
#include "media/input/input_internal.h"
#include "media/input/keyboard.h"
#include "media/input/mapper.h"
#include "platform/input/input_script.h"

namespace {

using hosttest::rms;
using hosttest::SimulatedOutput;

constexpr uint64_t kPad1 = 0x11; // the scripted controllers' handles
constexpr uint64_t kPad2 = 0x22;
constexpr uint8_t kRightBit = 0x08; // mailbox pad bits, as emuPadButtonBits
constexpr uint8_t kStartBit = 0x80;

uint32_t mailByte(uint32_t field) { return emu::emuGetWorkRam()[((MB_BASE + field) & 0xFFFF) ^ 1]; }
uint32_t mailWord(uint32_t field) {
  const uint8_t* ram = emu::emuGetWorkRam() + ((MB_BASE + field) & 0xFFFF);
  return uint32_t(ram[0] | ram[1] << 8);
}
int32_t slotX(uint32_t slot) { return zv::zvRamObject(emu::emuGetWorkRam(), slot, zv::ZV_OBJ_X); }

class DemoHost : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(package_.open("emu-host-demo"));
    ASSERT_EQ(settingsInit(), 1);
    previousFatal_ = platformSetFatalHook(hosttest::quietFatal);
    std::vector<ArchiveWriterItem> items;
    for (auto [name, path] : {std::pair{"ROMs\\pellmora_demo.bin", PELLMORA_DEMO_ROM},
                              {"ROMs\\pellmora_demo_pal.bin", PELLMORA_DEMO_ROM_PAL},
                              {"ROMs\\E58TT983D", PELLMORA_START_STATE_1P},
                              {"ROMs\\FJDKWI834JK2F2", PELLMORA_START_STATE_2P}}) {
      items.push_back(testsupport::packageItem(name, testsupport::readFileBytes(path)));
      ASSERT_GT(items.back().content.size(), 0x200u) << path << " was not built";
    }
    ASSERT_NO_FATAL_FAILURE(package_.mount(items));
    audioManagerSetSinkChoice(hosttest::manualNullSink);
    audioManagerResetFocus();
    ASSERT_EQ(ClAudioManager::initialize(), 1);
    ASSERT_EQ(profileCreateDefault(), 1);
    gameSessionAttachProfile(userProfile);
    gameLoadSessionData();
    emuHostSoundVolume = 1.0f;
    gameplayClock.dt = 1.0f / 60.0f;
    ASSERT_EQ(emuHostInit(), 1);
  }

  void TearDown() override {
    emuHostShutdown();
    gameReleaseSessionData();
    gameSessionAttachProfile(nullptr);
    gameSessionPairs = GameSessionPairs{};
    profileFree();
    if (inputIsReady()) inputShutdown();
    inputMapperClearStacks();
    inputInstallBackends(nullptr, nullptr);
    inputSetCurrentActionSet(INPUT_ACTION_SET_MENU);
    devices_.reset();
    ClAudioManager::shutdown();
    audioManagerSetSinkChoice(nullptr);
    audioManagerResetFocus();
    platformSetFatalHook(previousFatal_);
    settingsShutdown();
    package_.close();
  }

  // Input over scripted devices playing `script` (frame 0 is the first frame()), every
  // player's menus mapper pushed as the front end does, the in-game action set.
  void startInput(const std::string& script) {
    std::string error;
    ASSERT_TRUE(script_.parse(script.data(), script.size(), "demo.script", false, &error)) << error;
    devices_ = std::make_unique<ClScriptedInput>(&script_);
    inputInstallBackends(devices_->keyboard(), devices_->controllers());
    ASSERT_EQ(inputInitialize(), 1);
    for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
    steamInputActivateActionSet(INPUT_ACTION_SET_IN_GAME);
  }

  // The cartridge from the start state for `players`, as the game start does.
  void startGame(int32_t players, const char* rom = "pellmora_demo") {
    ASSERT_EQ(emuHostStart(rom), 1);
    const GameStartImage* image = gameStartImageFor(players);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(emuHostLoadState(image->data, image->size), 1);
    gamePlayerCount = players;
  }

  // One front-end frame: the input poll and the mappers, actions added by hand (for
  // the one nothing writes), the emulated frame with the pad bridge, the sound update.
  void frame() {
    inputFrameUpdate(1.0f / 60.0f);
    inputMapperRunAll();
    for (auto [slot, action] : extra_) inputActionAdd(slot, action, 1.0f);
    emuHostRunFrame();
    emuHostUpdateSound();
    ++frames_;
  }
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) frame();
  }
  // The slot the scripted controller with that handle took.
  static int32_t slotOf(uint64_t handle) {
    for (int32_t s = 1; s < INPUT_SLOT_COUNT; ++s)
      if (inputSlots.type[s] == INPUT_SLOT_CONTROLLER && inputSlots.handle[s] == handle) return s;
    return -1;
  }

  testsupport::ScratchPackage package_;
  PlatformFatalHook previousFatal_ = nullptr;
  ClInputScript script_;
  std::unique_ptr<ClScriptedInput> devices_;
  std::set<std::pair<int32_t, int32_t>> extra_; // (slot, action) held by hand
  int64_t frames_ = 0;
};

// [SECTION] Start, refusal, pause

TEST_F(DemoHost, StartingTwiceStartsOnce) {
  startInput("");
  startGame(1);
  frames(10);
  const uint32_t counted = mailWord(MB_FRAME);
  const EmuHostState before = emuHostState();
  EXPECT_EQ(emuHostStart("pellmora_demo_pal"), 1) << "already running";
  EXPECT_EQ(emuHostState().rom, before.rom) << "no second ROM copy";
  EXPECT_EQ(emuHostState().blocks, before.blocks);
  frame();
  EXPECT_EQ(mailWord(MB_FRAME), (counted + 1) & 0xFFFF) << "the machine was neither reset nor restored";
  EXPECT_EQ(mailByte(MB_PHASE), uint32_t(MB_PHASE_PLAY));
}

TEST_F(DemoHost, AMissingRomStartsNothingAndTheStartStateIsRefused) {
  startInput("");
  EXPECT_EQ(emuHostStart("pellmora_absent"), 0);
  EXPECT_EQ(emuHostRunning(), 0);
  const GameStartImage* image = gameStartImageFor(1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(emuHostLoadState(image->data, image->size), 0) << "nothing runs to restore into";
  frames(5);
  EXPECT_EQ(emuHostState().framesRun, 0u) << "emuRunFrame is never called";
  EXPECT_EQ(emu::emuIsRunning(), false);
  startGame(1); // the real ROM afterwards
  frame();
  EXPECT_EQ(mailByte(MB_PHASE), uint32_t(MB_PHASE_PLAY));
}

TEST_F(DemoHost, PausingTwiceOrResumingUnpausedDoesNothing) {
  startInput("");
  startGame(1);
  emuHostResume(); // not paused
  frames(3);
  const uint32_t running = mailWord(MB_FRAME);
  emuHostPause();
  emuHostPause();
  frames(20);
  EXPECT_EQ(mailWord(MB_FRAME), running) << "a paused machine does not run";
  emuHostResume(); // one resume undoes both
  frames(2);
  EXPECT_EQ(mailWord(MB_FRAME), (running + 2) & 0xFFFF);
  EXPECT_EQ(emuHostPaused(), 0);
  EXPECT_EQ(emuHostState().soundPaused, 0);
}

// [SECTION] The pad bridge

// Right held on player 1's pad: the action, the pad bit the 68000 read and the player's
// walk, all from the frame the button goes down.
TEST_F(DemoHost, RightHeldInPlayerOnesSlotShowsTheSameFrameAndMovesSlotZero) {
  startInput("0 connect 0x11\n10 button 0x11 dpright down\n");
  gameSessionPairs.player1ControllerHandle = kPad1;
  startGame(1);
  frames(10);
  const int32_t slot = slotOf(kPad1);
  ASSERT_GE(slot, 1);
  EXPECT_EQ(gamePlayerInputSlot(0), slot);
  EXPECT_EQ(inputActionValue(slot, ACTION_GAME_RIGHT), 0.0f);
  EXPECT_EQ(mailByte(MB_PAD0) & kRightBit, 0u);
  const int32_t x0 = slotX(0);
  frame(); // frame 10: the button goes down
  EXPECT_GT(inputActionValue(slot, ACTION_GAME_RIGHT), INPUT_PRESS_THRESHOLD);
  EXPECT_EQ(mailByte(MB_PAD0), kRightBit) << "only Right, in the same frame";
  EXPECT_EQ(mailByte(MB_PAD1), 0u);
  frames(60);
  EXPECT_GT(slotX(0), x0 + 30) << "a second of walking right";
  EXPECT_EQ(mailWord(MB_FAULT), 0u);
}

TEST_F(DemoHost, WhileDebouncedThePadBitsDoNotChange) {
  startInput("0 connect 0x11\n2 button 0x11 dpright down\n12 button 0x11 dpright up\n"
             "14 button 0x11 x down\n");
  gameSessionPairs.player1ControllerHandle = kPad1;
  startGame(1);
  frames(5);
  ASSERT_EQ(mailByte(MB_PAD0), kRightBit);
  debounceFramesSet(15);
  int32_t debounced = 0;
  while (debounceFrames() > 0) {
    frame();
    EXPECT_EQ(mailByte(MB_PAD0), kRightBit) << "debounced frame " << frames_ - 1;
    debounceFramesCountDown(); // the front-end tick's step
    ++debounced;
  }
  EXPECT_EQ(debounced, 15);
  frame();
  EXPECT_EQ(mailByte(MB_PAD0), 0x40u) << "the first frame after: Right let go, A (the pad's X) held";
}

struct SeatCase {
  const char* label;
  uint64_t player1, player2; // controller handles; 0 none
  uint32_t pad0, pad1;       // mailbox pad bits the 68000 reads
  bool slot0Moves, slot1Moves;
};
void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.label; }

class DemoSeats : public DemoHost, public testing::WithParamInterface<SeatCase> {};

// Both pads walk right, player 1's holding Up and player 2's Down as well, so the pad
// bits say whose actions a pad carries. A player without a device drives nothing, and
// player 2 then takes pad 0, which moves slot 0.
TEST_P(DemoSeats, APlayersActionsReachThePadHeDrives) {
  const SeatCase& c = GetParam();
  startInput("0 connect 0x11\n0 connect 0x22\n5 button 0x11 dpright down\n5 button 0x11 dpup down\n"
             "5 button 0x22 dpright down\n5 button 0x22 dpdown down\n");
  gameSessionPairs.player1ControllerHandle = c.player1;
  gameSessionPairs.player2ControllerHandle = c.player2;
  startGame(2);
  frames(5);
  const int32_t x0 = slotX(0), x1 = slotX(1);
  frames(40);
  EXPECT_EQ(mailByte(MB_PAD0), c.pad0);
  EXPECT_EQ(mailByte(MB_PAD1), c.pad1);
  EXPECT_EQ(slotX(0) != x0, c.slot0Moves) << "slot 0 from " << x0 << " to " << slotX(0);
  EXPECT_EQ(slotX(1) != x1, c.slot1Moves) << "slot 1 from " << x1 << " to " << slotX(1);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, DemoSeats,
    testing::Values(SeatCase{"BothPlayers", kPad1, kPad2, kRightBit | 0x01, kRightBit | 0x02, true, true},
                    SeatCase{"PlayerTwoAloneDrivesPadZero", 0, kPad2, kRightBit | 0x02, 0, true, false},
                    SeatCase{"PlayerOneAlone", kPad1, 0, kRightBit | 0x01, 0, true, false},
                    SeatCase{"NeitherHasADevice", 0, 0, 0, 0, false, false}),
    [](const testing::TestParamInfo<SeatCase>& row) { return std::string(row.param.label); });

// ACTION_GAME_EXTRA feeds Start, and the pad's Start button is the pause action: neither
// ever presses Start on the console pad.
TEST_F(DemoHost, StartIsNeverPressed) {
  startInput("0 connect 0x11\n3 button 0x11 start down\n");
  gameSessionPairs.player1ControllerHandle = kPad1;
  startGame(1);
  frames(2);
  extra_.insert({slotOf(kPad1), ACTION_GAME_EXTRA});
  for (int32_t i = 0; i < 240; ++i) {
    frame();
    ASSERT_EQ(mailByte(MB_PAD0) & kStartBit, 0u) << "frame " << frames_ - 1;
  }
  EXPECT_GT(inputActionValue(slotOf(kPad1), ACTION_GAME_EXTRA), INPUT_PRESS_THRESHOLD);
  EXPECT_GT(inputActionValue(slotOf(kPad1), ACTION_START), INPUT_PRESS_THRESHOLD);
  EXPECT_EQ(mailByte(MB_PHASE), uint32_t(MB_PHASE_PLAY));
}

// The keyboard player's handle is the keyboard slot's all-ones handle. His keys are the
// live profile's bindings: a rebound key walks him.
TEST_F(DemoHost, TheKeyboardPlayerIsFoundAndPlaysWithTheProfilesKeys) {
  userProfile->keys[E_GSSIDIGA_IN_GAME_RIGHT] = keyboardCompactIndex(0x20); // the D key
  startInput("4 key D down\n");
  gameSessionPairs.player1ControllerHandle = INPUT_HANDLE_ALL;
  startGame(1);
  frames(4);
  EXPECT_EQ(gamePlayerInputSlot(0), 0);
  const int32_t x0 = slotX(0);
  frame();
  EXPECT_EQ(mailByte(MB_PAD0), kRightBit);
  frames(30);
  EXPECT_GT(slotX(0), x0);
}

// [SECTION] Sound

// 60 s of play against the 60 Hz host clock, walking right and punching (A tapped every
// eighth frame): the queue settles where the rate trim holds it and the stage music and
// the hits are clearly there all the way.
TEST_F(DemoHost, SixtySecondsOfPlaySettleTheQueueAndSoundClearly) {
  std::string script = "0 connect 0x11\n60 button 0x11 dpright down\n";
  for (int32_t f = 64; f < 60 * 60; f += 8)
    script += std::to_string(f) + " button 0x11 x down\n" + std::to_string(f + 4) + " button 0x11 x up\n";
  startInput(script);
  gameSessionPairs.player1ControllerHandle = kPad1;
  startGame(1);
  SimulatedOutput output;
  int32_t lowest = EMU_HOST_QUEUE_CAP, highest = 0;
  for (int64_t f = 1; f <= 60 * 60; ++f) {
    // The HD layer's write-back keeps a continue available, as in the game.
    zv::zvRamSetContinues(emu::emuGetWorkRam(), 0, 1);
    frame();
    if (f > 10 * 60) {
      lowest = std::min(lowest, emuHostQueuedBlocks());
      highest = std::max(highest, emuHostQueuedBlocks());
    }
    output.pullUntilFrame(f);
  }
  EXPECT_GE(lowest, 5) << "queue " << lowest << ".." << highest << " blocks";
  EXPECT_LE(highest, 10) << "queue " << lowest << ".." << highest << " blocks";
  EXPECT_EQ(emuHostState().dropped, 0u);
  for (int s = 5; s < 60; s += 5) {
    const double level = rms(output.seconds(s, s + 5));
    EXPECT_GT(level, 1000.0) << "seconds " << s << "-" << s + 5;
    EXPECT_LT(level, 16000.0) << "seconds " << s << "-" << s + 5 << ": not clipping";
  }
  EXPECT_LT(emuHostState().underruns, 5u);
  EXPECT_EQ(mailWord(MB_FAULT), 0u);
}

// The 50 Hz build makes about 966 samples a frame; against 60 host frames a second the
// queue must stay within its cap and every frame within the buffer.
TEST_F(DemoHost, ThePalBuildRunsSixHundredFramesWithinItsBuffers) {
  startInput("0 connect 0x11\n120 button 0x11 x down\n125 button 0x11 x up\n");
  gameSessionPairs.player1ControllerHandle = kPad1;
  ASSERT_EQ(emuHostStart("pellmora_demo_pal"), 1);
  SimulatedOutput output;
  int32_t most = 0;
  for (int64_t f = 1; f <= 600; ++f) {
    frame();
    most = std::max(most, emuHostState().sampleCount);
    ASSERT_LE(emuHostQueuedBlocks(), EMU_HOST_QUEUE_CAP) << "frame " << f;
    output.pullUntilFrame(f);
  }
  EXPECT_LE(most, emu::EMU_MAX_FRAME_SAMPLES);
  EXPECT_GT(most, 900);
  EXPECT_EQ(mailByte(MB_PHASE) >= MB_PHASE_ROUND_START, true) << "the title's button started a game";
  EXPECT_EQ(mailWord(MB_FAULT), 0u);
}

} // namespace

// The emulator host without its sound: start and refusal, pause and resume, the frame
// counter, the pads the 68000 sees from the players' actions (the pad bridge), the
// picture copy, state restores, the focus hooks, and shut-down leaving nothing the
// machine could still write.
#include "tests/game/emu_host_fixture.h"

#include <unistd.h>

#include <algorithm>

#include "tests/emulator/console/machine/machine_state_builder.h"

namespace {

using hosttest::HostTest;
using hosttest::ramByte;
using hosttest::ramWord;

// [SECTION] Start

TEST_F(HostTest, StartRunsTheProgram) {
  // Asserted rather than expected, because the checks below read the machine's work RAM and mean
  // nothing if the start failed.
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  EXPECT_EQ(emuHostRunning(), 1);
  for (int i = 0; i < 10; ++i) hostFrame();
  EXPECT_EQ(ramWord(hosttest::kSignature), 0x7047);
  // Ten host frames give at least 9, not 10, because the program's set-up uses up time before its
  // first frame interrupt can count.
  EXPECT_GE(ramWord(hosttest::kFrames), 9);
  // The program leaves register 12 at 0: 32 cells across.
  EXPECT_EQ(emuHostPictureWidth(), 256) << "the active size as the machine reported it";
  EXPECT_EQ(emuHostPictureHeight(), 224);
}

// The second start names a different ROM on purpose. It still answers 1, so the result alone
// cannot show that it was ignored; the unchanged pointers and the program's own frame count do.
TEST_F(HostTest, StartingTwiceStartsOnce) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 20; ++i) hostFrame();
  const uint16_t frames = ramWord(hosttest::kFrames);
  // Taken as a copy, since emuHostState() gives the live state. A reference would compare the
  // pointers below with themselves.
  const EmuHostState before = emuHostState();
  EXPECT_EQ(emuHostStart("host_tone_pal"), 1) << "already running";
  EXPECT_EQ(emuHostState().rom, before.rom) << "no second ROM copy";
  EXPECT_EQ(emuHostState().picture, before.picture);
  hostFrame();
  // After 20 frames the program's counter is far from its starting value, so a reset would show up
  // as a small number instead of exactly one more.
  EXPECT_EQ(ramWord(hosttest::kFrames), frames + 1) << "the machine was not reset";
}

// A failed start has to undo whatever it had begun. The test checks that no buffer, lock or stream
// is left, that the engine's stream can be taken by someone else, and that a later start still
// succeeds.
TEST_F(HostTest, MissingRomStartsNothing) {
  EXPECT_EQ(emuHostStart("nope"), 0);
  EXPECT_EQ(emuHostRunning(), 0);
  EXPECT_EQ(emu::emuIsRunning(), false);
  for (int i = 0; i < 5; ++i) hostFrame();
  const EmuHostState& h = emuHostState();
  EXPECT_EQ(h.framesRun, 0u) << "the machine is never stepped";
  EXPECT_EQ(h.rom, nullptr);
  EXPECT_EQ(h.picture, nullptr);
  EXPECT_EQ(h.sampleBuffer, nullptr);
  EXPECT_EQ(h.blocks, nullptr);
  EXPECT_EQ(h.streamLock, nullptr);
  EXPECT_EQ(h.stream, nullptr);
  // Two counters are involved: framesRun counts steps of the machine and stays 0 here, while
  // frameCounter counts host frames and reaches 5 without any machine running.
  EXPECT_EQ(h.frameCounter, 5u) << "the front end's counter runs while the host is ready";
  // The failed start left the engine's one stream free.
  AudioStreamDesc desc;
  desc.lengthBytes = 8192;
  desc.decodeBufferFrames = 512;
  desc.read = [](void*, void*, uint32_t) { return 0; };
  AudioStream* stream = nullptr;
  ASSERT_EQ(audioStreamCreate(&desc, &stream), AUDIO_OK);
  // Given back before the next start, because the engine has one stream and the host needs it to
  // play.
  audioStreamRelease(stream);
  // And a good start works afterwards.
  EXPECT_EQ(emuHostStart("host_tone"), 1);
}

// The fixture has already initialised the host, so shutting it down first is what brings back the
// state before init.
TEST_F(HostTest, StartBeforeInitIsRefused) {
  emuHostShutdown();
  EXPECT_EQ(emuHostStart("host_tone"), 0);
  EXPECT_EQ(emuHostRunning(), 0);
  emuHostRunFrame();
  EXPECT_EQ(emuHostFrameCounter(), 0u) << "not ready: no frame is counted";
}

struct NameCase {
  const char* label;
  std::string name;
};
// GoogleTest finds this overload through the argument's namespace and prints the label in failure
// messages instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class HostRomNames : public HostTest, public testing::WithParamInterface<NameCase> {};

TEST_P(HostRomNames, AreRefusedBeforeAnyRead) {
  // A loose ROM where the escaping names would land, with the folders they pass through:
  // only the check keeps it from being read.
  std::filesystem::create_directories(package_.dir() + "/ROMs/a");
  // The bait is a valid ROM image, so a name that slipped past the check could really load. For
  // example, a/../../escape under ROMs goes into a, back to ROMs, then up to the package folder
  // where this file lies.
  ASSERT_TRUE(testsupport::writeFileBytes(package_.dir() + "/escape.bin", hosttest::romBytes("host_tone.bin")));
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end; otherwise later tests would resolve their relative paths inside this package.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(package_.dir().c_str()), 0);
  // These checks are EXPECT and not ASSERT so that a failure still reaches the chdir that restores
  // the working directory.
  EXPECT_EQ(emuHostStart(GetParam().name.c_str()), 0);
  EXPECT_EQ(emuHostRunning(), 0);
  EXPECT_EQ(emuHostState().rom, nullptr);
  ASSERT_EQ(chdir(previous), 0);
}

// The label serves as the test's name because GoogleTest allows only letters, digits and
// underscores there, and the ROM names hold slashes, dots and colons or are empty.
INSTANTIATE_TEST_SUITE_P(
    Names, HostRomNames,
    testing::Values(NameCase{"Empty", ""}, NameCase{"ParentPart", "..\\escape"}, NameCase{"InnerParent", "a/../../escape"},
                    NameCase{"Absolute", "/tmp/escape"}, NameCase{"BackslashRoot", "\\escape"},
                    NameCase{"Drive", "C:escape"}, NameCase{"TooLongForAPath", std::string(760, 'r')}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.label); });

// Kept apart from the table above because a std::string in NameCase cannot hold a null pointer.
TEST_F(HostTest, NullNameIsRefused) { EXPECT_EQ(emuHostStart(nullptr), 0); }

// [SECTION] Pause and frames

TEST_F(HostTest, PauseTwiceOrResumeUnpausedChangesNothing) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  emuHostResume(); // not paused: nothing
  EXPECT_EQ(emuHostPaused(), 0);
  hostFrame();
  EXPECT_EQ(emuHostState().framesRun, 1u);
  emuHostPause();
  emuHostPause();
  EXPECT_EQ(emuHostPaused(), 1);
  // Read after the pause, so the comparison covers just the one paused frame that follows.
  const uint32_t counter = emuHostFrameCounter();
  hostFrame();
  EXPECT_EQ(emuHostState().framesRun, 1u) << "a paused machine does not run";
  EXPECT_EQ(emuHostFrameCounter(), counter) << "nor is the frame counted";
  emuHostResume(); // one resume undoes both pauses
  EXPECT_EQ(emuHostPaused(), 0);
  // Pausing holds the input, the picture and the sound separately, and a resume must lift all
  // three. If a hold counted pauses instead of being a flag, two pauses and one resume would leave
  // it at 1.
  EXPECT_EQ(emuHostState().inputHold, 0);
  EXPECT_EQ(emuHostState().pictureHold, 0);
  EXPECT_EQ(emuHostState().soundPaused, 0);
  hostFrame();
  EXPECT_EQ(emuHostState().framesRun, 2u);
}

TEST_F(HostTest, PauseAndResumeDoNothingWhenNotRunning) {
  emuHostPause();
  EXPECT_EQ(emuHostPaused(), 0);
  // The hold is checked too, because a resume does nothing on an unpaused host and so could not
  // lift a hold set by a refused pause.
  EXPECT_EQ(emuHostState().inputHold, 0);
}

// [SECTION] Pads

struct PadCase {
  const char* button;
  int32_t action;    // the player's action
  uint32_t index;    // emuPadButtonBits index
  // A mask of 0 means the button does not show in that half of the read. Up and Down show in both
  // halves, Left, Right, B and C only with TH high, and A only with TH low.
  uint8_t highMask;  // the bit that reads 0 with TH high (?1CBRLDU)
  uint8_t lowMask;   // ... with TH low (?0SA00DU)
};

class HostPads : public HostTest, public testing::WithParamInterface<PadCase> {};

// A held action reaches the program in the same frame as its button, on the port of the
// player's pad (player 1 pad 0, player 2 pad 4), and only that button; letting go gives
// the idle reads back.
TEST_P(HostPads, HeldActionReadsLowOnItsPlayersPort) {
  const PadCase& c = GetParam();
  hosttest::seatPlayers();
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  // The program needs a few frames to finish its set-up and store its first pad reads; earlier,
  // the RAM bytes would not yet hold an idle read.
  for (int i = 0; i < 3; ++i) hostFrame();
  const uint8_t idleHigh = ramByte(hosttest::kPad0High), idleLow = ramByte(hosttest::kPad0Low);
  // Pressed buttons read 0, so every button bit must start at 1 or a press could not be seen. The
  // low mask is 0x33 because bits 2 and 3 read 0 whenever TH is low.
  ASSERT_EQ(idleHigh & 0x3F, 0x3F);
  ASSERT_EQ(idleLow & 0x33, 0x33);
  for (int pad : {0, 4}) {
    const int32_t slot = pad == 0 ? hosttest::kPlayer1Slot : hosttest::kPlayer2Slot;
    const uint32_t high = pad == 0 ? hosttest::kPad0High : hosttest::kPad4High;
    const uint32_t low = pad == 0 ? hosttest::kPad0Low : hosttest::kPad4Low;
    const uint32_t otherHigh = pad == 0 ? hosttest::kPad4High : hosttest::kPad0High;
    hosttest::holdAction(slot, c.action, true);
    hostFrame();
    // The whole byte is compared, which also proves that no other button moved. With the six
    // button bits idle at 0x3F, Right (0x08) must leave 0x37.
    EXPECT_EQ(ramByte(high), idleHigh & ~c.highMask) << c.button << " on pad " << pad;
    EXPECT_EQ(ramByte(low), idleLow & ~c.lowMask) << c.button << " on pad " << pad;
    EXPECT_EQ(ramByte(otherHigh), idleHigh) << "the other port is untouched";
    const EmuHostPadRow& row = emuHostPadRows[pad == 0 ? 0 : 1];
    EXPECT_EQ(row.pad, pad);
    // In the Start row both masks are 0, so the port must stay idle while held[4] still reads 1:
    // the host notes the action but does not press the button.
    for (uint32_t b = 0; b < emu::EMU_PAD_BUTTONS; ++b) EXPECT_EQ(row.held[b], b == c.index ? 1 : 0) << "button " << b;
    // Let go before the loop turns to the other pad, whose pass expects this port to be idle.
    hosttest::holdAction(slot, c.action, false);
    hostFrame();
    EXPECT_EQ(ramByte(high), idleHigh);
    EXPECT_EQ(ramByte(low), idleLow);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, HostPads,
                         testing::Values(PadCase{"Up", ACTION_GAME_UP, 0, 0x01, 0x01},
                                         PadCase{"Down", ACTION_GAME_DOWN, 1, 0x02, 0x02},
                                         PadCase{"Left", ACTION_GAME_LEFT, 2, 0x04, 0x00},
                                         PadCase{"Right", ACTION_GAME_RIGHT, 3, 0x08, 0x00},
                                         PadCase{"A", ACTION_GAME_A, 5, 0x00, 0x10},
                                         PadCase{"B", ACTION_GAME_B, 6, 0x10, 0x00},
                                         PadCase{"C", ACTION_GAME_C, 7, 0x20, 0x00},
                                         // Start is never pressed by the host.
                                         PadCase{"Start", ACTION_GAME_EXTRA, 4, 0x00, 0x00}),
                         [](const testing::TestParamInfo<PadCase>& row) { return std::string(row.param.button); });

TEST_F(HostTest, StartPressedElsewhereIsReleasedOnlyWhenNotHeld) {
  hosttest::seatPlayers();
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 3; ++i) hostFrame(); // set-up, then the first interrupts
  const uint8_t idleLow = ramByte(hosttest::kPad0Low);
  // Held before the press is made, because the poll inside the next hostFrame releases Start when
  // its action is not held.
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_EXTRA, true);
  emu::emuPadPress(0, 4); // a press the host did not make
  hostFrame();
  // Bit 0x20 of the TH-low read is Start. The host leaves the foreign press alone here, though it
  // would not have made it itself.
  EXPECT_EQ(ramByte(hosttest::kPad0Low), idleLow & ~0x20) << "held: left as it is";
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_EXTRA, false);
  hostFrame();
  EXPECT_EQ(ramByte(hosttest::kPad0Low), idleLow) << "not held: released";
}

TEST_F(HostTest, TwoPlayersDriveTwoPortsAndAPausedHostHoldsThePads) {
  hosttest::seatPlayers();
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 3; ++i) hostFrame();
  const uint8_t idle = ramByte(hosttest::kPad0High);
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_RIGHT, true); // Right on pad 0
  hosttest::holdAction(hosttest::kPlayer2Slot, ACTION_GAME_LEFT, true);  // Left on pad 4
  hostFrame();
  EXPECT_EQ(ramByte(hosttest::kPad0High), idle & ~0x08);
  EXPECT_EQ(ramByte(hosttest::kPad4High), idle & ~0x04);
  emuHostPause();
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_RIGHT, false);
  // Polled directly, without a frame, so the pad word shows what the input hold does on its own.
  // Right (index 3) stays pressed although its action was released during the pause.
  emuHostPollInput(); // the input hold keeps the pads as they were
  EXPECT_EQ(emu::emuPadWords[0], emu::emuPadButtonBits[3]);
  emuHostResume();
  // The first frame after the resume picks up the release on pad 0, while pad 4 keeps Left because
  // player 2 never let go.
  hostFrame();
  EXPECT_EQ(ramByte(hosttest::kPad0High), idle);
  EXPECT_EQ(ramByte(hosttest::kPad4High), idle & ~0x04);
}

struct SeatCase {
  const char* label;
  uint64_t player1, player2;   // controller handles (0: none)
  int32_t row0Pad, row1Pad;    // the pad each player's row drives (-1: none)
};
void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.label; }

class HostSeats : public HostTest, public testing::WithParamInterface<SeatCase> {};

// Which pad a player drives follows who has a device: player 2 moves up to pad 0 when
// player 1 has none. A handle no slot holds counts as none.
TEST_P(HostSeats, PlayersTakePadsInOrder) {
  const SeatCase& c = GetParam();
  // Both slots always hold their controllers; only the session's handles vary from row to row.
  // That is how 0x9999 becomes a handle that matches no slot.
  hosttest::setSlot(hosttest::kPlayer1Slot, hosttest::kPlayer1Handle);
  hosttest::setSlot(hosttest::kPlayer2Slot, hosttest::kPlayer2Handle);
  gameSessionPairs.player1ControllerHandle = c.player1;
  gameSessionPairs.player2ControllerHandle = c.player2;
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 3; ++i) hostFrame();
  const uint8_t idle = ramByte(hosttest::kPad0High);
  // The players hold different buttons so that a port's byte tells who drives it. In OnlyPlayer2,
  // pad 0 must show Down (0x02 cleared) and pad 4 must stay idle, even though player 1's slot
  // holds Up.
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_UP, true);
  hosttest::holdAction(hosttest::kPlayer2Slot, ACTION_GAME_DOWN, true);
  hostFrame();
  EXPECT_EQ(emuHostPadRows[0].pad, c.row0Pad);
  EXPECT_EQ(emuHostPadRows[1].pad, c.row1Pad);
  // Each pad shows the button of the player who drives it, or nothing.
  auto expected = [&](int32_t pad) -> uint8_t {
    if (c.row0Pad == pad) return uint8_t(idle & ~0x01); // player 1 holds Up
    if (c.row1Pad == pad) return uint8_t(idle & ~0x02); // player 2 holds Down
    return idle;
  };
  EXPECT_EQ(ramByte(hosttest::kPad0High), expected(0));
  EXPECT_EQ(ramByte(hosttest::kPad4High), expected(4));
}

INSTANTIATE_TEST_SUITE_P(
    Seats, HostSeats,
    testing::Values(SeatCase{"Both", hosttest::kPlayer1Handle, hosttest::kPlayer2Handle, 0, 4},
                    SeatCase{"OnlyPlayer1", hosttest::kPlayer1Handle, 0, 0, -1},
                    SeatCase{"OnlyPlayer2", 0, hosttest::kPlayer2Handle, -1, 0},
                    SeatCase{"Player1HandleUnknown", 0x9999, hosttest::kPlayer2Handle, -1, 0},
                    SeatCase{"Nobody", 0, 0, -1, -1}),
    [](const testing::TestParamInfo<SeatCase>& row) { return std::string(row.param.label); });

TEST_F(HostTest, DebouncedFramesKeepThePadsAsTheyWere) {
  hosttest::seatPlayers();
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 3; ++i) hostFrame();
  const uint8_t idle = ramByte(hosttest::kPad0High);
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_RIGHT, true);
  hostFrame();
  ASSERT_EQ(ramByte(hosttest::kPad0High), idle & ~0x08);
  // Set once Right has reached the program, so there is a pressed button to keep. The swap to Left
  // that follows must stay unseen until the count is 0.
  debounceFramesSet(3);
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_RIGHT, false);
  hosttest::holdAction(hosttest::kPlayer1Slot, ACTION_GAME_LEFT, true);
  for (int i = 0; i < 3; ++i) {
    hostFrame();
    EXPECT_EQ(ramByte(hosttest::kPad0High), idle & ~0x08) << "debounced frame " << i;
    // Counted down after the frame, so the three frames run with 3, 2 and 1 left and all of them
    // are blocked. The fourth runs with 0 and sees Left.
    debounceFramesCountDown(); // the front-end tick's step
  }
  ASSERT_EQ(debounceFrames(), 0);
  hostFrame();
  EXPECT_EQ(ramByte(hosttest::kPad0High), idle & ~0x04) << "the first frame after the debounce";
}

// [SECTION] Picture

struct PictureTarget {
  std::vector<uint8_t> texels;
  int32_t pitch = 0;
  int32_t locks = 0;
  int32_t unlocks = 0;
  // Static with a user pointer so that it fits the plain function pointers of
  // EmuHostPictureTarget. It reports the pitch through the out parameter and counts the call.
  static void* lock(void* user, int32_t* pitch) {
    auto* t = static_cast<PictureTarget*>(user);
    ++t->locks;
    *pitch = t->pitch;
    return t->texels.data();
  }
  static void unlock(void* user) { ++static_cast<PictureTarget*>(user)->unlocks; }
};

struct PitchCase {
  int32_t pitch;
  // The distance between rows the copy should use: the pitch with its two low bits cleared, so
  // 1283 gives 1280 and 1539 gives 1536. A pitch of 1279 gives 1276, too narrow for a 1280-byte
  // row, and nothing is copied.
  int32_t step; // 0: nothing copied
};

class HostPicture : public HostTest, public testing::WithParamInterface<PitchCase> {};

TEST_P(HostPicture, RowsLandAtThePitchRoundedDownToFour) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  PictureTarget target;
  target.pitch = GetParam().pitch;
  // The 0xEE fill marks bytes the copy did not touch. The 64 spare bytes keep the marker after the
  // last row inside the vector, and keep the vector non-empty when the pitch is 0.
  target.texels.assign(size_t(target.pitch) * 240 + 64, 0xEE);
  EmuHostPictureTarget table{PictureTarget::lock, PictureTarget::unlock, &target};
  emuHostSetPictureTarget(&table);
  uint8_t* picture = emuHostState().picture;
  // The i / 1280 term makes the rows differ. 1280 x 7 is 35 x 256, so i * 7 alone would repeat in
  // every row and a copy of the wrong row could pass.
  for (size_t i = 0; i < emu::EMU_FRAME_BUFFER_BYTES; ++i) picture[i] = uint8_t(i * 7 + i / 1280);
  emuHostCopyPicture();
  // One lock and one unlock are expected even when nothing is copied, because the pitch is only
  // known after locking and the target must still be released.
  EXPECT_EQ(target.locks, 1);
  EXPECT_EQ(target.unlocks, 1);
  const int32_t step = GetParam().step;
  if (step == 0) {
    EXPECT_TRUE(std::all_of(target.texels.begin(), target.texels.end(), [](uint8_t b) { return b == 0xEE; }));
    return;
  }
  for (int32_t row = 0; row < 240; ++row) {
    ASSERT_EQ(std::memcmp(target.texels.data() + size_t(row) * size_t(step), picture + size_t(row) * 1280, 1280), 0)
        << "row " << row;
  }
  // At a pitch of 1280 this is byte 307200, the first one after the 240 rows.
  EXPECT_EQ(target.texels[size_t(239) * size_t(step) + 1280], 0xEE) << "nothing past the last row";
}

INSTANTIATE_TEST_SUITE_P(Pitches, HostPicture,
                         testing::Values(PitchCase{1280, 1280}, PitchCase{1283, 1280}, PitchCase{1536, 1536},
                                         PitchCase{1539, 1536}, PitchCase{1279, 0}, PitchCase{0, 0}));

TEST_F(HostTest, HeldOrStoppedPictureIsNotCopied) {
  PictureTarget target;
  target.pitch = 1280;
  target.texels.assign(1280 * 240, 0);
  EmuHostPictureTarget table{PictureTarget::lock, PictureTarget::unlock, &target};
  emuHostSetPictureTarget(&table);
  // The lock count is the evidence throughout: a refused copy must return before it touches the
  // target at all.
  emuHostCopyPicture();
  EXPECT_EQ(target.locks, 0) << "not running";
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  emuHostPause();
  emuHostCopyPicture();
  EXPECT_EQ(target.locks, 0) << "held while paused";
  emuHostResume();
  // The target set before the start is still in place, so this copy locks it for the first time.
  emuHostCopyPicture();
  EXPECT_EQ(target.locks, 1);
}

// [SECTION] State images

TEST_F(HostTest, StateRestoreFlushesTheQueueAndRefusalsChangeNothing) {
  emu::machinetest::StateImageBuilder image;
  // The word goes where the program keeps its signature, with a value other than 0x7047, so the
  // two can be told apart. An SR of 0x2700 is supervisor mode with interrupts masked.
  image.workRamWord(0xFF0000, 0x1234).pc(0x200).sr(0x2700).ssp(0x00FFFE00);
  EXPECT_EQ(emuHostLoadState(image.bytes().data(), uint32_t(image.bytes().size())), 0) << "not running";
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 10; ++i) hostFrame();
  ASSERT_GT(emuHostQueuedBlocks(), 0);
  // One byte short is the closest size that must be refused. The refusals come before the good
  // restore because that one empties the queue they are meant to leave alone.
  EXPECT_EQ(emuHostLoadState(image.bytes().data(), uint32_t(image.bytes().size()) - 1), 0) << "too short";
  EXPECT_EQ(emuHostLoadState(nullptr, 100), 0);
  EXPECT_GT(emuHostQueuedBlocks(), 0) << "a refused image keeps the sound";
  ASSERT_EQ(emuHostLoadState(image.bytes().data(), uint32_t(image.bytes().size())), 1);
  EXPECT_EQ(emuHostQueuedBlocks(), 0);
  // No frame runs between the restore and this read, so the value comes from the image and not
  // from the program.
  EXPECT_EQ(ramWord(hosttest::kSignature), 0x1234);
  EXPECT_EQ(emuHostRunning(), 1);
}

TEST_F(HostTest, AfterShutdownTheMachineCannotTouchTheFreedBuffers) {
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  for (int i = 0; i < 3; ++i) hostFrame();
  emuHostShutdown();
  EXPECT_EQ(emuHostReady(), 0);
  // A restore resets the machine, which clears its frame buffer: refused once the host's
  // buffers are gone (the sanitizer build sees any write).
  emu::machinetest::StateImageBuilder image;
  EXPECT_EQ(emu::emuLoadState(image.bytes().data(), uint32_t(image.bytes().size())), 0);
  // Samples starts at -1 so that the 0 checked below must have been written by the call. The
  // machine is called directly here, past the host's own checks.
  int32_t w = 0, h = 0, samples = -1;
  emu::emuRunFrame(&w, &h, &samples);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(emuHostStart("host_tone"), 0) << "not ready";
  ASSERT_EQ(emuHostInit(), 1);
  EXPECT_EQ(emuHostStart("host_tone"), 1) << "a new life of the host";
}

// [SECTION] Focus

int32_t g_menuPause = 0;
// The focus hooks take no argument, so the answers they give have to live in globals.
int32_t g_frontEndHold = 0;
int32_t menuPause() { return g_menuPause; }
int32_t frontEndHold() { return g_frontEndHold; }

struct FocusCase {
  const char* label;
  int32_t menu;      // the pause menu holds the game
  int32_t held;      // the controller check holds it
  int32_t pausedByLoss;
  int32_t pausedAfterGain;
};

class HostFocus : public HostTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(HostFocus, LossPausesAndGainResumesUnlessTheFrontEndHolds) {
  const FocusCase& c = GetParam();
  // The front end's answers are asked for through these functions when focus changes, so setting
  // the globals after the start is early enough.
  emuHostSetFocusHolds(menuPause, frontEndHold);
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  g_menuPause = c.menu;
  g_frontEndHold = c.held;
  ClAudioManager::pauseForFocusLoss();
  EXPECT_EQ(emuHostPaused(), c.pausedByLoss);
  ClAudioManager::resumeForFocusGain();
  EXPECT_EQ(emuHostPaused(), c.pausedAfterGain);
  // Globals outlive the test, so they are cleared for whichever test runs next in this process.
  g_menuPause = 0;
  g_frontEndHold = 0;
}

// The two holds act at different moments. With the pause menu open, the loss does not pause the
// host, so the gain has nothing to undo (0, 0). With the controller check, the loss does pause it
// and the gain leaves it paused (1, 1).
INSTANTIATE_TEST_SUITE_P(Holds, HostFocus,
                         testing::Values(FocusCase{"Free", 0, 0, 1, 0}, FocusCase{"PauseMenu", 1, 0, 0, 0},
                                         FocusCase{"ControllerCheck", 0, 1, 1, 1}),
                         [](const testing::TestParamInfo<FocusCase>& row) { return std::string(row.param.label); });

TEST_F(HostTest, FocusDoesNothingBeforeAStartOrAfterShutdown) {
  // Nothing is running yet, so the loss must not leave a pause behind that the start below would
  // meet.
  ClAudioManager::pauseForFocusLoss();
  ClAudioManager::resumeForFocusGain();
  EXPECT_EQ(emuHostPaused(), 0);
  ASSERT_EQ(emuHostStart("host_tone"), 1);
  emuHostShutdown();
  ClAudioManager::pauseForFocusLoss(); // the hooks went with the host
  EXPECT_EQ(emuHostPaused(), 0);
  ClAudioManager::resumeForFocusGain();
}

} // namespace

// Game session data: the start images from a package the archive writer makes (the real
// start states, and a corruption table of entries the machine could not take), release,
// the players' device slots, the debounce counter, the profile row aiming the keyboard
// bindings at the live record, and the session's sound instances.
//
// Still wanted: the game camera row, once the cameras exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/console/machine.h"
#include "emulator/console/sound/sound.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/concurrency/lock.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/allocator.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/input_internal.h"
#include "media/input/mapper.h"
#include "tests/support/scratch_package.h"
#include "tests/support/test_support.h"

namespace {

// Loads the start images from packages built in the test and checks the session's shared records
// around them: release, sound instances, debounce counter, device slots and key bindings. The heap
// is started once for the whole run by a global environment, so the session fixture can compare
// used chunks before and after a test and fail on a kept buffer. A test mounts its items first and
// then calls gameLoadSessionData, which reads from the mounted package. Session records, input
// slots and the audio focus list are globals that outlive a test, so fixtures and tests clear what
// they set.
class MemoryEnvironment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(64u << 20, 1u << 20), 1); }
  void TearDown() override { memShutDown(); }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; nothing here may.
testing::Environment* const kMemory = testing::AddGlobalTestEnvironment(new MemoryEnvironment);

// Counts blocks, not bytes, so one kept buffer shows as a difference of 1 whatever its size.
int32_t heapChunks() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s.usedChunks;
}

// 1 reads the one-player file; any other number reads the two-player file.
std::vector<uint8_t> startState(int32_t players) {
  return testsupport::readFileBytes(players == 1 ? PELLMORA_START_STATE_1P : PELLMORA_START_STATE_2P);
}

using testsupport::packageItem;
// Takes the bytes by value, so a test that passes its own vector still has it to compare with the
// loaded image.
ArchiveWriterItem item(const std::string& name, std::vector<uint8_t> content) { return packageItem(name, std::move(content)); }

std::string romsName(const char* name) { return std::string("ROMs\\") + name; }

class Session : public testing::Test {
protected:
  void SetUp() override {
    // A fatal assertion inside open returns only from open; this wrapper makes it end SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(package_.open("session"));
    // Taken after open but compared after close, so open must not hold a chunk of this heap that
    // close gives back. Blocks taken by a mount or a load do show if they stay.
    baseline_ = heapChunks();
  }
  // The release keeps the profile row, so the profile is detached separately; it may point at a
  // local of the test body that has just ended. The heap is compared last, once the package has
  // given its blocks back too.
  void TearDown() override {
    gameReleaseSessionData();
    gameSessionAttachProfile(nullptr);
    gameSessionPairs = GameSessionPairs{};
    package_.close();
    EXPECT_EQ(heapChunks(), baseline_) << "the session kept heap-4 blocks";
  }

  void mount(const std::vector<ArchiveWriterItem>& items) { package_.mount(items); }

  testsupport::ScratchPackage package_;
  int32_t baseline_ = 0;
};

// [SECTION] Start images

TEST_F(Session, BothStartStatesLoadWholeWithTheirRealSizes) {
  const std::vector<uint8_t> one = startState(1), two = startState(2);
  ASSERT_EQ(one.size(), emu::STATE_IMAGE_BYTES_TABLE) << PELLMORA_START_STATE_1P;
  ASSERT_EQ(two.size(), emu::STATE_IMAGE_BYTES_TABLE) << PELLMORA_START_STATE_2P;
  // If both files held the same bytes, the comparisons below could not tell swapped images apart.
  ASSERT_NE(one, two);
  mount({item(romsName(GAME_START_IMAGE_ONE_PLAYER), one), item(romsName(GAME_START_IMAGE_TWO_PLAYERS), two)});
  gameLoadSessionData();
  const GameStartImage* a = gameStartImageFor(1);
  const GameStartImage* b = gameStartImageFor(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->size, one.size());
  EXPECT_EQ(b->size, two.size());
  EXPECT_EQ(std::memcmp(a->data, one.data(), one.size()), 0);
  EXPECT_EQ(std::memcmp(b->data, two.data(), two.size()), 0);
  // The same pointer, not an equal copy: the row refers to the record that the accessor hands out.
  EXPECT_EQ(gameSessionPairs.onePlayerStartState, a) << "row 2.a";
  EXPECT_EQ(gameStartImageFor(0), nullptr);
  EXPECT_EQ(gameStartImageFor(3), nullptr);
}

TEST_F(Session, LoadingAgainAndReleasingGiveTheBuffersBack) {
  mount({item(romsName(GAME_START_IMAGE_ONE_PLAYER), startState(1)), item(romsName(GAME_START_IMAGE_TWO_PLAYERS), startState(2))});
  // The mounted package holds chunks of its own, so the images are counted from here and not from
  // the fixture's baseline.
  const int32_t mounted = heapChunks();
  gameLoadSessionData();
  const int32_t loaded = heapChunks();
  EXPECT_EQ(loaded, mounted + 2) << "one buffer per image; the entries' buffers are gone";
  gameLoadSessionData();
  EXPECT_EQ(heapChunks(), loaded) << "a second load frees the first buffers";
  ASSERT_NE(gameStartImageFor(2), nullptr);
  // Released while the package is still mounted, so the count must fall back to the mounted level,
  // not to the baseline.
  gameReleaseSessionData();
  EXPECT_EQ(heapChunks(), mounted);
  EXPECT_EQ(gameStartImageFor(1), nullptr);
  EXPECT_EQ(gameStartImageFor(2), nullptr);
  EXPECT_EQ(gameSessionPairs.onePlayerStartState, nullptr);
}

enum class Shape {
  Missing,
  Bytes,          // the first `bytes` bytes of the real one-player image (zero padded past it)
  CycleLayout,    // `bytes` bytes whose layout flag asks for the cycle-core sound layout
};

// bytes is the size of the entry put into the package, and valid tells whether the loader must
// accept it.
struct ImageCase {
  const char* label;
  Shape shape;
  size_t bytes;
  bool valid;
};
// GoogleTest finds this by argument lookup and prints the label instead of the struct's raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.label; }

// Everything before the sound state, then the cycle core's sound state, then the tail.
constexpr size_t kCycleImageBytes = emu::STATE_SOUND + emu::SOUND_STATE_BYTES_CYCLE + emu::STATE_TAIL_BYTES;
// Being shorter, a whole cycle image passes only if the loader takes the needed size from the
// layout flag; a fixed table size would refuse it. It also means the real image has enough bytes
// to fill one without padding.
static_assert(kCycleImageBytes < emu::STATE_IMAGE_BYTES_TABLE, "the cycle layout is the shorter one");

class SessionImages : public Session, public testing::WithParamInterface<ImageCase> {};

// Each row spoils the one-player entry; the two-player image loads regardless, and a
// refused image leaves nothing behind (under ASan: nothing written past its buffer).
TEST_P(SessionImages, OnlyImagesTheMachineCanTakeAreValid) {
  const ImageCase& c = GetParam();
  std::vector<ArchiveWriterItem> items{item(romsName(GAME_START_IMAGE_TWO_PLAYERS), startState(2))};
  std::vector<uint8_t> bytes;
  if (c.shape != Shape::Missing) {
    const std::vector<uint8_t> real = startState(1);
    ASSERT_EQ(real.size(), emu::STATE_IMAGE_BYTES_TABLE);
    // Zeros first, then as much of the real image as fits: a short case is cut off, and one past
    // the real size keeps zeros at its end.
    bytes.assign(c.bytes, 0);
    std::copy_n(real.begin(), std::min(real.size(), c.bytes), bytes.begin());
    // The flag is the first byte of the sound state. Both cycle rows are longer than STATE_SOUND,
    // so the index is in range; an entry of exactly STATE_SOUND bytes ends just before it.
    if (c.shape == Shape::CycleLayout) bytes[emu::STATE_SOUND] = 1;
    items.push_back(item(romsName(GAME_START_IMAGE_ONE_PLAYER), bytes));
  }
  mount(items);
  gameLoadSessionData();
  const GameStartImage* image = gameStartImageFor(1);
  if (c.valid) {
    ASSERT_NE(image, nullptr);
    // For PaddedToTheLimit this is GAME_START_IMAGE_MAX_BYTES, not the size that the layout needs.
    EXPECT_EQ(image->size, c.bytes) << "the entry's real size";
    EXPECT_EQ(std::memcmp(image->data, bytes.data(), bytes.size()), 0);
  } else {
    EXPECT_EQ(image, nullptr);
    // The accessor gives null for a refused image, but the row still points at the record. Code
    // that goes through the row must therefore look at valid before using the data.
    const GameStartImage* row = gameSessionPairs.onePlayerStartState;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valid, 0);
    EXPECT_EQ(row->size, 0u);
  }
  ASSERT_NE(gameStartImageFor(2), nullptr) << "the two images load independently";
  EXPECT_EQ(gameStartImageFor(2)->size, emu::STATE_IMAGE_BYTES_TABLE);
}

// The rows sit on both sides of each bound. An entry must hold at least its layout's bytes, so one
// byte less is refused, while extra bytes are accepted up to the limit. The limit itself is
// allowed: MAX passes and MAX + 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Entries, SessionImages,
    testing::Values(ImageCase{"Missing", Shape::Missing, 0, false}, ImageCase{"Empty", Shape::Bytes, 0, false},
                    ImageCase{"EndsBeforeTheLayoutFlag", Shape::Bytes, emu::STATE_SOUND, false},
                    ImageCase{"OneByteShortOfItsLayout", Shape::Bytes, emu::STATE_IMAGE_BYTES_TABLE - 1, false},
                    ImageCase{"Whole", Shape::Bytes, emu::STATE_IMAGE_BYTES_TABLE, true},
                    ImageCase{"CycleLayoutOneByteShort", Shape::CycleLayout, kCycleImageBytes - 1, false},
                    ImageCase{"CycleLayoutWhole", Shape::CycleLayout, kCycleImageBytes, true},
                    ImageCase{"PaddedToTheLimit", Shape::Bytes, GAME_START_IMAGE_MAX_BYTES, true},
                    ImageCase{"OneByteOverTheLimit", Shape::Bytes, GAME_START_IMAGE_MAX_BYTES + 1, false},
                    ImageCase{"FarOverTheLimit", Shape::Bytes, 3 * GAME_START_IMAGE_MAX_BYTES, false}),
    [](const testing::TestParamInfo<ImageCase>& row) { return std::string(row.param.label); });

// The fixture has opened the scratch package but nothing is mounted, so the load finds no entry
// and must still return with both images unset.
TEST_F(Session, WithoutAPackageNeitherImageIsValid) {
  gameLoadSessionData();
  EXPECT_EQ(gameStartImageFor(1), nullptr);
  EXPECT_EQ(gameStartImageFor(2), nullptr);
}

// [SECTION] Release

TEST_F(Session, ReleaseClearsTheRecordsButKeepsTheProfileRow) {
  UserProfile profile{};
  // Sets the row and the input bindings together; both must survive the release below.
  gameSessionAttachProfile(&profile);
  // The fields get values other than zero first, or the zero checks after the release would pass
  // without any clearing.
  gameSession.player1Character = 2;
  gameSession.inGame = 1;
  gameSession.stageEventTimer = 1.5f;
  gameSessionPairs.player1ControllerHandle = 0x55;
  gameSessionPairs.stageNumber = 3;
  gamePlayerCount = 2;
  debounceFramesSet(30);
  controllerJoined[1] = 1;
  previousControllerHandle[0] = 0x77;
  unlockedThisRun = 1;
  const int32_t locksBefore = lockPoolUsed();
  // Graphics start-up's step, run twice as a second device would: one lock.
  gameSessionLockCreate();
  PlatformMutex* const made = gameSessionLock;
  ASSERT_NE(made, nullptr);
  gameSessionLockCreate();
  EXPECT_EQ(gameSessionLock, made);
  // Two create calls raise the pool by one only, and the release must bring it back to
  // locksBefore.
  EXPECT_EQ(lockPoolUsed(), locksBefore + 1);
  gameReleaseSessionData();
  EXPECT_EQ(gameSessionLock, nullptr);
  EXPECT_EQ(lockPoolUsed(), locksBefore);
  EXPECT_EQ(gameSession.player1Character, 0);
  EXPECT_EQ(gameSession.inGame, 0);
  EXPECT_EQ(gameSession.stageEventTimer, 0.0f);
  EXPECT_EQ(gameSessionPairs.player1ControllerHandle, 0u);
  EXPECT_EQ(gameSessionPairs.stageNumber, 0);
  EXPECT_EQ(gamePlayerCount, 0);
  EXPECT_EQ(debounceFrames(), 0);
  EXPECT_EQ(controllerJoined[1], 0);
  EXPECT_EQ(previousControllerHandle[0], 0u);
  EXPECT_EQ(unlockedThisRun, 0);
  EXPECT_EQ(gameSessionPairs.profile, &profile) << "the profile row goes with the record, later";
  EXPECT_EQ(inputKeyBindings(), profile.keys);
}

TEST_F(Session, StoppingTheMusicForgetsItHereAndInTheFocusList) {
  // A reference to the shared list, so what is written here is what the stop and the release see.
  AudioFocusInstances& focus = ClAudioManager::focusInstances();
  gameStopInGameMusic(); // nothing playing: nothing happens
  EXPECT_FALSE(gameSession.inGameMusicEvent);
  // The numbers are made up and no sound is started. 41 stands in the session and in the list, so
  // the stop must clear it in both places.
  gameSession.inGameMusicEvent = AudioInstance{41};
  focus.inGameMusic = AudioInstance{41};
  focus.introMusic = AudioInstance{42};
  gameStopInGameMusic();
  EXPECT_FALSE(gameSession.inGameMusicEvent);
  EXPECT_FALSE(focus.inGameMusic);
  EXPECT_EQ(focus.introMusic, AudioInstance{42}) << "another owner's instance stays";
  // The release does the same for the front-end sound: 43 must go from the session and from the
  // list's movie entry, a different field from the music's.
  gameSession.frontEndSoundEvent = AudioInstance{43};
  focus.movieSound = AudioInstance{43};
  gameReleaseSessionData();
  EXPECT_FALSE(gameSession.frontEndSoundEvent);
  EXPECT_FALSE(focus.movieSound);
  // Instance 42 was left in place on purpose; without this reset it would still be in the shared
  // list for the next test.
  focus = AudioFocusInstances{};
}

// [SECTION] Debounce

TEST_F(Session, DebounceFramesNeverGoBelowZero) {
  struct Case {
    int32_t set;
    int32_t countDowns;
    // Set to 2 and counted down five times, the counter goes 2, 1, 0 and stays there. -5 reads as
    // 0 with no count-down at all, so the bound does not depend on counting. From INT_MIN, a plain
    // decrement would overflow.
    int32_t expected;
  } cases[] = {{30, 0, 30}, {30, 1, 29}, {2, 5, 0}, {-5, 0, 0}, {INT_MIN, 1, 0}, {0, 1, 0}, {INT_MAX, 1, INT_MAX - 1}};
  for (const Case& c : cases) {
    debounceFramesSet(c.set);
    for (int32_t i = 0; i < c.countDowns; ++i) debounceFramesCountDown();
    EXPECT_EQ(debounceFrames(), c.expected) << "set " << c.set << ", " << c.countDowns << " count-downs";
  }
  // The counter is global and the last case leaves it near INT_MAX.
  debounceFramesSet(0);
}

// [SECTION] Players

struct SlotCase {
  const char* label;
  // Counted from 0 here, so 0 goes with player1ControllerHandle; gameStartImageFor counts its
  // players from 1.
  int32_t player;
  uint64_t handle;    // the player's controller handle
  // -1 when the player has no slot.
  int32_t expected;
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.label; }

class SessionSlots : public Session, public testing::WithParamInterface<SlotCase> {
protected:
  void SetUp() override {
    Session::SetUp();
    // Slots not set below keep handle 0, so a plain search for handle 0 would find one of them;
    // the NoDevice row must give -1 all the same.
    std::memset(&inputSlots, 0, sizeof inputSlots);
    auto set = [](int32_t slot, int32_t type, uint64_t handle) {
      inputSlots.type[slot] = type;
      inputSlots.handle[slot] = handle;
    };
    set(0, INPUT_SLOT_KEYBOARD, INPUT_HANDLE_ALL);
    set(3, INPUT_SLOT_CONTROLLER, 0x33);
    set(4, INPUT_SLOT_TYPE2, 0);          // a device without a handle
    set(6, INPUT_SLOT_NONE, 0x66);        // a slot that was freed: its handle is stale
    set(7, INPUT_SLOT_CONTROLLER, 0x77);
    set(9, INPUT_SLOT_CONTROLLER, 0x77);  // the same handle twice: the first slot
    set(15, INPUT_SLOT_CONTROLLER, 0xF5);
  }
  // The slots are shared with the other tests, so they are emptied before the base fixture
  // finishes.
  void TearDown() override {
    std::memset(&inputSlots, 0, sizeof inputSlots);
    Session::TearDown();
  }
};

// Any player but 1 stores the handle for the first player. The rows for -1 and 2 thus leave 0x33,
// which slot 3 really holds, in place, and their -1 has to come from the range of the player
// number.
TEST_P(SessionSlots, APlayersSlotHoldsHisHandle) {
  const SlotCase& c = GetParam();
  (c.player == 1 ? gameSessionPairs.player2ControllerHandle : gameSessionPairs.player1ControllerHandle) = c.handle;
  EXPECT_EQ(gamePlayerInputSlot(c.player), c.expected);
}

// Slot 0 is expected for either player on the keyboard, so the lookup does not reserve a slot for
// one of them.
INSTANTIATE_TEST_SUITE_P(
    Handles, SessionSlots,
    testing::Values(SlotCase{"Keyboard", 0, INPUT_HANDLE_ALL, 0}, SlotCase{"Controller", 0, 0x33, 3},
                    SlotCase{"SecondPlayer", 1, 0xF5, 15}, SlotCase{"SecondPlayerOnTheKeyboard", 1, INPUT_HANDLE_ALL, 0},
                    // Handle 0 is no device, even beside a device whose handle is 0.
                    SlotCase{"NoDevice", 0, 0, -1}, SlotCase{"StaleHandleOfAFreedSlot", 0, 0x66, -1},
                    SlotCase{"UnknownHandle", 1, 0x1234, -1}, SlotCase{"FirstOfTwo", 0, 0x77, 7},
                    SlotCase{"PlayerBelowRange", -1, 0x33, -1}, SlotCase{"PlayerAboveRange", 2, 0x33, -1}),
    [](const testing::TestParamInfo<SlotCase>& row) { return std::string(row.param.label); });

// INPUT_HANDLE_ALL does not stand for slot 0 by itself: with empty slots the answer is -1, and it
// becomes 0 only once slot 0 holds that handle with the keyboard type.
TEST_F(Session, WithoutTheKeyboardDeviceTheKeyboardPlayerHasNoSlot) {
  std::memset(&inputSlots, 0, sizeof inputSlots);
  gameSessionPairs.player1ControllerHandle = INPUT_HANDLE_ALL;
  EXPECT_EQ(gamePlayerInputSlot(0), -1);
  inputSlots.type[0] = INPUT_SLOT_KEYBOARD;
  inputSlots.handle[0] = INPUT_HANDLE_ALL;
  EXPECT_EQ(gamePlayerInputSlot(0), 0);
  std::memset(&inputSlots, 0, sizeof inputSlots);
}

// [SECTION] Profile row

// The menus mapper reads the bindings of the live record: a key rebound in the record
// drives its action at once, and a detached profile gives the defaults back.
TEST_F(Session, TheKeyboardBindingsAreTheLiveRecordsKeys) {
  // The record must exist before the attach below, which passes userProfile on.
  ASSERT_EQ(profileCreateDefault(), 1);
  inputInstallBackends(nullptr, nullptr);
  ASSERT_EQ(inputInitialize(), 1);
  gameSessionAttachProfile(userProfile);
  EXPECT_EQ(gameSessionPairs.profile, userProfile);
  // Points 4 bytes into the same record, so it has to be set and cleared together with the profile
  // row.
  EXPECT_EQ(gameSessionPairs.profileAfterVersion, reinterpret_cast<uint8_t*>(userProfile) + 4);
  EXPECT_EQ(inputKeyBindings(), userProfile->keys);

  inputSetCurrentActionSet(INPUT_ACTION_SET_IN_GAME);
  constexpr int32_t kRebound = 30; // a key no default binding uses
  // If a default binding used key 30, the press after the rebinding could drive an action without
  // the new binding being read.
  for (int32_t k : kInputDefaultKeyBindings) ASSERT_NE(k, kRebound);
  // Maps one frame with a single key down and returns the value of the right action. The actions
  // and the key states are cleared first, so a press from an earlier call cannot be counted again.
  auto rightAfterPressing = [](int32_t key) {
    inputClearActionFrame();
    std::memset(inputSlots.keyStates[0], 0, sizeof inputSlots.keyStates[0]);
    inputSlots.keyStates[0][key] = 1;
    inputMapperMenus()->map(0);
    return inputActionValue(0, ACTION_GAME_RIGHT);
  };
  const int32_t defaultRight = kInputDefaultKeyBindings[E_GSSIDIGA_IN_GAME_RIGHT];
  EXPECT_EQ(rightAfterPressing(defaultRight), 1.0f);
  // Written straight into the record with no second attach, so the next press works only if the
  // mapper reads the live keys and not a copy.
  userProfile->keys[E_GSSIDIGA_IN_GAME_RIGHT] = kRebound; // the key binding screen's write
  EXPECT_EQ(rightAfterPressing(kRebound), 1.0f);
  // The old key must go dead: a rebinding replaces the default instead of adding to it.
  EXPECT_EQ(rightAfterPressing(defaultRight), 0.0f);

  // Detached before profileFree, because the bindings point into the record and would otherwise
  // refer to freed memory.
  gameSessionAttachProfile(nullptr);
  EXPECT_EQ(gameSessionPairs.profile, nullptr);
  EXPECT_EQ(gameSessionPairs.profileAfterVersion, nullptr);
  EXPECT_EQ(inputKeyBindings(), kInputDefaultKeyBindings);
  EXPECT_EQ(rightAfterPressing(defaultRight), 1.0f);
  // The action set is shared input state, so it leaves the in-game set before the input shuts
  // down.
  inputSetCurrentActionSet(INPUT_ACTION_SET_MENU);
  inputShutdown();
  profileFree();
}

} // namespace

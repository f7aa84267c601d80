// The start states the build makes from the demo cartridge, and the startstate tool:
// sizes, restores, what the round's first frames show, determinism against a straight
// run, and the tool's errors.
#include <gtest/gtest.h>

#include <cstdio>

#include "emulator/console/state_capture_internal.h"
#include "tests/content/support/cart_runner.h"
#include "tools/emurun/emurun.h"
#include "tools/startstate/startstate.h"

namespace {

using namespace zv;
using namespace carttest;

// Checks the prebuilt start images against a live machine and then the two command line programs
// that write such images. The emu functions take no machine handle, so the tests work on one
// shared emulator: CartRunner loads the ROM, presses pads and steps frames, and a capture reads
// whatever that runner left. Order therefore matters, with a ROM loaded before a state and a
// capture taken before the next frame. The tool tests call the programs' main functions in process
// and compare the files they write byte for byte with the same images.
struct Image {
  const char* name;
  const char* path;
  int players;
};
// The name goes into failure messages. The player count is what the mailbox must report after the
// restore, and also what the straight run is started with.
const Image kImages[] = {{"one player", PELLMORA_START_STATE_1P, 1}, {"two players", PELLMORA_START_STATE_2P, 2}};

TEST(StartStates, BothAreTableCoreImagesThatLoad) {
  for (const Image& im : kImages) {
    const std::vector<uint8_t> image = readOrEmpty(im.path);
    // Compared with the constant and with a literal: if the layout and its constant changed
    // together, this line could still pass, while the next one would fail and show that the image
    // size moved.
    EXPECT_EQ(image.size(), emu::STATE_IMAGE_BYTES_TABLE) << im.name;
    EXPECT_EQ(image.size(), 144382u) << im.name;
    CartRunner cart;
    ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM));
    EXPECT_EQ(emu::emuLoadState(image.data(), uint32_t(image.size())), 1) << im.name;
  }
}

TEST(StartStates, RoundBeginsWithinTenFrames) {
  for (const Image& im : kImages) {
    CartRunner cart;
    ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM));
    ASSERT_TRUE(cart.loadState(readOrEmpty(im.path))) << im.name;
    // Declared outside the loop because its final value is the result. A break in the tenth frame
    // leaves 9 and passes; no break leaves 10 and fails the check below.
    uint32_t f = 0;
    for (; f < 10; ++f) {
      cart.frame();
      // Both values must hold after the same frame; one of them alone does not count as the round
      // having begun.
      if (cart.obj(0, ZV_OBJ_HP) == 104 && cart.obj(0, ZV_OBJ_BAR_LENGTH) == 12) break;
    }
    EXPECT_LT(f, 10u) << im.name;
    EXPECT_EQ(cart.mailByte(MB_PLAYERS), uint32_t(im.players)) << im.name;
    // A lives value of 255 in object 1 marks the second player as absent, so the one-player image
    // must show it and the two-player image must not.
    if (im.players == 1) EXPECT_EQ(cart.obj(1, ZV_OBJ_LIVES), 255) << im.name;
    else EXPECT_NE(cart.obj(1, ZV_OBJ_LIVES), 255) << im.name;
  }
}

TEST(StartStates, CaptureRestoreCaptureGivesTheSameBytes) {
  const std::vector<uint8_t> file = readOrEmpty(PELLMORA_START_STATE_1P);
  CartRunner cart;
  ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM));
  ASSERT_TRUE(cart.loadState(file));
  std::vector<uint8_t> a(emu::STATE_IMAGE_BYTES_TABLE), b(a.size());
  // No frame runs between the load and this capture, since a single frame would already change the
  // state and the comparison with the file would mean nothing.
  ASSERT_EQ(emu::emuCaptureState(a.data(), a.size()), a.size());
  EXPECT_TRUE(a == file);
  // Later, with music playing, enemies about and a player moving.
  cart.hold(PAD1, RIGHT, true);
  for (uint32_t f = 0; f < 400; ++f) {
    // A is down for two frames in every twelve (0, 1, 12, 13 and so on) and up in between, so the
    // game sees 34 separate presses in 400 frames instead of one long hold.
    cart.hold(PAD1, A, f % 12 < 2);
    cart.frame();
  }
  ASSERT_EQ(emu::emuCaptureState(a.data(), a.size()), a.size());
  ASSERT_TRUE(cart.loadState(a));
  ASSERT_EQ(emu::emuCaptureState(b.data(), b.size()), b.size());
  EXPECT_TRUE(a == b);
}

// A pad script for both pads: walking, punching, jumping, a little of everything.
void script(CartRunner& cart, uint32_t f) {
  // The pads depend on nothing but f, so two runs that count from 0 get identical input; the run
  // comparison below rests on that. RIGHT is held for frames 0 to 179 and LEFT for 180 to 269,
  // then the pattern repeats, and the two conditions are opposites, so they are never down
  // together.
  cart.hold(PAD1, RIGHT, (f / 90) % 3 != 2);
  cart.hold(PAD1, LEFT, (f / 90) % 3 == 2);
  cart.hold(PAD1, A, f % 14 < 2);
  // A tap of one frame at 0, 97, 194 and so on, seven times in a 600-frame run.
  cart.hold(PAD1, B, f % 97 == 0);
  cart.hold(PAD1, DOWN, (f / 45) % 4 == 1);
  cart.hold(PAD2, RIGHT, (f / 60) % 2 == 0);
  cart.hold(PAD2, A, f % 10 < 3);
  cart.hold(PAD2, UP, (f / 50) % 5 == 3);
}

// Plays the same 600 scripted frames twice, once straight on from the run that reached the round
// and once from the image in a newly loaded machine, and expects equal work RAM. State that the
// image failed to carry would show up as a difference if it influenced play.
TEST(StartStates, RestoredRunMatchesAStraightRun) {
  for (const Image& im : kImages) {
    const std::vector<uint8_t> rom = readOrEmpty(PELLMORA_DEMO_ROM);
    std::string error;
    uint32_t frames = 0;
    // Kept outside the block because the first machine is stopped when the block ends, before the
    // second cartridge is loaded.
    std::vector<uint8_t> straight;
    {
      // Leaves the machine running at the start of the round, which the capture and the runner
      // below depend on. startstateMake, in contrast, is expected to leave it stopped.
      ASSERT_TRUE(startstate::startstateRunToRound(rom, im.players, &frames, error)) << error;
      // The build's image is the state of this very point.
      std::vector<uint8_t> here(emu::STATE_IMAGE_BYTES_TABLE);
      ASSERT_EQ(emu::emuCaptureState(here.data(), here.size()), here.size());
      EXPECT_TRUE(here == readOrEmpty(im.path)) << im.name;
      CartRunner cart;  // takes over the running machine; stops it at the end
      for (uint32_t f = 0; f < 600; ++f) {
        script(cart, f);
        cart.frame();
      }
      straight = cart.ramCopy();
    }
    CartRunner cart;
    ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM));
    ASSERT_TRUE(cart.loadState(readOrEmpty(im.path)));
    for (uint32_t f = 0; f < 600; ++f) {
      script(cart, f);
      cart.frame();
    }
    const std::vector<uint8_t> restored = cart.ramCopy();
    // The size itself stands for "no difference". A mismatch at offset 5 sets this to 5, which
    // makes the loop condition false, so the first differing offset is the one reported. Both
    // copies must be equally long, as one index serves both.
    size_t firstDiff = straight.size();
    for (size_t i = 0; i < straight.size() && firstDiff == straight.size(); ++i)
      if (straight[i] != restored[i]) firstDiff = i;
    EXPECT_EQ(firstDiff, straight.size()) << im.name << ": work RAM differs from host offset 0x" << std::hex << firstDiff;
    EXPECT_EQ(cart.fault(), 0u);
  }
}

// [SECTION] The tool

TEST(StartstateTool, MakesTheImageAndChecksIt) {
  const std::vector<uint8_t> rom = readOrEmpty(PELLMORA_DEMO_ROM);
  startstate::StartState s;
  std::string error;
  ASSERT_TRUE(startstate::startstateMake(rom, 2, s, error)) << error;
  // Making the image again has to give the bytes of the built file, so nothing that varies between
  // runs may enter it.
  EXPECT_TRUE(s.image == readOrEmpty(PELLMORA_START_STATE_2P));
  EXPECT_GT(s.frames, 0u);
  EXPECT_FALSE(emu::emuIsRunning());
}

TEST(StartstateTool, RefusesWhatCannotBecomeAStartState) {
  std::vector<uint8_t> noise(4096);
  // A fixed pattern, so a failure repeats: the bytes start 11, 48, 85 and wrap at 256. As 37 is
  // odd, all 256 byte values occur before the pattern starts over.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
  struct Case {
    const char* name;
    std::vector<uint8_t> rom;
    int players;
    const char* message;
  } cases[] = {
      {"empty", {}, 1, "the ROM is empty"},
      {"three players", readOrEmpty(PELLMORA_DEMO_ROM), 3, "players must be 1 or 2"},
      {"a program without the mailbox", readOrEmpty(std::string(MACHINE_ROM_DIR) + "/machine_boot.bin"), 1,
       "never showed its title"},
      {"noise", noise, 2, ""},
  };
  for (const Case& c : cases) {
    startstate::StartState s;
    std::string error;
    EXPECT_FALSE(startstate::startstateMake(c.rom, c.players, s, error)) << c.name;
    // Searches for the text anywhere in the error, so a row names just the part of the message
    // that matters.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(error.empty()) << c.name;
    // A refusal must leave neither a partial image nor a running machine, also when the ROM had to
    // be run before it could be refused.
    EXPECT_TRUE(s.image.empty()) << c.name;
    EXPECT_FALSE(emu::emuIsRunning()) << c.name;
  }
}

// Pins the exit codes: 2 for wrong arguments, 1 for a file that cannot be read or written, 0 for
// success. The successful row stands last, so the file compared after the loop is the one it
// wrote.
TEST(StartstateTool, CommandLine) {
  const std::string dir = testsupport::makeScratchDir("startstate_cli");
  const std::string out = dir + "/state.bin";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"no arguments", {}, 2},
      {"no output", {PELLMORA_DEMO_ROM, "--players", "1"}, 2},
      {"bad player count", {PELLMORA_DEMO_ROM, "--players", "0", "--out", out}, 2},
      {"unknown option", {PELLMORA_DEMO_ROM, "--fast", "--players", "1", "--out", out}, 2},
      {"missing ROM", {dir + "/missing.bin", "--players", "1", "--out", out}, 1},
      {"unwritable output", {PELLMORA_DEMO_ROM, "--players", "1", "--out", dir + "/no/such/folder/x"}, 1},
      {"one player", {PELLMORA_DEMO_ROM, "--players", "1", "--out", out}, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"startstate"};
    // The pointers borrow the row's strings, which outlive the call. The program name is already
    // in place, so a row without arguments gives an argument count of 1.
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    EXPECT_EQ(startstate::startstateMain(int(argv.size()), argv.data()), c.code) << c.name;
  }
  EXPECT_TRUE(readOrEmpty(out) == readOrEmpty(PELLMORA_START_STATE_1P));
}

// [SECTION] emurun --save-state

TEST(EmurunSaveState, WritesTheStateAfterTheLastFrame) {
  const std::string dir = testsupport::makeScratchDir("emurun_save_state");
  const std::string out = dir + "/after10.bin";
  const std::vector<std::string> args = {"emurun", PELLMORA_DEMO_ROM, "--state", PELLMORA_START_STATE_1P,
                                         "--frames", "10", "--save-state", out};
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  // Runs before the CartRunner exists, because emurun uses the same shared machine.
  ASSERT_EQ(emurun::emurunMain(int(argv.size()), argv.data()), 0);
  const std::vector<uint8_t> saved = readOrEmpty(out);
  ASSERT_EQ(saved.size(), emu::STATE_IMAGE_BYTES_TABLE);
  CartRunner cart;
  ASSERT_TRUE(cart.load(PELLMORA_DEMO_ROM));
  ASSERT_TRUE(cart.loadState(readOrEmpty(PELLMORA_START_STATE_1P)));
  cart.frames(10);
  std::vector<uint8_t> here(emu::STATE_IMAGE_BYTES_TABLE);
  ASSERT_EQ(emu::emuCaptureState(here.data(), here.size()), here.size());
  EXPECT_TRUE(here == saved);
  ASSERT_TRUE(cart.loadState(saved));
  // The captured frame word lies low byte first at 0x104 and 0x105: bytes 0x2C and 0x01 would read
  // as 0x012C, which is 300. The mailbox must give the same number once the saved file is loaded.
  EXPECT_EQ(cart.mailWord(MB_FRAME), here[0x104] | (here[0x105] << 8));
}

} // namespace

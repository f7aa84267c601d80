// The renderer's host hooks over whole frames run through the host entries: the scheduler
// prepares line 0 in the last blank line and calls the line-0 hook before drawing line 0,
// and in mode 4 neither hook fires. The host picture buffer is never drawn into.
#include <algorithm>
#include <string>

#include "emulator/console/video/vdp.h"
#include "tests/emulator/console/machine/machine_run_fixture.h"

namespace emu::machinetest {
namespace {

int hookSpriteLines = 0;
int hookLine0s = 0;
void onSpriteLine(int32_t, uint32_t) { ++hookSpriteLines; }
void onLine0(void*, void*, void*) { ++hookLine0s; }

struct HookFrameCase {
  std::string name;
  uint8_t reg1;  // written through the control port between frames
  int spriteLinesPerFrame;
  int line0sPerFrame;
};

class MachineRenderHooks : public MachineRun, public ::testing::WithParamInterface<HookFrameCase> {};

TEST_P(MachineRenderHooks, FirePerFrameAsTheModeSays) {
  const HookFrameCase& c = GetParam();
  MACHINE_LOAD_OR_SKIP("machine_boot.bin");
  for (int f = 0; f < 3; ++f) frameRun();  // the program's set-up: mode 5, 224 lines
  ASSERT_EQ(ramWord(0xFF0000), 0x600D);
  vdpWriteControl(uint16_t(0x8100 | c.reg1));
  ASSERT_EQ(vdp.reg[1], c.reg1);
  frameRun();  // the frame the switch lands in
  hookSpriteLines = hookLine0s = 0;
  emuSetSpriteLineCallback(onSpriteLine);
  emuSetLine0Callback(onLine0);
  constexpr int kFrames = 3;
  for (int f = 0; f < kFrames; ++f) frameRun();
  EXPECT_EQ(hookSpriteLines, kFrames * c.spriteLinesPerFrame);
  EXPECT_EQ(hookLine0s, kFrames * c.line0sPerFrame);
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 0; }))
      << "the host picture buffer was drawn into";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MachineRenderHooks,
    ::testing::Values(HookFrameCase{"mode5_display_on", 0x74, 224, 1},
                      // Nothing is parsed with the display off, but line 0 is still reached.
                      HookFrameCase{"mode5_display_off", 0x34, 0, 1},
                      HookFrameCase{"mode4_display_on", 0x70, 0, 0},
                      HookFrameCase{"mode4_display_off", 0x30, 0, 0}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace emu::machinetest

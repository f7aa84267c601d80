// Rumble envelopes as the pads receive them, at 1/60 s frames on the game clock.
#include <gtest/gtest.h>

#include "tests/media/input_fixture.h"

namespace {

using inputtest::InputTest;
using Vibration = ClScriptedInput::Vibration;

// Plays scripted pads and reads back what they were sent. Taking the vibrations empties the list,
// so each step gives its own frame's only.
class Rumble : public InputTest {
protected:
  // Pads 11, 12, 13, ... in slots 1, 2, 3, ...
  void startPads(int n) {
    std::string script;
    // startPads(2) writes "0 connect 11" and "0 connect 12", so the pad in slot i has handle 10 +
    // i.
    for (int i = 1; i <= n; ++i) script += "0 connect " + std::to_string(10 + i) + "\n";
    start(script);
    // The frame carries out the connects; whatever was sent during it is thrown away, so a test
    // sees only what it caused itself.
    frame();
    takeVibrations();
  }
  // One frame's vibrations.
  std::vector<Vibration> step(float speed = 1.0f) {
    frame(inputtest::kFrame, speed);
    return takeVibrations();
  }
};

TEST_F(Rumble, PresetSevenRisesHoldsFallsThenStopsOnce) {
  startPads(2);
  rumbleStart(1, 7);
  std::vector<uint16_t> right;
  // The envelope takes about 30 + 45 + 30 = 105 frames; the rest of the 200 would show anything
  // sent after the stop.
  for (int f = 0; f < 200; ++f) {
    for (const Vibration& v : step()) {
      ASSERT_EQ(v.handle, 11u) << "only the pad in slot 1";
      ASSERT_EQ(v.left, 0) << "preset 7 drives the high-frequency motor only";
      right.push_back(v.right);
    }
  }
  // Attack: 0.5 s (30 frames) rising from 0 by 65535/30 a frame; full for the 0.75 s
  // sustain (45 frames) and the release's first frame; falling for the rest of the
  // 0.5 s release; then (0, 0) once and nothing more. A frame either way at each
  // boundary, where the timers' float steps land.
  const size_t n = right.size();
  size_t i = 0;
  // Entry 0 is 0 and entry 3 about 6553; the 2.0 allows for rounding and the timer's float steps.
  for (; i < n && right[i] < 65535; ++i) EXPECT_NEAR(right[i], 65535.0 * static_cast<double>(i) / 30.0, 2.0) << i;
  const size_t attack = i;
  EXPECT_GE(attack, 30u);
  EXPECT_LE(attack, 31u);
  for (; i < n && right[i] == 65535; ++i) {
  }
  EXPECT_GE(i - attack, 45u);
  EXPECT_LE(i - attack, 47u);
  const size_t releaseStart = i;
  // The last entry is the stop and is left out. The release's first frame, still at full, was
  // counted in the hold, so j starts at 1: at j = 3 the level is 65535 * 0.9, about 58981.
  for (; i + 1 < n; ++i) {
    const double j = static_cast<double>(i - releaseStart + 1);
    EXPECT_NEAR(right[i], 65535.0 * (1.0 - j / 30.0), 2.0) << "release frame " << j;
  }
  EXPECT_GE(i - releaseStart, 28u);
  EXPECT_LE(i - releaseStart, 30u);
  EXPECT_EQ(right.back(), 0) << "the stop";
  EXPECT_EQ(rumbleChannel(3)->timer, nullptr) << "the channel is free again";
}

TEST_F(Rumble, AClosedGateSendsOnlyTheStop) {
  startPads(3);
  rumbleSetGate(0);
  rumbleStart(1, 3);
  rumbleStart(-1, 9);
  rumbleSendToSlot(2, 1.0f, 1.0f);
  rumbleSendToAll(1.0f, 1.0f);
  for (int f = 0; f < 30; ++f) EXPECT_TRUE(step().empty());
  // The stop passes the closed gate, so pads can still be silenced after rumble is turned off.
  rumbleStopAll();
  const std::vector<Vibration> stop = takeVibrations();
  ASSERT_EQ(stop.size(), 3u);
  for (const Vibration& v : stop) {
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.right, 0);
  }
}

TEST_F(Rumble, GameSpeedZeroFreezesTheEnvelope) {
  startPads(1);
  rumbleStart(1, 4); // 0.1 s attack on the right motor
  step();
  step();
  const std::vector<Vibration> before = step();
  ASSERT_EQ(before.size(), 1u);
  for (int f = 0; f < 20; ++f) {
    // At speed 0 the level is still sent once a frame; it just stays the same.
    const std::vector<Vibration> frozen = step(0.0f);
    ASSERT_EQ(frozen.size(), 1u);
    EXPECT_EQ(frozen[0].right, step(0.0f)[0].right);
    // The frozen level is above `before` because the last moving frame's advance is first seen in
    // the frame after it.
    EXPECT_GT(frozen[0].right, before[0].right) << "frozen after the last step that moved it";
  }
}

TEST_F(Rumble, ChannelsAreTakenFromTheTopAndKeptPerSlot) {
  startPads(5);
  for (int32_t slot = 1; slot <= 4; ++slot) rumbleStart(slot, 8);
  // Slot 1 took channel 3, slot 2 channel 2 and so on down, hence 4 - c.
  for (int32_t c = 0; c < RUMBLE_CHANNEL_COUNT; ++c) EXPECT_EQ(rumbleChannel(c)->slot, 4 - c) << "channel " << c;
  // All four channels are busy, so slot 5 displaces slot 1, whose channel was taken first.
  rumbleStart(5, 8);
  EXPECT_EQ(rumbleChannel(3)->slot, 5) << "a fifth slot takes channel 3";
  EXPECT_EQ(rumbleChannel(2)->slot, 2);
  for (int i = 0; i < 5; ++i) rumbleStart(2, 1 + i);
  EXPECT_EQ(rumbleChannel(2)->slot, 2);
  EXPECT_EQ(rumbleChannel(2)->preset.id, 5) << "the slot's channel, restarted each time";
  EXPECT_EQ(rumbleChannel(3)->slot, 5);
  EXPECT_EQ(rumbleChannel(1)->slot, 3);
  EXPECT_EQ(rumbleChannel(0)->slot, 4);
  // Ten starts were made, but only one timer for each of the four channels may be out.
  EXPECT_EQ(timerPool().used, 4) << "a restart returns the old timer";
}

TEST_F(Rumble, FiveStartsOnOneSlotReuseOneChannel) {
  startPads(1);
  for (int i = 0; i < 5; ++i) rumbleStart(1, 7);
  int inUse = 0;
  for (int32_t c = 0; c < RUMBLE_CHANNEL_COUNT; ++c) inUse += rumbleChannel(c)->timer != nullptr;
  EXPECT_EQ(inUse, 1);
  EXPECT_NE(rumbleChannel(3)->timer, nullptr);
}

TEST_F(Rumble, AnEmptyTimerPoolStopsTheMotorsAndThenSendsNothing) {
  startPads(1);
  // Takes timers until none is left and gives none back, so the start below cannot get one.
  while (timerTake()) {
  }
  rumbleStart(1, 9);
  const std::vector<Vibration> stop = takeVibrations();
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].handle, 11u);
  EXPECT_EQ(stop[0].left, 0);
  EXPECT_EQ(stop[0].right, 0);
  for (int f = 0; f < 10; ++f) EXPECT_TRUE(step().empty());
  EXPECT_EQ(rumbleChannel(3)->state, 0);
  EXPECT_EQ(rumbleChannel(3)->timer, nullptr);
}

TEST_F(Rumble, StartsOutsideTheTablesPlayNothing) {
  startPads(1);
  // The first two pair a valid slot with a preset outside the table, the other three a valid
  // preset with a slot outside the range.
  for (const auto& [slot, preset] : {std::pair{1, 10}, {1, -1}, {16, 3}, {-2, 3}, {1000000, 3}}) rumbleStart(slot, preset);
  for (int32_t c = 0; c < RUMBLE_CHANNEL_COUNT; ++c) EXPECT_EQ(rumbleChannel(c)->timer, nullptr);
  EXPECT_TRUE(step().empty());
}

TEST_F(Rumble, SendToAllReachesTheControllersOfSlotsOneToThreeOnly) {
  startPads(5);
  // The first value drives the right motor and the second the left. 0.5 gives 32767.5, cut to
  // 32767, and 2.0 is clamped to full.
  rumbleSendToAll(0.5f, 2.0f);
  const std::vector<Vibration> v = takeVibrations();
  ASSERT_EQ(v.size(), 3u) << "the keyboard slot's all-controllers handle is not sent to";
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].handle, 11u + i);
    EXPECT_EQ(v[i].left, 65535) << "clamped to 1";
    EXPECT_EQ(v[i].right, 32767);
  }
  rumbleStopAll();
  // Unlike the send to all, the stop also reaches the pads in slots 4 and 5.
  EXPECT_EQ(takeVibrations().size(), 5u) << "each pad stopped once";
  rumbleSendToSlot(4, -1.0f, 0.25f);
  const std::vector<Vibration> one = takeVibrations();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].handle, 14u);
  EXPECT_EQ(one[0].right, 0);
  // 0.25 * 65535 is 16383.75, cut and not rounded; the -1 on the other motor is clamped to 0.
  EXPECT_EQ(one[0].left, 16383);
}

TEST_F(Rumble, TheGateFollowsEnableRumble) {
  for (const auto& [text, gate] : {std::pair{"", 0}, {"ENABLE_RUMBLE 0\n", 0}, {"ENABLE_RUMBLE 1\n", 1},
                                   {"ENABLE_RUMBLE 0.5\n", 1}, {"ENABLE_RUMBLE -1\n", 0}, {"ENABLE_RUMBLE yes\n", 0}}) {
    // Settings are cleared for each row so the previous value cannot carry over, and the gate is
    // read after rumbleInit. Only a number above 0 opens it: 0.5 is not cut to 0, while -1 and a
    // word leave it closed.
    settingsInit();
    settings(text);
    rumbleInit();
    EXPECT_EQ(rumbleGate(), gate) << text;
  }
}

} // namespace

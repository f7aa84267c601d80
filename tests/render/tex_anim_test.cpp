// Texture animation: the player's four modes frame by frame, the faults that used to
// divide by zero, run away or loop without end, per-frame durations, delayed starts and
// the flipbook-set table.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "render/tex_anim.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Drives the texture player through small sets of null frames and checks which frame it shows
// after exact amounts of time. Set builds and releases a flipbook set, Player does the same for
// the player state, and visits turns a run of small steps into the list of frames shown, which the
// mode tests compare with written-out sequences. The player keeps a pointer to the set it was
// started on, so a test can change the set's frame count under a running player. The last two
// tests work on one table shared by the whole process, so each of them ends by clearing it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A set of `frames` frames at `rate` frames per second (frames are null entries: the
// player only counts them).
class Set {
public:
  Set(int32_t frames, float rate, int32_t loopStart = 0) {
    flipbookSetInit(&set, rate, loopStart);
    for (int32_t i = 0; i < frames; ++i) growArrayPush(&set.frames, static_cast<const AtlasEntryRef*>(nullptr));
  }
  ~Set() { flipbookSetRelease(&set); }
  // Frame numbers in the duration list count from 1, while the player and flipbookFrameSeconds
  // count from 0: an entry for number 2 times the frame with index 1.
  void duration(int32_t frameNumber, float seconds) { growArrayPush(&set.durations, FlipbookDuration{frameNumber, seconds}); }
  FlipbookSet set;
};

class Player {
public:
  Player() { texAnimInit(&p); }
  ~Player() { texAnimRelease(&p); }
  // The frames shown while advancing in steps of dt for `seconds`, each change once.
  std::vector<int32_t> visits(float dt, float seconds) {
    // The starting frame is recorded before any time passes. A frame is noted only when it differs
    // from the last one, so a loop back to the same frame leaves no trace, and dt must be shorter
    // than a frame or frames would be missed.
    std::vector<int32_t> seen{p.frame};
    for (float t = 0; t < seconds; t += dt) {
      texAnimAdvance(&p, dt);
      if (p.frame != seen.back()) seen.push_back(p.frame);
    }
    return seen;
  }
  TexAnimObject p;
};

using Frames = std::vector<int32_t>;

TEST(TexAnim, OnceForwardStopsOnTheLastFrame) {
  Set s(4, 10.0f);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_ONCE, 1), 1);
  // The four frames end after 0.4 s, so this single step overshoots the end. The frame must stay
  // at 3, yet totalSeconds still counts the full second.
  texAnimAdvance(&a.p, 1.0f);
  EXPECT_EQ(a.p.frame, 3);
  EXPECT_EQ(a.p.playing, 0);
  EXPECT_FLOAT_EQ(a.p.totalSeconds, 1.0f);
}

TEST(TexAnim, OnceBackwardStopsOnFrameZero) {
  Set s(4, 10.0f);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_ONCE, 0), 1);
  EXPECT_EQ(a.p.frame, 3);
  EXPECT_EQ(a.visits(0.01f, 1.0f), (Frames{3, 2, 1, 0}));
  EXPECT_EQ(a.p.playing, 0);
}

TEST(TexAnim, LoopGoesBackToItsLoopStart) {
  Set s(4, 10.0f, 2);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_LOOP, 1), 1);
  // At 0.1 s a frame, 0.55 s holds five changes. The window ends halfway through a frame, so
  // rounding in the summed 0.01 s steps cannot add or lose a change.
  EXPECT_EQ(a.visits(0.01f, 0.55f), (Frames{0, 1, 2, 3, 2, 3}));
  EXPECT_EQ(a.p.playing, 1);
  // Set while the loop is already running: the player is on its second showing of frame 3, and
  // must end there and not go back to frame 2.
  a.p.stopAtEnd = 1;
  a.visits(0.01f, 1.0f);
  EXPECT_EQ(a.p.frame, 3) << "stop-at-end stops on the last frame";
  EXPECT_EQ(a.p.playing, 0);
}

TEST(TexAnim, LoopStartOutsideTheFramesStaysInside) {
  struct Row {
    int32_t loopStart;
    Frames frames;
  };
  // -1 wraps to 3, the last frame itself, which then shows for ever.
  for (const Row& row : {Row{-1, Frames{0, 1, 2, 3}}, Row{9, Frames{0, 1, 2, 3, 1, 2, 3}}, Row{-6, Frames{0, 1, 2, 3, 2, 3, 2}}}) {
    Set s(4, 10.0f, row.loopStart);
    Player a;
    ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_LOOP, 1), 1);
    EXPECT_EQ(a.visits(0.01f, 0.65f), row.frames) << row.loopStart;
  }
}

TEST(TexAnim, PingPongTurnsAtBothEnds) {
  struct Row {
    int32_t frames;
    Frames seen;
  };
  // The end frames are shown once per turn, not twice. With two frames both are ends, and with a
  // single frame there is nowhere to turn, so the player has to stay on 0.
  for (const Row& row : {Row{3, Frames{0, 1, 2, 1, 0, 1, 2}}, Row{2, Frames{0, 1, 0, 1, 0, 1, 0}}, Row{1, Frames{0}}}) {
    Set s(row.frames, 10.0f);
    Player a;
    ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_PING_PONG, 1), 1);
    EXPECT_EQ(a.visits(0.01f, 0.65f), row.seen) << row.frames << " frames";
    EXPECT_EQ(a.p.frame >= 0 && a.p.frame < row.frames, true);
  }
}

TEST(TexAnim, StaticStopsAtTheFirstAdvance) {
  Set s(4, 10.0f);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_STATIC, 1), 1);
  // Fifty frames' worth of time at this rate, yet the frame stays at the first one.
  texAnimAdvance(&a.p, 5.0f);
  EXPECT_EQ(a.p.frame, 0);
  EXPECT_EQ(a.p.playing, 0);
}

TEST(TexAnim, SetsThatCannotPlayDoNotStart) {
  struct Row {
    const char* name;
    int32_t frames;
    float rate;
  };
  const Row rows[] = {
      {"no frames (a modulo by 0)", 0, 10.0f}, {"rate 0", 4, 0.0f}, {"negative rate", 4, -5.0f},
      {"NaN rate", 4, kNaN},                   {"infinite rate", 4, kInf},
  };
  for (const Row& row : rows) {
    Set s(row.frames, row.rate);
    // A new player for each row, so the null set checked below shows that the refused start stored
    // nothing.
    Player a;
    EXPECT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_LOOP, 1), 0) << row.name;
    EXPECT_EQ(a.p.playing, 0) << row.name;
    EXPECT_EQ(a.p.set, nullptr) << row.name;
    // Nothing is compared here: the call only has to return when the player has no set.
    texAnimAdvance(&a.p, 1.0f);
  }
  Player a;
  EXPECT_EQ(texAnimStart(&a.p, nullptr, TEXANIM_MODE_LOOP, 1), 0);
}

TEST(TexAnim, ListedDurationsReplaceTheDefault) {
  Set s(3, 10.0f);
  s.duration(2, 0.5f);   // frame 1
  s.duration(2, 0.05f);  // a second entry for it is not read
  s.duration(3, -1.0f);  // negative: the default
  s.duration(1, kNaN);   // not finite: the default
  EXPECT_FLOAT_EQ(flipbookFrameSeconds(s.set, 0, 0.1f), 0.1f);
  EXPECT_FLOAT_EQ(flipbookFrameSeconds(s.set, 1, 0.1f), 0.5f);
  EXPECT_FLOAT_EQ(flipbookFrameSeconds(s.set, 2, 0.1f), 0.1f);
  // The last argument is the default used for frames without a usable entry. The minimum applies
  // to that default as well.
  EXPECT_FLOAT_EQ(flipbookFrameSeconds(s.set, 2, 0.0f), TEXANIM_MIN_FRAME_SECONDS) << "never below 1 ms";
  EXPECT_FLOAT_EQ(flipbookFrameSeconds(s.set, 2, kNaN), TEXANIM_MIN_FRAME_SECONDS);

  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_ONCE, 1), 1);
  // Frame 0 has no usable entry and takes 0.1 s, which leaves this step 0.05 s into frame 1.
  texAnimAdvance(&a.p, 0.15f);
  EXPECT_EQ(a.p.frame, 1);
  texAnimAdvance(&a.p, 0.4f);
  EXPECT_EQ(a.p.frame, 1) << "0.55 s in: frame 1 lasts until 0.6 s";
  texAnimAdvance(&a.p, 0.1f);
  EXPECT_EQ(a.p.frame, 2);
}

TEST(TexAnim, OneAdvanceStepsABoundedNumberOfFrames) {
  // A rate of 10^9 frames a second would be a nanosecond a frame: 1 ms it is.
  Set fast(4, 1e9f);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &fast.set, TEXANIM_MODE_LOOP, 1), 1);
  // Ten changes from frame 0 give 10 % 4 = 2. The extra half millisecond keeps rounding away from
  // the tenth change.
  texAnimAdvance(&a.p, 0.0105f);
  EXPECT_EQ(a.p.frame, 10 % 4) << "ten whole milliseconds";
  // An absurd step ends at once and the player goes on from a valid frame.
  texAnimAdvance(&a.p, 1e30f);
  EXPECT_TRUE(a.p.frame >= 0 && a.p.frame < 4);
  EXPECT_EQ(a.p.playing, 1);
  EXPECT_GE(a.p.timeLeft, 0.0f);
  const int32_t before = a.p.frame;
  // From near the start of a 1 ms frame, 1.5 ms crosses exactly one boundary. This holds only if
  // the huge step left no backlog of time behind.
  texAnimAdvance(&a.p, 0.0015f);
  EXPECT_EQ(a.p.frame, (before + 1) % 4);

  // A step that is not a number is no time at all, and does not stall the player.
  Set s(4, 10.0f);
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_LOOP, 1), 1);
  texAnimAdvance(&a.p, kNaN);
  texAnimAdvance(&a.p, kInf);
  EXPECT_EQ(a.p.frame, 0);
  // Reaches frame 1 only if the two steps before it added nothing and left the timer finite.
  texAnimAdvance(&a.p, 0.15f);
  EXPECT_EQ(a.p.frame, 1);
}

TEST(TexAnim, AFrameCountThatShrankAfterTheStartStopsThePlayer) {
  Set s(4, 10.0f);
  Player a;
  ASSERT_EQ(texAnimStart(&a.p, &s.set, TEXANIM_MODE_LOOP, 0), 1);
  EXPECT_EQ(a.p.frame, 3);
  // Writes the count directly, so the player still stands on frame 3 when only frames 0 and 1
  // remain.
  s.set.frames.count = 2;
  texAnimAdvance(&a.p, 0.25f);
  EXPECT_TRUE(a.p.frame >= 0 && a.p.frame < 2);
  s.set.frames.count = 0;
  texAnimAdvance(&a.p, 0.25f);
  EXPECT_EQ(a.p.playing, 0);
  // Puts the count back to the number of frames pushed before the destructor releases the array.
  s.set.frames.count = 4;
}

TEST(TexAnim, DelayedStarts) {
  Set first(4, 10.0f), second(2, 5.0f);
  Player a;
  ASSERT_EQ(texAnimPlayDelayed(&a.p, &first.set, 0.5f), 1);
  ASSERT_EQ(texAnimPlayDelayed(&a.p, &second.set, 1.5f), 1);
  EXPECT_EQ(a.p.playing, 0) << "a delayed start waits";
  ASSERT_EQ(a.p.delayed.count, 2);
  // The call takes neither a mode nor a direction, so a queued start gets looping and forward by
  // default.
  EXPECT_EQ(a.p.delayed.data[1].set, &second.set);
  EXPECT_EQ(a.p.delayed.data[1].mode, TEXANIM_MODE_LOOP);
  EXPECT_EQ(a.p.delayed.data[1].forward, 1);
  EXPECT_FLOAT_EQ(a.p.delayed.data[1].delaySeconds, 1.5f);

  // An immediate start also cancels the starts still waiting; otherwise the second set would take
  // over later.
  ASSERT_EQ(texAnimPlayDelayed(&a.p, &first.set, 0.0f), 1);
  EXPECT_EQ(a.p.delayed.count, 0) << "delay 0 empties the queue";
  EXPECT_EQ(a.p.playing, 1);
  EXPECT_EQ(a.p.mode, TEXANIM_MODE_LOOP);
  EXPECT_EQ(a.p.set, &first.set);

  ASSERT_EQ(texAnimPlayDelayed(&a.p, &second.set, kNaN), 1) << "a delay that never counts down starts at once";
  EXPECT_EQ(a.p.set, &second.set);
  Set empty(0, 10.0f);
  EXPECT_EQ(texAnimPlayDelayed(&a.p, &empty.set, 0.0f), 0);
  EXPECT_EQ(a.p.set, &second.set) << "a refused start leaves the player as it was";
}

TEST(FlipbookSets, TableFindsByFoldedNameAndOwnsItsSets) {
  EXPECT_EQ(flipbookSetAdd("Run", 10.0f, 0), nullptr) << "no table before start-up";
  EXPECT_EQ(flipbookSetFind("Run"), nullptr);
  ASSERT_EQ(flipbookSetsInit(), 1);
  FlipbookSet* run = flipbookSetAdd("Run", 12.0f, 1);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->frameRate, 12.0f);
  EXPECT_EQ(run->loopStartFrame, 1);
  EXPECT_EQ(flipbookSetFind("RUN"), run) << "names fold case";
  // A taken name yields null and not the existing set, and the fold to one case applies to this
  // check too.
  EXPECT_EQ(flipbookSetAdd("run", 1.0f, 0), nullptr) << "registered already";
  EXPECT_EQ(flipbookSetAdd("", 1.0f, 0), nullptr);
  EXPECT_EQ(flipbookSetFind("Walk"), nullptr);
  growArrayPush(&run->frames, static_cast<const AtlasEntryRef*>(nullptr));
  // Gives the set memory in both of its arrays, so that clearing the table has something to free.
  growArrayPush(&run->durations, FlipbookDuration{1, 0.2f});
  // 100 names fill buckets past their first 4 places.
  std::vector<FlipbookSet*> sets;
  for (int i = 0; i < 100; ++i) {
    sets.push_back(flipbookSetAdd(("set" + std::to_string(i)).c_str(), 1.0f, 0));
    ASSERT_NE(sets.back(), nullptr) << i;
  }
  // Compares with the pointers returned earlier: a set must keep its address while later names
  // make the buckets grow, because callers hold on to those pointers.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(flipbookSetFind(("set" + std::to_string(i)).c_str()), sets[i]) << i;
  EXPECT_EQ(flipbookSetFind("Run"), run);
  // Clearing frees every set and its arrays (the leak checker of the sanitizer build
  // watches), and a new table starts empty.
  flipbookSetsClear();
  EXPECT_EQ(flipbookSetFind("Run"), nullptr);
  ASSERT_EQ(flipbookSetsInit(), 1);
  EXPECT_EQ(flipbookSetFind("set5"), nullptr);
  ASSERT_NE(flipbookSetAdd("Walk", 8.0f, 0), nullptr);
  ASSERT_EQ(flipbookSetsInit(), 1) << "a second init clears the first table";
  EXPECT_EQ(flipbookSetFind("Walk"), nullptr);
  flipbookSetsClear();
}

TEST(FlipbookSets, RemovingASetKeepsTheOthersOfItsBucket) {
  ASSERT_EQ(flipbookSetsInit(), 1);
  // 40 names put several sets in every bucket; every third goes, wherever it stands.
  std::vector<FlipbookSet*> sets;
  for (int i = 0; i < 40; ++i) {
    sets.push_back(flipbookSetAdd(("anim" + std::to_string(i)).c_str(), 1.0f, 0));
    ASSERT_NE(sets.back(), nullptr) << i;
    growArrayPush(&sets.back()->frames, static_cast<const AtlasEntryRef*>(nullptr));
  }
  // Removal takes the name's hash, not the name. Numbers 0, 3, 6 up to 39 go, which is 14 sets,
  // and 26 stay.
  for (int i = 0; i < 40; i += 3) EXPECT_EQ(flipbookSetRemove(nameHash(("anim" + std::to_string(i)).c_str())), 1) << i;
  for (int i = 0; i < 40; ++i) {
    const FlipbookSet* found = flipbookSetFind(("anim" + std::to_string(i)).c_str());
    // For the survivors the pointer itself must match, so closing the gap in a bucket may neither
    // lose nor move a set.
    EXPECT_EQ(found, i % 3 ? sets[i] : nullptr) << i;
  }
  EXPECT_EQ(flipbookSetRemove(nameHash("anim0")), 0) << "removed already";
  EXPECT_EQ(flipbookSetRemove(nameHash("never")), 0);
  EXPECT_NE(flipbookSetAdd("anim0", 2.0f, 0), nullptr) << "its name is free again";
  flipbookSetsClear();
  EXPECT_EQ(flipbookSetRemove(nameHash("anim1")), 0) << "no table";
}

} // namespace

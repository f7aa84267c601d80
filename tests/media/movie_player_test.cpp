// The movie player through moviePlay and movieUpdate: the lossless clip shown picture by
// picture into a CPU texture and compared with the generated frames, the timing of one
// picture every second call, the drop of what is left when decoding ends, bad files, and
// stopping in every state.
//
// Cases still wanted: a movie whose pictures change size mid-stream.

#include <gtest/gtest.h>

#include <random>

#include "tests/media/movie_fixture.h"

#if defined(__SANITIZE_THREAD__)
// dav1d is not built with the thread sanitizer: its reference counts are atomics the
// sanitizer cannot see, so when dav1d frees or reuses a picture buffer after the last
// reference moved between threads, the hand-over looks unsynchronised. Accesses made
// from inside uninstrumented libraries are not reported; ours still are.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

namespace {

using movietest::CpuTexture;
using movietest::MovieTest;
using movietest::kFrames;
using movietest::kHeight;
using movietest::kWidth;

// The texture's texels as one array of width x height.
std::vector<uint32_t> texelsOf(CpuTexture& t) {
  std::vector<uint32_t> out;
  // Reading goes through at(), which steps by the pitch, so padding and guard bytes are left out
  // and the result lines up with expectedTexels.
  for (uint32_t y = 0; y < t.height; ++y) {
    for (uint32_t x = 0; x < t.width; ++x) out.push_back(t.at(x, y));
  }
  return out;
}

// Each call waits for a queued picture or the thread's end, so the gap between shown pictures
// measures the player and not the decoder's speed.
TEST_F(MovieTest, LosslessClipShowsTheGeneratedFramesInOrderOnePerTwoCalls) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(movieState(), 4);
  ASSERT_EQ(moviePlay("test"), 1);
  EXPECT_EQ(movieState(), 2);
  CpuTexture texture(kWidth, kHeight);
  // The -2 means no picture has been shown yet; the gap check below skips it, so the first picture
  // may come on any call.
  int32_t calls = 0, lastShowCall = -2;
  bool everyOtherCall = true;
  std::vector<int32_t> order;
  // The cap of 1000 calls keeps a movie that never leaves state 2 from hanging the test; the state
  // check after the loop then fails instead.
  for (; movieState() == 2 && calls < 1000; ++calls) {
    const MovieCounters before = movieCounters();
    ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished(); }));
    movieUpdate(texture.handle());
    if (movieCounters().shown == before.shown) continue;
    // The count before the call is the number of the picture just shown: with 3 shown so far, this
    // one is picture 3.
    const int32_t index = before.shown;
    order.push_back(index);
    if (lastShowCall >= 0 && calls - lastShowCall != 2) everyOtherCall = false;
    lastShowCall = calls;
    EXPECT_EQ(texelsOf(texture), movietest::expectedTexels(moviegenFrame(index, kWidth, kHeight))) << "picture " << index;
  }
  EXPECT_EQ(movieState(), 0);
  EXPECT_TRUE(everyOtherCall) << "one picture every second call";
  const MovieCounters counters = movieCounters();
  // How many pictures are left when decoding ends depends on thread timing, so the test fixes only
  // a lower bound for the shown ones and the sum of shown and dropped.
  ASSERT_GT(counters.shown, kFrames / 2);
  EXPECT_EQ(counters.shown + counters.dropped, kFrames) << "what was left when decoding ended is dropped";
  // The numbers were read before each call, so a call that raised the count by two would leave a
  // hole here. The texel comparison in the loop ties each number to its content.
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int32_t>(i));
  // The expected texels come from movieConvertPixel, so a wrong top byte in that formula could
  // pass the comparison; this checks it against a fixed value.
  EXPECT_EQ(texture.at(0, 0) >> 24, 0xFFu);
  EXPECT_TRUE(texture.guardsIntact());
  // One lock for each shown picture: a pause call or a dropping call that locked the texture would
  // make the counts differ.
  EXPECT_EQ(texture.locks, counters.shown);
  EXPECT_EQ(texture.unlocks, texture.locks);
}

TEST_F(MovieTest, PicturesQueuedWhenTheThreadEndsAreDroppedOnePerCall) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  // Consume only while the queue is full, so the thread ends with pictures left.
  while (!movieDecoderFinished()) {
    ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 4 || movieDecoderFinished(); }));
    // The wait can also end because the thread has. An update then would drop a picture before
    // `left` is counted.
    if (!movieDecoderFinished()) movieUpdate(texture.handle());
  }
  const int32_t left = movieQueueDepth();
  ASSERT_GT(left, 0);
  const MovieCounters before = movieCounters();
  // Nothing has been dropped so far, so the shown pictures and the queued ones together make up
  // the whole clip.
  EXPECT_EQ(before.shown + left, kFrames);
  // A copy of the whole buffer, guard bytes included, so any write during the dropping calls is
  // found at the end.
  const std::vector<uint8_t> shown = texture.bytes;
  int32_t calls = 0;
  while (movieState() == 2 && calls < 100) {
    movieUpdate(texture.handle());
    ++calls;
    // With 5 pictures left, three calls must give 3 dropped. The call that drops the fifth also
    // sets the state to 0, so the loop ends with calls equal to left.
    EXPECT_EQ(movieCounters().dropped, std::min(calls, left)) << "one picture a call";
  }
  EXPECT_EQ(movieState(), 0);
  EXPECT_EQ(calls, left) << "the state is 0 once the last one went";
  EXPECT_EQ(movieCounters().shown, before.shown);
  EXPECT_TRUE(texture.bytes == shown) << "dropped pictures are not shown";
}

// Lockstep, called as fast as the loop goes with no wait of the test's own: every picture
// is shown, in order, one each second call, and the movie ends on the same call every
// time, whatever the decoder's pace.
TEST_F(MovieTest, LockstepShowsEveryPictureAndEndsOnAFixedCall) {
  package(movietest::clip("lossless.ivf"));
  // Lockstep stays on for all three rounds; the fixture's TearDown turns it off, so other tests
  // are not run in it.
  movieSetLockstep(1);
  for (int32_t round = 0; round < 3; ++round) {
    ASSERT_EQ(moviePlay("test"), 1);
    CpuTexture texture(kWidth, kHeight);
    int32_t calls = 0;
    std::vector<int32_t> showCalls;
    for (; movieState() == 2 && calls < 1000; ++calls) {
      const int32_t before = movieCounters().shown;
      movieUpdate(texture.handle());
      if (movieCounters().shown != before) showCalls.push_back(calls);
      // True only on the call that shows the first picture; on later calls `before` is already 1
      // or more.
      if (movieCounters().shown == 1 && before == 0) {
        EXPECT_EQ(texelsOf(texture), movietest::expectedTexels(moviegenFrame(0, kWidth, kHeight)));
      }
    }
    EXPECT_EQ(movieState(), 0);
    EXPECT_EQ(movieCounters().shown, kFrames) << "round " << round;
    EXPECT_EQ(movieCounters().dropped, 0);
    ASSERT_EQ(showCalls.size(), size_t(kFrames));
    // Three pictures would be shown on calls 0, 2 and 4, and call 5 would leave state 2, so the
    // loop would have counted six calls, twice the number of pictures.
    for (int32_t i = 0; i < kFrames; ++i) EXPECT_EQ(showCalls[size_t(i)], 2 * i);
    EXPECT_EQ(calls, 2 * kFrames) << "the call after the last picture's pause ends it";
    // The end of the movie leaves the last picture in the texture. The texture is new in each
    // round, so this cannot be a leftover of the round before.
    EXPECT_EQ(texelsOf(texture), movietest::expectedTexels(moviegenFrame(kFrames - 1, kWidth, kHeight)));
    // Stopping and then reaping is the order TearDown uses too; the next round's play starts with
    // no movie or ended thread left over.
    movieStop();
    threadsReap();
  }
}

TEST_F(MovieTest, PictureLargerThanTheTextureWritesOnlyInsideIt) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture small(40, 30);
  bool checked = false;
  playOut(small.handle(), [&](int32_t index) {
    if (checked) return;
    // Set before the comparison because a failed ASSERT leaves only this lambda; later pictures
    // would otherwise repeat the same failure.
    checked = true;
    const std::vector<uint32_t> full = movietest::expectedTexels(moviegenFrame(index, kWidth, kHeight));
    for (uint32_t y = 0; y < 30; ++y) {
      // The clip's own width is the stride on the expected side, so the picture is cropped to its
      // top left 40 x 30 texels and not scaled down.
      for (uint32_t x = 0; x < 40; ++x) ASSERT_EQ(small.at(x, y), full[y * kWidth + x]) << x << "," << y;
    }
  });
  // Without this the test would also pass if no picture had been shown and nothing compared.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(small.guardsIntact());
}

TEST_F(MovieTest, NoTextureConsumesWithoutWriting) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  playOut(nullptr);
  EXPECT_EQ(movieState(), 0);
  const MovieCounters c = movieCounters();
  EXPECT_EQ(c.shown, 0);
  // Pictures taken while decoding runs count as unwritten and those left at its end as dropped.
  // The split depends on timing, the sum does not.
  EXPECT_EQ(c.unwritten + c.dropped, kFrames);
}

TEST_F(MovieTest, RefusedLockWritesNothing) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  // The lock now returns 0 without filling in the mapping, so the player has no address to write
  // to and must count the picture as unwritten, not shown.
  texture.refuse = true;
  playOut(texture.handle());
  EXPECT_TRUE(texture.untouched());
  EXPECT_EQ(movieCounters().shown, 0);
  EXPECT_GT(movieCounters().unwritten, 0);
}

TEST_F(MovieTest, TenBitClipIsConsumedNeverWritten) {
  package(movietest::clip("ten.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  playOut(texture.handle());
  EXPECT_EQ(movieState(), 0);
  EXPECT_TRUE(texture.untouched());
  // No lock at all: a ten-bit picture is turned away before the texture is touched, not after a
  // lock that then goes unused.
  EXPECT_EQ(texture.locks, 0);
  EXPECT_EQ(movieCounters().unwritten + movieCounters().dropped, kFrames);
}

TEST_F(MovieTest, MissingFileAndRefusedNamesLeaveTheState) {
  package(movietest::clip("lossless.ivf"));
  // Only "missing" is a plain name, with no file behind it; the others hold a separator, a colon
  // or two dots in a row. State 4 is the one before any play, and a failed play must not change
  // it.
  for (const char* name : {"missing", "..\\test", "../test", "FMV/test", "a:b", "sub\\test", "..", "x..y"}) {
    EXPECT_EQ(moviePlay(name), 0) << name;
    EXPECT_EQ(movieState(), 4) << name;
  }
  EXPECT_EQ(moviePlay(nullptr), 0);
  EXPECT_EQ(moviePlay(std::string(800, 'a').c_str()), 0);
  // None of the failed plays may keep an archive entry open.
  EXPECT_EQ(archiveEntriesUsed(), 0);
}

TEST_F(MovieTest, StopWhileTheDecoderWaitsOnAFullQueueReturnsAfterTheJoin) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 4; }));
  // The thread now sleeps in its queue wait; the stop must end that wait.
  movieStop();
  EXPECT_EQ(movieState(), 0);
  EXPECT_EQ(movieQueueDepth(), 0);
  EXPECT_EQ(movieDecoderFinished(), 1) << "no thread left";
  EXPECT_EQ(archiveEntriesUsed(), 0) << "the file was given back";
  CpuTexture texture(kWidth, kHeight);
  // An update after the stop still gets a valid texture, so only the player's state keeps it from
  // writing.
  movieUpdate(texture.handle());
  EXPECT_TRUE(texture.untouched()) << "nothing plays after the stop";
}

TEST_F(MovieTest, StopBeforeAnyMovieAndTwiceIsSafe) {
  // Before any play the state is 4; a stop with nothing playing still takes it to 0.
  movieStop();
  movieStop();
  EXPECT_EQ(movieState(), 0);
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  // No wait here, so the stop may find the decoder at any stage, even before its first picture.
  for (int i = 0; i < 6; ++i) movieUpdate(texture.handle());
  movieStop();
  movieStop();
  EXPECT_EQ(movieState(), 0);
}

TEST_F(MovieTest, PlayWhilePlayingStartsOverFromTheFirstPicture) {
  package(movietest::clip("lossless.ivf"));
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  // At one picture every second call, eight calls bring the movie well past its first picture, so
  // a restart can be told from playing on.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished(); }));
    movieUpdate(texture.handle());
  }
  ASSERT_GT(movieCounters().shown, 0);
  EXPECT_EQ(moviePlay("missing"), 0);
  EXPECT_EQ(movieState(), 2) << "a movie that cannot be read leaves the one playing alone";
  ASSERT_EQ(moviePlay("test"), 1);
  // A successful play sets the counters back, which playOut relies on: it numbers the pictures
  // from the shown count.
  EXPECT_EQ(movieCounters().shown, 0);
  std::vector<int32_t> order;
  playOut(texture.handle(), [&](int32_t index) {
    order.push_back(index);
    // Number 0 alone would only prove that the counter was reset; the texels prove that the stream
    // was read from its start again.
    if (index == 0) {
      EXPECT_EQ(texelsOf(texture), movietest::expectedTexels(moviegenFrame(0, kWidth, kHeight)));
    }
  });
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order[0], 0);
}

// [SECTION] Bad movies

struct BadMovie {
  // Also the test's name once other characters are replaced by underscores, so the names must
  // still differ after that.
  const char* name;
  // Edits a copy of the lossless clip in place, before it is packaged.
  std::function<void(std::vector<uint8_t>&)> damage;
  bool headerFault; // no picture may ever reach the texture
};

// The payload size is the first field of the frame header. It is copied out because frames start
// at any offset, aligned or not.
uint32_t frameSizeAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Offset of frame i's 12-byte header.
size_t frameAt(const std::vector<uint8_t>& b, int32_t i) {
  // Each step adds a 12-byte header and its payload: with payloads of 100 and 50 bytes, frame 2
  // starts at 32 + 112 + 62 = 206. The sizes are trusted without a bounds check, so the offset
  // must be found before any size is damaged.
  size_t at = MOVIE_IVF_HEADER_BYTES;
  for (int32_t k = 0; k < i; ++k) at += MOVIE_IVF_FRAME_HEADER_BYTES + frameSizeAt(b, at);
  return at;
}

// Changes the stored size only; the payload keeps its length, so the two disagree.
void setFrameSize(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Rows marked true spoil the file header or the first frame's size, so decoding never gets a first
// frame. The others can still give pictures: cutting at frame 6 leaves frames 0 to 5 whole.
std::vector<BadMovie> badMovies() {
  return {
      {"under 32 bytes", [](auto& b) { b.resize(20); }, true},
      {"empty file", [](auto& b) { b.resize(1); b[0] = 'D'; }, true},
      {"bad DKIF", [](auto& b) { b[1] = 'X'; }, true},
      {"bad AV01", [](auto& b) { std::memcpy(b.data() + 8, "VP90", 4); }, true},
      {"no frames", [](auto& b) { b.resize(MOVIE_IVF_HEADER_BYTES); }, true},
      {"first size 0xFFFFFFFF", [](auto& b) { setFrameSize(b, frameAt(b, 0), 0xFFFFFFFFu); }, true},
      {"first size past the end", [](auto& b) { setFrameSize(b, frameAt(b, 0), static_cast<uint32_t>(b.size())); }, true},
      {"first size 0", [](auto& b) { setFrameSize(b, frameAt(b, 0), 0); }, true},
      {"later size 0xFFFFFFFF", [](auto& b) { setFrameSize(b, frameAt(b, 5), 0xFFFFFFFFu); }, false},
      {"cut payload", [](auto& b) { b.resize(frameAt(b, 6) + MOVIE_IVF_FRAME_HEADER_BYTES + 3); }, false},
      {"cut frame header", [](auto& b) { b.resize(frameAt(b, 6) + 5); }, false},
      {"flipped payload bytes",
       [](auto& b) {
         // Steps of 7 bytes through the rest of the file, so later frame headers and sizes are hit
         // as well as payloads.
         for (size_t i = frameAt(b, 0) + MOVIE_IVF_FRAME_HEADER_BYTES + 4; i < b.size(); i += 7) b[i] ^= 0x5A;
       },
       false},
  };
}

class MovieBad : public MovieTest, public ::testing::WithParamInterface<BadMovie> {};

TEST_P(MovieBad, ThreadEndsAndTheStateReachesZeroWithinAFewUpdates) {
  std::vector<uint8_t> ivf = movietest::clip("lossless.ivf");
  GetParam().damage(ivf);
  package(ivf);
  // The play succeeds even with a broken header; the fault shows only afterwards, as a decoding
  // thread that ends.
  ASSERT_EQ(moviePlay("test"), 1);
  CpuTexture texture(kWidth, kHeight);
  int32_t updates = 0;
  for (; movieState() == 2 && updates < 1000; ++updates) {
    ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished(); }));
    movieUpdate(texture.handle());
  }
  EXPECT_EQ(movieState(), 0);
  if (GetParam().headerFault) {
    // With no picture to show or drop, the state must reach 0 almost at once.
    EXPECT_LE(updates, 3);
    EXPECT_EQ(texture.locks, 0);
    EXPECT_TRUE(texture.untouched());
  }
  EXPECT_TRUE(texture.guardsIntact());
}

// GoogleTest takes only letters, digits and underscores in these names, so "first size 0" becomes
// "first_size_0".
INSTANTIATE_TEST_SUITE_P(Rows, MovieBad, ::testing::ValuesIn(badMovies()), [](const auto& row) {
  std::string name = row.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// Random damage anywhere: every run ends cleanly, and once the decoding thread has ended
// the state reaches 0 within 50 updates. The sanitizers watch reads and races.
TEST_F(MovieTest, RandomMutationsEndCleanly) {
  const std::vector<uint8_t> good = movietest::clip("lossless.ivf");
  // The fixed seed gives the same edits on each run, so a round number in a failure message is
  // enough to repeat it. The thread sanitizer's 100 rounds are the first 100 of the 1000.
  std::mt19937 random(77);
  const int32_t rounds = movietest::kThreadSanitizer ? 100 : 1000;
  // One texture serves all rounds, so the single guard check at the end covers every write made in
  // them.
  CpuTexture texture(kWidth, kHeight);
  for (int32_t round = 0; round < rounds; ++round) {
    std::vector<uint8_t> ivf = good;
    const int32_t edits = 1 + static_cast<int32_t>(random() % 8);
    for (int32_t e = 0; e < edits; ++e) {
      // Taken from the current size, since an earlier edit of the same round may have cut the
      // file.
      const uint32_t at = static_cast<uint32_t>(random() % ivf.size());
      switch (random() % 3) {
      case 0: ivf[at] = static_cast<uint8_t>(random()); break;
      case 1: ivf[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
      // At least one byte stays: with an empty vector the next edit's modulo would divide by zero.
      default: ivf.resize(std::max<size_t>(at, 1)); break;
      }
    }
    package(ivf);
    ASSERT_EQ(moviePlay("test"), 1) << round;
    int32_t guard = 0;
    while (!movieDecoderFinished() && guard++ < 100000) {
      ASSERT_TRUE(movietest::waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished(); })) << round;
      movieUpdate(texture.handle());
    }
    int32_t after = 0;
    // The limit lies above the allowed 50, so a movie that ends a little late is reported with its
    // real number of updates.
    while (movieState() == 2 && after < 60) {
      movieUpdate(texture.handle());
      ++after;
    }
    ASSERT_EQ(movieState(), 0) << "round " << round;
    EXPECT_LE(after, 50) << "round " << round;
    movieStop();
    threadsReap();
  }
  EXPECT_TRUE(texture.guardsIntact());
}

} // namespace

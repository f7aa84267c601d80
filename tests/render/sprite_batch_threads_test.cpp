// Reservations from many threads at once, on the null device behind the recording one (the
// thread-sanitizer pass runs this binary): every slice is the producer's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/render/sprite_batch_fixture.h"

using namespace spritetest;

namespace {

// Lets eight threads reserve and mark slices at the same time, with no GL, then checks the marks
// from the main thread. Each thread records what it was given in its own vector, and the shared
// batch is read only after all threads have joined but before end frame, while the vertices are
// still mapped.
class SpriteBatchThreads : public SpriteBatchTest {
protected:
  SpriteBatchThreads() : SpriteBatchTest(false) {}
};

TEST_F(SpriteBatchThreads, EightThreadsOfAThousandQuadsGetDisjointSlices) {
  // 8,000 quads with 24,000 vertices and as many indices stay below the batch's limits, so no
  // request may be refused.
  constexpr int32_t kThreads = 8, kQuads = 1000;
  struct Got {
    uint32_t firstVertex, firstIndex;
    uint32_t* mask;
  };
  std::vector<std::vector<Got>> got(kThreads);
  spriteBatchBeginFrame();
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got] {
      for (int32_t i = 0; i < kQuads; ++i) {
        SpriteBatchSlice s = spriteBatchReserve(1, 3, 3);
        // A refused thread just stops; the size check after the join reports it.
        if (!s.vertices) return;
        // The producer's own marks in every cell it was given.
        for (int v = 0; v < 3; ++v) s.vertices[v].x = static_cast<float>(t * kQuads + i);
        for (int v = 0; v < 3; ++v) s.indices[v] = static_cast<uint32_t>(t * kQuads + i);
        s.masks[0] = static_cast<uint32_t>(t * kQuads + i);
        got[t].push_back(Got{s.firstVertex, s.firstIndex, s.masks});
      }
    });
  }
  for (std::thread& th : threads) th.join();
  const SpriteBatch& b = spriteBatchState();
  EXPECT_EQ(b.quads, kThreads * kQuads);
  EXPECT_EQ(b.vertices, kThreads * kQuads * 3);
  EXPECT_EQ(b.indices, kThreads * kQuads * 3);
  std::vector<uint32_t> vertexStarts;
  for (int32_t t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), static_cast<size_t>(kQuads)) << "thread " << t;
    for (int32_t i = 0; i < kQuads; ++i) {
      const Got& g = got[t][i];
      const uint32_t mark = static_cast<uint32_t>(t * kQuads + i);
      vertexStarts.push_back(g.firstVertex);
      ASSERT_EQ(*g.mask, mark);
      // The offsets stay equal only if both counters advance in one step, with no other thread in
      // between.
      ASSERT_EQ(g.firstIndex, g.firstVertex) << "three of each, reserved together";
      for (int v = 0; v < 3; ++v) {
        ASSERT_EQ(b.mappedVertices[g.firstVertex + v].x, static_cast<float>(mark));
        ASSERT_EQ(b.staging[g.firstIndex + v], mark);
      }
    }
  }
  std::sort(vertexStarts.begin(), vertexStarts.end());
  // Sorted, the starts must run 0, 3, 6 up to 23,997.
  for (size_t i = 0; i < vertexStarts.size(); ++i) ASSERT_EQ(vertexStarts[i], 3 * i) << "no gap, no overlap";
  spriteBatchEndFrame();
}

} // namespace

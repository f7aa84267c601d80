// Texture animation: flipbook sets, their table and the player.

#include "render/tex_anim.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

// Frees an array's block whether it was initialised or only constructed and pushed to
// (growArrayFree leaves the latter alone), and leaves it constructed.
template <typename T>
void releaseArray(GrowArray<T>* array) {
  // The block goes back to the heap recorded in the array itself. Reconstructing afterwards drops
  // the old pointer, so releasing the same array twice frees nothing the second time.
  if (array->data) heapFree(array->heapIndex, array->data);
  growArrayConstruct(array);
}

bool positiveFinite(float seconds) { return std::isfinite(seconds) && seconds > 0.0f; }

} // namespace

// [SECTION] Sets

void flipbookSetInit(FlipbookSet* set, float frameRate, int32_t loopStartFrame) {
  set->frameRate = frameRate;
  set->loopStartFrame = loopStartFrame;
  // flipbookSetAdd passes raw heap memory, so both arrays must be constructed here before anything
  // pushes to them or releases them.
  growArrayConstruct(&set->frames);
  growArrayConstruct(&set->durations);
}

void flipbookSetRelease(FlipbookSet* set) {
  releaseArray(&set->frames);
  releaseArray(&set->durations);
}

float flipbookFrameSeconds(const FlipbookSet& set, int32_t frame, float defaultSeconds) {
  float seconds = defaultSeconds;
  for (int32_t i = 0; i < set.durations.count; ++i) {
    const FlipbookDuration& d = set.durations.data[i];
    // Frames count from 0 but listed entries from 1, so frame 0 takes the entry numbered 1.
    if (d.frameNumber != frame + 1) continue;
    // A listed time of 0, below 0 or not finite is no time: the default stands.
    if (positiveFinite(d.seconds)) seconds = d.seconds;
    // The first entry for the frame decides even when its time was unusable; a later duplicate is
    // not consulted.
    break;
  }
  // Also keeps a NaN default (a rate too small to invert) from stalling the player.
  return seconds >= TEXANIM_MIN_FRAME_SECONDS ? seconds : TEXANIM_MIN_FRAME_SECONDS;
}

// [SECTION] Table

namespace {

// Must stay a power of two: the bucket is picked with hash & (kBuckets - 1), which gives 0 to 15
// for negative hashes too (35 gives 3, -1 gives 15).
constexpr int32_t kBuckets = 16;
constexpr int32_t kBucketFirstCapacity = 4;

// Two parallel arrays: hashes[k] belongs to sets[k], so every change must touch both. All zero is
// a valid empty bucket, whose first add allocates.
struct FlipbookBucket {
  int32_t count;
  int32_t capacity;
  int32_t* hashes;     // heap 3
  FlipbookSet** sets;  // heap 3
};

FlipbookBucket* g_buckets = nullptr; // kBuckets, heap 3

// Capacity goes 0, 4, 8, 16 and so on. The bucket is changed after both allocations have
// succeeded, so on failure the old arrays remain in use and intact.
bool growBucket(FlipbookBucket* b) {
  const int32_t capacity = b->capacity ? b->capacity * 2 : kBucketFirstCapacity;
  auto* hashes = static_cast<int32_t*>(heapAlloc(HEAP_SYSTEM_FAST, sizeof(int32_t) * static_cast<size_t>(capacity)));
  auto* sets = static_cast<FlipbookSet**>(heapAlloc(HEAP_SYSTEM_FAST, sizeof(FlipbookSet*) * static_cast<size_t>(capacity)));
  if (!hashes || !sets) {
    if (hashes) heapFree(HEAP_SYSTEM_FAST, hashes);
    if (sets) heapFree(HEAP_SYSTEM_FAST, sets);
    return false;
  }
  if (b->count) {
    std::memcpy(hashes, b->hashes, sizeof(int32_t) * static_cast<size_t>(b->count));
    std::memcpy(static_cast<void*>(sets), b->sets, sizeof(FlipbookSet*) * static_cast<size_t>(b->count));
  }
  if (b->hashes) heapFree(HEAP_SYSTEM_FAST, b->hashes);
  if (b->sets) heapFree(HEAP_SYSTEM_FAST, b->sets);
  b->hashes = hashes;
  b->sets = sets;
  b->capacity = capacity;
  return true;
}

} // namespace

int32_t flipbookSetsInit() {
  flipbookSetsClear();
  g_buckets = static_cast<FlipbookBucket*>(heapAlloc(HEAP_SYSTEM_FAST, sizeof(FlipbookBucket) * kBuckets));
  if (!g_buckets) return 0;
  std::memset(static_cast<void*>(g_buckets), 0, sizeof(FlipbookBucket) * kBuckets);
  return 1;
}

void flipbookSetsClear() {
  if (!g_buckets) return;
  for (int32_t i = 0; i < kBuckets; ++i) {
    FlipbookBucket& b = g_buckets[i];
    for (int32_t k = 0; k < b.count; ++k) {
      flipbookSetRelease(b.sets[k]);
      // The arrays are released first because the record holds their pointers. Pointers to the set
      // kept elsewhere, such as in a player, are dead from here on.
      heapFree(HEAP_SYSTEM_SLOW, b.sets[k]);
    }
    if (b.hashes) heapFree(HEAP_SYSTEM_FAST, b.hashes);
    if (b.sets) heapFree(HEAP_SYSTEM_FAST, b.sets);
  }
  heapFree(HEAP_SYSTEM_FAST, g_buckets);
  g_buckets = nullptr;
}

FlipbookSet* flipbookSetAdd(const char* name, float frameRate, int32_t loopStartFrame) {
  const int32_t hash = nameHash(name);
  // Names are compared by hash alone, so a different name with an already registered hash is
  // refused as well.
  if (!g_buckets || hash == 0 || flipbookSetFindByHash(hash)) return nullptr;
  FlipbookBucket& b = g_buckets[hash & (kBuckets - 1)];
  // Room is made before the set is allocated, so a failure at either step leaves no
  // half-registered entry, at most spare capacity.
  if (b.count == b.capacity && !growBucket(&b)) return nullptr;
  auto* set = static_cast<FlipbookSet*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(FlipbookSet)));
  if (!set) return nullptr;
  flipbookSetInit(set, frameRate, loopStartFrame);
  b.hashes[b.count] = hash;
  b.sets[b.count] = set;
  ++b.count;
  return set;
}

FlipbookSet* flipbookSetFindByHash(int32_t hash) {
  if (!g_buckets) return nullptr;
  const FlipbookBucket& b = g_buckets[hash & (kBuckets - 1)];
  for (int32_t k = 0; k < b.count; ++k) {
    if (b.hashes[k] == hash) return b.sets[k];
  }
  return nullptr;
}

int32_t flipbookSetRemove(int32_t hash) {
  if (!g_buckets) return 0;
  FlipbookBucket& b = g_buckets[hash & (kBuckets - 1)];
  for (int32_t k = 0; k < b.count; ++k) {
    if (b.hashes[k] != hash) continue;
    flipbookSetRelease(b.sets[k]);
    heapFree(HEAP_SYSTEM_SLOW, b.sets[k]);
    // Closes the gap in both arrays and keeps the order: removing index 1 of 4 moves 2 to 1 and 3
    // to 2. The capacity is kept for later adds.
    for (int32_t m = k + 1; m < b.count; ++m) {
      b.hashes[m - 1] = b.hashes[m];
      b.sets[m - 1] = b.sets[m];
    }
    --b.count;
    return 1;
  }
  return 0;
}

FlipbookSet* flipbookSetFind(const char* name) { return flipbookSetFindByHash(nameHash(name)); }

// [SECTION] Player

namespace {

// One step of modes 2-4 on a set of `count` frames (count > 0).
void stepFrame(TexAnimObject* p, int32_t count) {
  switch (p->mode) {
    case TEXANIM_MODE_ONCE:
      if (p->forward) {
        if (p->frame + 1 >= count) {
          // The frame number is left alone, so the last frame stays current after the stop.
          p->playing = 0;
        } else {
          ++p->frame;
        }
      } else if (p->frame - 1 < 0) {
        p->frame = 0;
        p->playing = 0;
      } else {
        --p->frame;
      }
      break;
    case TEXANIM_MODE_LOOP: {
      int64_t next = static_cast<int64_t>(p->frame) + 1;
      if (next >= count) {
        if (p->stopAtEnd) {
          p->playing = 0;
          break;
        }
        // With 5 frames and a loop start of 2, the frames run 0, 1, 2, 3, 4, 2, 3, 4, 2.
        next = p->set->loopStartFrame;
      }
      // A loop start outside the frames still lands on one of them.
      const int64_t wrapped = next % count;
      // The remainder takes the sign of next, hence the correction: with 5 frames, a loop start of
      // 7 gives 2 and one of -1 gives 4.
      p->frame = static_cast<int32_t>(wrapped < 0 ? wrapped + count : wrapped);
      break;
    }
    case TEXANIM_MODE_PING_PONG:
      if (p->forward) {
        if (p->frame + 1 >= count) {
          // Turning skips the end frame so it is not shown twice in a row: 4 frames run 0, 1, 2,
          // 3, 2, 1, 0, 1. A single frame stays at 0.
          p->frame = count - 2 > 0 ? count - 2 : 0;
          p->forward = 0;
        } else {
          ++p->frame;
        }
      } else if (p->frame - 1 < 0) {
        // One frame has nowhere to turn to.
        p->frame = count > 1 ? 1 : 0;
        p->forward = 1;
      } else {
        --p->frame;
      }
      break;
    default:
      break;
  }
}

} // namespace

void texAnimInit(TexAnimObject* player) {
  *player = TexAnimObject{};
  growArrayConstruct(&player->delayed);
}

void texAnimRelease(TexAnimObject* player) { releaseArray(&player->delayed); }

int32_t texAnimStart(TexAnimObject* player, FlipbookSet* set, int32_t mode, int32_t forward) {
  // All tests come before the first write, which is what leaves the player untouched on refusal.
  if (!set || set->frames.count <= 0 || !positiveFinite(set->frameRate)) return 0;
  player->set = set;
  player->defaultFrameSeconds = 1.0f / set->frameRate;
  player->forward = forward;
  // Loop mode ignores the direction when stepping, so a backward loop begins on the last frame and
  // then goes forward.
  player->frame = forward ? 0 : set->frames.count - 1;
  player->timeLeft = flipbookFrameSeconds(*set, player->frame, player->defaultFrameSeconds);
  player->mode = mode;
  player->playing = 1;
  // Cleared by each successful start, so a caller wanting the loop to stop at its end must set it
  // afterwards.
  player->stopAtEnd = 0;
  player->totalSeconds = 0.0f;
  return 1;
}

void texAnimAdvance(TexAnimObject* player, float dtSeconds) {
  if (player->mode == TEXANIM_MODE_NONE || !player->playing) return;
  const float dt = std::isfinite(dtSeconds) ? dtSeconds : 0.0f;
  player->totalSeconds += dt;
  if (player->mode == TEXANIM_MODE_STATIC) {
    player->playing = 0;
    return;
  }
  if (player->mode < TEXANIM_MODE_ONCE || player->mode > TEXANIM_MODE_PING_PONG) return;
  const int32_t count = player->set ? player->set->frames.count : 0;
  if (count <= 0) {
    // The set lost its frames after the start.
    player->playing = 0;
    return;
  }
  // The set's frame count may have shrunk since the last advance; stepFrame relies on a frame
  // within the count.
  if (player->frame < 0 || player->frame >= count) player->frame = 0;
  player->timeLeft -= dt;
  // Overshoot carries into the next frame: with 0.1 s frames and 0.1 s left, an advance of 0.25 s
  // leaves -0.15, then -0.05, then 0.05, two frames on. Exactly 0 left does not step yet.
  for (int32_t steps = 0; player->timeLeft < 0.0f && player->playing; ++steps) {
    if (steps == TEXANIM_MAX_STEPS) {
      // A backlog this long is a stall, not animation: show the frame reached and go on
      // from there.
      player->timeLeft = flipbookFrameSeconds(*player->set, player->frame, player->defaultFrameSeconds);
      break;
    }
    stepFrame(player, count);
    // Added after the step, so it is the new frame's own duration that counts.
    player->timeLeft += flipbookFrameSeconds(*player->set, player->frame, player->defaultFrameSeconds);
  }
}

int32_t texAnimPlayDelayed(TexAnimObject* player, FlipbookSet* set, float delaySeconds) {
  // A delay that is not finite would never count down: it starts at once.
  if (delaySeconds == 0.0f || !std::isfinite(delaySeconds)) {
    releaseArray(&player->delayed);
    return texAnimStart(player, set, TEXANIM_MODE_LOOP, 1);
  }
  // The set is not checked here, so success means queued, not that it can start.
  return growArrayPush(&player->delayed, TexAnimDelayedStart{delaySeconds, set, TEXANIM_MODE_LOOP, 1, 0});
}

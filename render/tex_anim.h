// Texture animation: flipbook sets (a sequence of frames with a frame rate, a loop-start
// frame and optional per-frame durations), the table that finds them by name, and the
// player that steps through a set in one of four modes. The player only counts frames;
// what a frame shows (an atlas entry) is the drawing code's business.
//
//  - Modes: 1 static (stops at the first advance), 2 once, 3 loop (always forward; with
//    stop-at-end it stops on the last frame), 4 ping-pong.
//  - texAnimStart refuses a null set, a set with no frames and a frame rate that is not
//    positive and finite, leaving the player as it was; a started player's frame stays
//    in 0 .. frame count - 1 whatever the set's loop-start frame.
//  - Frame time of frame i: the duration of the first listed entry for frame number
//    i + 1 when that duration is positive and finite, else 1 / frame rate; never below
//    TEXANIM_MIN_FRAME_SECONDS. One advance steps at most TEXANIM_MAX_STEPS frames (a
//    longer backlog is dropped), so no advance runs long.
//  - Times are seconds. Plain records, main thread only.
//
// [SECTION] Sets     FlipbookSet, flipbookSetInit, flipbookSetRelease, flipbookFrameSeconds
// [SECTION] Table    flipbookSetsInit, flipbookSetsClear, flipbookSetAdd, flipbookSetRemove,
//                    flipbookSetFind
// [SECTION] Loading  FlipbookSetSource, flipbookSetLoad
// [SECTION] Player   TexAnimObject, texAnimStart, texAnimAdvance, texAnimPlayDelayed
#pragma once

#include <cstdint>

#include "foundation/containers/grow_array.h"

struct AtlasEntryRef;

constexpr int32_t TEXANIM_MODE_NONE = 0;
constexpr int32_t TEXANIM_MODE_STATIC = 1;
constexpr int32_t TEXANIM_MODE_ONCE = 2;
constexpr int32_t TEXANIM_MODE_LOOP = 3;
constexpr int32_t TEXANIM_MODE_PING_PONG = 4;

constexpr float TEXANIM_MIN_FRAME_SECONDS = 0.001f;
constexpr int32_t TEXANIM_MAX_STEPS = 65536;

// [SECTION] Sets

struct FlipbookDuration {
  int32_t frameNumber; // counted from 1
  float seconds;
};

struct FlipbookSet {
  float frameRate;        // frames per second
  int32_t loopStartFrame; // where a loop goes on after the last frame
  GrowArray<const AtlasEntryRef*> frames; // heap 4; the count is the frame count
  GrowArray<FlipbookDuration> durations;  // heap 4
};

// Empty arrays (allocating nothing), the given rate and loop start.
void flipbookSetInit(FlipbookSet* set, float frameRate, int32_t loopStartFrame);
// Frees both arrays.
void flipbookSetRelease(FlipbookSet* set);
// The frame time of frame `frame` (see above) for a player whose default frame time is
// defaultSeconds.
float flipbookFrameSeconds(const FlipbookSet& set, int32_t frame, float defaultSeconds);

// [SECTION] Table
// 16 buckets (heap 3) by name hash AND 15, each a list of (hash, set) that grows from 4.
// Created empty at start-up; the table owns the sets added to it.

// Creates the empty table (a second call first clears the old one). 1, or 0 when heap 3
// refused.
int32_t flipbookSetsInit();
// Releases every set (its arrays and record), every bucket and the table.
void flipbookSetsClear();
// A new empty set (heap 4, flipbookSetInit with rate and loop start) registered under
// nameHash(name). Null when the table does not exist, the name is empty or already
// registered, or memory ran out.
FlipbookSet* flipbookSetAdd(const char* name, float frameRate, int32_t loopStartFrame);
// Unregisters the set of nameHash and releases it. 1, or 0 when there is none.
int32_t flipbookSetRemove(int32_t nameHash);
// The set registered under nameHash(name), or null.
FlipbookSet* flipbookSetFind(const char* name);
FlipbookSet* flipbookSetFindByHash(int32_t nameHash);

// [SECTION] Loading
// A set described by its data: its timing, and its frames named by the entries of an
// atlas (atlas.h) that hold them. The frames point into the atlas, so the sets are
// cleared before the atlases are destroyed.

struct FlipbookSetSource {
  const char* name;          // the set's name: its key is nameHash(name)
  float frameRate;           // frames per second, positive and finite
  int32_t loopStartFrame;    // 0 .. frame count - 1
  int32_t atlasNameHash;     // the atlas the frames are found in ("UIAtlas", ...)
  // The entry name of frame k (counted from 1): the pattern with its one "%d" replaced
  // by k, as "IM-TitleScreenFrame%d_224".
  const char* framePattern;
  // Frames 1 .. frameCount; 0: every frame from 1 up to the first that is absent.
  int32_t frameCount;
  const FlipbookDuration* durations; // durationCount entries (may be null when 0)
  int32_t durationCount;
};

// Registers the set of source with each frame resolved to its atlas entry. The set, or
// null with nothing registered (one debug line): no table, an empty or registered name,
// a rate not positive and finite, a loop start outside the frames, a pattern without
// exactly one "%d" (or with another '%'), no such atlas, a frame absent (or none at all),
// a negative count, or no memory.
FlipbookSet* flipbookSetLoad(const FlipbookSetSource& source);

// [SECTION] Player

// A start waiting in the player's queue; the texture-animation callbacks count the delay
// down and start it.
struct TexAnimDelayedStart {
  float delaySeconds;
  FlipbookSet* set;
  int32_t mode;
  int32_t forward;
  int32_t waitForCycleEnd; // 1: start only once the running loop has reached its end
};

struct TexAnimObject {
  int32_t mode;
  FlipbookSet* set;
  int32_t playing;
  int32_t frame;           // from 0
  float timeLeft;          // seconds left in the current frame
  float defaultFrameSeconds; // 1 / frame rate
  int32_t stopAtEnd;       // loop mode: stop on the last frame
  int32_t forward;
  float totalSeconds;      // played since the start
  GrowArray<TexAnimDelayedStart> delayed; // heap 4, first in first out
};

// A stopped player with no set and an empty queue (allocating nothing).
void texAnimInit(TexAnimObject* player);
// Frees the queue.
void texAnimRelease(TexAnimObject* player);
// Starts set in mode at its first frame (forward) or its last (backward). 1; 0 (nothing
// changed) for a null set, a set without frames or a rate not positive and finite.
int32_t texAnimStart(TexAnimObject* player, FlipbookSet* set, int32_t mode, int32_t forward);
// Advances by dtSeconds (a value that is not finite counts as 0). Nothing happens in
// mode 0 or while not playing.
void texAnimAdvance(TexAnimObject* player, float dtSeconds);
// Delay 0 empties the queue and starts set at once in loop mode, forward (a set that
// cannot start leaves the player as it was). Otherwise queues {delay, set, loop,
// forward}. 1, or 0 when the start was refused or the queue could not grow.
int32_t texAnimPlayDelayed(TexAnimObject* player, FlipbookSet* set, float delaySeconds);

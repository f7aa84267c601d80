// Flipbook sets from their data: timing and frames resolved to atlas entries (see
// tex_anim.h, [SECTION] Loading).

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/text/name_hash.h"
#include "platform/gfx/gfx.h"
#include "render/asset_name.h"
#include "render/atlas.h"
#include "render/tex_anim.h"

namespace {

// Where the pattern's one "%d" is, or -1 when it has none, two, or another '%'.
int64_t numberAt(const char* pattern) {
  // For "walk_%d" the result is 5. "%d_%d" gives -1 at the second number, and "%%" gives -1
  // because no 'd' follows the first sign. A '%' at the very end compares the terminator, so the
  // read stays in the string.
  int64_t at = -1;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] != 'd' || at >= 0) return -1;
    at = p - pattern;
    ++p;
  }
  return at;
}

// The entry name of frame k; false when it does not fit.
bool frameName(char* out, size_t chars, const char* pattern, int64_t at, int32_t k) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", k);
  // The two characters of "%d" give way to the digits: "walk_%d" with k = 12 is 7 - 2 + 2 = 7
  // characters and needs a buffer of 8, hence the strict comparison.
  const size_t length = std::strlen(pattern) - 2 + static_cast<size_t>(n);
  if (n <= 0 || length >= chars) return false;
  std::memcpy(out, pattern, static_cast<size_t>(at));
  std::memcpy(out + at, digits, static_cast<size_t>(n));
  std::strcpy(out + at + n, pattern + at + 2);
  return true;
}

} // namespace

// Validates the source, resolves every frame name in the atlas into a temporary list, and only
// then adds the set and copies frames and durations into it. A refusal returns null and leaves no
// set behind.
FlipbookSet* flipbookSetLoad(const FlipbookSetSource& source) {
  const char* name = source.name ? source.name : "";
  const auto refuse = [name](const char* why) -> FlipbookSet* {
    gfxDebugLine("flipbook: set \"%.64s\" refused: %s", name, why);
    return nullptr;
  };
  if (!name[0] || nameHash(name) == 0) return refuse("it has no name");
  if (flipbookSetFind(name)) return refuse("a set of that name exists");
  if (!std::isfinite(source.frameRate) || source.frameRate <= 0.0f) return refuse("the frame rate is not positive");
  if (source.frameCount < 0 || source.durationCount < 0 || (source.durationCount > 0 && !source.durations)) {
    return refuse("a count is negative or its list missing");
  }
  const int64_t at = source.framePattern ? numberAt(source.framePattern) : -1;
  if (at < 0) return refuse("the frame pattern needs exactly one %d");
  const Atlas* atlas = atlasFind(source.atlasNameHash);
  if (!atlas) return refuse("its atlas is not loaded");

  // Every frame is resolved before anything is registered.
  GrowArray<const AtlasEntryRef*> frames;
  growArrayConstruct(&frames);
  // Frees the temporary list on every way out, success included, because the set gets its own copy
  // of the pointers.
  struct Release {
    GrowArray<const AtlasEntryRef*>* array;
    ~Release() {
      if (array->data) heapFree(array->heapIndex, array->data);
    }
  } release{&frames};
  // A frame count of 0 means as many as the atlas has, numbered from 1 without a gap.
  const int32_t wanted = source.frameCount ? source.frameCount : INT32_MAX;
  for (int32_t k = 1; k <= wanted && k > 0; ++k) {
    char entry[ASSET_PATH_CHARS];
    if (!frameName(entry, sizeof entry, source.framePattern, at, k)) return refuse("a frame name is too long");
    const int32_t index = atlasEntryIndex(atlas, nameHash(entry));
    if (index < 0) {
      // With an open count the first missing number ends the list: entries 1, 2, 3 and 5 give
      // three frames. A missing frame 1, or any gap under a fixed count, refuses the set.
      if (!source.frameCount && k > 1) break;
      gfxDebugLine("flipbook: set \"%.64s\": frame \"%.96s\" is not in its atlas", name, entry);
      return nullptr;
    }
    // The set stores pointers into the atlas's own array, so they hold only while that array stays
    // in place.
    const AtlasEntryRef* frame = &atlas->refs.data[index];
    if (!growArrayPush(&frames, frame)) return refuse("no memory for its frames");
  }
  if (source.loopStartFrame < 0 || source.loopStartFrame >= frames.count) return refuse("the loop start is outside its frames");

  FlipbookSet* set = flipbookSetAdd(name, source.frameRate, source.loopStartFrame);
  if (!set) return refuse("the table is missing or out of memory");
  bool stored = true;
  for (int32_t i = 0; stored && i < frames.count; ++i) stored = growArrayPush(&set->frames, frames.data[i]) != 0;
  for (int32_t i = 0; stored && i < source.durationCount; ++i) stored = growArrayPush(&set->durations, source.durations[i]) != 0;
  // A half-filled set is taken out again, otherwise the next attempt would be refused as a
  // duplicate name.
  if (!stored) {
    flipbookSetRemove(nameHash(name));
    return refuse("no memory for its frames");
  }
  return set;
}

// Failed lookups by name, for diagnosis: the layers report each lookup that found
// nothing (a package entry, a texture, an atlas entry, a widget looked up from code, a
// string key, an audio event, a data tree) to one observer, which the program's trace
// installs (game/app/trace.h: "miss KIND NAME" lines). Without an observer a report is
// one relaxed load and a branch on the failing path only; hits cost nothing.
//
// Any thread may report (loads run on workers): the observer must be thread-safe.
#pragma once

#include <atomic>

// Kinds, as they stand in the trace.
inline constexpr const char* MISS_ENTRY = "entry";     // package entry or loose file by name
inline constexpr const char* MISS_TEXTURE = "texture"; // texture load by name
inline constexpr const char* MISS_ATLAS = "atlas";     // atlas entry by name
inline constexpr const char* MISS_WIDGET = "widget";   // widget looked up by name from code
inline constexpr const char* MISS_STRING = "string";   // string key by name
inline constexpr const char* MISS_EVENT = "event";     // audio event by name
inline constexpr const char* MISS_TREE = "tree";       // data tree by name

using MissObserver = void (*)(const char* kind, const char* name);

// Installs observer (null removes it).
void missSetObserver(MissObserver observer);

namespace missdetail {
extern std::atomic<MissObserver> g_observer;
} // namespace missdetail

// Reports that the lookup of name (of kind, one of the MISS_ constants) found nothing.
// A null name is reported as "(null)".
inline void missReport(const char* kind, const char* name) {
  if (MissObserver observer = missdetail::g_observer.load(std::memory_order_relaxed))
    observer(kind, name ? name : "(null)");
}

// The journal of the UI runtime tests: every event dispatched on a widget that has it,
// as "Widget.event", through the UI's dispatch observer. No memory set-up of its own, so
// binaries with their own heaps can use it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace uitest {

constexpr float kFrame = 1.0f / 60.0f;

struct Journal {
  std::vector<std::string> lines;
  bool ticks = false; // also onTick and onRender
};
inline Journal& journal() {
  static Journal j;
  return j;
}

inline std::string eventName(int32_t hash) {
  if (const char* name = uiFixedEventName(hash)) return name;
  // The tests' own event names.
  for (const char* name : {"onGo", "onLater", "onPing", "onImmIn", "onImmOut", "onKidsIn", "onKidsOut", "onByKids",
                           "onByFades", "onByTimer", "onChain"}) {
    if (nameHash(name) == hash) return name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "@%08X", static_cast<uint32_t>(hash));
  return text;
}

// "Widget.event".
inline void observe(const ClWidget* widget, int32_t hash) {
  if (!journal().ticks && (hash == UI_EVENT_ON_TICK || hash == UI_EVENT_ON_RENDER)) return;
  journal().lines.push_back(std::string(widget->name ? widget->name : "?") + "." + eventName(hash));
}

// The journal since the last take, then forgotten.
inline std::vector<std::string> take() {
  std::vector<std::string> lines = std::move(journal().lines);
  journal().lines.clear();
  return lines;
}

using Lines = std::vector<std::string>;

} // namespace uitest

/*
 * Forwards each text call to the installed drawer, or drops it.
 */
#include "foundation/debug/ui_text_hook.h"

namespace {
UiDrawTextFn gHook = nullptr;
}

void uiSetDrawTextHook(UiDrawTextFn hook) { gHook = hook; }

void uiDrawTextThroughHook(const UiTextCall& call) {
  if (gHook) gHook(call);
}

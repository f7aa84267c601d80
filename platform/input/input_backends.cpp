/*
 * Chooses the program's input devices, keeps them in g_default and frees them on close. An
 * environment variable decides between a script's devices and SDL's, and the open flag makes
 * repeated opens return the same set.
 */
#include "platform/input/input_backends.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/input/input_script.h"
#include "platform/input/sdl_input.h"

namespace {

struct DefaultBackends {
  bool open = false;
  InputBackendSet set{};
  ClInputScript* script = nullptr;
  ClScriptedInput* scripted = nullptr;
  ClSdlKeyboard* sdlKeyboard = nullptr;
  ClSdlControllers* sdlControllers = nullptr;
};

DefaultBackends g_default;

} // namespace

InputBackendSet inputBackendsOpenDefault() {
  if (g_default.open) return g_default.set;
  g_default.open = true;
  const char* path = std::getenv("PELLMORA_INPUT_SCRIPT");
  if (path && *path) {
    g_default.script = new ClInputScript;
    std::string error;
    const bool ok = g_default.script->load(path, false, &error);
    if (!ok) std::fprintf(stderr, "input script %s\n", error.c_str());
    // Without a script the scripted keyboard refuses to open and no pad ever connects.
    g_default.scripted = new ClScriptedInput(ok ? g_default.script : nullptr);
    // Both devices are owned by scripted, which deletes them.
    g_default.set = {g_default.scripted->keyboard(), g_default.scripted->controllers()};
    return g_default.set;
  }
  g_default.sdlKeyboard = new ClSdlKeyboard;
  g_default.sdlControllers = new ClSdlControllers;
  if (!g_default.sdlControllers->start()) {
    delete g_default.sdlControllers;
    g_default.sdlControllers = nullptr;
  }
  g_default.set = {g_default.sdlKeyboard, g_default.sdlControllers};
  return g_default.set;
}

void inputBackendsCloseDefault() {
  if (!g_default.open) return;
  // scripted holds a pointer to script, so it goes first; pointers of the branch not taken are
  // null, which delete accepts.
  delete g_default.scripted;
  delete g_default.script;
  delete g_default.sdlKeyboard;
  delete g_default.sdlControllers;
  g_default = DefaultBackends{};
}

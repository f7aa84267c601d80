// Set-up of the device, display and hand-over tests: the engine beneath the renderer
// (memory, files, settings, engine variables, the command line, the engine-ready flag),
// a headless run on an injected display list, the null device behind the device factory
// (no GL: these tests run under the thread sanitizer too), and a fatal hook that keeps
// every message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/data/engine_state.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "platform/fatal.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"
#include "render/graphics_startup.h"
#include "render/render_device.h"
#include "render/render_device_internal.h"
#include "render/render_gfx.h"
#include "render/render_thread.h"
#include "render/shader.h"
#include "tests/foundation/memory_environment.h"

namespace devicetest {

struct Message {
  std::string text;
  std::string caption;
};

inline std::vector<Message>& messages() {
  static std::vector<Message> kept;
  return kept;
}
inline void keepMessage(const char* text, const char* caption) { messages().push_back({text, caption}); }
// Death tests: the message goes to stderr, where EXPECT_EXIT reads it.
inline void messageToStderr(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }

inline int32_t nullFactory(SDL_Window*, const GfxCreateDesc& desc, GfxDeviceSet* set, char*, size_t) {
  return gfxCreateNull(desc, set);
}

// The program's options as the renderer reads them.
inline const CmdlineOption kOptions[] = {
    {"-fullscreen", 1, CMDLINE_ARG_INT, 0},
    {"-resolution", 1, CMDLINE_ARG_INT, 0},
    {"-w", 1, CMDLINE_ARG_INT, 0},
    {"-h", 1, CMDLINE_ARG_INT, 0},
};

inline WindowDisplayMode mode(int32_t w, int32_t h, uint32_t num = 60, uint32_t den = 1,
                              int32_t scaling = WINDOW_SCALING_UNSPECIFIED) {
  return WindowDisplayMode{w, h, num, den, WINDOW_FORMAT_R8G8B8A8_UNORM, scaling};
}

inline WindowOutput output(int32_t w, int32_t h, bool primary, std::vector<WindowDisplayMode> modes, int32_t x = 0) {
  WindowOutput o{};
  o.desktopX = x;
  o.desktopWidth = w;
  o.desktopHeight = h;
  o.attachedToDesktop = 1;
  o.rotation = WINDOW_ROTATION_IDENTITY;
  o.primary = primary ? 1 : 0;
  o.modes = std::move(modes);
  return o;
}

inline WindowAdapter adapter(const char* description, uint64_t memory, std::vector<WindowOutput> outputs) {
  WindowAdapter a{};
  for (int i = 0; description[i] && i < WINDOW_DESCRIPTION_UNITS - 1; ++i) a.description[i] = static_cast<char16_t>(description[i]);
  a.dedicatedVideoMemory = memory;
  a.probeOk = 1;
  a.outputs = std::move(outputs);
  return a;
}

class DeviceTest : public testing::Test {
protected:
  void SetUp() override {
    messages().clear();
    previousHook_ = platformSetFatalHook(keepMessage);
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archiveEntryPoolInit();
    ASSERT_EQ(settingsInit(), 1);
    ASSERT_EQ(engineVarsInit(), 1);
    ASSERT_EQ(engineStateInit(), 1);
    ASSERT_EQ(cmdlineRegisterOptions(kOptions, 4), 1);
    ASSERT_EQ(windowForceMode(WINDOW_MODE_HEADLESS), 1);
    renderSetDeviceFactory(nullFactory);
    gfxSetDebugSink([](const char*) {});
  }
  void TearDown() override {
    // What graphics start-up made, the shaders and the device.
    graphicsReleaseAll();
    renderSetDeviceFactory(nullptr);
    windowSetFakeDisplays(nullptr);
    windowSetFocusHooks(nullptr);
    windowClearQuit();
    windowForceMode(WINDOW_MODE_UNDECIDED);
    graphicsSetStartupHooks(nullptr);
    cmdlineResetParsed();
    cmdlineFreeOptions();
    engineStateShutdown();
    engineVarsShutdown();
    settingsShutdown();
    fileLockRelease();
    gfxSetDebugSink(nullptr);
    platformSetFatalHook(previousHook_);
  }

  void settings(const std::string& text) {
    settingsText_ = text;
    ASSERT_EQ(settingsInit(), 1);
    settingsSetText(settingsText_.data(), settingsText_.size());
    ASSERT_EQ(settingsParse(), 1);
    settingsForgetText();
  }
  void args(std::vector<std::string> words) {
    args_ = {"test"};
    for (std::string& w : words) args_.push_back(std::move(w));
    argv_.clear();
    for (std::string& w : args_) argv_.push_back(w.data());
    cmdlineResetParsed();
    ASSERT_EQ(cmdlineParse(static_cast<int32_t>(argv_.size()), argv_.data()), 1);
  }
  void displays(const WindowDisplayList& list) { windowSetFakeDisplays(&list); }

  PlatformFatalHook previousHook_ = nullptr;
  std::string settingsText_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

} // namespace devicetest

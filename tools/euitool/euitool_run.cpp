/*
 * Runs one layout without a window for a given number of frames and reports what happened: event
 * lines, probed pixels, a PNG and a summary. euitoolRun reads the options and the script, enters
 * the base folder, then builds the Session and after it the renderer, which is therefore destroyed
 * first. Each frame sets the clock, updates input, runs the mappers and then ticks and renders the
 * UI. Widget events come back through observe, which has no context argument and so keeps its
 * counts in g_trace.
 */
#include "tools/euitool/euitool_run.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/archive/archive_internal.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/settings/settings.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/mapper.h"
#include "platform/input/input_script.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"
#include "tools/euitool/euitool_frame.h"

namespace {

// UI time advances by this fixed step, not by real time, so 120 frames are two seconds of UI time
// on any machine.
constexpr float kFrameSeconds = 1.0f / 60.0f;

struct Probe {
  uint32_t x, y;
};

struct Options {
  const char* layout = nullptr;
  const char* screen = nullptr;
  const char* input = nullptr;
  const char* png = nullptr;
  const char* base = nullptr;
  std::vector<Probe> probes;
  // -1 means not given, which parse refuses; 0 is a valid count.
  int64_t frames = -1;
  bool trace = false;
  // The renderer is needed only for a PNG or a probe; other runs create no graphics device.
  bool draws() const { return png || !probes.empty(); }
};

// "X,Y" inside the 1920 x 1080 picture.
bool parseProbe(const char* text, Probe* out) {
  char* end = nullptr;
  // strtol stops at the first character it can't use, so that must be the comma here and the end
  // of the string for y: "12," and "12,34x" both fail. It also accepts a sign, hence the test for
  // negatives. The last valid pixel is 1919,1079.
  const long x = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  const long y = std::strtol(second, &end, 10);
  if (end == second || *end) return false;
  if (x < 0 || y < 0 || x >= static_cast<long>(EuiFrameRenderer::kWidth) || y >= static_cast<long>(EuiFrameRenderer::kHeight)) {
    return false;
  }
  *out = Probe{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  return true;
}

struct Trace {
  std::FILE* out = nullptr;
  bool print = false;
  int64_t frame = 0;
  // Counted even when printing is off, because the summary line reports it.
  int64_t events = 0;
};
Trace g_trace;

// Called for each event the UI dispatches. Events and widgets without a readable name are printed
// by hash, so the trace line always has three fields.
void observe(const ClWidget* widget, int32_t eventHash) {
  ++g_trace.events;
  if (!g_trace.print) return;
  // Declared outside the if because event may point into it until the line is printed. "@" with
  // eight digits and the terminator takes 10 of the 16 bytes.
  char hashed[16];
  const char* event = uiFixedEventName(eventHash);
  if (!event) {
    std::snprintf(hashed, sizeof hashed, "@%08X", static_cast<uint32_t>(eventHash));
    event = hashed;
  }
  char unnamed[16];
  const char* name = widget->name;
  if (!name || !name[0]) {
    std::snprintf(unnamed, sizeof unnamed, "@%08X", static_cast<uint32_t>(widget->nameHash));
    name = unnamed;
  }
  std::fprintf(g_trace.out, "%" PRId64 " %s %s\n", g_trace.frame, name, event);
}

void registerCallbacks() {
  uiRegisterSystemCallbacks();
  uiRegisterWidgetCallbacks();
  uiRegisterGridCallbacks();
  uiRegisterSplashCallbacks();
}

int usage(std::FILE* err) {
  std::fprintf(err,
               "usage: euitool run LAYOUT --screen NAME --frames N [--input SCRIPT] [--trace]\n"
               "                  [--png FILE] [--probe X,Y]... [--base DIR]\n");
  return 2;
}

// An option that lacks its value matches none of the value branches and, as it starts with '-',
// cannot pass for the layout either, so parsing fails. The first plain argument is the layout; a
// second one is an error.
bool parse(int argc, const char* const* argv, Options* o) {
  for (int i = 0; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--screen") == 0 && hasValue) {
      o->screen = argv[++i];
    } else if (std::strcmp(argv[i], "--input") == 0 && hasValue) {
      o->input = argv[++i];
    } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      char* end = nullptr;
      const char* text = argv[++i];
      const long long n = std::strtoll(text, &end, 10);
      // The first test catches an empty argument, for which *end is also zero; text such as "60x"
      // leaves *end at the 'x'.
      if (!*text || *end || n < 0) return false;
      o->frames = n;
    } else if (std::strcmp(argv[i], "--png") == 0 && hasValue) {
      o->png = argv[++i];
    } else if (std::strcmp(argv[i], "--base") == 0 && hasValue) {
      o->base = argv[++i];
    } else if (std::strcmp(argv[i], "--probe") == 0 && hasValue) {
      Probe probe{};
      if (!parseProbe(argv[++i], &probe)) return false;
      o->probes.push_back(probe);
    } else if (std::strcmp(argv[i], "--trace") == 0) {
      o->trace = true;
    } else if (!o->layout && argv[i][0] != '-') {
      o->layout = argv[i];
    } else {
      return false;
    }
  }
  return o->layout && o->screen && o->frames >= 0;
}

// The layout name of a path: its file name without the extension.
// The loose-file fallback opens only names below the working folder (a rooted or ".."
// name could come from data), so the layout the user names is loaded from inside its own
// folder; the working folder is back afterwards.
bool loadLayoutFromItsFolder(const char* path, const char* name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(path);
  // This is the base folder when one was entered, not necessarily the folder the tool was called
  // from.
  const fs::path before = fs::current_path(ec);
  if (ec) return false;
  if (file.has_parent_path()) {
    fs::current_path(file.parent_path(), ec);
    if (ec) return false;
  }
  const bool loaded = uiLoadLayoutFile(file.filename().string().c_str(), name) != 0;
  fs::current_path(before, ec);
  // Failing to get back counts as a failure even if the layout loaded, since later relative names
  // would be looked up in the wrong folder.
  return loaded && !ec;
}

// "ui/menu.main.eui" gives "menu.main", as only the last extension is cut. A name whose only dot
// comes first, such as ".eui", is kept whole.
std::string layoutName(const char* path) {
  std::string name(path);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Everything the run starts, stopped in reverse by the destructor.
class Session {
public:
  explicit Session(const ClInputScript* script) : devices_(script) {
    filePoolInit();
    fileLockCreate();
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    settingsInit();
    inputInstallBackends(devices_.keyboard(), devices_.controllers());
    inputInitialize();
    steamInputActivateActionSet(INPUT_ACTION_SET_MENU);
    inputHoldOffFrames = 0;
    for (int32_t p = 0; p < INPUT_PLAYER_COUNT; ++p) inputMapperPush(p, inputMapperMenus());
    // Headless: the window is focused from the start.
    ClAudioManager::resumeForFocusGain();
    uiSetCallbackRegistrar(registerCallbacks);
    uiInit();
    uiSetDispatchObserver(observe);
  }
  ~Session() {
    // Taken out first, so nothing that happens during uiShutdown reaches observe.
    uiSetDispatchObserver(nullptr);
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    audioManagerResetFocus();
    inputShutdown();
    inputMapperClearStacks();
    // devices_ is a member and outlives this body only briefly, so its keyboard and controllers
    // are withdrawn from the input layer here.
    inputInstallBackends(nullptr, nullptr);
    settingsShutdown();
    fileLockRelease();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

private:
  ClScriptedInput devices_;
};

} // namespace

int euitoolRun(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (!parse(argc, argv, &options)) return usage(err);
  ClInputScript script;
  std::string error;
  // Without --input an empty text is parsed instead, so the session always gets a script that has
  // been through the parser.
  if (options.input ? !script.load(options.input, false, &error) : !script.parse("", 0, "(none)", false, &error)) {
    std::fprintf(err, "euitool: %s\n", error.c_str());
    return 1;
  }
  // Resets the counts before the Session installs observe.
  g_trace = Trace{out, options.trace, 0, 0};
  // The layout is named from the caller's folder; assets come from the base folder.
  std::error_code ec;
  // Both paths have to be taken before the working folder changes below; afterwards a relative
  // layout path would resolve against the base folder.
  const std::string layoutPath = std::filesystem::absolute(options.layout, ec).string();
  const std::filesystem::path callerFolder = std::filesystem::current_path(ec);
  // --base wins; a run that draws falls back to the content folder, and one that doesn't stays
  // where it is.
  const char* base = options.base ? options.base : options.draws() ? PELLMORA_SOURCE_DIR "/content" : nullptr;
  struct Return {
    std::filesystem::path folder;
    ~Return() {
      std::error_code ignored;
      std::filesystem::current_path(folder, ignored);
    }
  } back{callerFolder};
  // back is declared ahead of the session and the renderer, so the caller's folder returns only
  // after both are torn down, on every return path.
  if (base) {
    std::filesystem::current_path(base, ec);
    if (ec) {
      std::fprintf(err, "euitool: cannot enter the base folder %s\n", base);
      return 1;
    }
  }
  // The session starts the file layer and the UI; the renderer (stopped first) opens its
  // fonts and atlases through that file layer.
  Session session(&script);
  EuiFrameRenderer renderer;
  if (options.draws()) {
    std::string why;
    if (!renderer.start(&why)) {
      std::fprintf(err, "euitool: %s\n", why.c_str());
      return 1;
    }
  }
  const std::string name = layoutName(options.layout);
  if (!loadLayoutFromItsFolder(layoutPath.c_str(), name.c_str())) {
    std::fprintf(err, "euitool: %s: the layout does not load\n", options.layout);
    return 1;
  }
  // Tested separately so that a failing switch below can be blamed on the screen name.
  if (!uiFindWidget("TopLevelSwitcher")) {
    std::fprintf(err, "euitool: %s: no widget is called TopLevelSwitcher\n", options.layout);
    return 1;
  }
  if (!uiSwitchTopLevel(options.screen)) {
    std::fprintf(err, "euitool: %s: no widget is called %s\n", options.layout, options.screen);
    return 1;
  }
  for (int64_t f = 0; f < options.frames; ++f) {
    // Set before the tick, so trace lines carry the frame, counted from 0, in which the event was
    // dispatched.
    g_trace.frame = f;
    uiSetClockSteps(kFrameSeconds, kFrameSeconds);
    // Input is updated and mapped before uiTick, so the UI sees this frame's input in the same
    // frame.
    inputFrameUpdate(kFrameSeconds);
    inputMapperRunAll();
    if (options.draws()) renderer.beginFrame();
    uiTick();
    uiRender();
    if (options.draws()) renderer.endFrame();
  }
  if (options.draws()) {
    // Read once after the loop, so the PNG and the probes show the last frame only.
    std::vector<uint8_t> rgba;
    if (!renderer.read(&rgba)) {
      std::fprintf(err, "euitool: the frame could not be read\n");
      return 1;
    }
    std::string why;
    if (options.png) {
      // The working folder may be the base folder by now, so a relative PNG path is joined to the
      // caller's folder.
      const std::filesystem::path target = std::filesystem::path(options.png).is_absolute()
                                               ? std::filesystem::path(options.png)
                                               : callerFolder / options.png;
      if (!euitoolWritePng(target.string(), rgba, EuiFrameRenderer::kWidth, EuiFrameRenderer::kHeight, &why)) {
        std::fprintf(err, "euitool: %s\n", why.c_str());
        return 1;
      }
    }
    for (const Probe& p : options.probes) {
      // Rows are 1920 pixels of 4 bytes, so probe 10,2 reads at (2 * 1920 + 10) * 4 = 15400. The
      // RGBA bytes 11 22 33 FF are then printed as 0xFF112233.
      const uint8_t* t = rgba.data() + (static_cast<size_t>(p.y) * EuiFrameRenderer::kWidth + p.x) * 4;
      const uint32_t argb = static_cast<uint32_t>(t[3]) << 24 | static_cast<uint32_t>(t[0]) << 16 |
                            static_cast<uint32_t>(t[1]) << 8 | t[2];
      std::fprintf(out, "probe %u %u 0x%08X\n", p.x, p.y, argb);
    }
  }
  // Only the first focus entry is reported; "-" stands for no focus as well as for a focused
  // widget without a name.
  const ClWidget* focused = uiFocusCount() > 0 ? uiFocusEntryAt(0)->widget : nullptr;
  std::fprintf(out, "frames %" PRId64 " events %" PRId64 " focus %s\n", options.frames, g_trace.events,
               focused && focused->name ? focused->name : "-");
  return 0;
}

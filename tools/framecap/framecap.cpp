/*
 * Runs the renderer for a given number of frames and reads the last picture back, from an X11
 * window or from the headless back buffer, optionally saving it as a PNG. The window mode is fixed
 * before the engine starts. Engine brings the lower layers up and its destructor takes them down
 * on every way out of the inner lambda, and the window side is shut down after that. The result is
 * 0 for a captured frame, 1 for a failure and 2 for refused arguments.
 */
#include "tools/framecap/framecap.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/data/engine_state.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "game/app/app.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"
#include "foundation/concurrency/jobs.h"
#include "render/frame_compose.h"
#include "render/graphics_startup.h"
#include "render/sprite_batch.h"
#include "render/texture.h"
#include "render/render_device.h"
#include "render/render_gfx.h"
#include "render/render_thread.h"
#include "render/shader.h"
#include "tools/framecap/card_scene.h"
#include "tools/framecap/x11_capture.h"
#include "tools/toolsupport/tool_number.h"

namespace framecap {

namespace {

constexpr size_t kArenaBytes = 128u << 20;
constexpr size_t kAudioBytes = 1u << 20;

const char kUsage[] =
    "usage: framecap [--window] [--base DIR] [--scene card|empty] [--frames N] [--png FILE]\n"
    "                [--shadow-stage S] [--movie-state M] [engine options such as -fullscreen 0 -w 1280 -h 720]\n";

struct Options {
  bool window = false;
  std::string base = PELLMORA_SOURCE_DIR "/content";
  std::string scene = "empty";
  uint64_t frames = 1;
  std::string png;
  uint64_t shadowStage = 0;
  uint64_t movieState = 4;
  std::vector<char*> engine; // argv[0] first
};

int usage(const char* why) {
  std::fprintf(stderr, "framecap: %s\n%s", why, kUsage);
  return 2;
}

// Expects tight rows of four bytes a pixel, so the stride is width * 4, 5120 for a width of 1280.
// libpng needs the struct cleared and its version set before the call.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(width * 4), nullptr)) {
    std::fprintf(stderr, "framecap: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

// Parses the tool's own options; every other word goes to the engine's parser.
int parse(int argc, char** argv, Options* o) {
  // The engine's parser gets an argument list of its own, program name first. It holds argv's
  // pointers, not copies.
  o->engine.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following word and moves i past it, so the loop does not read it again as an
    // option; null when no word is left.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "--window") {
      o->window = true;
    } else if (a == "--base" || a == "--scene" || a == "--png") {
      const char* v = value(a.c_str());
      if (!v || !*v) return usage((a + " needs a value").c_str());
      (a == "--base" ? o->base : a == "--scene" ? o->scene : o->png) = v;
    } else if (a == "--frames" || a == "--shadow-stage" || a == "--movie-state") {
      const char* v = value(a.c_str());
      const uint64_t max = a == "--frames" ? 100000 : a == "--shadow-stage" ? 3 : 4;
      uint64_t n = 0;
      if (!v || !toolsupport::toolParseNumber(v, max, n)) return usage((a + " needs a number up to " + std::to_string(max)).c_str());
      // With no frames there would be no picture to read back.
      if (a == "--frames" && n == 0) return usage("--frames needs at least 1");
      (a == "--frames" ? o->frames : a == "--shadow-stage" ? o->shadowStage : o->movieState) = n;
    } else if (a.rfind("--", 0) == 0) {
      return usage(("unknown option " + a).c_str());
    } else {
      o->engine.push_back(argv[i]);
    }
  }
  if (o->scene != "empty" && o->scene != "card") return usage("--scene is card or empty");
  return 0;
}

// The engine beneath the renderer: memory, files, settings, engine variables, the
// engine-ready flag.
struct Engine {
  bool up = false;
  bool jobs = false;
  // Records in up and jobs how far it got, so that the destructor knows what to undo after a
  // failure partway.
  bool start(const std::string& base) {
    // Changes the folder for the whole process, so relative paths used later, --png among them,
    // start from the base folder.
    if (chdir(base.c_str()) != 0) {
      std::fprintf(stderr, "framecap: cannot enter the base folder %s\n", base.c_str());
      return false;
    }
    if (!memStartUp(kArenaBytes, kAudioBytes)) return false;
    up = true;
    filePoolInit();
    if (!fileLockCreate()) return false;
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    settingsInit();
    engineVarsInit();
    engineStateInit();
    // The primitive batches' jobs run on the workers.
    if (!jobSystemInit()) return false;
    jobs = true;
    return true;
  }
  // Graphics goes first, while the workers and heaps still exist, and the heaps go last because
  // everything else was started on top of them.
  ~Engine() {
    if (!up) return;
    graphicsReleaseAll();
    if (jobs) jobSystemShutdown();
    engineStateShutdown();
    engineVarsShutdown();
    settingsShutdown();
    cmdlineResetParsed();
    cmdlineFreeOptions();
    archiveCloseAllEntries();
    fileLockRelease();
    memShutDown();
  }
};

bool captureWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct before filling it, so it must be set before the query.
  SDL_VERSION(&info.version);
  // The x11 member of info is valid only when the subsystem says X11, hence the test before it is
  // used.
  if (!windowMain() || !SDL_GetWindowWMInfo(windowMain(), &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "framecap: the window is not an X11 window\n");
    return false;
  }
  std::string error;
  if (!x11capture::captureWindow(info.info.x11.window, rgba, width, height, &error)) {
    std::fprintf(stderr, "framecap: %s\n", error.c_str());
    return false;
  }
  return true;
}

// A movie stand-in for --movie-state 1 or 2: colour bars over a gradient written into the
// frame texture through lock and unlock, as the movie player writes its pictures.
void writeMoviePattern(ClTexture* texture) {
  uint32_t pitch = 0;
  uint8_t* texels = texture ? texture->lock(&pitch) : nullptr;
  // No texture or a failed lock means nothing is written, and unlock is not called.
  if (!texels) return;
  const uint32_t w = static_cast<uint32_t>(texture->width), h = static_cast<uint32_t>(texture->height);
  static constexpr uint32_t kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  for (uint32_t y = 0; y < h; ++y) {
    // Steps by the locked pitch, which may be larger than width * 4.
    uint8_t* row = texels + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < w; ++x) {
      // Eight equal bars: at a width of 1280 each is 160 pixels, and x = 1279 gives index 7.
      uint32_t rgb = kBars[x * 8 / w];
      // The bottom quarter is a grey ramp. The multiplication copies one level into all three
      // channels: x = 640 of 1280 gives 127, so 0x7F7F7F.
      if (y >= h * 3 / 4) rgb = (x * 255 / w) * 0x010101u;
      // B, G, R, A in memory.
      row[x * 4 + 0] = static_cast<uint8_t>(rgb);
      row[x * 4 + 1] = static_cast<uint8_t>(rgb >> 8);
      row[x * 4 + 2] = static_cast<uint8_t>(rgb >> 16);
      row[x * 4 + 3] = 0xFF;
    }
  }
  texture->unlock();
}

} // namespace

int framecapMain(int argc, char** argv) {
  Options o;
  if (int bad = parse(argc, argv, &o)) return bad;
  // Before the heaps: the driver's static objects must not live in them.
  gfxDriverPreload();
  if (o.window) {
    // The window is later read through X11, so any other video driver is refused before the engine
    // starts.
    if (!windowForceMode(WINDOW_MODE_WINDOWED) || std::strcmp(windowVideoDriver(), "x11") != 0) {
      std::fprintf(stderr, "framecap: --window needs an X display (DISPLAY)\n");
      windowForceMode(WINDOW_MODE_UNDECIDED);
      return 1;
    }
  } else {
    windowForceMode(WINDOW_MODE_HEADLESS);
  }
  // The lambda gives Engine a scope of its own: each return inside it destroys the engine before
  // windowProcessShutdown runs.
  const int result = [&]() -> int {
    Engine engine;
    if (!engine.start(o.base)) return 1;
    int32_t optionCount = 0;
    const CmdlineOption* options = appCommandLineOptions(&optionCount);
    // The options must be registered before the parser can recognise them.
    if (!cmdlineRegisterOptions(options, optionCount) ||
        !cmdlineParse(static_cast<int32_t>(o.engine.size()), o.engine.data())) {
      std::fprintf(stderr, "framecap: the engine options were refused\n%s", kUsage);
      return 2;
    }
    GraphicsProfileFields profile = GRAPHICS_PROFILE_DEFAULTS;
    graphicsStartup(&profile);
    renderSetShadowStage(static_cast<int32_t>(o.shadowStage));
    renderSetMovieState(static_cast<int32_t>(o.movieState));
    if (o.movieState == 1 || o.movieState == 2) writeMoviePattern(renderMovieFrameTexture());
    for (uint64_t f = 0; f < o.frames; ++f) {
      // The scene is queued anew for each frame, after the batch begins and before the submit
      // hands the frame over. The fixed 1/60 s step keeps the frame time independent of the real
      // clock.
      spriteBatchBeginFrame();
      if (o.scene == "card" && cardSceneAdd() != 4) {
        std::fprintf(stderr, "framecap: the card scene could not be placed (no \"sh_blend_color\" or canvas)\n");
        return 1;
      }
      renderFrameSubmit(1.0f / 60.0f);
      windowPumpMessages();
    }
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    bool captured = false;
    if (o.window) {
      captured = captureWindow(&rgba, &width, &height);
    } else {
      const RenderBackBuffer& back = renderBackBuffer();
      // The context is tested first, so without one the read-back is not tried and the capture
      // counts as failed.
      captured = renderGfx().context && renderGfx().context->readBack(back.colour, &rgba) == 1;
      width = static_cast<uint32_t>(back.width);
      height = static_cast<uint32_t>(back.height);
    }
    if (!captured) {
      std::fprintf(stderr, "framecap: the frame could not be read\n");
    } else if (o.png.empty() || writePng(o.png, rgba, width, height)) {
      std::printf("framecap: %u x %u, %s, %llu frames presented\n", width, height, o.window ? "window" : "headless",
                  static_cast<unsigned long long>(renderFramesPresented()));
      return 0;
    }
    return 1;
  }();
  windowProcessShutdown();
  return result;
}

} // namespace framecap

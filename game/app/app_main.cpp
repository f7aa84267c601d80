// Process entry: appMain's nine steps, the command line and help, and the main loop.
//
// [SECTION] Trace        appTraceStep, appRunSteps, appSetStepTraceHook
// [SECTION] Command line appOptionTable, the help text
// [SECTION] Main loop    appMeasureFrameTime
// [SECTION] appMain      the nine steps

#include "game/app/app.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/concurrency/lock.h"
#include "foundation/memory/heap.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/settings.h"
#include "foundation/text/text.h"
#include "game/app/app_internal.h"
#include "game/app/frame.h"
#include "game/app/trace.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/store/store.h"
#include "platform/window/window.h"

namespace {

// [SECTION] Trace

AppStepTraceFn g_traceHook = nullptr;
bool g_traceToStderr = false;

// [SECTION] Command line

// "-h" stands twice: the parser takes the first record of a name, so "-h" always wants
// a height; the help test below looks at the words instead.
const CmdlineOption appOptionTable[] = {
    {"-fullscreen", 1, CMDLINE_ARG_INT, 0},
    {"-resolution", 1, CMDLINE_ARG_INT, 0},
    {"-w", 1, CMDLINE_ARG_INT, 0},
    {"-h", 1, CMDLINE_ARG_INT, 0},
    {"-?", 0, CMDLINE_ARG_NONE, 0},
    {"?", 0, CMDLINE_ARG_NONE, 0},
    {"-h", 0, CMDLINE_ARG_NONE, 0},
    {"-help", 0, CMDLINE_ARG_NONE, 0},
    {"-no-glow", 0, CMDLINE_ARG_NONE, 0},
};
constexpr int32_t appOptionCount = static_cast<int32_t>(sizeof appOptionTable / sizeof appOptionTable[0]);
static_assert(appOptionCount == 9);

constexpr const char* kHelpLines[] = {
    "--------------------------------------------------------------------------------\n",
    "HELP ---------------------------------------------------------------------------\n",
    "-fullscreen [0 or 1]\t\tSet the value to 1 to force full screen or 0 for windowed mode.\n",
    "-resolution [480, 600, 720, 768, 900, 1024, 1050, 1080, 1152, 1200]\tForce resolution.\n",
    "-?\t\t\t\t\t\tDisplay help.",
};
constexpr const char* kHelpWords[] = {"-?", "?", "-h", "-help"};

char g_argBuffers[APP_ARG_COUNT][APP_ARG_BYTES];
char* g_args[APP_ARG_COUNT];
int32_t g_argCount = 0;

// [SECTION] Main loop

int32_t g_firstFrame = 1;
uint64_t g_lastCounter = 0;
uint64_t g_counterFrequency = 0;

// PELLMORA_MAX_FRAMES: a positive decimal, else no limit.
int64_t maxFramesFromEnvironment() {
  const char* text = std::getenv("PELLMORA_MAX_FRAMES");
  if (!text || !*text) return 0;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (errno || !end || *end || n <= 0) return 0;
  return n;
}

// [SECTION] appMain steps

int32_t g_exitCode = 0;
bool g_stop = false;

void stop(int32_t exitCode) {
  g_exitCode = exitCode;
  g_stop = true;
}

void mainSingleInstance() {
  char path[4096];
  if (!platformInstanceLockPath("pellmora.lock", "Yurn/Pellmora", path, sizeof path)) {
    std::fprintf(stderr, "Pellmora: no folder for the single-instance lock is known; running unguarded\n");
    return;
  }
  switch (platformInstanceLockAcquire(path)) {
  case PLATFORM_INSTANCE_ACQUIRED: return;
  case PLATFORM_INSTANCE_HELD_ELSEWHERE:
    // Another copy runs: it has a window to bring forward once windows exist. Nothing
    // else is started.
    stop(0);
    return;
  default:
    std::fprintf(stderr, "Pellmora: the single-instance lock %s cannot be taken; running unguarded\n", path);
    return;
  }
}

void mainMemory() {
  // lockPoolEnsureInit, the arena as heap 0, heaps 3, 4, 5 and 7 and the allocator
  // lock. A refused arena has shown "Error allocating Windows memory!" already.
  if (!memStartUp(HEAP_GAME_ARENA_BYTES, HEAP_GAME_AUDIO_BYTES)) stop(1);
}

void mainCommandLine() {
  // The register refuses nothing in this table; when it does, the command line is not
  // parsed and start-up goes on. A refused parse keeps what was parsed before it.
  if (cmdlineRegisterOptions(appOptionTable, appOptionCount)) cmdlineParse(g_argCount, g_args);
}

void mainHelp() {
  bool asked = false;
  for (int32_t i = 1; i < g_argCount && !asked; ++i)
    for (const char* word : kHelpWords)
      if (strcasecmp(g_args[i], word) == 0) asked = true;
  if (!asked) return;
  for (const char* line : kHelpLines) std::fputs(line, stdout);
  std::fflush(stdout);
}

void mainStartup() { appStartup(); }

// PELLMORA_FRAME_TIMES=FILE: one line "FRAME START END" a frame, the frame tick's
// number and CLOCK_MONOTONIC nanoseconds before the message pump and after the tick (for
// the frame benchmark). Line-buffered, so a watcher (the soak) sees each frame as it
// ends; the write falls between one frame's end and the next one's start, outside both.
// A file that cannot be written is reported once.
class ClFrameTimes {
public:
  ClFrameTimes() {
    const char* path = std::getenv("PELLMORA_FRAME_TIMES");
    if (!path || !*path) return;
    file_ = std::fopen(path, "w");
    if (!file_) std::fprintf(stderr, "Pellmora: the frame-times file %s cannot be written\n", path);
    else std::setvbuf(file_, nullptr, _IOLBF, 0);
  }
  ~ClFrameTimes() {
    if (file_) std::fclose(file_);
  }
  ClFrameTimes(const ClFrameTimes&) = delete;
  ClFrameTimes& operator=(const ClFrameTimes&) = delete;
  void start() {
    if (file_) start_ = now();
  }
  void end(int64_t frame) {
    if (file_)
      std::fprintf(file_, "%lld %llu %llu\n", static_cast<long long>(frame), static_cast<unsigned long long>(start_),
                   static_cast<unsigned long long>(now()));
  }

private:
  static uint64_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
  }
  std::FILE* file_ = nullptr;
  uint64_t start_ = 0; // nanoseconds
};

void mainLoop() {
  const int64_t maxFrames = maxFramesFromEnvironment();
  int64_t frames = 0;
  ClFrameTimes times;
  for (;;) {
    times.start();
    // a. MOUSE_EXCLUSIVE: the cursor held at the window's centre while it has the focus.
    //    Filled by the window.
    // b. Messages: the window's pump (headless: the quit signals); a quit ends the loop.
    if (!windowPumpMessages()) break;
    // c, d. The frame time. The render thread's present paces the loop.
    const float dt = appMeasureFrameTime();
    // e. The tick; the loop ends after the first frame that returns 0.
    const int32_t goOn = appFrameTick(dt);
    times.end(frames);
    ++frames;
    if (!goOn) break;
    if (maxFrames > 0 && frames >= maxFrames) {
      appTrace("quit", "limit");
      break;
    }
  }
}

void mainShutdown() { appShutdown(); }

// The local store client: its start (a failure ends with 1), its warning hook and the
// overlay's corner.
void mainStoreClient() {
  if (!storeClientStartup()) {
    std::fprintf(stderr, "Pellmora: the store client could not be started\n");
    stop(1);
  }
}

void mainRelease() {
  // The local store's database and statements live in the heaps (the closed client's
  // did not), so it shuts down before they go rather than last.
  storeClientShutdown();
  cmdlineResetParsed();
  cmdlineFreeOptions();
  // heapTearDown, the allocator lock, the arena; then every pooled lock still taken.
  memShutDown();
  lockPoolShutdown();
  platformInstanceLockRelease();
}

// Each run returns; a step that ends the run sets g_stop with the exit code.
constexpr AppStep kMainSteps[] = {
    {1, "single instance", mainSingleInstance},
    {2, "store client", mainStoreClient},
    {3, "memory", mainMemory},
    {4, "command line", mainCommandLine},
    {5, "help", mainHelp},
    {6, "start-up", mainStartup},
    {7, "main loop", mainLoop},
    {8, "shut-down", mainShutdown},
    {9, "release", mainRelease},
};
static_assert(appStepsNumbered(kMainSteps, sizeof kMainSteps / sizeof kMainSteps[0]) &&
              sizeof kMainSteps / sizeof kMainSteps[0] == 9);

void keepArguments(int32_t argc, char** argv) {
  std::memset(g_argBuffers, 0, sizeof g_argBuffers);
  g_argCount = 0;
  for (int32_t i = 0; i < argc && i < APP_ARG_COUNT; ++i) {
    if (argv && argv[i]) strCopyBounded(g_argBuffers[i], argv[i], APP_ARG_BYTES);
    g_args[g_argCount++] = g_argBuffers[i];
  }
}

} // namespace

const CmdlineOption* appCommandLineOptions(int32_t* count) {
  if (count) *count = appOptionCount;
  return appOptionTable;
}

// [SECTION] Trace

void appSetStepTraceHook(AppStepTraceFn hook) { g_traceHook = hook; }

void appTraceStep(const char* table, int32_t number, const char* name, bool empty) {
  if (g_traceToStderr) {
    std::fprintf(stderr, "%s %d %s%s\n", table, static_cast<int>(number), name, empty ? " (empty)" : "");
    std::fflush(stderr);
  }
  if (g_traceHook) g_traceHook(table, number, name, empty ? 1 : 0);
}

void appRunSteps(const char* table, const AppStep* steps, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    appTraceStep(table, steps[i].number, steps[i].name, steps[i].run == nullptr);
    if (steps[i].run) steps[i].run();
  }
}

void appFatalExit() {
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit: static destructors and exit handlers must not run while workers may be up.
  std::_Exit(1);
}

// [SECTION] Main loop

void appFrameTimeStart() {
  g_counterFrequency = platformPerformanceFrequency();
  g_firstFrame = 1;
  g_lastCounter = 0;
}

float appMeasureFrameTime() {
  if (!g_counterFrequency) appFrameTimeStart();
  const uint64_t now = platformPerformanceCounter();
  // The counter's advance in double, then single precision, as the frame time always
  // was; the reciprocal of the frequency in single precision.
  float dt = static_cast<float>(static_cast<double>(now - g_lastCounter)) * (1.0f / static_cast<float>(g_counterFrequency));
  g_lastCounter = now;
  if (g_firstFrame) {
    dt = 0.016f;
    g_firstFrame = 0;
  }
  // FIXED_DT replaces the measured time; a value that is no usable step (0, negative,
  // not finite, not a number) is ignored.
  const float fixed = settingsGetFloat("FIXED_DT", 0.0f);
  if (std::isfinite(fixed) && fixed > 0.0f) dt = fixed;
  return dt;
}

// [SECTION] appMain

int32_t appMain(int32_t argc, char** argv) {
  const char* trace = std::getenv("PELLMORA_TRACE_STEPS");
  g_traceToStderr = trace && trace[0] && std::strcmp(trace, "0") != 0;
  keepArguments(argc, argv);
  g_exitCode = 0;
  g_stop = false;
  appTraceOpen();
  for (const AppStep& step : kMainSteps) {
    appTraceStep("main", step.number, step.name, step.run == nullptr);
    if (step.run) step.run();
    if (g_stop) {
      appTraceClose();
      platformInstanceLockRelease();
      return g_exitCode;
    }
  }
  appTraceClose();
  return 0;
}

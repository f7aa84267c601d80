// The whole program's frame time and start-up time: the real `pellmora` run headless and
// unpaced over the built package, with eight rasteriser threads and XDG folders of its
// own, timed through PELLMORA_FRAME_TIMES (each frame tick's start and end,
// CLOCK_MONOTONIC ns).
//  - BM_PlayFrames (SKIP_SPLASH and the fixed step set in the package's project.ini):
//    one player on the keyboard starts the demo cartridge at frame 100
//    and attacks; frame_ms_mean and frame_ms_p99 over program frames 600-3000 (1920 x
//    1080: emulator, game layer, UI and composition). Smoke: frames 150-200.
//  - BM_Startup (the package as built): startup_ms, from just before exec to the end of
//    the first frame that shows "TitleScreen", with Return pressed every 5 frames from
//    the first (a key held from the first frame is one press, taken before the splash is
//    up; the splash and the intro skip on a press); the median of 5 launches (smoke: 1).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "tests/game/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 900000;

struct FrameTime {
  int64_t frame;
  int64_t start; // ns
  int64_t end;
};

int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool run(const std::vector<std::string>& args, const std::string& log) {
  childprocess::Spec s;
  s.program = args[0];
  s.args.assign(args.begin() + 1, args.end());
  s.stdoutPath = log + ".out";
  s.stderrPath = log + ".err";
  const childprocess::Result r = childprocess::wait(childprocess::start(s), 120000);
  return r.exited && r.exitCode == 0;
}

// A scratch folder holding the package, with lines added to its project.ini (none: the
// package as built), ready to run in.
class Scratch {
public:
  explicit Scratch(const std::string& iniLines) {
    char pattern[] = "/tmp/pellmora-frame-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    fs::create_directories(root_ + "/work");
    if (iniLines.empty()) {
      std::error_code ec;
      for (const char* part : {"/AR_win32.mtc", "/AR_win32.mdf"})
        fs::copy_file(std::string(PELLMORA_PACKAGE_DIR) + part, root_ + "/work" + part, ec);
      ok_ = !ec;
      return;
    }
    const std::string stage = root_ + "/stage";
    if (!run({PKGTOOL_EXE, "extract", std::string(PELLMORA_PACKAGE_DIR) + "/AR_win32", stage}, root_ + "/extract")) return;
    std::ofstream(stage + "/project.ini", std::ios::app) << "\n" << iniLines;
    if (!run({PKGTOOL_EXE, "pack", stage, root_ + "/work/AR_win32"}, root_ + "/pack")) return;
    std::error_code ec;
    fs::remove_all(stage, ec);
    ok_ = true;
  }
  ~Scratch() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }

  // One run of the program to its frame limit, or until one of the screens is traced
  // (then SIGTERM); false when it did not end with 0.
  bool play(const std::string& tag, const std::string& timeline, int64_t frames, int64_t* execNs,
            const std::vector<std::string>& stopScreens = {}) {
    const std::string dir = root_ + "/" + tag;
    fs::create_directories(dir + "/data");
    fs::create_directories(dir + "/runtime");
    chmod((dir + "/runtime").c_str(), 0700);
    std::ofstream(dir + "/timeline.txt") << timeline;
    childprocess::Spec s;
    s.program = PELLMORA_EXE;
    s.workingFolder = root_ + "/work";
    s.stdoutPath = dir + "/out";
    s.stderrPath = dir + "/err";
    s.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "MONKEY_SCHEME", "PELLMORA_TRACE_STEPS", "PELLMORA_SHOTS"};
    s.set = {{"PELLMORA_HEADLESS", "1"},
             {"PELLMORA_UNPACED", "1"},
             {"PELLMORA_AUDIO_SINK", "null"},
             {"PELLMORA_INPUT_SCRIPT", dir + "/timeline.txt"},
             {"PELLMORA_MAX_FRAMES", std::to_string(frames)},
             {"PELLMORA_TRACE", dir + "/trace"},
             {"PELLMORA_FRAME_TIMES", dir + "/frames"},
             {"PELLMORA_TEST_SEED", "1"},
             {"XDG_RUNTIME_DIR", dir + "/runtime"},
             {"XDG_DATA_HOME", dir + "/data"},
             {"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"MESA_SHADER_CACHE_DISABLE", "true"},
             {"LP_NUM_THREADS", "8"}};
    *execNs = monotonicNs();
    const pid_t pid = childprocess::start(s);
    if (pid <= 0) return false;
    for (bool seen = stopScreens.empty(); !seen && childprocess::running(pid);) {
      for (const std::string& name : stopScreens) seen = seen || screenFrame(tag, name) >= 0;
      if (seen) kill(pid, SIGTERM);
      else usleep(20 * 1000);
    }
    const childprocess::Result r = childprocess::wait(pid, kTimeoutMs);
    return r.exited && r.exitCode == 0;
  }

  std::vector<FrameTime> frameTimes(const std::string& tag) const {
    std::vector<FrameTime> out;
    std::ifstream in(root_ + "/" + tag + "/frames");
    FrameTime t{};
    while (in >> t.frame >> t.start >> t.end) out.push_back(t);
    return out;
  }
  // The frame of the first "screen NAME" line, or -1.
  int64_t screenFrame(const std::string& tag, const std::string& name) const {
    std::ifstream in(root_ + "/" + tag + "/trace");
    std::string line;
    const std::string want = " screen " + name;
    while (std::getline(in, line))
      if (line.size() > want.size() && line.compare(line.find(' '), std::string::npos, want) == 0)
        return std::strtoll(line.c_str(), nullptr, 10);
    return -1;
  }

private:
  std::string root_;
  bool ok_ = false;
};

// The main menu's first entry, one player, the keyboard, Selvik, start at frame 100;
// then an attack every 12 frames and a step right now and then, to the end.
std::string playTimeline(int64_t frames) {
  std::string t = "30 key Return down\n31 key Return up\n50 key Return down\n51 key Return up\n"
                  "60 key Return down\n61 key Return up\n80 key Right down\n81 key Right up\n"
                  "100 key Return down\n101 key Return up\n";
  // Lines in frame order, as the script reader wants them.
  for (int64_t f = 160; f + 1 < frames; f += 12) {
    t += std::to_string(f) + " key Z down\n" + std::to_string(f + 1) + " key Z up\n";
    if (f % 240 == 160 && f + 2 < frames) t += std::to_string(f + 2) + " key Right down\n";
    if (f % 240 == 196 && f + 2 < frames) t += std::to_string(f + 2) + " key Right up\n";
  }
  return t;
}

void BM_PlayFrames(benchmark::State& state) {
  const int64_t first = benchSize<int64_t>(600, 150), last = benchSize<int64_t>(3000, 200);
  Scratch scratch("SKIP_SPLASH 1\nFIXED_DT 0.016666668\n");
  if (!scratch.ok()) {
    state.SkipWithError("the package could not be prepared");
    return;
  }
  std::vector<double> ms;
  int64_t inGameAt = -1, leftGameAt = -1;
  for (auto _ : state) {
    int64_t execNs = 0;
    if (!scratch.play("play", playTimeline(last + 1), last + 1, &execNs)) {
      state.SkipWithError("the program did not end with 0");
      return;
    }
    for (const FrameTime& t : scratch.frameTimes("play"))
      if (t.frame >= first && t.frame <= last) ms.push_back(static_cast<double>(t.end - t.start) / 1e6);
    inGameAt = scratch.screenFrame("play", "InGame");
    leftGameAt = std::max(scratch.screenFrame("play", "ResultsUnlockToboro"), scratch.screenFrame("play", "Results"));
  }
  if (ms.size() != static_cast<size_t>(last - first + 1)) {
    state.SkipWithError("the frame times are incomplete");
    return;
  }
  if (inGameAt < 0 || inGameAt > first || (leftGameAt >= 0 && leftGameAt <= last)) {
    const std::string why = "the measured frames were not all play (InGame at frame " + std::to_string(inGameAt) +
                            ", results at " + std::to_string(leftGameAt) + ")";
    state.SkipWithError(why.c_str());
    return;
  }
  double sum = 0;
  for (double v : ms) sum += v;
  std::sort(ms.begin(), ms.end());
  state.counters["frame_ms_mean"] = sum / static_cast<double>(ms.size());
  state.counters["frame_ms_p99"] = ms[std::min(ms.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(ms.size())))];
  state.counters["frames"] = static_cast<double>(ms.size());
}
BENCHMARK(BM_PlayFrames)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Startup(benchmark::State& state) {
  const int launches = benchSize(5, 1);
  Scratch scratch("");
  if (!scratch.ok()) {
    state.SkipWithError("the package could not be prepared");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < launches; ++i) {
      const std::string tag = "start" + std::to_string(i);
      int64_t execNs = 0;
      std::string presses;
      for (int f = 0; f < 1200; f += 5) presses += std::to_string(f) + " key Return down\n" + std::to_string(f + 1) + " key Return up\n";
      if (!scratch.play(tag, presses, 1200, &execNs, {"TitleScreen"})) {
        state.SkipWithError("the program did not end with 0");
        return;
      }
      const int64_t shown = scratch.screenFrame(tag, "TitleScreen");
      int64_t endNs = -1;
      for (const FrameTime& t : scratch.frameTimes(tag))
        if (t.frame == shown) endNs = t.end;
      if (shown < 0 || endNs < 0) {
        state.SkipWithError("no title within 1200 frames");
        return;
      }
      ms.push_back(static_cast<double>(endNs - execNs) / 1e6);
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["startup_ms"] = ms[ms.size() / 2];
}
BENCHMARK(BM_Startup)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

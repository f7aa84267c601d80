// Front-end screen benchmarks:
//  - a credits page of 4,000 characters through systemTextFileRenderZANT into the sprite
//    batch (null device, the sample UI atlas's font);
//  - frontEndGridTextRender of a 40-character line;
//  - leaderboardScreenShowRows over 13 rows of a loaded layout;
// each with the heap allocations per call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "frontend/credits_screen.h"
#include "frontend/grid_text.h"
#include "frontend/leaderboard_screen.h"
#include "platform/gfx/gfx.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "render/matrix_stack.h"
#include "render/render_device.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"
#include "ui/widget.h"

namespace {

// The renderer on the null device with the shaders, textures, sprite batch, canvases and
// the sample UI atlas.
struct Renderer {
  GfxDeviceSet set{};
  bool ready = false;
  // Brings the parts up in dependency order and stops at the first failure. The working folder
  // changes twice on the way, because the shader sources and the atlas are found relative to it,
  // and then goes back to where it was.
  bool open() {
    char cwd[PATH_MAX] = "";
    if (!getcwd(cwd, sizeof cwd)) return false;
    filePoolInit();
    if (!fileLockCreate()) return false;
    pathsInit();
    archiveEntryPoolInit();
    if (!gfxCreateNull(GfxCreateDesc{64, 64, 0, 0}, &set)) return false;
    renderGfxSet(set, 64.0f, 64.0f);
    shaderSystemInit();
    if (chdir(PELLMORA_SOURCE_DIR "/content") != 0) return false; // the shader sources
    shaderProgramsCreate();
    matrixStacksReset();
    renderStateReset();
    textureManagerInit();
    renderSetDeviceReady(1);
    if (spriteBatchCreate() != 1 || canvasSystemInit() != 1) return false;
    canvasDefineStartupCanvases();
    if (atlasMapCreate() != 1 || chdir(PELLMORA_SAMPLE_ATLAS_DIR) != 0) return false;
    const bool loaded = atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS) == 1;
    if (chdir(cwd) != 0) return false;
    // A loaded atlas is not enough: the text benchmarks draw with this font, so its entry has to
    // be present as well.
    ready = loaded && atlasFindEntry("IM-FontGridColored_224");
    return ready;
  }
  // Callers also run this after a failed open, so a step here may meet a part that was never
  // created. Users of the device go first; the renderer is then given an empty set before
  // gfxDestroy frees the real one.
  void close() {
    // The benchmarks return with their last frame still open; it is ended before the batch is
    // released.
    if (spriteBatchMapped()) spriteBatchEndFrame();
    atlasShutdown();
    canvasSystemShutdown();
    spriteBatchRelease();
    renderSetDeviceReady(0);
    textureManagerShutdown();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
    fileLockRelease();
  }
};

void BM_CreditsPage4000(benchmark::State& state) {
  Renderer r;
  if (!r.open()) {
    state.SkipWithError("no renderer or sample atlas");
    r.close();
    return;
  }
  // FF FE is the byte order mark of little-endian UTF-16, so each character below is added low
  // byte first, with a zero high byte.
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (int i = 0; i < 4000; ++i) {
    // Every 50th character is a line break, which makes 80 lines of 49 letters.
    const char16_t c = i % 50 == 49 ? u'\n' : static_cast<char16_t>(u'A' + i % 26);
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  ClWidget widget;
  widget.initDefault();
  auto* page = static_cast<TextFilePage*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextFilePage)));
  std::memset(page, 0, sizeof *page);
  textFileDecode(bytes.data(), static_cast<uint32_t>(bytes.size()), page);
  // The render call receives only the widget, so the decoded page travels with it under this name.
  widget.setPtr(nameHash("vars"), page);
  widget.setInt("textLayer", 1801);
  spriteBatchBeginFrame();
  uint64_t allocations = 0;
  int64_t calls = 0;
  int32_t inFrame = 0;
  for (auto _ : state) {
    // At up to 4,000 quads a page, two pages make 8,000 and a third would pass the limit. The new
    // frame is started with the clock stopped.
    if (inFrame == 2) { // 9,999 quads a frame: two pages fit
      state.PauseTiming();
      spriteBatchBeginFrame();
      inFrame = 0;
      state.ResumeTiming();
    }
    // benchAllocations is a running total, so the difference around the call gives the allocations
    // of that call alone.
    const uint64_t before = benchAllocations();
    systemTextFileRenderZANT(&widget, nullptr);
    allocations += benchAllocations() - before;
    // Done once for each render call, so that the canvas stack does not grow with the iterations.
    // It falls outside the allocation count but inside the timing.
    uiCanvasPop();
    ++inFrame;
    ++calls;
  }
  // The fallback to 1 avoids a division by zero when no iteration has run.
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls ? calls : 1);
  state.SetItemsProcessed(calls * 4000);
  // Runs while the widget still holds the page, so it has to come before uninit.
  systemTextFileTransitionOutZANT(&widget, nullptr);
  widget.uninit();
  r.close();
}
BENCHMARK(BM_CreditsPage4000)->Unit(benchmark::kMicrosecond);

void BM_GridTextLine40(benchmark::State& state) {
  Renderer r;
  if (!r.open()) {
    state.SkipWithError("no renderer or sample atlas");
    r.close();
    return;
  }
  ClWidget widget;
  widget.initDefault();
  // Exactly 40 characters, counting the space at the end.
  widget.setDynamicText("THE QUICK BROWN FOX JUMPS OVER THE LAZY ");
  widget.setInt("pointSize", 16);
  widget.setInt("textLayer", 2600);
  spriteBatchBeginFrame();
  uint64_t allocations = 0;
  int64_t calls = 0;
  int32_t inFrame = 0;
  for (auto _ : state) {
    // 240 lines of 40 characters are 9,600 quads, still below the 9,999 of one frame; 250 lines
    // would be 10,000.
    if (inFrame == 240) { // 9,600 quads
      state.PauseTiming();
      spriteBatchBeginFrame();
      inFrame = 0;
      state.ResumeTiming();
    }
    const uint64_t before = benchAllocations();
    benchmark::DoNotOptimize(frontEndGridTextRender(&widget, 1, 0, 0, 0));
    allocations += benchAllocations() - before;
    ++inFrame;
    ++calls;
  }
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls ? calls : 1);
  widget.uninit();
  r.close();
}
BENCHMARK(BM_GridTextLine40)->Unit(benchmark::kMicrosecond);

// The leaderboard layout loaded from a scratch folder.
struct LeaderboardUi {
  std::string dir;
  // Stays empty until open has reached getcwd, which tells close whether there is a folder to
  // return to.
  char previous[PATH_MAX] = "";
  // Writes a layout with one set of widgets per row, compiles it, saves it in a scratch folder and
  // loads it through the normal UI path. Indentation sets the nesting: pointSize belongs to the
  // display name, and each arrow sits below its cursor.
  bool open() {
    std::string text = "widget LB\n";
    for (int i = 0; i < LB_ROWS; ++i) {
      const std::string n = std::to_string(i);
      text += "  widget LB_rank_" + n + "\n  widget LB_displayName_" + n + "\n    int pointSize 20\n";
      text += "  widget LB_score_" + n + "\n  widget LB_hash_" + n + "\n  widget LB_cursor_" + n + "\n";
      text += "    widget LB_cursorArrow_" + n + "\n";
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!euiWriterCompileText(text, &image, &error)) return false;
    // The process id in the name keeps two runs at the same time from sharing a folder.
    dir = (std::filesystem::temp_directory_path() / ("pellmora_lb_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir + "/UI");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the layout is loaded from it.
    std::ofstream(dir + "/UI/LB.eui", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                              static_cast<std::streamsize>(image.size()));
    // The layout is loaded by a path relative to the working folder, so the process moves into the
    // scratch folder first.
    if (!getcwd(previous, sizeof previous) || chdir(dir.c_str()) != 0) return false;
    filePoolInit();
    if (!fileLockCreate()) return false;
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    return uiInit() == 1 && uiLoadLayout(".\\", "LB") == 1;
  }
  void close() {
    uiShutdown();
    fileLockRelease();
    // Leaves the scratch folder before it is deleted.
    if (previous[0] && chdir(previous) != 0) std::fprintf(stderr, "screens_bench: cannot return to %s\n", previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_LeaderboardShowRows(benchmark::State& state) {
  LeaderboardUi ui;
  if (!ui.open()) {
    state.SkipWithError("the leaderboard layout did not load");
    ui.close();
    return;
  }
  // Fills every row with valid data: ranks rise from 1000 while scores fall by 1000 a row, from
  // 987654321 to 987653321 and on. The long name and large numbers give each text field something
  // substantial to format.
  for (int i = 0; i < LB_ROWS; ++i) {
    LeaderboardRow& row = leaderboardRows[i];
    row.valid = 1;
    row.rank = 1000 + i;
    row.score = 987654321 - 1000 * i;
    leaderboardNameFromUtf8("a rather long persona name of someone", row.name);
    row.user = 0x1100000000000000ull + i;
  }
  lbMode = LB_MODE_GLOBAL;
  leaderboardScreenShowRows(); // the first call makes the rows' own value cells
  uint64_t allocations = 0;
  int64_t calls = 0;
  int32_t cursor = 0;
  for (auto _ : state) {
    // Moves the cursor one row on for each call and wraps after the last, so that successive calls
    // have a changed cursor to show.
    lbCursor = cursor;
    cursor = (cursor + 1) % LB_ROWS;
    const uint64_t before = benchAllocations();
    leaderboardScreenShowRows();
    allocations += benchAllocations() - before;
    ++calls;
  }
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls ? calls : 1);
  ui.close();
}
BENCHMARK(BM_LeaderboardShowRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 64u << 20, 1u << 20); }

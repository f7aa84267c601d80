// A 500-widget menu drawn through the widget callbacks: 200 atlas buttons with texts, 100
// texts and 200 atlas images on one shown screen. Measured: the main thread's uiTick plus
// uiRender (the draw list filled, quads placed, hot spots kept), and the whole headless
// 1920 x 1080 frame on llvmpipe (the same, then the sprite batch built and drawn and the
// picture read back so the GPU work is inside the time).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "foundation/archive/archive.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_manager_internal.h"
#include "render/atlas_file_writer.h"
#include "render/draw_list.h"
#include "tools/euitool/euitool_frame.h"
#include "ui/callbacks.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"
#include "ui/ui.h"
#include "ui/ui_internal.h"
#include "ui/widget.h"

namespace fs = std::filesystem;

namespace {

// Handed to uiSetCallbackRegistrar before uiInit runs, so the callbacks that menuText names in its
// call lines are registered by the time the layout loads.
void registerAll() {
  uiRegisterSystemCallbacks();
  uiRegisterWidgetCallbacks();
  uiRegisterGridCallbacks();
  uiRegisterSplashCallbacks();
}

// Indentation carries the nesting: lines at six spaces become children of Screen, and lines at
// eight spaces belong to the widget above them. Changing the spaces in one string changes the
// tree.
std::string menuText() {
  std::string t = "widget Root\n  event onLoad\n    call systemBecomeVisibleAndChildren\n"
                  "  widget TopLevelSwitcher\n    switch Screen\n    widget Screen\n"
                  "      event onTransitionIn\n        call systemImmediateTransitionIn\n";
  for (int i = 0; i < 200; ++i) {
    // Ten columns 180 apart and twenty rows 50 apart. Button 37 lands at x = 20 + 7 * 180 = 1280,
    // y = 20 + 3 * 50 = 170, and the last row starts at 970, so the lower buttons share screen
    // space with the texts and images.
    const std::string x = std::to_string(20 + (i % 10) * 180), y = std::to_string(20 + (i / 10) * 50);
    t += "      widget B" + std::to_string(i) + "\n";
    t += "        hash canvas FULL\n        hash atlas UIAtlas\n        text textureName_off \"btn\"\n";
    t += "        text textureShader_off \"sh_blend_tex_mult_color\"\n        colour textureColor_off 0xFFFFFFFF\n";
    t += "        text textShader_off \"sh_blend_tex_mult_color\"\n";
    t += "        colour textColor_off 0xFFFFFF00\n        int textureLayer 2600\n        int textLayer 2601\n";
    t += "        layout widgetLayout 0 " + x + " " + y + " 0\n        layout textLayout 7 0 0 7\n";
    t += "        flag textRelativeToImage 1\n        hash fontName QuixExt\n        int pointSize 24\n";
    t += "        text dynamicText \"Button " + std::to_string(i) + "\"\n";
    t += "        event onLoad\n          call systemButtonLoad\n";
    t += "        event onTransitionIn\n          call systemButtonImmediateTransitionIn\n";
    t += "        event onRender\n          call systemButtonRender\n";
  }
  for (int i = 0; i < 100; ++i) {
    t += "      widget T" + std::to_string(i) + "\n        hash canvas FULL\n        hash fontName QuixExt\n";
    t += "        int pointSize 16\n        int textLayer 2700\n        colour textColor 0xFFFFFFFF\n";
    t += "        hash shader sh_blend_tex_mult_color\n";
    // Ten rows 20 apart from 600, so text 99 starts at 1640, 780.
    t += "        layout textLayout 0 " + std::to_string(20 + (i % 10) * 180) + " " + std::to_string(600 + (i / 10) * 20) +
         " 0\n";
    t += "        text dynamicText \"Text " + std::to_string(i) + "\"\n";
    t += "        event onLoad\n          call systemTextLoad\n        event onRender\n          call systemTextRender\n";
  }
  for (int i = 0; i < 200; ++i) {
    t += "      widget I" + std::to_string(i) + "\n        hash canvas FULL\n        hash atlas UIAtlas\n";
    t += "        text textureName \"img\"\n        hash textureShader sh_blend_tex_mult_color\n";
    t += "        colour textureColor 0xFFFFFFFF\n        int imageLayer 2650\n";
    // Twenty columns here, not ten: image 199 starts at 20 + 19 * 90 = 1730, 820 + 9 * 24 = 1036,
    // still inside the 1920 x 1080 frame.
    t += "        layout widgetLayout 0 " + std::to_string(20 + (i % 20) * 90) + " " + std::to_string(820 + (i / 20) * 24) +
         " 0\n";
    t += "        event onLoad\n          call systemImageInitColor\n        event onRender\n          call systemImageRender\n";
  }
  return t;
}

// Returns true when libpng wrote the file. The stride argument is 64 * 4 because each pixel has
// four one-byte components.
bool writePage(const std::string& path) {
  // Every byte is 200, alpha included, so the page is one even, partly transparent grey.
  std::vector<uint8_t> rgba(64 * 64 * 4, 200);
  png_image image;
  // The simplified libpng API expects its control fields to be zero before the version and size
  // are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 64;
  image.height = 64;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 64 * 4, nullptr) != 0;
}

// A base folder with the shaders, an atlas of two entries and the menu layout, the
// renderer and a started UI showing the menu.
struct Engine {
  // Stays false on every early return in the constructor. The benchmarks check it before they
  // touch the renderer.
  bool ok = false;
  std::string base;
  // Owned here. It stays null until the files are in place, and deleting null does nothing.
  EuiFrameRenderer* renderer = nullptr;
  // Working folder to return to. Empty means it was never read, and the destructor then leaves the
  // folder alone.
  char previous[4096] = "";

  Engine() {
    memStartUp(256u << 20, 1u << 20);
    // The process id keeps runs at the same time in separate folders.
    base = fs::temp_directory_path().string() + "/pellmora_ui_widgets_bench_" + std::to_string(getpid());
    fs::create_directories(base + "/Shaders");
    fs::create_directories(base + "/TexturesUI");
    fs::create_directories(base + "/UI");
    for (const auto& e : fs::directory_iterator(PELLMORA_SOURCE_DIR "/content/Shaders")) {
      fs::copy_file(e.path(), base + "/Shaders/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    }
    // The sample DejaVu family: texts are laid out where the tree has the text layout.
    std::error_code ec;
    // Passing ec makes a failed font copy a silent no-op, while the shader copy above throws.
    // Without fonts the menu still runs but the quad count differs.
    for (const char* sub : {"Fonts", "ImagesFonts"}) {
      fs::copy(std::string(PELLMORA_SAMPLE_FONTS_DIR) + "/" + sub, base + "/" + sub, fs::copy_options::recursive, ec);
    }
    AtlasWriterAtlas atlas;
    atlas.baseName = "TexturesUI";
    atlas.pageCount = 1;
    // The layout asks for btn and img, while the entries are stored under the hashes of those
    // names with _1080 added. Rename both sides together.
    atlas.entries.push_back(AtlasFileEntry{nameHash("btn_1080"), 0, 0, 0, 0.5f, 0.5f, 160, 40, 160, 40, 0, 0});
    atlas.entries.push_back(AtlasFileEntry{nameHash("img_1080"), 0, 0.5f, 0.5f, 1, 1, 80, 20, 84, 24, 2, 2});
    std::vector<uint8_t> image, layout;
    std::string error;
    // The order matters: each build step fills the buffer that the write after it stores, and the
    // first failure skips the rest.
    if (!atlasWriterBuild(atlas, &image, &error) || !archiveWriterWriteFile(base + "/TexturesUI/TexturesUI.atf", image) ||
        !writePage(base + "/TexturesUI/TexturesUI_0.png") || !euiWriterCompileText(menuText(), &layout, &error) ||
        !archiveWriterWriteFile(base + "/UI/Menu.eui", layout)) {
      return;
    }
    // The old folder is saved before the change. The layout is loaded below from a relative path,
    // so the working folder has to be the base by then.
    if (!getcwd(previous, sizeof previous) || chdir(base.c_str()) != 0) return;
    filePoolInit();
    fileLockCreate();
    pathsInit();
    archivePoolInit();
    archiveEntryPoolInit();
    archiveMountRequestPoolInit();
    uiSetDebugSink([](const char*) {});
    renderer = new EuiFrameRenderer;
    if (!renderer->start(&error)) return;
    ClAudioManager::resumeForFocusGain();
    uiSetCallbackRegistrar(registerAll);
    uiInit();
    // The switch is tried only after the layout has loaded.
    ok = uiLoadLayout(".\\", "Menu") == 1 && uiSwitchTopLevel("Screen") != nullptr;
    uiSetClockSteps(1.0f / 60.0f, 1.0f / 60.0f);
  }
  // The UI is shut down while the renderer still exists, and memory goes last. The working folder
  // is restored before the base is deleted.
  ~Engine() {
    uiShutdown();
    uiSetCallbackRegistrar(nullptr);
    delete renderer;
    audioManagerResetFocus();
    fileLockRelease();
    if (previous[0] && chdir(previous) != 0) {
      // The working folder stays in the removed base: nothing else runs after this.
    }
    std::error_code ec;
    // The error_code overload is used because an exception leaving a destructor would end the
    // program.
    fs::remove_all(base, ec);
    memShutDown();
  }
};

void BM_MenuTickAndRender(benchmark::State& state) {
  // The benchmark library may call this function several times while it settles the iteration
  // count. Each call builds and removes a whole Engine, outside the timed loop.
  Engine engine;
  if (!engine.ok) {
    state.SkipWithError("the menu did not start");
    return;
  }
  int32_t quads = 0;
  // Four complete frames run untimed first, so one-time work of the first frames stays out of the
  // result.
  for (int i = 0; i < 4; ++i) {
    engine.renderer->beginFrame();
    uiTick();
    uiRender();
    engine.renderer->endFrame();
  }
  for (auto _ : state) {
    uiTick();
    uiRender();
    // Read before drawListFrameEnd closes the list. The timed loop has no renderer calls, so it
    // must end the draw list frame itself. The counter reports the last iteration.
    quads = drawListCount();
    drawListFrameEnd();
  }
  // Root, TopLevelSwitcher and Screen are in the layout too, on top of the 500 drawn widgets.
  state.counters["widgets"] = uiWidgetMap.count;
  state.counters["quads"] = quads; // images, and glyphs where texts are laid out
}
BENCHMARK(BM_MenuTickAndRender)->Unit(benchmark::kMicrosecond);

void BM_MenuHeadlessFrame1080(benchmark::State& state) {
  Engine engine;
  if (!engine.ok) {
    state.SkipWithError("the menu did not start");
    return;
  }
  // Kept outside the loop so that its storage can be used again by the next frame.
  std::vector<uint8_t> rgba;
  // No warm-up frames here: first-frame costs fall inside the timing and weigh less as iterations
  // grow.
  for (auto _ : state) {
    engine.renderer->beginFrame();
    uiTick();
    uiRender();
    engine.renderer->endFrame();
    engine.renderer->read(&rgba);
  }
  state.counters["bytes"] = static_cast<double>(rgba.size());
}
BENCHMARK(BM_MenuHeadlessFrame1080)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Text layout (part of render_bench): TextLayout200, 200 strings of 40 characters laid out
// with the sample DejaVu family at 24 points, drawn into the draw list and destroyed, a
// frame's worth per iteration, without wrapping and wrapped at 400 units. The null
// device: the CPU work only, on one core.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "platform/gfx/gfx.h"
#include "render/canvas.h"
#include "render/draw_list_internal.h"
#include "render/font.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/text_layout.h"
#include "render/texture.h"

namespace {

// Measures the CPU cost of laying out text and putting it into the draw list. strings builds the
// same texts for every run, TextBench brings up the renderer, canvases and fonts on a null device,
// and each iteration creates, draws and destroys one layout per text. The draw list is emptied at
// the start of an iteration rather than at its end, so the last frame is still there for the check
// after the loop.
constexpr int kStrings = 200;
constexpr int kChars = 40;

struct TextBench {
  GfxDeviceSet set{};
  const Font* font = nullptr;

  bool open() {
    const GfxCreateDesc desc{64, 64, 0, 0};
    if (!gfxCreateNull(desc, &set)) return false;
    renderGfxSet(set, 1920, 1080);
    shaderSystemInit();
    shaderProgramsCreate();
    renderStateReset();
    textureManagerInit();
    canvasSystemInit();
    canvasDefineStartupCanvases();
    fontPoolInit();
    fontFamilyPoolInit();
    char previous[PATH_MAX];
    // The fonts are loaded with their own folder as the working folder, so the previous one is
    // remembered and restored right after the load.
    if (!getcwd(previous, sizeof previous) || chdir(PELLMORA_SAMPLE_FONTS_DIR) != 0) return false;
    fontFamilyLoad();
    const bool back = chdir(previous) == 0;
    font = fontFind(nameHash(FONT_FAMILY_NAME), 24, 1080, nullptr);
    // A font without its first page counts as a failure too.
    return back && font && font->pages[0];
  }
  // Takes things down roughly in reverse: fonts before the texture manager, and the device last.
  void close() {
    fontUnloadAll();
    canvasSystemShutdown();
    textureManagerShutdown();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0, 0);
    gfxDestroy(&set);
  }
};

// Words of 2-9 letters, digits and punctuation with single spaces, 40 units each.
std::vector<std::u16string> strings() {
  // A fixed seed, with plain remainders instead of a library distribution, gives the same texts
  // with every standard library.
  std::mt19937 rng(24);
  const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,.!?'";
  std::vector<std::u16string> out;
  for (int s = 0; s < kStrings; ++s) {
    std::u16string text;
    while (text.size() < kChars) {
      // The remainder is 0 to 7, so a word has 2 to 9 characters. The last word is cut to fit: at
      // 35 characters, a word of 9 stops after 5.
      const size_t word = 2 + rng() % 8;
      for (size_t i = 0; i < word && text.size() < kChars; ++i) text += letters[rng() % letters.size()];
      if (text.size() < kChars) text += u' ';
    }
    out.push_back(text);
  }
  return out;
}

void textLayout200(benchmark::State& state) {
  TextBench b;
  if (!b.open()) {
    state.SkipWithError("no device or no sample font");
    b.close();
    return;
  }
  const float maxWidth = static_cast<float>(state.range(0));
  const std::vector<std::u16string> texts = strings();
  Canvas* full = canvasGet("FULL");
  const int32_t shader = nameHash("sh_blend_tex_mult_color");
  const uint32_t colour = 0xFFFFFFFFu;
  const float shadow[2] = {2.0f, 2.0f};
  int64_t quads = 0, lines = 0;
  for (auto _ : state) {
    drawListReset();
    for (int i = 0; i < kStrings; ++i) {
      TextLayout* l = textLayoutCreate(b.font, texts[i].c_str(), maxWidth);
      lines += textLayoutLineCount(l);
      // Strings start 5 units apart, from y = 0 to 995. Odd ones pass a shadow offset, so half of
      // the 200 are drawn with a shadow.
      quads += textLayoutDraw(l, shader, 0, full, 2600, CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE, 20.0f, 5.0f * i,
                              CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE, TEXT_ALIGN_CENTRE, &colour, nullptr,
                              i % 2 ? shadow : nullptr, 0x80000000u);
      textLayoutDestroy(l);
    }
    benchmark::DoNotOptimize(quads);
  }
  // Guards against timing a draw path that silently produced nothing.
  if (drawListCount() == 0) state.SkipWithError("nothing reached the draw list");
  state.counters["quads_per_frame"] = static_cast<double>(quads) / static_cast<double>(state.iterations());
  state.counters["lines_per_frame"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  drawListReset();
  b.close();
}
BENCHMARK(textLayout200)->Name("TextLayout200")->Arg(0)->Arg(400)->Unit(benchmark::kMicrosecond);

} // namespace

// The post-effect list, the "Bloom1" kernel and its three passes.

#include "render/post_effect.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "foundation/containers/grow_array.h"
#include "render/immediate_quad.h"
#include "render/render_gfx.h"
#include "render/render_target_internal.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// Both public lookups return pointers into this array's storage, so a pointer from postEffectFind
// must not be kept across postEffectListCreate or postEffectListFree.
GrowArray<PostEffect> g_effects = [] {
  GrowArray<PostEffect> a;
  growArrayConstruct(&a);
  return a;
}();

constexpr const char* kBloomName = "Bloom1";

// First match wins, ignoring case. name must not be null; postEffectFind checks that for outside
// callers.
PostEffect* findEffect(const char* name) {
  for (int32_t i = 0; i < g_effects.count; ++i) {
    if (strcasecmp(g_effects.data[i].name, name) == 0) return &g_effects.data[i];
  }
  return nullptr;
}

// bloomSetup divides by these sizes, so both must pass first. A NaN fails the comparison and
// counts as unusable. A scale of 0.25 on a 2 x 2 target gives 0.5 x 0.5, which is refused.
bool blurSizeUsable(const PostEffect& e) { return e.blurWidth >= 1.0f && e.blurHeight >= 1.0f; }

void unbindPixelSlot0() {
  ClGfxContext* context = renderGfx().context;
  ClGfxShaderResourceView* none = nullptr;
  if (context) context->psSetShaderResources(0, 1, &none);
}

} // namespace

// Frees before initialising, so a second call drops the earlier records instead of keeping them.
int32_t postEffectListCreate() {
  growArrayFree(&g_effects);
  return growArrayInit(&g_effects);
}

void postEffectListFree() { growArrayFree(&g_effects); }

const PostEffect* postEffectFind(const char* name) { return name ? findEffect(name) : nullptr; }

void postEffectKernel(float strength, int32_t taps, float* weights) {
  if (!weights || taps < 1) return;
  if (taps > POST_EFFECT_TAPS) taps = POST_EFFECT_TAPS;
  // The identity kernel is written first, so both later early returns leave a usable result.
  for (int32_t i = 0; i < taps; ++i) weights[i] = 0.0f;
  weights[0] = 1.0f;
  // Strength 0 (stages whose shadow is off) would make sigma 0 and every weight NaN.
  if (!(strength > 0.0f) || !std::isfinite(strength)) return;
  // With 15 taps and strength 1 this is 7.5 / 2.8, about 2.68 texels.
  const double sigma = taps * 0.5 / 2.8 * static_cast<double>(strength);
  const double norm = 1.0 / std::sqrt(sigma * sigma * 2.0 * M_PI);
  // The entries past the first start at 0, so with an even count the last weight, which the pair
  // loop never reaches, stays 0.
  double w[POST_EFFECT_TAPS] = {norm};
  double total = norm;
  for (int32_t d = 1; 2 * d < taps; ++d) {
    const double v = std::exp(-static_cast<double>(d) * d / (2.0 * sigma * sigma)) * norm;
    w[2 * d - 1] = w[2 * d] = v;
    // Counted twice because the weight serves both sides of the centre.
    total += 2.0 * v;
  }
  if (!(total > 0.0) || !std::isfinite(total)) return;
  // Cutting the curve at the last tap leaves the sum short: about 0.996 for 15 taps at strength 1.
  // Dividing by it keeps the blur from darkening the image; the centre weight becomes about 0.15.
  for (int32_t i = 0; i < taps; ++i) weights[i] = static_cast<float>(w[i] / total);
}

int32_t bloomSetup(float scale, PostEffectSize size, float threshold, float strength) {
  PostEffect* e = findEffect(kBloomName);
  // An existing record is overwritten in place, so repeated calls keep a single "Bloom1" entry.
  if (!e) {
    PostEffect blank;
    std::memset(&blank, 0, sizeof blank);
    if (!growArrayPush(&g_effects, blank)) return 0;
    e = &g_effects.data[g_effects.count - 1];
  }
  std::memset(e->name, 0, sizeof e->name);
  std::strcpy(e->name, kBloomName);
  e->mode = POST_EFFECT_MODE_SEPARABLE;
  e->targetWidth = size.width;
  e->targetHeight = size.height;
  e->blurWidth = scale * size.width;
  e->blurHeight = scale * size.height;
  e->taps = POST_EFFECT_TAPS;
  e->threshold = threshold;
  e->strength = strength;
  e->extractShader = shaderFind("PostFx_ExtractThreshold");
  e->blurShader = shaderFind("PostFx_Blur15");
  e->combineShader = nullptr;
  postEffectKernel(strength, e->taps, e->weights);
  // Tap 0 samples the texel itself, so its offset stays 0, as do all the others when the blur size
  // is unusable.
  std::memset(e->horizontalOffsets, 0, sizeof e->horizontalOffsets);
  std::memset(e->verticalOffsets, 0, sizeof e->verticalOffsets);
  if (blurSizeUsable(*e)) {
    // Offsets use the same index layout as the weights. At blur width 640, d = 1 puts 1/640 at
    // index 1 and -1/640 at index 2.
    for (int32_t d = 1; 2 * d < e->taps; ++d) {
      e->horizontalOffsets[2 * d - 1][0] = static_cast<float>(d) / e->blurWidth;
      e->horizontalOffsets[2 * d][0] = -static_cast<float>(d) / e->blurWidth;
      e->verticalOffsets[2 * d - 1][1] = static_cast<float>(d) / e->blurHeight;
      e->verticalOffsets[2 * d][1] = -static_cast<float>(d) / e->blurHeight;
    }
  }
  return 1;
}

void postFxPass(ClRenderTargetGroupBase* group, ClShader* shader, uint32_t colour) {
  if (!group || !shader || !shaderProgramsReady()) return;
  const ClRenderTarget* base = group->first();
  if (!base || !base->colour) return;
  const DrawBinding* binding = drawBindingGetTextured(shader, textureSetGet(base->colour));
  if (!binding || !binding->set) return;
  // The size comes from the bound target, not from group, so the destination must be bound before
  // the call and a source of another size is stretched to fit.
  float w = 0.0f, h = 0.0f;
  renderBoundTargetSize(&w, &h);
  quadImmediateDraw(binding, colour, 0.0f, 0.0f, w, h, QuadUv{0.0f, 0.0f}, QuadUv{1.0f, 1.0f});
}

void bloomApply(ClRenderTargetGroupBase* source, ClRenderTargetGroupBase* output) {
  const PostEffect* e = findEffect(kBloomName);
  if (!e || !source || !output || !blurSizeUsable(*e) || e->mode != POST_EFFECT_MODE_SEPARABLE) return;
  ClRenderTargetGroupBase* current = source;
  // Targets the pool must not hand back, since a pass would then read the texture it writes. The
  // third slot stays null when there is no extract pass.
  ClRenderTargetGroupBase* busy[3] = {source, output, nullptr};
  if (e->extractShader) {
    shaderConstantSet("g_fBlurThreshold", &e->threshold, 1);
    ClRenderTargetGroup* a = renderTargetPoolAcquireExcluding(RENDER_TARGET_TOKEN_FREE, e->blurWidth, e->blurHeight, busy, 2);
    if (!a) return;
    renderBindTargetGroup(a);
    postFxPass(source, e->extractShader, 0xFFFFFFFFu);
    current = busy[2] = a;
  }
  // Both blur passes share these weights; only the offsets change between them.
  shaderConstantSet("g_afBlurWeights", e->weights, e->taps);
  ClRenderTargetGroup* b = renderTargetPoolAcquireExcluding(RENDER_TARGET_TOKEN_FREE, e->blurWidth, e->blurHeight, busy, 3);
  if (!b) return;
  renderBindTargetGroup(b);
  shaderSetBlurOffsets(e->horizontalOffsets, e->taps);
  postFxPass(current, e->blurShader, 0xFFFFFFFFu);
  // The output may be what slot 0 read in an earlier pass: it must not stay bound there
  // while it is written.
  unbindPixelSlot0();
  renderBindTargetGroup(output);
  shaderSetBlurOffsets(e->verticalOffsets, e->taps);
  postFxPass(b, e->blurShader, 0xFFFFFFFFu);
}

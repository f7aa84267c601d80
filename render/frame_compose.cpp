// The frame's composition into the back buffer (see frame_compose.h).
//
// Every target is bound with renderBindTargetGroup and cleared with renderClear (depth
// 1.0); "ortho" around a list is renderPushTargetOrtho / renderPopMatrices. Blits pass the
// colour 0xFFFFFFFF. The blits' bindings are looked up every frame: the binding pools are
// emptied after device creation (graphics start-up), so a binding kept from then would be
// stale.

#include "render/frame_compose.h"

#include <atomic>
#include <initializer_list>

#include "render/immediate_quad.h"
#include "render/post_effect.h"
#include "render/render_gfx.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/texture.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kTransparent = 0x00000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr BlitRect kWhole{0.0f, 0.0f, 0.0f, 0.0f};

std::atomic<int32_t> g_shadowStage{0};
std::atomic<int32_t> g_movieState{COMPOSE_MOVIE_STATE_IDLE};
std::atomic<ClTexture*> g_movieTexture{nullptr};
CompositionTargets g_targets{};

ClTexture* colourOf(ClRenderTargetGroup* group) {
  ClRenderTarget* first = group ? group->first() : nullptr;
  return first ? first->colour : nullptr;
}

// The binding of shader over texture (set entry 0), or null.
const DrawBinding* copyBinding(const char* shader, ClTexture* texture) {
  if (!texture) return nullptr;
  TextureSet* set = textureSetGet(texture);
  return set ? drawBindingGetTextured(shaderFind(shader), set) : nullptr;
}

void blitGroupFit(const char* shader, ClRenderTargetGroup* source) {
  if (const DrawBinding* b = copyBinding(shader, colourOf(source))) blitFit(b, kWhole, kWhole, kWhite);
}

// Binds group and clears it; false (nothing bound) without the group.
bool bindAndClear(ClRenderTargetGroup* group, uint32_t colour) {
  if (!group) return false;
  renderBindTargetGroup(group);
  renderClear(colour, 1.0f);
  return true;
}

void drawLists(std::initializer_list<int32_t> lists) {
  renderPushTargetOrtho();
  for (int32_t list : lists) spriteBatchDrawList(list);
  renderPopMatrices();
}

void unbindSlotZero() {
  ClGfxShaderResourceView* none = nullptr;
  if (ClGfxContext* context = renderGfx().context) context->psSetShaderResources(0, 1, &none);
}

const ShadowStageRow& shadowRow() {
  const int32_t stage = g_shadowStage.load(std::memory_order_relaxed);
  return SHADOW_STAGE_TABLE[stage >= 0 && stage < SHADOW_STAGE_COUNT ? stage : 0];
}

void destroyTargets() {
  renderTargetGroupDestroy(g_targets.stage);
  renderTargetGroupDestroy(g_targets.wide);
  renderTargetGroupDestroy(g_targets.shadow);
  renderTargetGroupDestroy(g_targets.fourThree);
  g_targets = CompositionTargets{};
}

} // namespace

void renderSetShadowStage(int32_t stage) { g_shadowStage.store(stage, std::memory_order_relaxed); }
int32_t renderShadowStage() { return g_shadowStage.load(std::memory_order_relaxed); }
void renderSetMovieState(int32_t state) { g_movieState.store(state, std::memory_order_relaxed); }
int32_t renderMovieState() { return g_movieState.load(std::memory_order_relaxed); }
void renderSetMovieFrameTexture(ClTexture* texture) { g_movieTexture.store(texture, std::memory_order_release); }
ClTexture* renderMovieFrameTexture() { return g_movieTexture.load(std::memory_order_acquire); }

int32_t compositionTargetsCreate() {
  destroyTargets();
  g_targets.stage = renderTargetGroupCreate(COMPOSE_STAGE_WIDTH, COMPOSE_STAGE_HEIGHT);
  g_targets.wide = renderTargetGroupCreate(COMPOSE_WIDE_WIDTH, COMPOSE_STAGE_HEIGHT);
  g_targets.shadow = renderTargetGroupCreate(COMPOSE_WIDE_WIDTH, COMPOSE_STAGE_HEIGHT);
  g_targets.fourThree = renderTargetGroupCreate(COMPOSE_FOUR_THREE_WIDTH, COMPOSE_FOUR_THREE_HEIGHT);
  // The spare stage-sized group is made and given back; nothing draws into it.
  renderTargetGroupDestroy(renderTargetGroupCreate(COMPOSE_STAGE_WIDTH, COMPOSE_STAGE_HEIGHT));
  return g_targets.stage && g_targets.wide && g_targets.shadow && g_targets.fourThree ? 1 : 0;
}

void compositionTargetsDestroy() { destroyTargets(); }

const CompositionTargets& compositionTargets() { return g_targets; }

void frameCompose() {
  // 1.
  renderBindTargetGroup(nullptr);
  renderClear(kOpaqueBlack, 1.0f);

  // 2. A movie: nothing but its frame texture, stretched.
  const int32_t movie = g_movieState.load(std::memory_order_relaxed);
  if (movie == 1 || movie == 2) {
    if (const DrawBinding* b = copyBinding("system_copy_nofiltering", renderMovieFrameTexture()))
      blitStretch(b, BlitRect{0.0f, 0.0f, COMPOSE_FULL_HEIGHT, COMPOSE_FULL_WIDTH}, kWhole, kWhite);
    unbindSlotZero();
    return;
  }

  // 3. The stage.
  if (bindAndClear(g_targets.stage, kTransparent)) drawLists({5});

  // 4. The shadow layer, blurred in place; the game layer draws it back through list 3.
  const ShadowStageRow& shadow = shadowRow();
  if (shadow.colour != 0 && bindAndClear(g_targets.shadow, kTransparent)) {
    drawLists({4});
    if (bloomSetup(1.0f, PostEffectSize{COMPOSE_WIDE_WIDTH, COMPOSE_STAGE_HEIGHT}, 0.0f, shadow.bloomStrength))
      bloomApply(g_targets.shadow, g_targets.shadow);
  }

  // 5. The wide stage.
  if (bindAndClear(g_targets.wide, kTransparent)) drawLists({3, 2});

  // 6. The stage enlarged exactly 3x.
  if (bindAndClear(g_targets.fourThree, kTransparent)) blitGroupFit("sh_copy_no_filt", g_targets.stage);

  // 7. The 1920 x 1080 picture.
  ClRenderTargetGroup* full = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, COMPOSE_FULL_WIDTH, COMPOSE_FULL_HEIGHT);
  if (bindAndClear(full, kOpaqueBlack)) {
    drawLists({6});
    blitGroupFit("sh_copy_filt_blend", g_targets.fourThree);
    renderPushTargetOrtho();
    spriteBatchDrawList(8);
    blitGroupFit("sh_copy_no_filt_blend", g_targets.wide);
    renderPopMatrices();
  }

  // 8. Into the back buffer.
  renderBindTargetGroup(nullptr);
  renderClear(kOpaqueBlack, 1.0f);
  if (full) {
    blitGroupFit("sh_copy_filt_blend", full);
    full->releaseToPool();
  }

  // 9.
  unbindSlotZero();
}

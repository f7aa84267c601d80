// Immediate quads and the blits drawn with them.

#include "render/immediate_quad.h"

#include <cmath>
#include <cstring>

#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// The two buffers of one quad, with one reference to each held here until quadImmediateRelease
// gives it back.
struct QuadPair {
  ClGfxBuffer* vertices;
  ClGfxBuffer* indices;
};

// count doubles as the index of the next pair to write, so clearing it at the end of a frame makes
// the pairs available again from the first.
struct ImmediateQuads {
  QuadPair pairs[QUAD_IMMEDIATE_PAIRS];
  int32_t created;
  int32_t count;   // drawn this frame
  int32_t refused; // this frame
};

ImmediateQuads g_quads{};

// The input-element candidates of QuadImmediateVertex.
const ShaderInputCandidate kCandidates[] = {
    {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_POSITION},
    {{"COLOR", 0, GFX_FORMAT_B8G8R8A8_UNORM, 0, 12, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_COLOR},
    {{"TEXCOORD", 0, GFX_FORMAT_R32G32_FLOAT, 0, 16, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_TEXCOORD},
};
constexpr int32_t kCandidateCount = sizeof kCandidates / sizeof kCandidates[0];

// Two triangles, clockwise on the target: (x, y+h) (x, y) (x+w, y) and (x, y+h) (x+w, y+h) (x+w, y).
constexpr uint32_t kIndices[6] = {2, 0, 1, 2, 3, 1};

bool finite(float v) { return std::isfinite(v); }

// The edges are tested one by one because an infinite right or bottom edge would otherwise pass
// the size tests.
bool rectUsable(const BlitRect& r) {
  return finite(r.top) && finite(r.left) && finite(r.bottom) && finite(r.right) && r.right - r.left > 0.0f &&
         r.bottom - r.top > 0.0f;
}

// Exact zeros only: (0, 0, 0, 5) is not the shorthand, and later fails rectUsable because its
// height is 0.
bool rectEmpty(const BlitRect& r) { return r.top == 0.0f && r.left == 0.0f && r.bottom == 0.0f && r.right == 0.0f; }

// The source texture of a blit and the two rectangles with "all 0" resolved; false when
// there is nothing to draw.
bool blitPrepare(const DrawBinding* binding, BlitRect* src, BlitRect* dst, QuadUv* uv0, QuadUv* uv1) {
  // src and dst are rewritten in place and read again by the caller; the blits take them by value,
  // so their own callers see no change.
  if (!binding || !binding->set || binding->set->count < 1) return false;
  const ClTexture* t = binding->set->entries[0].texture;
  // Written as !(x > 0) so that a NaN size is refused too; both sizes are divisors below.
  if (!t || !t->view || !(t->width > 0.0f) || !(t->height > 0.0f)) return false;
  // The all-zero shorthand is resolved before rectUsable, which would refuse it as empty. BlitRect
  // lists bottom before right, hence height before width.
  if (rectEmpty(*src)) *src = BlitRect{0.0f, 0.0f, t->height, t->width};
  if (rectEmpty(*dst)) {
    float w = 0.0f, h = 0.0f;
    renderBoundTargetSize(&w, &h);
    *dst = BlitRect{0.0f, 0.0f, h, w};
  }
  // Pixels become texture coordinates after this test: left 64 and right 128 on a texture 256 wide
  // give u from 0.25 to 0.5. Nothing is clamped, so a source reaching past the texture gives
  // coordinates outside 0 to 1.
  if (!rectUsable(*src) || !rectUsable(*dst)) return false;
  *uv0 = QuadUv{src->left / t->width, src->top / t->height};
  *uv1 = QuadUv{src->right / t->width, src->bottom / t->height};
  return true;
}

} // namespace

int32_t quadImmediateCreate() {
  if (g_quads.created) return 1;
  ClGfxDevice* device = renderGfx().device;
  if (!device) return 0;
  const GfxBufferDesc vertexDesc{4 * sizeof(QuadImmediateVertex), GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER,
                                 GFX_CPU_ACCESS_WRITE, 0, 0};
  const GfxBufferDesc indexDesc{sizeof kIndices, GFX_USAGE_DYNAMIC, GFX_BIND_INDEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
  g_quads.created = 1;
  for (QuadPair& p : g_quads.pairs) {
    p.vertices = device->createBuffer(vertexDesc, nullptr);
    p.indices = device->createBuffer(indexDesc, nullptr);
    if (!p.vertices || !p.indices) {
      // Works on a part-filled array: pairs not reached yet hold null and are skipped, and created
      // goes back to 0.
      quadImmediateRelease();
      return 0;
    }
  }
  g_quads.count = g_quads.refused = 0;
  return 1;
}

void quadImmediateRelease() {
  for (QuadPair& p : g_quads.pairs) {
    if (p.vertices) p.vertices->release();
    if (p.indices) p.indices->release();
    // Nulling the pair is what lets a second release find nothing to do.
    p = QuadPair{};
  }
  g_quads.created = 0;
  g_quads.count = g_quads.refused = 0;
}

int32_t quadImmediateCreated() { return g_quads.created; }

int32_t quadImmediateCount() { return g_quads.count; }

int32_t quadImmediateRefused() { return g_quads.refused; }

void quadImmediateFrameEnd() { g_quads.count = g_quads.refused = 0; }

int32_t quadImmediateDraw(const DrawBinding* binding, uint32_t colour, float x, float y, float width, float height, QuadUv uv0,
                          QuadUv uv1) {
  ClGfxContext* context = renderGfx().context;
  // Tested before the counters, so a call that cannot draw takes no pair and does not count as
  // refused.
  if (!g_quads.created || !context || !binding || !binding->shader || !binding->shader->working) return 0;
  if (g_quads.count >= QUAD_IMMEDIATE_PER_FRAME) {
    // The post-increment lets only the first refusal of a frame write the line; later ones just
    // count.
    if (g_quads.refused++ == 0) {
      gfxDebugLine("render: more than %d immediate quads this frame; the rest are not drawn", QUAD_IMMEDIATE_PER_FRAME);
    }
    return 0;
  }
  // The pair is taken before the maps, so a quad whose map fails has still used its slot and the
  // next quad goes on to a new pair.
  const QuadPair& pair = g_quads.pairs[g_quads.count++];
  GfxMappedSubresource mv{}, mi{};
  if (!context->map(pair.vertices, 0, GFX_MAP_WRITE_DISCARD, 0, &mv)) return 0;
  if (!context->map(pair.indices, 0, GFX_MAP_WRITE_DISCARD, 0, &mi)) {
    // The vertex buffer is already mapped at this point and has to be unmapped before leaving.
    context->unmap(pair.vertices, 0);
    return 0;
  }
  // Top-left, top-right, bottom-left, bottom-right: kIndices counts on this order.
  const QuadImmediateVertex v[4] = {
      {x, y, 0.0f, colour, uv0.u, uv0.v},
      {x + width, y, 0.0f, colour, uv1.u, uv0.v},
      {x, y + height, 0.0f, colour, uv0.u, uv1.v},
      {x + width, y + height, 0.0f, colour, uv1.u, uv1.v},
  };
  std::memcpy(mv.data, v, sizeof v);
  // The index buffers are created without data, so the constant indices are copied for each quad.
  std::memcpy(mi.data, kIndices, sizeof kIndices);
  context->unmap(pair.vertices, 0);
  context->unmap(pair.indices, 0);

  float targetWidth = 0.0f, targetHeight = 0.0f;
  renderBoundTargetSize(&targetWidth, &targetHeight);
  // Pushes a projection and a view. No return lies between here and the two pops at the end, which
  // keeps both rows paired.
  renderPushOrtho(targetWidth, targetHeight);
  ClShader* shader = binding->shader;
  context->iaSetPrimitiveTopology(GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  const ShaderInputElements e = shaderInputElements(shader, kCandidates, kCandidateCount);
  context->iaSetInputLayout(inputLayoutGet(e.elements, e.count, shader, e.layoutKey));
  ClGfxBuffer* vertexBuffer = pair.vertices;
  const uint32_t stride = sizeof(QuadImmediateVertex), offset = 0;
  context->iaSetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
  context->iaSetIndexBuffer(pair.indices, GFX_FORMAT_R32_UINT, 0);
  shaderUploadConstants(shader);
  // The cache was cleared after the previous immediate quad (or list), so the apply
  // writes the world-view-projection of the projection pushed above.
  drawBindingCacheClear();
  // A failed apply skips only the draw; the unbind, the cache clear and the pops still run.
  const int32_t drawn = drawBindingApply(binding);
  if (drawn) context->drawIndexed(6, 0, 0);
  shader->unbind();
  drawBindingCacheClear();
  matrixStackPop(MATRIX_ROW_PROJECTION);
  matrixStackPop(MATRIX_ROW_VIEW);
  return drawn;
}

int32_t blitFitQuad(float srcWidth, float srcHeight, BlitRect dst, BlitQuad* out) {
  if (!out || !finite(srcWidth) || !finite(srcHeight) || !(srcWidth > 0.0f) || !(srcHeight > 0.0f) || !rectUsable(dst)) return 0;
  const float srcAspect = srcWidth / srcHeight;
  const float dstW = dst.right - dst.left, dstH = dst.bottom - dst.top;
  const float dstAspect = dstW / dstH;
  if (srcAspect == dstAspect) {
    *out = BlitQuad{dst.left, dst.top, dstW, dstH};
  } else if (srcAspect > dstAspect) {
    // Source wider than the target: full width, bars above and below. 1920 x 1080 into 1024 x 768
    // gives r = 0.75, a height of 576 and a top offset of 0.125 x 768 = 96.
    const float r = dstAspect / srcAspect;
    *out = BlitQuad{dst.left, dst.top + (0.5f - r * 0.5f) * dstH, dstW, r * dstH};
  } else {
    // Source narrower than the target: full height, bars left and right. 640 x 480 into 1920 x
    // 1080 gives r = 0.75, a width of 1440 and a left offset of 240.
    const float r = srcAspect / dstAspect;
    *out = BlitQuad{dst.left + (1.0f - r) * 0.5f * dstW, dst.top, r * dstW, dstH};
  }
  return 1;
}

int32_t blitFit(const DrawBinding* binding, BlitRect src, BlitRect dst, uint32_t colour) {
  QuadUv uv0{}, uv1{};
  if (!blitPrepare(binding, &src, &dst, &uv0, &uv1)) return 0;
  BlitQuad q{};
  // The aspect ratio comes from the source rectangle, not the whole texture: a 100 x 100 cut-out
  // stays square.
  if (!blitFitQuad(src.right - src.left, src.bottom - src.top, dst, &q)) return 0;
  return quadImmediateDraw(binding, colour, q.x, q.y, q.width, q.height, uv0, uv1);
}

int32_t blitStretch(const DrawBinding* binding, BlitRect src, BlitRect dst, uint32_t colour) {
  QuadUv uv0{}, uv1{};
  if (!blitPrepare(binding, &src, &dst, &uv0, &uv1)) return 0;
  return quadImmediateDraw(binding, colour, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, uv0, uv1);
}

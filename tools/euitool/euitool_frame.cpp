/*
 * Draws UI frames into an offscreen back buffer and reads the pixels back. start has to succeed
 * before any frame is drawn; between beginFrame and endFrame the caller's UI fills the shared draw
 * list, which endFrame sorts, builds into batch lists and draws. The render modules are reached
 * through free functions rather than objects, so State holds the device objects and a record of
 * which modules started, and the destructor goes by that record.
 */
#include "tools/euitool/euitool_frame.h"

#include <png.h>

#include <cstring>

#include "render/atlas.h"
#include "render/canvas.h"
#include "render/draw_list.h"
#include "render/font.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/sprite_batch.h"
#include "render/tex_anim.h"
#include "render/texture.h"

struct EuiFrameRenderer::State {
  GfxDeviceSet set{};
  ClGfxTexture2D* back = nullptr;
  ClGfxRenderTargetView* backView = nullptr;
  ClGfxTexture2D* depth = nullptr;
  ClGfxDepthStencilView* depthView = nullptr;
  // Set as each module starts, so that the destructor can clean up after a start that stopped
  // halfway.
  bool textures = false, batch = false, canvases = false, atlases = false, flipbooks = false, fonts = false;
};

namespace {

// Accepts null and clears the pointer, so releasing twice does nothing.
template <typename T>
void release(T*& object) {
  if (object) object->release();
  object = nullptr;
}

} // namespace

EuiFrameRenderer::~EuiFrameRenderer() {
  State* s = m_state;
  if (!s) return;
  if (s->flipbooks) flipbookSetsClear();
  if (s->fonts) fontUnloadAll();
  if (s->atlases) atlasShutdown();
  if (s->canvases) canvasSystemShutdown();
  if (s->batch) spriteBatchRelease();
  renderSetDeviceReady(0);
  if (s->textures) textureManagerShutdown();
  shaderShutdown();
  // The render layer is made to let go of the back buffer before its views and textures are
  // released below.
  renderTargetSetBackBuffer(nullptr, nullptr);
  renderBindTargetGroup(nullptr);
  release(s->depthView);
  release(s->depth);
  release(s->backView);
  release(s->back);
  // Replaces the device set held by the render layer with an empty one before the device itself is
  // destroyed.
  renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
  gfxDestroy(&s->set);
  delete s;
}

// Call it once per object. On failure m_state stays in place, and the destructor releases whatever
// was made up to that point.
bool EuiFrameRenderer::start(std::string* error) {
  m_state = new State;
  State& s = *m_state;
  char reason[256] = "";
  const GfxCreateDesc desc{kWidth, kHeight, 0, 0};
  if (gfxCreateHeadless(desc, &s.set, reason, sizeof reason) != 1) {
    *error = std::string("no headless device: ") + reason;
    return false;
  }
  renderGfxSet(s.set, static_cast<float>(kWidth), static_cast<float>(kHeight));
  GfxTexture2DDesc d{kWidth, kHeight, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                     GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
  s.back = s.set.device->createTexture2D(d, nullptr);
  s.backView = s.back ? s.set.device->createRenderTargetView(s.back, nullptr) : nullptr;
  // The same descriptor serves for the depth texture, so both sizes match. The texture is typeless
  // and the view below gives it the D32_FLOAT format.
  d.format = GFX_FORMAT_R32_TYPELESS;
  d.bindFlags = GFX_BIND_DEPTH_STENCIL;
  s.depth = s.set.device->createTexture2D(d, nullptr);
  const GfxDepthStencilViewDesc dsv{GFX_FORMAT_D32_FLOAT, GFX_DSV_DIMENSION_TEXTURE2D, 0, 0};
  s.depthView = s.depth ? s.set.device->createDepthStencilView(s.depth, &dsv) : nullptr;
  if (!s.backView || !s.depthView) {
    *error = "the back buffer could not be made";
    return false;
  }
  renderTargetSetBackBuffer(s.backView, s.depthView);
  matrixStacksReset();
  renderStateReset();
  if (shaderSystemInit() != 1) {
    *error = "the shader system did not start";
    return false;
  }
  shaderProgramsCreate();
  if (!shaderProgramsReady()) {
    *error = "the shader programs did not build (is Shaders/ in the base folder?)";
    return false;
  }
  shaderConstantRegister("g_cCurrentInstanceColor", SHADER_CONSTANT_FLOAT4, 1);
  shaderSetColorConstant("g_cCurrentInstanceColor", 0xFFFFFFFFu);
  // Each result is stored before the joint check, so when one module fails the others are still
  // known to need stopping.
  s.textures = textureManagerInit() == 1;
  renderSetDeviceReady(1);
  s.batch = spriteBatchCreate() == 1;
  s.canvases = canvasSystemInit() == 1;
  s.atlases = atlasMapCreate() == 1;
  s.flipbooks = flipbookSetsInit() == 1;
  if (!s.textures || !s.batch || !s.canvases || !s.atlases || !s.flipbooks) {
    *error = "a renderer module did not start";
    return false;
  }
  canvasDefineStartupCanvases();
  atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS);
  atlasLoad(ATLAS_UI_FULL_NAME, ATLAS_UI_FULL_ALIAS);
  fontPoolInit();
  fontFamilyPoolInit();
  s.fonts = true;
  fontFamilyLoad();
  return true;
}

void EuiFrameRenderer::beginFrame() { spriteBatchBeginFrame(); }

void EuiFrameRenderer::endFrame() {
  // The order is fixed: the sorted draw list feeds the batch lists, and these must be built and
  // closed before spriteBatchDrawList can draw them.
  drawListSortAndEmit();
  for (const SpriteBatchListBuild& b : SPRITE_BATCH_BUILD_ORDER) spriteBatchBuildList(b.list, b.mask);
  spriteBatchEndFrame();
  renderBindTargetGroup(nullptr);
  renderClear(0xFF000000u, 1.0f);
  renderPushTargetOrtho();
  spriteBatchDrawList(6);
  spriteBatchDrawList(8);
  renderPopMatrices();
  drawListFrameEnd();
}

// The tests run left to right, so a call before start, or after a start that made no back buffer,
// returns false without touching the device.
bool EuiFrameRenderer::read(std::vector<uint8_t>* rgba) const {
  return m_state && m_state->back && m_state->set.context->readBack(m_state->back, rgba) == 1;
}

bool euitoolWritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                     std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // The stride is in bytes: a 1920 pixel row takes 7680.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(width * 4), nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

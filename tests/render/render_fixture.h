// Set-up of the renderer tests: memory, the file layer, a device (headless GL, or the null
// device behind the recording one), the shader system, and an immediate quad drawn the
// way the composition passes draw theirs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "platform/gfx/gfx_gl_internal.h"
#include "platform/gfx/gfx_recording.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/shader_internal.h"
#include "tests/foundation/memory_environment.h"
#include "tests/platform/gfx/gfx_test_support.h"
#include "tests/support/test_support.h"

namespace rendertest {

using gfxtest::near;
using gfxtest::pixelAt;
using gfxtest::Ref;
using gfxtest::Rgba;

// The immediate quad's vertex: x, y, z, colour 0xAARRGGBB (read as B8G8R8A8), u, v.
struct QuadVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);

inline const ShaderInputCandidate kQuadCandidates[] = {
    {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_POSITION},
    {{"COLOR", 0, GFX_FORMAT_B8G8R8A8_UNORM, 0, 12, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_COLOR},
    {{"TEXCOORD", 0, GFX_FORMAT_R32G32_FLOAT, 0, 16, GFX_INPUT_PER_VERTEX_DATA, 0}, SHADER_SEMANTIC_TEXCOORD},
};

inline std::vector<std::string>& debugLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void keepDebugLine(const char* line) { debugLines().push_back(line); }

class RenderTest : public ::testing::Test {
protected:
  // GL: a headless device (record: behind the recording one); otherwise the null device
  // behind the recording one.
  explicit RenderTest(bool gl = true, bool record = false) : m_gl(gl), m_record(record) {}

  void SetUp() override {
    char cwd[PATH_MAX] = "";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    m_previousFolder = cwd;
    filePoolInit();
    ASSERT_EQ(fileLockCreate(), 1);
    pathsInit();
    archiveEntryPoolInit();
    useFolder(PELLMORA_SOURCE_DIR "/content");
    if (m_gl && m_record) {
      GfxDeviceSet inner = gfxtest::makeHeadless(64, 64);
      ASSERT_TRUE(inner.device);
      ASSERT_EQ(gfxCreateRecording(inner, &set, &log), 1);
      m_inner = inner.device;
    } else if (m_gl) {
      set = gfxtest::makeHeadless(64, 64);
      ASSERT_TRUE(set.device);
      m_inner = set.device;
    } else {
      GfxDeviceSet inner{};
      ASSERT_EQ(gfxCreateNull(GfxCreateDesc{64, 64, 0, 0}, &inner), 1);
      ASSERT_EQ(gfxCreateRecording(inner, &set, &log), 1);
    }
    renderGfxSet(set, 64.0f, 64.0f);
    ASSERT_EQ(shaderSystemInit(), 1);
    matrixStacksReset();
    renderStateReset();
    debugLines().clear();
    m_previousSink = gfxSetDebugSink(keepDebugLine);
  }

  void TearDown() override {
    gfxSetDebugSink(m_previousSink);
    quadVertices.reset();
    quadIndices.reset();
    views.clear();
    textures.clear();
    targetView.reset();
    target.reset();
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
    gfxDestroy(&set);
    fileLockRelease();
    ASSERT_EQ(chdir(m_previousFolder.c_str()), 0);
    if (!m_scratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(m_scratch, ec);
    }
  }

  // Loose files are found from the working folder.
  void useFolder(const std::string& folder) { ASSERT_EQ(chdir(folder.c_str()), 0) << folder; }

  // A scratch folder holding Shaders/ with the content programs and the extra files given,
  // made the working folder.
  void useScratchShaders(const std::vector<std::pair<std::string, std::string>>& files) {
    m_scratch = testsupport::makeScratchDir("shaders");
    ASSERT_FALSE(m_scratch.empty());
    std::filesystem::create_directories(m_scratch + "/Shaders");
    for (const auto& entry : std::filesystem::directory_iterator(PELLMORA_SOURCE_DIR "/content/Shaders"))
      std::filesystem::copy_file(entry.path(), m_scratch + "/Shaders/" + entry.path().filename().string());
    for (const auto& [name, text] : files) {
      ASSERT_TRUE(testsupport::writeFileBytes(m_scratch + "/Shaders/" + name, std::vector<uint8_t>(text.begin(), text.end())));
    }
    useFolder(m_scratch);
  }

  // Registers "g_cCurrentInstanceColor" as graphics start-up does, at (1, 1, 1, 1).
  void registerInstanceColour() {
    ASSERT_TRUE(shaderConstantRegister("g_cCurrentInstanceColor", SHADER_CONSTANT_FLOAT4, 1));
    ASSERT_EQ(shaderSetColorConstant("g_cCurrentInstanceColor", 0xFFFFFFFFu), 255);
  }

  // A colour target bound with its viewport.
  void bindTarget(uint32_t w, uint32_t h) {
    GfxTexture2DDesc d{w, h, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_DEFAULT,
                       GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE, 0, 0};
    target.reset(set.device->createTexture2D(d, nullptr));
    ASSERT_TRUE(target);
    targetView.reset(set.device->createRenderTargetView(target.get(), nullptr));
    ClGfxRenderTargetView* v = targetView.get();
    set.context->omSetRenderTargets(1, &v, nullptr);
    const GfxViewport vp{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1};
    set.context->rsSetViewports(1, &vp);
    targetWidth = w;
    targetHeight = h;
  }

  void clearTarget(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    set.context->clearRenderTargetView(targetView.get(), c);
  }

  // A w x h RGBA8 texture of the given texels (row 0 first) with its view.
  ClGfxShaderResourceView* makeTexture(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    GfxTexture2DDesc d{w, h, 1, 1, GFX_FORMAT_R8G8B8A8_UNORM, {1, 0}, GFX_USAGE_IMMUTABLE, GFX_BIND_SHADER_RESOURCE, 0, 0};
    GfxSubresourceData data{rgba.data(), w * 4, 0};
    textures.emplace_back(set.device->createTexture2D(d, &data));
    EXPECT_TRUE(textures.back());
    views.emplace_back(set.device->createShaderResourceView(textures.back().get(), nullptr));
    return views.back().get();
  }

  // One quad as the immediate path draws it: ortho of the target, the quad's own buffers,
  // constants, matrices, program, state, texture, six indices.
  void drawQuad(ClShader* shader, ClGfxShaderResourceView* texture, uint32_t argb, float x, float y, float w, float h,
                float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    ClGfxContext* c = set.context;
    if (!quadVertices) {
      GfxBufferDesc vd{4 * sizeof(QuadVertex), GFX_USAGE_DYNAMIC, GFX_BIND_VERTEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
      GfxBufferDesc id{6 * 4, GFX_USAGE_DYNAMIC, GFX_BIND_INDEX_BUFFER, GFX_CPU_ACCESS_WRITE, 0, 0};
      quadVertices.reset(set.device->createBuffer(vd, nullptr));
      quadIndices.reset(set.device->createBuffer(id, nullptr));
      ASSERT_TRUE(quadVertices && quadIndices);
    }
    renderPushOrtho(static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    GfxMappedSubresource m{};
    ASSERT_EQ(c->map(quadVertices.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 1);
    QuadVertex* v = static_cast<QuadVertex*>(m.data);
    v[0] = {x, y, 0, argb, u0, v0};
    v[1] = {x + w, y, 0, argb, u1, v0};
    v[2] = {x, y + h, 0, argb, u0, v1};
    v[3] = {x + w, y + h, 0, argb, u1, v1};
    c->unmap(quadVertices.get(), 0);
    ASSERT_EQ(c->map(quadIndices.get(), 0, GFX_MAP_WRITE_DISCARD, 0, &m), 1);
    const uint32_t idx[6] = {2, 0, 1, 2, 3, 1};
    std::memcpy(m.data, idx, sizeof idx);
    c->unmap(quadIndices.get(), 0);
    c->iaSetPrimitiveTopology(GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ShaderInputElements e = shaderInputElements(shader, kQuadCandidates, 3);
    c->iaSetInputLayout(inputLayoutGet(e.elements, e.count, shader, e.layoutKey));
    ClGfxBuffer* vb = quadVertices.get();
    const uint32_t stride = sizeof(QuadVertex), offset = 0;
    c->iaSetVertexBuffers(0, 1, &vb, &stride, &offset);
    c->iaSetIndexBuffer(quadIndices.get(), GFX_FORMAT_R32_UINT, 0);
    shaderUploadConstants(shader);
    shader->setWorld(matrixCurrent(MATRIX_ROW_WORLD));
    shader->bind();
    shader->commitConstants();
    renderStateApply(&shader->desc, shader);
    if (texture) shader->bindTexture(0, texture);
    c->drawIndexed(6, 0, 0);
    shader->unbind();
    matrixStackPop(MATRIX_ROW_PROJECTION);
    matrixStackPop(MATRIX_ROW_VIEW);
  }

  std::vector<uint8_t> readTarget() {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(set.context->readBack(target.get(), &rgba), 1);
    return rgba;
  }

  GLenum glError() { return m_gl ? static_cast<GlDevice*>(m_inner)->takeError() : GL_NO_ERROR; }

  GfxDeviceSet set{};
  GfxCallLog* log = nullptr;
  Ref<ClGfxTexture2D> target;
  Ref<ClGfxRenderTargetView> targetView;
  uint32_t targetWidth = 0, targetHeight = 0;
  std::vector<Ref<ClGfxTexture2D>> textures;
  std::vector<Ref<ClGfxShaderResourceView>> views;
  Ref<ClGfxBuffer> quadVertices, quadIndices;

  // A folder for the test's own files (removed at the end); made on first use.
  const std::string& scratch() {
    if (m_scratch.empty()) m_scratch = testsupport::makeScratchDir("render");
    EXPECT_FALSE(m_scratch.empty());
    return m_scratch;
  }

private:
  bool m_gl;
  bool m_record;
  ClGfxDevice* m_inner = nullptr;
  std::string m_previousFolder;
  std::string m_scratch;
  GfxDebugSink m_previousSink = nullptr;
};

// A uniform w x h texture of one colour.
inline std::vector<uint8_t> solid(uint32_t w, uint32_t h, Rgba c) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    v[4 * i] = static_cast<uint8_t>(c.r);
    v[4 * i + 1] = static_cast<uint8_t>(c.g);
    v[4 * i + 2] = static_cast<uint8_t>(c.b);
    v[4 * i + 3] = static_cast<uint8_t>(c.a);
  }
  return v;
}

} // namespace rendertest

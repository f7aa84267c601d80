// The OpenGL 3.3 core device: objects, the context's state tracking and the backends that
// make a context current (EGL surfaceless, SDL window).
//
// State tracking: the context keeps two records.
//  - Desired: what the D3D-shaped setters asked for (objects, slots, viewport). Setters
//    only store and mark a dirty bit; they make no GL call.
//  - Actual: the GL state this device last set. Before a draw, every dirty group is
//    compared with it and only the differences become GL calls. Clears, copies, uploads,
//    read-backs and present change the actual record directly and mark the groups they
//    disturbed dirty again.
// An object that is destroyed is first forgotten by both records (GL reuses names).
//
// Texture units: pixel-stage resources 0-15, vertex-stage resources 16-31, unit 32 for
// uploads and read-backs. Uniform-buffer binding points: vertex slot r at r, pixel slot r
// at 14 + r.
#pragma once

#include "foundation/memory/heap.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gfx_internal.h"

// Every GL call: counted, and made with the driver's own allocations kept out of the
// heaps (its objects outlive them, up to its exit handlers).
#define GLX(...) (++m_calls, ClHeapForeignScope{}, __VA_ARGS__)

constexpr uint32_t GL_PIXEL_UNIT_BASE = 0;
constexpr uint32_t GL_VERTEX_UNIT_BASE = 16;
constexpr uint32_t GL_SCRATCH_UNIT = 32;
constexpr uint32_t GL_UNITS = 33;
constexpr uint32_t GL_PIXEL_UBO_BASE = 14;
constexpr uint32_t GL_UBO_BINDINGS = 28;

class GlDevice;
class GlContext;

// How a context is made current and shown: EGL surfaceless or an SDL window.
class GlBackend {
public:
  virtual ~GlBackend() = default;
  virtual bool makeCurrent() = 0;
  virtual void releaseCurrent() = 0;
  virtual bool windowed() const = 0;
  // Windowed only: swap with the given interval; the drawable's size in pixels.
  virtual void swap(uint32_t syncInterval) = 0;
  virtual void drawableSize(int32_t* width, int32_t* height) = 0;
};

// [SECTION] Objects

class GlBuffer final : public ClGfxBuffer {
public:
  GlBuffer(GlDevice* device, const GfxBufferDesc& desc);
  ~GlBuffer() override;
  GlDevice* device;
  GLuint id = 0;
  std::unique_ptr<uint8_t[]> shadow; // dynamic and staging buffers: the CPU bytes
  bool mapped = false;
};

class GlTexture final : public ClGfxTexture2D {
public:
  GlTexture(GlDevice* device, const GfxTexture2DDesc& desc, const GfxTextureFormatInfo* format);
  ~GlTexture() override;
  GlDevice* device;
  const GfxTextureFormatInfo* format;
  GLuint id = 0; // 0 for staging textures, which live on the CPU only
  // Staging and dynamic: the contents. Default: the bytes last copied in from a staging
  // texture, valid while cpuValid (nothing has drawn into it since).
  std::unique_ptr<uint8_t[]> cpu;
  uint64_t cpuBytes = 0;
  uint64_t mipOffset[16] = {};
  bool cpuValid = false;
  uint32_t mappedMips = 0;
  uint8_t* mipBytes(uint32_t mip) { return cpu.get() + mipOffset[mip]; }
  uint32_t mipWidth(uint32_t mip) const { return desc().width >> mip ? desc().width >> mip : 1; }
  uint32_t mipHeight(uint32_t mip) const { return desc().height >> mip ? desc().height >> mip : 1; }
};

class GlShaderResourceView final : public ClGfxShaderResourceView {
public:
  GlShaderResourceView(GlDevice* device, ClGfxTexture2D* texture, const GfxShaderResourceViewDesc& desc);
  ~GlShaderResourceView() override;
  GlDevice* device;
};

class GlRenderTargetView final : public ClGfxRenderTargetView {
public:
  GlRenderTargetView(GlDevice* device, ClGfxTexture2D* texture, const GfxRenderTargetViewDesc& desc);
  ~GlRenderTargetView() override;
  GlDevice* device;
};

class GlDepthStencilView final : public ClGfxDepthStencilView {
public:
  GlDepthStencilView(GlDevice* device, ClGfxTexture2D* texture, const GfxDepthStencilViewDesc& desc);
  ~GlDepthStencilView() override;
  GlDevice* device;
};

class GlSamplerState final : public ClGfxSamplerState {
public:
  GlSamplerState(GlDevice* device, const GfxSamplerDesc& desc);
  ~GlSamplerState() override;
  GlDevice* device;
  GLuint id = 0;
};

struct GlBlendTarget {
  uint32_t enable;
  uint32_t mask; // bits red 1, green 2, blue 4, alpha 8
  GLenum srcRgb, dstRgb, srcAlpha, dstAlpha, opRgb, opAlpha;
  bool operator==(const GlBlendTarget&) const = default;
};

struct GlBlendValues {
  GlBlendTarget target[GFX_RENDER_TARGETS];
  uint32_t alphaToCoverage;
  uint32_t independent;
};

class GlBlendState final : public ClGfxBlendState {
public:
  GlBlendState(GlDevice* device, const GfxBlendDesc& desc, const GlBlendValues& values);
  ~GlBlendState() override;
  GlDevice* device;
  GlBlendValues values;
};

struct GlRasterValues {
  GLenum polygonMode;
  uint32_t cull;
  GLenum cullFace;
  GLenum frontFace;
  uint32_t offset;
  float offsetFactor, offsetUnits;
  uint32_t depthClamp;
  uint32_t scissor;
  bool operator==(const GlRasterValues&) const = default;
};

class GlRasterizerState final : public ClGfxRasterizerState {
public:
  GlRasterizerState(GlDevice* device, const GfxRasterizerDesc& desc, const GlRasterValues& values);
  ~GlRasterizerState() override;
  GlDevice* device;
  GlRasterValues values;
};

struct GlStencilFace {
  GLenum func, stencilFail, depthFail, pass;
  bool operator==(const GlStencilFace&) const = default;
};

struct GlDepthValues {
  uint32_t depthTest;
  uint32_t depthMask;
  GLenum depthFunc;
  uint32_t stencilTest;
  GLuint readMask, writeMask;
  GlStencilFace front, back;
  bool operator==(const GlDepthValues&) const = default;
};

class GlDepthStencilState final : public ClGfxDepthStencilState {
public:
  GlDepthStencilState(GlDevice* device, const GfxDepthStencilDesc& desc, const GlDepthValues& values);
  ~GlDepthStencilState() override;
  GlDevice* device;
  GlDepthValues values;
};

class GlProgram final : public ClGfxProgram {
public:
  GlProgram(GlDevice* device, GLuint id);
  ~GlProgram() override;
  GfxProgramReflection& mutableReflection() { return m_reflection; }
  GlDevice* device;
  GLuint id;
};

// A vertex-array object, shared by every input layout that resolves to the same
// attributes, with what its attributes were last pointed at.
struct GlVertexArray {
  GfxLayoutMatch match;
  GLuint id = 0;
  uint32_t references = 0;
  GLuint pointedBuffer[GFX_VERTEX_BUFFER_SLOTS] = {};
  uint32_t pointedStride[GFX_VERTEX_BUFFER_SLOTS] = {};
  uint32_t pointedOffset[GFX_VERTEX_BUFFER_SLOTS] = {};
  GLuint elementBuffer = 0;
};

class GlInputLayout final : public ClGfxInputLayout {
public:
  GlInputLayout(GlDevice* device, GlVertexArray* vertexArray);
  ~GlInputLayout() override;
  GlDevice* device;
  GlVertexArray* vertexArray;
};

// [SECTION] Context

struct GlFramebuffer {
  GLuint id = 0;
  uint32_t colorCount = 0;
  GLuint color[GFX_RENDER_TARGETS] = {};
  uint32_t colorMip[GFX_RENDER_TARGETS] = {};
  GLuint depth = 0;
  uint32_t depthMip = 0;
  GLenum depthAttachment = 0;
  bool complete = false;
};

struct GlActualState {
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint drawFramebuffer = 0;
  GLuint readFramebuffer = 0;
  GLuint arrayBuffer = 0;
  GLuint copyWriteBuffer = 0;
  GLuint activeUnit = 0;
  GLuint texture[GL_UNITS] = {};
  GLuint sampler[GFX_SAMPLER_SLOTS] = {};
  GLuint ubo[GL_UBO_BINDINGS] = {};
  GlBlendValues blend{};
  float blendFactor[4] = {};
  uint32_t sampleMask = 0xFFFFFFFFu;
  GlRasterValues raster{};
  GlDepthValues depth{};
  int32_t stencilRef = 0;
  int32_t viewport[4] = {};
  float depthRange[2] = {0.0f, 1.0f};
  int32_t scissor[4] = {};
  int32_t unpackRowLength = 0;
};

class GlContext final : public ClGfxContext {
public:
  GlContext(GlDevice* device);
  ~GlContext() override;
  // Sets every piece of GL state the actual record tracks, so the two agree.
  void resetGlState();
  // Drops every binding of the object and every GL name it owned from both records.
  void forget(const ClGfxObject* object);
  void forgetTextureName(GLuint id);
  void forgetBufferName(GLuint id);
  void forgetSamplerName(GLuint id);
  void forgetProgramName(GLuint id);
  void forgetVertexArray(GLuint id);
  // Binds a new vertex-array object so the device can enable its attributes.
  void bindVertexArrayForSetUp(GLuint id);
  void noteProgramUsed(GLuint id) { m_actual.program = id; m_dirty |= DIRTY_PROGRAM; }

  // Back-buffer blit to the window (present) and the window read-back.
  void blitToWindow(GlTexture* backBuffer, int32_t width, int32_t height);
  int32_t readWindow(int32_t width, int32_t height, std::vector<uint8_t>* rgba);
  // Uploads for the device's create calls.
  void bindCopyWriteBuffer(GLuint id);
  void bindScratchTexture(GLuint id);
  void uploadTexture(GlTexture* texture, uint32_t mip, const void* bytes, uint32_t rowPitch, bool allocate);

  void omSetRenderTargets(uint32_t count, ClGfxRenderTargetView* const* views, ClGfxDepthStencilView* depth) override;
  void rsSetViewports(uint32_t count, const GfxViewport* viewports) override;
  void rsSetScissorRects(uint32_t count, const GfxRect* rects) override;
  void clearRenderTargetView(ClGfxRenderTargetView* view, const float rgba[4]) override;
  void clearDepthStencilView(ClGfxDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
  void iaSetInputLayout(ClGfxInputLayout* layout) override;
  void iaSetVertexBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
  void iaSetIndexBuffer(ClGfxBuffer* buffer, uint32_t format, uint32_t offset) override;
  void iaSetPrimitiveTopology(uint32_t topology) override;
  void setProgram(ClGfxProgram* program) override;
  void vsSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) override;
  void psSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) override;
  void vsSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) override;
  void psSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) override;
  void psSetSamplers(uint32_t startSlot, uint32_t count, ClGfxSamplerState* const* samplers) override;
  void omSetBlendState(ClGfxBlendState* state, const float factor[4], uint32_t sampleMask) override;
  void rsSetState(ClGfxRasterizerState* state) override;
  void omSetDepthStencilState(ClGfxDepthStencilState* state, uint32_t stencilRef) override;
  int32_t map(ClGfxResource* resource, uint32_t subresource, uint32_t mapType, uint32_t mapFlags,
              GfxMappedSubresource* out) override;
  void unmap(ClGfxResource* resource, uint32_t subresource) override;
  void unmapWritten(ClGfxBuffer* buffer, uint32_t writtenBytes) override;
  void copyResource(ClGfxResource* destination, ClGfxResource* source) override;
  void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
  void flush() override;
  int32_t readBack(ClGfxTexture2D* texture, std::vector<uint8_t>* rgba) override;

private:
  enum : uint32_t {
    DIRTY_FRAMEBUFFER = 1u << 0,
    DIRTY_PROGRAM = 1u << 1,
    DIRTY_INPUT = 1u << 2,
    DIRTY_BLEND = 1u << 3,
    DIRTY_RASTER = 1u << 4,
    DIRTY_DEPTH = 1u << 5,
    DIRTY_VIEWPORT = 1u << 6,
    DIRTY_SCISSOR = 1u << 7,
    DIRTY_ALL = 0xFFu,
  };

  bool assertOwner() const;
  GlFramebuffer* framebufferFor(uint32_t count, GlTexture* const* color, const uint32_t* colorMips, GlTexture* depth,
                                uint32_t depthMip);
  void bindDrawFramebuffer(GLuint id);
  void bindReadFramebuffer(GLuint id);
  void bindArrayBuffer(GLuint id);
  void activeUnit(GLuint unit);
  void bindUnit(GLuint unit, GLuint texture);
  void setScissorTest(bool on);
  void setColorMaskAll();
  void setDepthMask(bool on);
  void applyBlend(const GlBlendValues& values);
  void applyRaster(const GlRasterValues& values);
  void applyDepth(const GlDepthValues& values, int32_t stencilRef);
  bool applyFramebuffer();
  bool applyInput();
  void markDrawnInto();
  bool copyTextureGpu(GlTexture* destination, GlTexture* source);
  void readTextureGpu(GlTexture* texture, uint32_t mip, void* out, GLenum format, GLenum type);

  GlDevice* m_device;
  uint64_t& m_calls;
  GlActualState m_actual;
  uint32_t m_dirty = DIRTY_ALL;
  uint32_t m_dirtyUnits = 0xFFFFFFFFu;
  uint32_t m_dirtySamplers = 0xFFFFu;
  uint32_t m_dirtyUbos = 0xFFFFFFFu;

  // Desired state.
  GlProgram* m_program = nullptr;
  GlInputLayout* m_layout = nullptr;
  GlBuffer* m_vertexBuffers[GFX_VERTEX_BUFFER_SLOTS] = {};
  uint32_t m_strides[GFX_VERTEX_BUFFER_SLOTS] = {};
  uint32_t m_offsets[GFX_VERTEX_BUFFER_SLOTS] = {};
  GlBuffer* m_indexBuffer = nullptr;
  GLenum m_indexType = GL_UNSIGNED_INT;
  uint32_t m_indexSize = 4;
  uint32_t m_indexOffset = 0;
  uint32_t m_topology = 0;
  GlBuffer* m_constantBuffers[GL_UBO_BINDINGS] = {};
  GlShaderResourceView* m_views[GL_UNITS] = {};
  GlSamplerState* m_samplers[GFX_SAMPLER_SLOTS] = {};
  GlBlendState* m_blend = nullptr;
  float m_blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t m_sampleMask = 0xFFFFFFFFu;
  GlRasterizerState* m_raster = nullptr;
  GlDepthStencilState* m_depthState = nullptr;
  uint32_t m_stencilRef = 0;
  GlRenderTargetView* m_targets[GFX_RENDER_TARGETS] = {};
  uint32_t m_targetCount = 0;
  GlDepthStencilView* m_depthTarget = nullptr;
  GfxViewport m_viewport{};
  GfxRect m_scissor{};

  std::vector<std::unique_ptr<GlFramebuffer>> m_framebuffers;
  GlFramebuffer* m_boundFramebuffer = nullptr;
  GLuint m_emptyVertexArray = 0;
  GLuint m_emptyElementBuffer = 0; // what the empty vertex array's element binding was set to
  bool m_inputOk = false;
  GLuint m_copyFramebuffers[2] = {};
};

// [SECTION] Device

class GlSwapChain;

class GlDevice final : public ClGfxDevice {
public:
  explicit GlDevice(std::unique_ptr<GlBackend> backend);
  ~GlDevice() override;
  // After the backend made its context current: checks the version and clip control, sets
  // D3D's conventions, makes the context and the swap chain. 1, or 0 with a reason.
  int32_t init(const GfxCreateDesc& desc, char* error, size_t errorSize);

  ClGfxTexture2D* createTexture2D(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial) override;
  ClGfxShaderResourceView* createShaderResourceView(ClGfxTexture2D* texture, const GfxShaderResourceViewDesc* desc) override;
  ClGfxRenderTargetView* createRenderTargetView(ClGfxTexture2D* texture, const GfxRenderTargetViewDesc* desc) override;
  ClGfxDepthStencilView* createDepthStencilView(ClGfxTexture2D* texture, const GfxDepthStencilViewDesc* desc) override;
  ClGfxBuffer* createBuffer(const GfxBufferDesc& desc, const GfxSubresourceData* initial) override;
  ClGfxProgram* createProgram(const char* vertexSource, size_t vertexLength, const char* pixelSource,
                              size_t pixelLength, std::string* log) override;
  ClGfxInputLayout* createInputLayout(const GfxInputElementDesc* elements, uint32_t count,
                                      const ClGfxProgram* program) override;
  ClGfxSamplerState* createSamplerState(const GfxSamplerDesc& desc) override;
  ClGfxBlendState* createBlendState(const GfxBlendDesc& desc) override;
  ClGfxRasterizerState* createRasterizerState(const GfxRasterizerDesc& desc) override;
  ClGfxDepthStencilState* createDepthStencilState(const GfxDepthStencilDesc& desc) override;
  ClGfxContext* immediateContext() override;
  ClGfxSwapChain* swapChain() override;
  int32_t makeCurrent() override;
  void releaseCurrent() override;
  int32_t isCurrent() const override;
  uint64_t apiCallCount() const override { return m_calls; }
  int64_t liveObjects() const override { return m_live.load(); }

  // For the objects and the context.
  bool ownerCheck() const;
  void objectMade() { m_live.fetch_add(1); }
  void objectDestroyed(const ClGfxObject* object);
  std::vector<std::unique_ptr<GlVertexArray>>& vertexArrays() { return m_vertexArrays; }
  void releaseVertexArray(GlVertexArray* vertexArray);
  GlContext* context() { return m_context.get(); }
  GlBackend* backend() { return m_backend.get(); }
  uint64_t& calls() { return m_calls; }
  bool hasIndexedBlend() const { return m_indexedBlend; }
  // First GL error since the last call (GL_NO_ERROR when none): tests.
  GLenum takeError();

private:
  std::unique_ptr<GlBackend> m_backend;
  std::unique_ptr<GlContext> m_context;
  std::unique_ptr<GlSwapChain> m_swapChain;
  std::vector<std::unique_ptr<GlVertexArray>> m_vertexArrays;
  uint64_t m_calls = 0;
  std::atomic<uint64_t> m_owner{0};
  std::atomic<int64_t> m_live{0};
  bool m_indexedBlend = false;
  bool m_anisotropy = false;
  bool m_debugOutput = false;
};

// [SECTION] Swap chain

class GlSwapChain final : public ClGfxSwapChain {
public:
  GlSwapChain(GlDevice* device, GlTexture* backBuffer);
  ~GlSwapChain() override;
  ClGfxTexture2D* getBuffer(uint32_t index) override;
  int32_t present(uint32_t syncInterval, uint32_t flags) override;
  uint64_t presentCount() const override { return m_presents; }
  int32_t readBackWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) override;

private:
  GlDevice* m_device;
  GlTexture* m_backBuffer;
  uint64_t m_presents = 0;
};

// The backends.
std::unique_ptr<GlBackend> gfxEglBackendCreate(bool debug, char* error, size_t errorSize);
std::unique_ptr<GlBackend> gfxSdlBackendCreate(SDL_Window* window, bool debug, char* error, size_t errorSize);

// The graphics device layer: a device, its immediate context and a swap chain, shaped like
// the Direct3D 11 / DXGI calls the renderer makes, over one OpenGL 3.3 core code path.
//
// Backends (all made by the functions of [SECTION] Creation):
//  - headless: an EGL surfaceless context (Mesa), no window; present only counts;
//  - windowed: a GL context on an SDL2 window the caller made with SDL_WINDOW_OPENGL;
//    present blits the back buffer to the window with a vertical flip, then swaps;
//  - null: CPU records only (buffers and textures keep their bytes, nothing is drawn);
//  - recording: logs every context call and forwards it to another device set.
//
// Conventions kept from the design the renderer was written for:
//  - clip y = +1 is row 0 of every target, depth runs 0..1, texture v = 0 is the first
//    uploaded row; readBack gives rows top-down. A triangle clockwise on the target is
//    front facing unless the rasterizer says frontCounterClockwise.
//  - Every target is a framebuffer object, the back buffer included.
//
// Objects:
//  - Every create call returns a new object with one reference, or null when the
//    description is refused or the driver fails (nothing is left behind). The caller
//    gives its reference back with release(). Views hold a reference on their texture.
//  - Context calls that bind objects do not take references: a caller keeps an object
//    alive while it is bound. Null unbinds. A draw whose program, input layout, index
//    buffer or targets are missing or unusable is skipped.
//  - Maps of dynamic buffers and of staging or dynamic textures return CPU memory that
//    stays valid, on any thread, until the unmap, which uploads it.
//
// Threads: the GL context is current on one thread at a time. makeCurrent binds it to the
// calling thread, releaseCurrent lets it go; every other call (creation, context calls,
// release of objects, present) must come from that thread, which debug builds assert.
//
// [SECTION] Objects      ClGfxObject and the resource, view, state, program classes
// [SECTION] Reflection   GfxProgramReflection (what a linked program declares)
// [SECTION] Device       ClGfxDevice
// [SECTION] Context      ClGfxContext
// [SECTION] Swap chain   ClGfxSwapChain
// [SECTION] Creation     gfxCreateHeadless, gfxCreateWindowed, gfxCreateNull, gfxDestroy
// [SECTION] Debug        gfxSetDebugSink, gfxDebugLine
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_types.h"

struct SDL_Window;

// [SECTION] Objects

class ClGfxObject {
public:
  ClGfxObject(const ClGfxObject&) = delete;
  ClGfxObject& operator=(const ClGfxObject&) = delete;
  void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  // Gives one reference back; the object is destroyed with the last one. Returns the
  // references left.
  uint32_t release();
  // The device that made the object (backends check that an object is their own).
  const void* owner() const { return m_owner; }

protected:
  explicit ClGfxObject(const void* owner) : m_owner(owner) {}
  virtual ~ClGfxObject() = default;

private:
  std::atomic<uint32_t> m_refs{1};
  const void* m_owner;
};

enum GfxResourceKind : int32_t {
  GFX_RESOURCE_BUFFER = 1,
  GFX_RESOURCE_TEXTURE2D = 2,
};

class ClGfxResource : public ClGfxObject {
public:
  GfxResourceKind resourceKind() const { return m_kind; }

protected:
  ClGfxResource(const void* owner, GfxResourceKind kind) : ClGfxObject(owner), m_kind(kind) {}

private:
  GfxResourceKind m_kind;
};

class ClGfxBuffer : public ClGfxResource {
public:
  const GfxBufferDesc& desc() const { return m_desc; }

protected:
  ClGfxBuffer(const void* owner, const GfxBufferDesc& desc) : ClGfxResource(owner, GFX_RESOURCE_BUFFER), m_desc(desc) {}

private:
  GfxBufferDesc m_desc;
};

class ClGfxTexture2D : public ClGfxResource {
public:
  // The description as created, with mipLevels resolved (never 0).
  const GfxTexture2DDesc& desc() const { return m_desc; }

protected:
  ClGfxTexture2D(const void* owner, const GfxTexture2DDesc& desc)
      : ClGfxResource(owner, GFX_RESOURCE_TEXTURE2D), m_desc(desc) {}

private:
  GfxTexture2DDesc m_desc;
};

// A view keeps its texture alive.
template <typename Desc>
class ClGfxView : public ClGfxObject {
public:
  ClGfxTexture2D* texture() const { return m_texture; }
  const Desc& desc() const { return m_desc; }

protected:
  ClGfxView(const void* owner, ClGfxTexture2D* texture, const Desc& desc)
      : ClGfxObject(owner), m_texture(texture), m_desc(desc) {
    m_texture->addRef();
  }
  ~ClGfxView() override { m_texture->release(); }

private:
  ClGfxTexture2D* m_texture;
  Desc m_desc;
};

class ClGfxShaderResourceView : public ClGfxView<GfxShaderResourceViewDesc> {
protected:
  using ClGfxView::ClGfxView;
};
class ClGfxRenderTargetView : public ClGfxView<GfxRenderTargetViewDesc> {
protected:
  using ClGfxView::ClGfxView;
};
class ClGfxDepthStencilView : public ClGfxView<GfxDepthStencilViewDesc> {
protected:
  using ClGfxView::ClGfxView;
};

template <typename Desc>
class ClGfxState : public ClGfxObject {
public:
  const Desc& desc() const { return m_desc; }

protected:
  ClGfxState(const void* owner, const Desc& desc) : ClGfxObject(owner), m_desc(desc) {}

private:
  Desc m_desc;
};

class ClGfxSamplerState : public ClGfxState<GfxSamplerDesc> {
protected:
  using ClGfxState::ClGfxState;
};
class ClGfxBlendState : public ClGfxState<GfxBlendDesc> {
protected:
  using ClGfxState::ClGfxState;
};
class ClGfxRasterizerState : public ClGfxState<GfxRasterizerDesc> {
protected:
  using ClGfxState::ClGfxState;
};
class ClGfxDepthStencilState : public ClGfxState<GfxDepthStencilDesc> {
protected:
  using ClGfxState::ClGfxState;
};

class ClGfxInputLayout : public ClGfxObject {
protected:
  using ClGfxObject::ClGfxObject;
};

// [SECTION] Reflection

// Stage numbers as the renderer stores them.
enum GfxStage : int32_t {
  GFX_STAGE_PIXEL = 0,
  GFX_STAGE_VERTEX = 1,
};

// Component type of a vertex input.
enum GfxComponentType : uint32_t {
  GFX_COMPONENT_UNKNOWN = 0,
  GFX_COMPONENT_UINT32 = 1,
  GFX_COMPONENT_SINT32 = 2,
  GFX_COMPONENT_FLOAT32 = 3,
};

// Class and type of a constant variable.
enum GfxVariableClass : uint32_t {
  GFX_CLASS_SCALAR = 0,
  GFX_CLASS_VECTOR = 1,
  GFX_CLASS_MATRIX_ROWS = 2,
  GFX_CLASS_MATRIX_COLUMNS = 3,
  GFX_CLASS_OBJECT = 4,
  GFX_CLASS_STRUCT = 5,
};
enum GfxVariableType : uint32_t {
  GFX_TYPE_VOID = 0,
  GFX_TYPE_BOOL = 1,
  GFX_TYPE_INT = 2,
  GFX_TYPE_FLOAT = 3,
  GFX_TYPE_UINT = 19,
  GFX_TYPE_DOUBLE = 39,
};

struct GfxShaderTypeDesc {
  uint32_t variableClass; // GfxVariableClass
  uint32_t type;          // GfxVariableType
  uint32_t rows;
  uint32_t columns;
  uint32_t elements;      // 0 for a variable that is not an array
  uint32_t members;
  uint32_t offset;
};

// One vertex input, in signature order (by location). The attribute name is the semantic
// name followed by its index ("TEXCOORD0"; no digits means index 0).
struct GfxShaderInputDesc {
  std::string semanticName;
  uint32_t semanticIndex;
  uint32_t location;
  uint32_t componentType; // GfxComponentType
  uint8_t mask;           // 1, 3, 7 or 15: the components the input has
};

struct GfxShaderVariableDesc {
  std::string name; // a trailing "[0]" of an array removed
  uint32_t startOffset;
  uint32_t size;    // bytes the whole variable takes in its block
  uint32_t arrayStride;  // 0 for a variable that is not an array
  uint32_t matrixStride; // 0 for a variable that is not a matrix
  int32_t rowMajor;
  GfxShaderTypeDesc type;
};

// One constant block (std140). Its stage is the vertex stage when the vertex stage uses
// it, else the pixel stage; its slot counts the earlier blocks of the same stage. The
// device binds it at binding point slot (vertex) or 14 + slot (pixel), where the context's
// vsSetConstantBuffers / psSetConstantBuffers put their buffers.
struct GfxConstantBufferDesc {
  std::string name;
  uint32_t size;
  int32_t stage;          // GfxStage
  uint32_t slot;
  uint32_t referencedBy;  // bit 0 vertex stage, bit 1 pixel stage
  std::vector<GfxShaderVariableDesc> variables; // by offset
};

// A sampler uniform "s<N>" reads texture unit N (0-10); others stay on unit 0.
struct GfxSamplerBindingDesc {
  std::string name;
  int32_t unit;
};

struct GfxProgramReflection {
  std::vector<GfxShaderInputDesc> inputs;
  std::vector<GfxConstantBufferDesc> blocks;
  std::vector<GfxSamplerBindingDesc> samplers;
};

class ClGfxProgram : public ClGfxObject {
public:
  const GfxProgramReflection& reflection() const { return m_reflection; }

protected:
  using ClGfxObject::ClGfxObject;
  GfxProgramReflection m_reflection;
};

class ClGfxContext;
class ClGfxSwapChain;

// [SECTION] Device

class ClGfxDevice {
public:
  virtual ~ClGfxDevice() = default;

  // Textures: formats 28, 29 (read as 28), 87, 2, 10, 24 and 41 for colour; 39/40 and
  // 44/45 as depth textures (bind flag depth-stencil). Refused: other formats, cube or
  // array or multisampled textures, CPU access outside staging and dynamic, immutable
  // without initial data, a bad mip count. initial: one record per mip level, or null.
  virtual ClGfxTexture2D* createTexture2D(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial) = 0;
  // desc null: the texture's own format, all mips. Refused: cube dimensions, a format
  // that does not fit the texture, a partial mip range.
  virtual ClGfxShaderResourceView* createShaderResourceView(ClGfxTexture2D* texture, const GfxShaderResourceViewDesc* desc) = 0;
  virtual ClGfxRenderTargetView* createRenderTargetView(ClGfxTexture2D* texture, const GfxRenderTargetViewDesc* desc) = 0;
  virtual ClGfxDepthStencilView* createDepthStencilView(ClGfxTexture2D* texture, const GfxDepthStencilViewDesc* desc) = 0;
  // Constant buffers: byteWidth a multiple of 16. Dynamic buffers need CPU write access.
  virtual ClGfxBuffer* createBuffer(const GfxBufferDesc& desc, const GfxSubresourceData* initial) = 0;
  // Compiles and links a GLSL 330 program. On failure returns null and, when log is given,
  // the driver's messages.
  virtual ClGfxProgram* createProgram(const char* vertexSource, size_t vertexLength, const char* pixelSource,
                                      size_t pixelLength, std::string* log) = 0;
  // Every input of the program must find an element of the same semantic name (any case)
  // and index whose format it can read (float inputs read FLOAT and UNORM formats, int
  // and uint inputs SINT and UINT). Extra elements are ignored. Vertex formats: R32 to
  // R32G32B32A32 FLOAT/UINT/SINT, R8G8B8A8_UNORM, B8G8R8A8_UNORM. Null when refused.
  virtual ClGfxInputLayout* createInputLayout(const GfxInputElementDesc* elements, uint32_t count,
                                              const ClGfxProgram* program) = 0;
  virtual ClGfxSamplerState* createSamplerState(const GfxSamplerDesc& desc) = 0;
  virtual ClGfxBlendState* createBlendState(const GfxBlendDesc& desc) = 0;
  virtual ClGfxRasterizerState* createRasterizerState(const GfxRasterizerDesc& desc) = 0;
  virtual ClGfxDepthStencilState* createDepthStencilState(const GfxDepthStencilDesc& desc) = 0;

  virtual ClGfxContext* immediateContext() = 0;
  virtual ClGfxSwapChain* swapChain() = 0;

  // Makes the context current on the calling thread (it must not be current elsewhere).
  // 1, or 0 when the driver refuses.
  virtual int32_t makeCurrent() = 0;
  // The calling thread lets the context go.
  virtual void releaseCurrent() = 0;
  // 1 when the calling thread holds the context (always 1 for the null device).
  virtual int32_t isCurrent() const = 0;

  // GL calls made so far (0 for the null device): what a benchmark or test counts.
  virtual uint64_t apiCallCount() const = 0;
  // Objects made by this device and not yet destroyed.
  virtual int64_t liveObjects() const = 0;
};

// [SECTION] Context

class ClGfxContext {
public:
  virtual ~ClGfxContext() = default;

  // Up to 8 colour views; depth may be null. The viewport is not changed.
  virtual void omSetRenderTargets(uint32_t count, ClGfxRenderTargetView* const* views, ClGfxDepthStencilView* depth) = 0;
  // The first viewport is used.
  virtual void rsSetViewports(uint32_t count, const GfxViewport* viewports) = 0;
  virtual void rsSetScissorRects(uint32_t count, const GfxRect* rects) = 0;
  // Clears the whole view, whatever the write masks and scissor say.
  virtual void clearRenderTargetView(ClGfxRenderTargetView* view, const float rgba[4]) = 0;
  virtual void clearDepthStencilView(ClGfxDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;

  virtual void iaSetInputLayout(ClGfxInputLayout* layout) = 0;
  virtual void iaSetVertexBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers,
                                  const uint32_t* strides, const uint32_t* offsets) = 0;
  // format: GFX_FORMAT_R32_UINT or GFX_FORMAT_R16_UINT; offset in bytes.
  virtual void iaSetIndexBuffer(ClGfxBuffer* buffer, uint32_t format, uint32_t offset) = 0;
  // Triangle lists only; any other topology makes draws skip.
  virtual void iaSetPrimitiveTopology(uint32_t topology) = 0;

  // The vertex and pixel stages are linked into one program here.
  virtual void setProgram(ClGfxProgram* program) = 0;
  virtual void vsSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) = 0;
  virtual void psSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) = 0;
  virtual void vsSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) = 0;
  virtual void psSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) = 0;
  virtual void psSetSamplers(uint32_t startSlot, uint32_t count, ClGfxSamplerState* const* samplers) = 0;

  // factor null means (1, 1, 1, 1). A null state is the default state.
  virtual void omSetBlendState(ClGfxBlendState* state, const float factor[4], uint32_t sampleMask) = 0;
  virtual void rsSetState(ClGfxRasterizerState* state) = 0;
  virtual void omSetDepthStencilState(ClGfxDepthStencilState* state, uint32_t stencilRef) = 0;

  // Dynamic buffers and textures: GFX_MAP_WRITE_DISCARD (or WRITE_NO_OVERWRITE for
  // buffers); staging textures: READ, WRITE or READ_WRITE. subresource = mip level.
  // 1 with out filled, 0 when refused (out zeroed). A resource stays mapped until unmap.
  virtual int32_t map(ClGfxResource* resource, uint32_t subresource, uint32_t mapType, uint32_t mapFlags,
                      GfxMappedSubresource* out) = 0;
  virtual void unmap(ClGfxResource* resource, uint32_t subresource) = 0;
  // Unmaps a mapped dynamic buffer of which only the first writtenBytes were written since
  // its write-discard map: only those reach the GPU, the rest of the buffer is undefined
  // afterwards. Backends without a GPU copy unmap as usual.
  virtual void unmapWritten(ClGfxBuffer* buffer, uint32_t writtenBytes) {
    (void)writtenBytes;
    unmap(buffer, 0);
  }
  // Whole-resource copy between resources of equal description apart from usage, bind
  // and CPU flags. A copy out of a default texture into a staging one reuses the bytes the
  // default texture last received from a staging copy when it has not been drawn into
  // since; otherwise it reads the texture back.
  virtual void copyResource(ClGfxResource* destination, ClGfxResource* source) = 0;

  // Indexed triangle-list draw: indexCount indices from startIndex, baseVertex added.
  virtual void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  virtual void flush() = 0;

  // Diagnosis: mip 0 of a colour texture (a render target, the back buffer) as top-down
  // RGBA8, width x height x 4 bytes. 1, or 0 for a null or depth texture.
  virtual int32_t readBack(ClGfxTexture2D* texture, std::vector<uint8_t>* rgba) = 0;
};

// [SECTION] Swap chain

class ClGfxSwapChain {
public:
  virtual ~ClGfxSwapChain() = default;
  // Back buffer 0 (a render-target texture of the created size and format), with one
  // reference added for the caller.
  virtual ClGfxTexture2D* getBuffer(uint32_t index) = 0;
  // Windowed: blits the back buffer to the window (vertical flip) and swaps, waiting for
  // syncInterval vertical blanks (0 or 1). Headless and null: counts only. Returns 0.
  virtual int32_t present(uint32_t syncInterval, uint32_t flags) = 0;
  virtual uint64_t presentCount() const = 0;
  // Diagnosis: what the window shows, top-down RGBA8 (headless: the back buffer). 1 or 0.
  virtual int32_t readBackWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) = 0;
};

// [SECTION] Creation

struct GfxCreateDesc {
  uint32_t width;  // back buffer, 1-16384
  uint32_t height;
  uint32_t backBufferFormat; // GFX_FORMAT_R8G8B8A8_UNORM when 0
  int32_t debug;   // 1: a debug context whose messages reach the debug sink, one line each
};

// What a backend hands out; the device owns the context and the swap chain.
struct GfxDeviceSet {
  ClGfxDevice* device;
  ClGfxContext* context;
  ClGfxSwapChain* swapChain;
};

// Headless EGL surfaceless context (no display needed). The context is current on the
// calling thread afterwards. 1, or 0 with a reason in error (no EGL, no 3.3 core context,
// no clip control, a bad size); set is then zeroed.
int32_t gfxCreateHeadless(const GfxCreateDesc& desc, GfxDeviceSet* set, char* error, size_t errorSize);
// A 3.3 core context on window (made with SDL_WINDOW_OPENGL, SDL's video up). Current on
// the calling thread afterwards. 1 or 0 as gfxCreateHeadless.
int32_t gfxCreateWindowed(SDL_Window* window, const GfxCreateDesc& desc, GfxDeviceSet* set, char* error,
                          size_t errorSize);
// Loads the GL driver (the EGL display of the headless devices, kept until exit) ahead of
// any device. A program whose global operator new draws on memory released before exit
// calls it first, so the driver's static objects are made with malloc and outlive that
// memory. 1, or 0 when EGL has no surfaceless display (nothing else changes).
int32_t gfxDriverPreload();
// CPU records only; never fails for a valid size. 1 or 0.
int32_t gfxCreateNull(const GfxCreateDesc& desc, GfxDeviceSet* set);
// Destroys the device (its context and swap chain with it) and zeroes set. Objects still
// alive are left to leak (debug builds report their number). Must run on the thread that
// holds the context.
void gfxDestroy(GfxDeviceSet* set);

// [SECTION] Debug

// Receives every debug line of the device layer and the renderer (no newline).
using GfxDebugSink = void (*)(const char* line);
// Installs sink (null restores the default, stderr) and returns the previous one.
GfxDebugSink gfxSetDebugSink(GfxDebugSink sink);
// printf-style; the text is cut at 1023 characters.
void gfxDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

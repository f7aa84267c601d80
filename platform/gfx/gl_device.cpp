// The OpenGL device: start-up checks and D3D's conventions, object creation, programs
// with their reflection, and the swap chain.
//
// [SECTION] Start-up     GlDevice::init, the debug callback, gfxCreateHeadless, gfxCreateWindowed
// [SECTION] Objects      constructors and destructors of the GL objects
// [SECTION] Resources    textures, buffers, views
// [SECTION] States       samplers, blend, rasterizer, depth-stencil
// [SECTION] Programs     compile, link, reflect; input layouts
// [SECTION] Swap chain
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debug/assert.h"
#include "platform/gfx/gfx_gl_internal.h"

namespace {

// Copies a message into the caller's buffer. snprintf cuts text that is too long and still ends it
// with a zero byte. A null buffer or a size of zero means the caller wants no text, so nothing is
// written.
void setError(char* error, size_t errorSize, const char* text) {
  if (error && errorSize) std::snprintf(error, errorSize, "%s", text);
}

// Reports a rejected creation call on the debug channel. The create functions that use it then
// return nullptr, so this line is where the reason can be read.
void refuse(const char* call, const char* why) { gfxDebugLine("gfx: %s refused: %s", call, why); }

} // namespace

// [SECTION] Start-up

namespace {

const char* debugTypeName(GLenum type) {
  switch (type) {
  case GL_DEBUG_TYPE_ERROR: return "error";
  case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated";
  case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined";
  case GL_DEBUG_TYPE_PORTABILITY: return "portability";
  case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
  default: return "other";
  }
}

// Called by the driver once init has registered it. GL passes the text with a length, so the
// precision in "%.*s" bounds the print; a negative length falls back to strlen. The call's source
// and user pointer are ignored.
void GLAPIENTRY debugCallback(GLenum, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                              const void*) {
  const char* level = severity == GL_DEBUG_SEVERITY_HIGH     ? "high"
                      : severity == GL_DEBUG_SEVERITY_MEDIUM ? "medium"
                      : severity == GL_DEBUG_SEVERITY_LOW    ? "low"
                                                             : "note";
  gfxDebugLine("gl %s %s %u: %.*s", debugTypeName(type), level, id, static_cast<int>(length < 0 ? std::strlen(message) : length),
               message);
}

} // namespace

// Takes ownership of the backend but makes no GL call. The device has no context and no swap chain
// until init returns 1.
GlDevice::GlDevice(std::unique_ptr<GlBackend> backend) : m_backend(std::move(backend)) {}

// The order of teardown matters here. Dropping the swap chain can destroy the back buffer, whose
// destructor still calls into m_context. The vertex arrays need a live GL context for their
// deletion, so the backend goes last.
GlDevice::~GlDevice() {
  if (m_swapChain) m_swapChain.reset();
  // The count is taken after the swap chain has gone, so its own reference to the back buffer is
  // not reported. What remains are objects that callers still hold.
  if (pmAssertsEnabled && m_live.load() > 0) {
    gfxDebugLine("gfx: device destroyed with %lld objects still alive", static_cast<long long>(m_live.load()));
  }
  for (std::unique_ptr<GlVertexArray>& va : m_vertexArrays) {
    GLX(glDeleteVertexArrays(1, &va->id));
  }
  m_vertexArrays.clear();
  m_context.reset();
  m_backend.reset();
}

// Checks the driver first, then sets global GL state, then builds the context and the back buffer.
// It returns 0 with a message at the first failure, and the half-built device is then destroyed by
// createWith. The backend's GL context must already be current on the calling thread.
int32_t GlDevice::init(const GfxCreateDesc& desc, char* error, size_t errorSize) {
  // The calling thread becomes the owner before anything else, because createTexture2D further
  // down asserts ownerCheck.
  m_owner.store(gfxCurrentThreadId());
  const int version = epoxy_gl_version();
  // epoxy packs the version as major times ten plus minor, so 3.3 is 33 and a 2.1 driver gives 21,
  // printed as "2.1" by the division and remainder below.
  if (version < 33 || !epoxy_is_desktop_gl()) {
    char text[128];
    std::snprintf(text, sizeof text, "an OpenGL 3.3 core context is needed (the driver gave %d.%d)", version / 10,
                  version % 10);
    setError(error, errorSize, text);
    return 0;
  }
  // D3D's conventions rest on clip control: without it clip y and depth would be GL's.
  if (version < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
    setError(error, errorSize, "the driver has no glClipControl (OpenGL 4.5 or GL_ARB_clip_control is needed)");
    return 0;
  }
  GLint units = 0, bindings = 0;
  GLX(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units));
  GLX(glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings));
  // The numbers in the message mirror GL_UNITS and GL_UBO_BINDINGS. Change the text when either
  // constant changes.
  if (units < static_cast<GLint>(GL_UNITS) || bindings < static_cast<GLint>(GL_UBO_BINDINGS)) {
    setError(error, errorSize, "the driver has fewer than 33 texture units or 28 uniform-buffer bindings");
    return 0;
  }
  // An upper-left origin and a depth range of 0 to 1 match D3D's clip space, so projection
  // matrices and shaders need no flip or depth remapping. createRasterizerState relies on this
  // origin for its winding.
  GLX(glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE));
  // Optional features are recorded as flags and do not make start-up fail. Each is in core from
  // some version on and available as an extension before that.
  m_indexedBlend = version >= 40 || epoxy_has_gl_extension("GL_ARB_draw_buffers_blend");
  m_anisotropy = version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                 epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  // Debug output is core from 4.3. Without it start-up carries on and m_debugOutput is not set
  // here.
  if ((desc.debug || pmAssertsEnabled) && (version >= 43 || epoxy_has_gl_extension("GL_KHR_debug"))) {
    GLX(glEnable(GL_DEBUG_OUTPUT));
    // Synchronous output makes the driver call debugCallback inside the GL call that caused the
    // message, on the same thread, so a breakpoint there shows the culprit on the stack.
    GLX(glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS));
    GLX(glDebugMessageCallback(debugCallback, nullptr));
    m_debugOutput = true;
  }
  // Rows are moved without padding. GL's default alignment of 4 would expect a row of three
  // one-byte texels to take four bytes and would shear the image.
  GLX(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
  GLX(glPixelStorei(GL_PACK_ALIGNMENT, 1));
  // The context has to exist before the back buffer is made, since createTexture2D binds and
  // uploads through m_context.
  m_context = std::make_unique<GlContext>(this);
  m_context->resetGlState();

  GfxTexture2DDesc back{};
  back.width = desc.width;
  back.height = desc.height;
  back.mipLevels = 1;
  back.arraySize = 1;
  // A format of zero in the description selects 8-bit RGBA.
  back.format = desc.backBufferFormat ? desc.backBufferFormat : GFX_FORMAT_R8G8B8A8_UNORM;
  back.sampleDesc.count = 1;
  back.usage = GFX_USAGE_DEFAULT;
  // The shader-resource flag lets the back buffer be sampled as well as drawn to. It is an
  // ordinary texture here, not the window's own framebuffer.
  back.bindFlags = GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE;
  ClGfxTexture2D* backBuffer = createTexture2D(back, nullptr);
  if (!backBuffer) {
    setError(error, errorSize, "the back buffer could not be made (size 1-16384, a colour format)");
    return 0;
  }
  // The swap chain takes over the reference that createTexture2D returned, and its destructor
  // releases it.
  m_swapChain = std::make_unique<GlSwapChain>(this, static_cast<GlTexture*>(backBuffer));
  return 1;
}

ClGfxContext* GlDevice::immediateContext() { return m_context.get(); }
ClGfxSwapChain* GlDevice::swapChain() { return m_swapChain.get(); }

// Binds the GL context to the calling thread. To move the device between threads, call
// releaseCurrent on the old thread first and then this on the new one. Calling it again on the
// owning thread is allowed. If the backend fails, the recorded owner stays as it was.
int32_t GlDevice::makeCurrent() {
  PM_ASSERT((m_owner.load() == 0 || m_owner.load() == gfxCurrentThreadId()) &&
            "makeCurrent while another thread holds the context (releaseCurrent there first)");
  if (!m_backend->makeCurrent()) return 0;
  m_owner.store(gfxCurrentThreadId());
  return 1;
}

void GlDevice::releaseCurrent() {
  PM_ASSERT(ownerCheck() && "releaseCurrent from a thread that does not hold the context");
  // The backend lets go before the owner is cleared. In the other order a second thread could see
  // owner 0 and try to take a context that is still bound here.
  m_backend->releaseCurrent();
  m_owner.store(0);
}

int32_t GlDevice::isCurrent() const { return m_owner.load() == gfxCurrentThreadId() ? 1 : 0; }

bool GlDevice::ownerCheck() const { return m_owner.load() == gfxCurrentThreadId(); }

// Empties GL's error queue and returns the oldest error found. The create functions call it once
// beforehand to discard stale errors and once afterwards to judge their own calls. The limit of 16
// ends the loop even if the driver keeps returning an error, as it may when no working context is
// current.
GLenum GlDevice::takeError() {
  GLenum first = GL_NO_ERROR;
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (first == GL_NO_ERROR) first = e;
  }
  return first;
}

// Every wrapper destructor calls this first. The context drops its references to the object by
// address, so that a later object at the same address is not mistaken for the old one, and the
// live count goes down to balance objectMade in the constructors.
void GlDevice::objectDestroyed(const ClGfxObject* object) {
  if (m_context) m_context->forget(object);
  m_live.fetch_sub(1);
}

// Gives up one input layout's share of a vertex array. Layouts with the same match share one
// array, so the GL object and its entry are deleted when the last layout goes. The context forgets
// the name before deletion, because GL may hand the same name out again.
void GlDevice::releaseVertexArray(GlVertexArray* vertexArray) {
  if (--vertexArray->references > 0) return;
  for (size_t i = 0; i < m_vertexArrays.size(); ++i) {
    if (m_vertexArrays[i].get() != vertexArray) continue;
    if (m_context) m_context->forgetVertexArray(vertexArray->id);
    GLX(glDeleteVertexArrays(1, &vertexArray->id));
    m_vertexArrays.erase(m_vertexArrays.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

namespace {

// Shared tail of both public creators. A null backend ends it without a message of its own, since
// the backend creators were given the error buffer. When init fails, the unique_ptr destroys the
// device.
int32_t createWith(std::unique_ptr<GlBackend> backend, const GfxCreateDesc& desc, GfxDeviceSet* set, char* error,
                   size_t errorSize) {
  *set = GfxDeviceSet{};
  if (!backend) return 0;
  auto device = std::make_unique<GlDevice>(std::move(backend));
  if (!device->init(desc, error, errorSize)) return 0;
  // The context and swap chain pointers are borrowed: the device owns both and they die with it.
  // The device itself passes to the caller.
  set->context = device->immediateContext();
  set->swapChain = device->swapChain();
  set->device = device.release();
  return 1;
}

// Both limits are inclusive. The check runs before a backend is made, so a bad size costs no GL
// context.
bool sizeOk(const GfxCreateDesc& desc, char* error, size_t errorSize) {
  if (desc.width >= 1 && desc.height >= 1 && desc.width <= 16384 && desc.height <= 16384) return true;
  setError(error, errorSize, "the back buffer size must be 1-16384 in each direction");
  return false;
}

} // namespace

// The set is cleared before any other check, so after a failure the caller finds empty pointers
// there and not leftovers.
int32_t gfxCreateHeadless(const GfxCreateDesc& desc, GfxDeviceSet* set, char* error, size_t errorSize) {
  if (!set) return 0;
  *set = GfxDeviceSet{};
  if (!sizeOk(desc, error, errorSize)) return 0;
  return createWith(gfxEglBackendCreate(desc.debug || pmAssertsEnabled, error, errorSize), desc, set, error,
                          errorSize);
}

// Works like the headless creator but needs a window, which is checked before the size. The
// backend made here is the one that present later swaps.
int32_t gfxCreateWindowed(SDL_Window* window, const GfxCreateDesc& desc, GfxDeviceSet* set, char* error,
                          size_t errorSize) {
  if (!set) return 0;
  *set = GfxDeviceSet{};
  if (!window) {
    setError(error, errorSize, "no window");
    return 0;
  }
  if (!sizeOk(desc, error, errorSize)) return 0;
  return createWith(gfxSdlBackendCreate(window, desc.debug || pmAssertsEnabled, error, errorSize), desc, set,
                          error, errorSize);
}

// [SECTION] Objects

GlBuffer::GlBuffer(GlDevice* d, const GfxBufferDesc& desc) : ClGfxBuffer(d, desc), device(d) { d->objectMade(); }
// Buffers with staging usage never get a GL name, so id can be 0 and the GL part is skipped.
// Otherwise the context must forget the name first: GL reuses deleted names, and a remembered
// binding would make a new buffer with that name look already bound.
GlBuffer::~GlBuffer() {
  device->objectDestroyed(this);
  if (id) {
    device->context()->forgetBufferName(id);
    ++device->calls();
    glDeleteBuffers(1, &id);
  }
}

// The format pointer is stored and not copied, so the table entry it points to must outlive the
// texture.
GlTexture::GlTexture(GlDevice* d, const GfxTexture2DDesc& desc, const GfxTextureFormatInfo* f)
    : ClGfxTexture2D(d, desc), device(d), format(f) {
  d->objectMade();
}
// Follows the same order as the buffer: forget the object, forget the GL name, then delete.
// Staging textures, and those abandoned before glGenTextures, have id 0.
GlTexture::~GlTexture() {
  device->objectDestroyed(this);
  if (id) {
    device->context()->forgetTextureName(id);
    ++device->calls();
    glDeleteTextures(1, &id);
  }
}

GlShaderResourceView::GlShaderResourceView(GlDevice* d, ClGfxTexture2D* t, const GfxShaderResourceViewDesc& desc)
    : ClGfxShaderResourceView(d, t, desc), device(d) {
  d->objectMade();
}
// Views own no GL name of their own, so there is nothing to delete beyond the context's reference
// and the live count.
GlShaderResourceView::~GlShaderResourceView() { device->objectDestroyed(this); }

GlRenderTargetView::GlRenderTargetView(GlDevice* d, ClGfxTexture2D* t, const GfxRenderTargetViewDesc& desc)
    : ClGfxRenderTargetView(d, t, desc), device(d) {
  d->objectMade();
}
GlRenderTargetView::~GlRenderTargetView() { device->objectDestroyed(this); }

GlDepthStencilView::GlDepthStencilView(GlDevice* d, ClGfxTexture2D* t, const GfxDepthStencilViewDesc& desc)
    : ClGfxDepthStencilView(d, t, desc), device(d) {
  d->objectMade();
}
GlDepthStencilView::~GlDepthStencilView() { device->objectDestroyed(this); }

GlSamplerState::GlSamplerState(GlDevice* d, const GfxSamplerDesc& desc) : ClGfxSamplerState(d, desc), device(d) {
  d->objectMade();
}
// A sampler's GL name is deleted without a separate forget by name; objectDestroyed is the one
// notice the context gets here.
GlSamplerState::~GlSamplerState() {
  device->objectDestroyed(this);
  if (id) {
    ++device->calls();
    glDeleteSamplers(1, &id);
  }
}

// The GL values are worked out by createBlendState beforehand and stored next to the original
// description. The same pattern serves the rasterizer and depth-stencil states.
GlBlendState::GlBlendState(GlDevice* d, const GfxBlendDesc& desc, const GlBlendValues& v)
    : ClGfxBlendState(d, desc), device(d), values(v) {
  d->objectMade();
}
GlBlendState::~GlBlendState() { device->objectDestroyed(this); }

GlRasterizerState::GlRasterizerState(GlDevice* d, const GfxRasterizerDesc& desc, const GlRasterValues& v)
    : ClGfxRasterizerState(d, desc), device(d), values(v) {
  d->objectMade();
}
GlRasterizerState::~GlRasterizerState() { device->objectDestroyed(this); }

GlDepthStencilState::GlDepthStencilState(GlDevice* d, const GfxDepthStencilDesc& desc, const GlDepthValues& v)
    : ClGfxDepthStencilState(d, desc), device(d), values(v) {
  d->objectMade();
}
GlDepthStencilState::~GlDepthStencilState() { device->objectDestroyed(this); }

// Takes ownership of a program that has already linked. From this point deleting the wrapper
// deletes the GL program, which is how the later failure paths in createProgram clean up.
GlProgram::GlProgram(GlDevice* d, GLuint programId) : ClGfxProgram(d), device(d), id(programId) { d->objectMade(); }
GlProgram::~GlProgram() {
  device->objectDestroyed(this);
  device->context()->forgetProgramName(id);
  ++device->calls();
  glDeleteProgram(id);
}

GlInputLayout::GlInputLayout(GlDevice* d, GlVertexArray* va) : ClGfxInputLayout(d), device(d), vertexArray(va) {
  d->objectMade();
}
// The vertex array may be shared, so it is handed back to the device and not deleted directly.
GlInputLayout::~GlInputLayout() {
  device->objectDestroyed(this);
  device->releaseVertexArray(vertexArray);
}

// [SECTION] Resources

ClGfxTexture2D* GlDevice::createTexture2D(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GfxTexture2DDesc resolved{};
  const char* why = nullptr;
  if (!gfxTextureDescCheck(desc, initial, &resolved, &why)) {
    refuse("createTexture2D", why);
    return nullptr;
  }
  const GfxTextureFormatInfo* fmt = gfxTextureFormatInfo(resolved.format);
  // The unique_ptr owns the texture until the end, so each early return also deletes the GL name,
  // the CPU bytes and the live count entry.
  std::unique_ptr<GlTexture> texture(new GlTexture(this, resolved, fmt));
  const bool cpuSide = resolved.usage == GFX_USAGE_STAGING || resolved.usage == GFX_USAGE_DYNAMIC;
  if (cpuSide) {
    texture->cpuBytes = gfxChainBytes(resolved, fmt->bytesPerPixel, texture->mipOffset);
    // The trailing parentheses zero the memory, so a texture made without initial data reads as
    // zeros on the CPU side. The nothrow form gives a null pointer to test instead of an
    // exception.
    texture->cpu.reset(new (std::nothrow) uint8_t[texture->cpuBytes]());
    if (!texture->cpu) {
      refuse("createTexture2D", "no memory for the CPU copy");
      return nullptr;
    }
    if (initial) {
      for (uint32_t mip = 0; mip < resolved.mipLevels; ++mip) {
        // The CPU copy packs its rows tightly while the source may pad them. With a width of 5 at
        // 4 bytes per texel, rowBytes is 20; if the source pitch is 256, row 2 is copied from byte
        // 512 to byte 40.
        const uint32_t rowBytes = texture->mipWidth(mip) * fmt->bytesPerPixel;
        const uint8_t* from = static_cast<const uint8_t*>(initial[mip].sysMem);
        for (uint32_t y = 0; y < texture->mipHeight(mip); ++y) {
          std::memcpy(texture->mipBytes(mip) + static_cast<uint64_t>(y) * rowBytes,
                      from + static_cast<uint64_t>(y) * initial[mip].sysMemPitch, rowBytes);
        }
      }
    }
    texture->cpuValid = true;
    // A staging texture lives in CPU memory alone and leaves with id 0. A dynamic one goes on and
    // gets a GL texture as well.
    if (resolved.usage == GFX_USAGE_STAGING) return texture.release();
  }
  // Discards errors left by earlier calls, so that the check after the uploads blames this texture
  // for its own errors and no others.
  takeError();
  GLX(glGenTextures(1, &texture->id));
  m_context->bindScratchTexture(texture->id);
  GLX(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
  // GL's default maximum level is 1000, which would leave a texture with a shorter mip chain
  // incomplete. With 3 levels the last one is 2.
  GLX(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(resolved.mipLevels - 1)));
  for (uint32_t mip = 0; mip < resolved.mipLevels; ++mip) {
    const void* bytes = initial ? initial[mip].sysMem : nullptr;
    const uint32_t pitch = initial ? initial[mip].sysMemPitch : 0;
    m_context->uploadTexture(texture.get(), mip, bytes, pitch, true);
  }
  if (takeError() != GL_NO_ERROR) {
    refuse("createTexture2D", "the driver failed (out of memory?)");
    return nullptr;
  }
  return texture.release();
}

// Views are refused for textures of another device, because the GL names behind them mean nothing
// in this one. The resolved description is what the view keeps. The render-target and
// depth-stencil versions follow the same steps.
ClGfxShaderResourceView* GlDevice::createShaderResourceView(ClGfxTexture2D* texture, const GfxShaderResourceViewDesc* desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GfxShaderResourceViewDesc resolved{};
  if (!texture || texture->owner() != this || !gfxSrvDescResolve(*texture, desc, &resolved)) {
    refuse("createShaderResourceView", "no texture of this device, no shader-resource binding, or a view it cannot have");
    return nullptr;
  }
  return new GlShaderResourceView(this, texture, resolved);
}

ClGfxRenderTargetView* GlDevice::createRenderTargetView(ClGfxTexture2D* texture, const GfxRenderTargetViewDesc* desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GfxRenderTargetViewDesc resolved{};
  if (!texture || texture->owner() != this || !gfxRtvDescResolve(*texture, desc, &resolved)) {
    refuse("createRenderTargetView", "no texture of this device, no render-target binding, or a view it cannot have");
    return nullptr;
  }
  return new GlRenderTargetView(this, texture, resolved);
}

ClGfxDepthStencilView* GlDevice::createDepthStencilView(ClGfxTexture2D* texture, const GfxDepthStencilViewDesc* desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GfxDepthStencilViewDesc resolved{};
  if (!texture || texture->owner() != this || !gfxDsvDescResolve(*texture, desc, &resolved)) {
    refuse("createDepthStencilView", "no depth texture of this device, or a view it cannot have");
    return nullptr;
  }
  return new GlDepthStencilView(this, texture, resolved);
}

// Mirrors createTexture2D. Dynamic and staging buffers get a shadow in CPU memory, staging buffers
// stop there, and the others get GL storage.
ClGfxBuffer* GlDevice::createBuffer(const GfxBufferDesc& desc, const GfxSubresourceData* initial) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  const char* why = nullptr;
  if (!gfxBufferDescCheck(desc, initial, &why)) {
    refuse("createBuffer", why);
    return nullptr;
  }
  std::unique_ptr<GlBuffer> buffer(new GlBuffer(this, desc));
  if (desc.usage == GFX_USAGE_DYNAMIC || desc.usage == GFX_USAGE_STAGING) {
    // The shadow is zeroed, so a dynamic buffer created without initial data has defined contents
    // both here and, through the upload below, in GL.
    buffer->shadow.reset(new (std::nothrow) uint8_t[desc.byteWidth]());
    if (!buffer->shadow) {
      refuse("createBuffer", "no memory for the CPU copy");
      return nullptr;
    }
    if (initial) std::memcpy(buffer->shadow.get(), initial->sysMem, desc.byteWidth);
    if (desc.usage == GFX_USAGE_STAGING) return buffer.release();
  }
  takeError();
  GLX(glGenBuffers(1, &buffer->id));
  // The copy-write target is used for set-up because it is not part of vertex array state and
  // feeds no draw. Binding to the element-array target would change whichever vertex array is
  // bound.
  m_context->bindCopyWriteBuffer(buffer->id);
  // Without initial data a dynamic buffer uploads its zeroed shadow. For other usages the shadow
  // is null, and glBufferData then reserves storage with undefined contents.
  const void* bytes = initial ? initial->sysMem : buffer->shadow.get();
  GLX(glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth, bytes,
                   desc.usage == GFX_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW));
  if (takeError() != GL_NO_ERROR) {
    refuse("createBuffer", "the driver failed (out of memory?)");
    return nullptr;
  }
  return buffer.release();
}

// [SECTION] States

namespace {

// The anisotropic filters are compared as whole values. Any other filter must be made up of the
// four known bits, and a single stray bit makes it unknown.
bool filterKnown(uint32_t filter) {
  if (filter == GFX_FILTER_ANISOTROPIC || filter == (GFX_FILTER_ANISOTROPIC | GFX_FILTER_BIT_COMPARISON)) return true;
  return (filter & ~(GFX_FILTER_BIT_MIP_LINEAR | GFX_FILTER_BIT_MAG_LINEAR | GFX_FILTER_BIT_MIN_LINEAR |
                     GFX_FILTER_BIT_COMPARISON)) == 0;
}

// The input must be 1 to 8, since it is used as a table index after subtracting one: 4 gives entry
// 3, GL_LEQUAL. A value of 0 would wrap to a huge index, so callers check the range first.
GLenum comparisonToGl(uint32_t f) {
  static constexpr GLenum kTable[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return kTable[f - 1];
}

// The caller has limited the mode to 1-5, so the default branch stands for the fifth mode, mirror
// once. Its GL counterpart is core from 4.4; older contexts get a repeating mirror, which differs
// beyond the first reflection.
GLenum addressToGl(uint32_t mode, bool mirrorClamp) {
  switch (mode) {
  case GFX_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
  case GFX_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
  case GFX_TEXTURE_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
  case GFX_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
  default: return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
  }
}

// The factor numbers have a gap: 12 and 13 are not valid, hence two ranges. blendToGl maps
// anything it does not list to its last case, so values must pass here first.
bool blendKnown(uint32_t b) { return (b >= GFX_BLEND_ZERO && b <= GFX_BLEND_SRC_ALPHA_SAT) || (b >= 14 && b <= 19); }

GLenum blendToGl(uint32_t b) {
  switch (b) {
  case GFX_BLEND_ZERO: return GL_ZERO;
  case GFX_BLEND_ONE: return GL_ONE;
  case GFX_BLEND_SRC_COLOR: return GL_SRC_COLOR;
  case GFX_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
  case GFX_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
  case GFX_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
  case GFX_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
  case GFX_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
  case GFX_BLEND_DEST_COLOR: return GL_DST_COLOR;
  case GFX_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
  case GFX_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
  case GFX_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
  case GFX_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
  case GFX_BLEND_SRC1_COLOR: return GL_SRC1_COLOR;
  case GFX_BLEND_INV_SRC1_COLOR: return GL_ONE_MINUS_SRC1_COLOR;
  case GFX_BLEND_SRC1_ALPHA: return GL_SRC1_ALPHA;
  default: return GL_ONE_MINUS_SRC1_ALPHA;
  }
}

// Needs an operation from 1 to 5, which createBlendState has checked. Value 3 reads entry 2, the
// reverse subtraction.
GLenum blendOpToGl(uint32_t op) {
  static constexpr GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return kTable[op - 1];
}

// Needs a value from 1 to 8. GL_INCR and GL_DECR stop at the ends of the range while the _WRAP
// forms roll over, so the order of the entries carries meaning.
GLenum stencilOpToGl(uint32_t op) {
  static constexpr GLenum kTable[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return kTable[op - 1];
}

bool stencilFaceKnown(const GfxDepthStencilOpDesc& f) {
  auto op = [](uint32_t v) { return v >= GFX_STENCIL_OP_KEEP && v <= GFX_STENCIL_OP_DECR; };
  return op(f.stencilFailOp) && op(f.stencilDepthFailOp) && op(f.stencilPassOp) && f.stencilFunc >= 1 && f.stencilFunc <= 8;
}

// Both the comparison and the three operations index tables, so the face must have passed
// stencilFaceKnown.
GlStencilFace stencilFaceToGl(const GfxDepthStencilOpDesc& f) {
  return GlStencilFace{comparisonToGl(f.stencilFunc), stencilOpToGl(f.stencilFailOp), stencilOpToGl(f.stencilDepthFailOp),
                       stencilOpToGl(f.stencilPassOp)};
}

} // namespace

ClGfxSamplerState* GlDevice::createSamplerState(const GfxSamplerDesc& desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  const bool addressOk = desc.addressU >= 1 && desc.addressU <= 5 && desc.addressV >= 1 && desc.addressV <= 5 &&
                         desc.addressW >= 1 && desc.addressW <= 5;
  // Masking to the low seven bits makes the comparison variant of the anisotropic filter, which
  // filterKnown also accepts, count as anisotropic.
  const bool anisotropic = (desc.filter & 0x7F) == GFX_FILTER_ANISOTROPIC;
  const bool comparison = (desc.filter & GFX_FILTER_BIT_COMPARISON) != 0;
  // Anisotropy and the comparison function are checked when the filter uses them. Otherwise their
  // values are ignored and may be anything.
  if (!filterKnown(desc.filter) || !addressOk || (anisotropic && (desc.maxAnisotropy < 1 || desc.maxAnisotropy > 16)) ||
      (comparison && (desc.comparisonFunc < 1 || desc.comparisonFunc > 8))) {
    refuse("createSamplerState", "unknown filter, address mode, anisotropy or comparison");
    return nullptr;
  }
  std::unique_ptr<GlSamplerState> state(new GlSamplerState(this, desc));
  GLX(glGenSamplers(1, &state->id));
  const GLuint s = state->id;
  const bool minLinear = anisotropic || (desc.filter & GFX_FILTER_BIT_MIN_LINEAR);
  const bool magLinear = anisotropic || (desc.filter & GFX_FILTER_BIT_MAG_LINEAR);
  const bool mipLinear = anisotropic || (desc.filter & GFX_FILTER_BIT_MIP_LINEAR);
  // A mipmapped minification filter is chosen in all four cases, since D3D filters always name a
  // mip mode. Textures with one level still work, because createTexture2D sets their maximum level
  // to 0.
  const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  const bool mirrorClamp = epoxy_gl_version() >= 44;
  GLX(glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter)));
  GLX(glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST));
  GLX(glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressToGl(desc.addressU, mirrorClamp))));
  GLX(glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressToGl(desc.addressV, mirrorClamp))));
  GLX(glSamplerParameteri(s, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressToGl(desc.addressW, mirrorClamp))));
  GLX(glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.mipLodBias));
  GLX(glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc.minLod));
  GLX(glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, desc.maxLod));
  GLX(glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, desc.borderColor));
  // Without a comparison filter the compare mode stays at GL's default, which is none, and the
  // sampler returns plain texel values.
  if (comparison) {
    GLX(glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
    GLX(glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(comparisonToGl(desc.comparisonFunc))));
  }
  // Where the driver lacks anisotropy the sampler keeps the trilinear filtering chosen above, so
  // creation still succeeds with lower quality.
  if (anisotropic && m_anisotropy) {
    GLX(glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(desc.maxAnisotropy)));
  }
  return state.release();
}

// Translates the description once, so that binding the state later can use ready GL values. All
// targets are filled in even when blending is shared. No GL call is made here.
ClGfxBlendState* GlDevice::createBlendState(const GfxBlendDesc& desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GlBlendValues values{};
  values.alphaToCoverage = desc.alphaToCoverageEnable ? 1 : 0;
  values.independent = desc.independentBlendEnable ? 1 : 0;
  for (int32_t i = 0; i < GFX_RENDER_TARGETS; ++i) {
    // Independent blend off: target 0's description applies to every target.
    const GfxRenderTargetBlendDesc& t = desc.renderTarget[desc.independentBlendEnable ? i : 0];
    GlBlendTarget& g = values.target[i];
    // Four bits, one for each of red, green, blue and alpha. The mask counts even for a target
    // that does not blend, so it is set before the early continue.
    g.mask = t.renderTargetWriteMask & 0xFu;
    g.enable = t.blendEnable ? 1 : 0;
    if (!g.enable) {
      // Factors of a target that does not blend do not matter: keep them at GL's defaults
      // so switching between two such states costs nothing.
      g.srcRgb = g.srcAlpha = GL_ONE;
      g.dstRgb = g.dstAlpha = GL_ZERO;
      g.opRgb = g.opAlpha = GL_FUNC_ADD;
      continue;
    }
    // Reached for targets that blend, so a disabled target with unset factors is accepted.
    if (!blendKnown(t.srcBlend) || !blendKnown(t.destBlend) || !blendKnown(t.srcBlendAlpha) ||
        !blendKnown(t.destBlendAlpha) || t.blendOp < 1 || t.blendOp > 5 || t.blendOpAlpha < 1 || t.blendOpAlpha > 5) {
      refuse("createBlendState", "unknown blend factor or operation");
      return nullptr;
    }
    g.srcRgb = blendToGl(t.srcBlend);
    g.dstRgb = blendToGl(t.destBlend);
    g.srcAlpha = blendToGl(t.srcBlendAlpha);
    g.dstAlpha = blendToGl(t.destBlendAlpha);
    g.opRgb = blendOpToGl(t.blendOp);
    g.opAlpha = blendOpToGl(t.blendOpAlpha);
  }
  return new GlBlendState(this, desc, values);
}

// Translates fill, cull, bias, clip and scissor settings into GL values without touching GL state.
ClGfxRasterizerState* GlDevice::createRasterizerState(const GfxRasterizerDesc& desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  if ((desc.fillMode != GFX_FILL_SOLID && desc.fillMode != GFX_FILL_WIREFRAME) || desc.cullMode < GFX_CULL_NONE ||
      desc.cullMode > GFX_CULL_BACK) {
    refuse("createRasterizerState", "unknown fill or cull mode");
    return nullptr;
  }
  GlRasterValues v{};
  v.polygonMode = desc.fillMode == GFX_FILL_SOLID ? GL_FILL : GL_LINE;
  v.cull = desc.cullMode != GFX_CULL_NONE ? 1 : 0;
  // With culling off the face still reads GL_BACK, which is GL's default and has no effect while
  // v.cull is 0.
  v.cullFace = desc.cullMode == GFX_CULL_FRONT ? GL_FRONT : GL_BACK;
  // With clip control's upper-left origin GL judges winding as seen on the target (row 0
  // on top), so the design's sense maps straight: clockwise front is GL_CW.
  v.frontFace = desc.frontCounterClockwise ? GL_CCW : GL_CW;
  // Either bias being nonzero turns polygon offset on. A constant bias of 0 with a slope bias of
  // 1.5 gives offset 1, factor 1.5 and units 0.
  v.offset = (desc.depthBias != 0 || desc.slopeScaledDepthBias != 0.0f) ? 1 : 0;
  v.offsetFactor = v.offset ? desc.slopeScaledDepthBias : 0.0f;
  v.offsetUnits = v.offset ? static_cast<float>(desc.depthBias) : 0.0f;
  // The sense is inverted. D3D asks whether to clip against near and far, while GL's depth clamp,
  // when enabled, turns that clipping off.
  v.depthClamp = desc.depthClipEnable ? 0 : 1;
  v.scissor = desc.scissorEnable ? 1 : 0;
  return new GlRasterizerState(this, desc, v);
}

ClGfxDepthStencilState* GlDevice::createDepthStencilState(const GfxDepthStencilDesc& desc) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  // The comparison and both stencil faces are checked even when depth or stencil is disabled,
  // because the faces are translated below in either case. A description filled with zeros is
  // therefore refused.
  if (desc.depthWriteMask > GFX_DEPTH_WRITE_MASK_ALL || desc.depthFunc < 1 || desc.depthFunc > 8 ||
      !stencilFaceKnown(desc.frontFace) || !stencilFaceKnown(desc.backFace)) {
    refuse("createDepthStencilState", "unknown write mask, comparison or stencil operation");
    return nullptr;
  }
  GlDepthValues v{};
  v.depthTest = desc.depthEnable ? 1 : 0;
  // Depth writes need both the test and the full write mask. With the depth test off GL writes no
  // depth either, so the 0 agrees with what a draw does.
  v.depthMask = desc.depthEnable && desc.depthWriteMask == GFX_DEPTH_WRITE_MASK_ALL ? 1 : 0;
  v.depthFunc = desc.depthEnable ? comparisonToGl(desc.depthFunc) : GL_LESS;
  v.stencilTest = desc.stencilEnable ? 1 : 0;
  v.readMask = desc.stencilReadMask;
  // With stencil off the mask has no effect on drawing, so it is set to all eight bits rather than
  // to the caller's value.
  v.writeMask = desc.stencilEnable ? desc.stencilWriteMask : 0xFF;
  v.front = stencilFaceToGl(desc.frontFace);
  v.back = stencilFaceToGl(desc.backFace);
  return new GlDepthStencilState(this, desc, v);
}

// [SECTION] Programs

namespace {

// One row of the table that turns a GLSL uniform type into the reflection's class, base type and
// shape. Vectors count as one row, so a vec3 is 1 by 3.
struct GlTypeInfo {
  GLenum gl;
  uint32_t variableClass; // vector class for vectors; matrices are fixed up by majorness
  uint32_t type;
  uint32_t rows, columns;
};

constexpr GlTypeInfo kUniformTypes[] = {
    {GL_FLOAT, GFX_CLASS_SCALAR, GFX_TYPE_FLOAT, 1, 1},
    {GL_FLOAT_VEC2, GFX_CLASS_VECTOR, GFX_TYPE_FLOAT, 1, 2},
    {GL_FLOAT_VEC3, GFX_CLASS_VECTOR, GFX_TYPE_FLOAT, 1, 3},
    {GL_FLOAT_VEC4, GFX_CLASS_VECTOR, GFX_TYPE_FLOAT, 1, 4},
    {GL_INT, GFX_CLASS_SCALAR, GFX_TYPE_INT, 1, 1},
    {GL_INT_VEC2, GFX_CLASS_VECTOR, GFX_TYPE_INT, 1, 2},
    {GL_INT_VEC3, GFX_CLASS_VECTOR, GFX_TYPE_INT, 1, 3},
    {GL_INT_VEC4, GFX_CLASS_VECTOR, GFX_TYPE_INT, 1, 4},
    {GL_UNSIGNED_INT, GFX_CLASS_SCALAR, GFX_TYPE_UINT, 1, 1},
    {GL_UNSIGNED_INT_VEC2, GFX_CLASS_VECTOR, GFX_TYPE_UINT, 1, 2},
    {GL_UNSIGNED_INT_VEC3, GFX_CLASS_VECTOR, GFX_TYPE_UINT, 1, 3},
    {GL_UNSIGNED_INT_VEC4, GFX_CLASS_VECTOR, GFX_TYPE_UINT, 1, 4},
    {GL_BOOL, GFX_CLASS_SCALAR, GFX_TYPE_BOOL, 1, 1},
    {GL_BOOL_VEC2, GFX_CLASS_VECTOR, GFX_TYPE_BOOL, 1, 2},
    {GL_BOOL_VEC3, GFX_CLASS_VECTOR, GFX_TYPE_BOOL, 1, 3},
    {GL_BOOL_VEC4, GFX_CLASS_VECTOR, GFX_TYPE_BOOL, 1, 4},
    // matCxR: C columns of R rows.
    {GL_FLOAT_MAT2, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 2, 2},
    {GL_FLOAT_MAT3, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 3, 3},
    {GL_FLOAT_MAT4, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 4, 4},
    {GL_FLOAT_MAT2x3, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 3, 2},
    {GL_FLOAT_MAT2x4, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 4, 2},
    {GL_FLOAT_MAT3x2, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 2, 3},
    {GL_FLOAT_MAT3x4, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 4, 3},
    {GL_FLOAT_MAT4x2, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 2, 4},
    {GL_FLOAT_MAT4x3, GFX_CLASS_MATRIX_COLUMNS, GFX_TYPE_FLOAT, 3, 4},
};

// Returns nullptr for a type missing from the table. createProgram then records the variable as an
// object of void type.
const GlTypeInfo* uniformType(GLenum gl) {
  for (const GlTypeInfo& t : kUniformTypes) {
    if (t.gl == gl) return &t;
  }
  return nullptr;
}

// Uniforms of these types are listed as samplers in the program's reflection. createProgram just
// logs other uniforms that lie outside a block.
bool isSamplerType(GLenum type) {
  switch (type) {
  case GL_SAMPLER_2D:
  case GL_SAMPLER_2D_SHADOW:
  case GL_SAMPLER_CUBE:
  case GL_SAMPLER_3D:
  case GL_INT_SAMPLER_2D:
  case GL_UNSIGNED_INT_SAMPLER_2D:
  case GL_SAMPLER_2D_ARRAY:
    return true;
  default:
    return false;
  }
}

// Attribute types: component type and mask.
bool attributeType(GLenum type, uint32_t* componentType, uint8_t* mask) {
  // The mask has one bit per component, lowest first, so a vec3 gives 7. For other types, matrices
  // among them, the outputs are set to unknown and 0, and the caller still lists the input.
  struct Row {
    GLenum gl;
    uint32_t component;
    uint8_t mask;
  };
  static constexpr Row kRows[] = {
      {GL_FLOAT, GFX_COMPONENT_FLOAT32, 1},      {GL_FLOAT_VEC2, GFX_COMPONENT_FLOAT32, 3},
      {GL_FLOAT_VEC3, GFX_COMPONENT_FLOAT32, 7}, {GL_FLOAT_VEC4, GFX_COMPONENT_FLOAT32, 15},
      {GL_INT, GFX_COMPONENT_SINT32, 1},         {GL_INT_VEC2, GFX_COMPONENT_SINT32, 3},
      {GL_INT_VEC3, GFX_COMPONENT_SINT32, 7},    {GL_INT_VEC4, GFX_COMPONENT_SINT32, 15},
      {GL_UNSIGNED_INT, GFX_COMPONENT_UINT32, 1}, {GL_UNSIGNED_INT_VEC2, GFX_COMPONENT_UINT32, 3},
      {GL_UNSIGNED_INT_VEC3, GFX_COMPONENT_UINT32, 7}, {GL_UNSIGNED_INT_VEC4, GFX_COMPONENT_UINT32, 15},
  };
  for (const Row& r : kRows) {
    if (r.gl == type) {
      *componentType = r.component;
      *mask = r.mask;
      return true;
    }
  }
  *componentType = GFX_COMPONENT_UNKNOWN;
  *mask = 0;
  return false;
}

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The length GL reports includes the closing zero and can be 0 when there is no log. At least
  // one byte is kept, and the resize below cuts the string at the first zero.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

} // namespace

// Runs in two halves. The first compiles, links and frees the shader objects. The second asks GL
// about the linked program, assigns constant blocks and samplers to their binding points, and
// stores what it found as the reflection. A failure in either half returns nullptr, with the
// reason in log if one was given.
ClGfxProgram* GlDevice::createProgram(const char* vertexSource, size_t vertexLength, const char* pixelSource,
                                      size_t pixelLength, std::string* log) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  if (log) log->clear();
  // The limit of 16 MiB per source also keeps the conversion of the lengths to GLint below within
  // range.
  if (!vertexSource || !pixelSource || vertexLength == 0 || pixelLength == 0 || vertexLength > (1u << 24) ||
      pixelLength > (1u << 24)) {
    if (log) *log = "no source";
    return nullptr;
  }
  takeError();
  const char* sources[2] = {vertexSource, pixelSource};
  const GLint lengths[2] = {static_cast<GLint>(vertexLength), static_cast<GLint>(pixelLength)};
  const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const char* stageNames[2] = {"vertex", "pixel"};
  GLuint shaders[2] = {};
  bool ok = true;
  // Stops at the first stage that fails, so a bad vertex shader hides errors in the pixel shader.
  // The shader not reached keeps name 0.
  for (int i = 0; i < 2 && ok; ++i) {
    shaders[i] = GLX(glCreateShader(kinds[i]));
    GLX(glShaderSource(shaders[i], 1, &sources[i], &lengths[i]));
    GLX(glCompileShader(shaders[i]));
    GLint status = 0;
    GLX(glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &status));
    if (!status) {
      if (log) *log = std::string(stageNames[i]) + " stage: " + shaderLog(shaders[i]);
      ok = false;
    }
  }
  GLuint program = 0;
  if (ok) {
    program = GLX(glCreateProgram());
    GLX(glAttachShader(program, shaders[0]));
    GLX(glAttachShader(program, shaders[1]));
    GLX(glLinkProgram(program));
    GLint status = 0;
    GLX(glGetProgramiv(program, GL_LINK_STATUS, &status));
    if (!status) {
      if (log) *log = "link: " + programLog(program);
      ok = false;
    }
    // Detaching lets glDeleteShader below free the shaders at once. While attached they would live
    // on until the program itself was deleted.
    GLX(glDetachShader(program, shaders[0]));
    GLX(glDetachShader(program, shaders[1]));
  }
  for (GLuint s : shaders) {
    if (s) GLX(glDeleteShader(s));
  }
  if (!ok) {
    if (program) GLX(glDeleteProgram(program));
    // Clears errors from the failed attempt, so that they do not turn up in a later caller's
    // check.
    takeError();
    return nullptr;
  }
  // From here the wrapper owns the program, and any return without release() deletes it.
  std::unique_ptr<GlProgram> result(new GlProgram(this, program));
  GfxProgramReflection& r = result->mutableReflection();

  // Vertex inputs, by location.
  GLint attributes = 0, attributeNameMax = 0;
  GLX(glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &attributes));
  GLX(glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attributeNameMax));
  std::string name(static_cast<size_t>(std::max(attributeNameMax, 1)) + 1, '\0');
  for (GLint i = 0; i < attributes; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    GLX(glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type, name.data()));
    std::string text(name.data(), static_cast<size_t>(length));
    // Built-in inputs such as gl_VertexID are reported as active but have no location and take no
    // vertex data.
    if (text.rfind("gl_", 0) == 0) continue;
    GfxShaderInputDesc input{};
    input.location = static_cast<uint32_t>(GLX(glGetAttribLocation(program, text.c_str())));
    attributeType(type, &input.componentType, &input.mask);
    // Splits trailing digits off the name to get a D3D semantic. "TEXCOORD12" becomes "TEXCOORD"
    // with index 12, and "POSITION" keeps its name with index 0.
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
    input.semanticName = text.substr(0, digits);
    input.semanticIndex = digits < text.size() ? static_cast<uint32_t>(std::strtoul(text.c_str() + digits, nullptr, 10)) : 0;
    r.inputs.push_back(std::move(input));
  }
  std::sort(r.inputs.begin(), r.inputs.end(),
            [](const GfxShaderInputDesc& a, const GfxShaderInputDesc& b) { return a.location < b.location; });

  // Constant blocks and their variables.
  GLint blocks = 0, uniformNameMax = 0;
  GLX(glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks));
  GLX(glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &uniformNameMax));
  std::string uniformName(static_cast<size_t>(std::max(uniformNameMax, 1)) + 1, '\0');
  // Next free slot for each stage, indexed by the stage constant. Slots follow GL's block order,
  // not the names, so users must take a block's slot from the reflection.
  uint32_t stageBlocks[2] = {};
  for (GLint b = 0; b < blocks && ok; ++b) {
    GfxConstantBufferDesc block{};
    const GLuint bi = static_cast<GLuint>(b);
    GLint value = 0, byVertex = 0, byPixel = 0, members = 0;
    GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_NAME_LENGTH, &value));
    std::string blockName(static_cast<size_t>(std::max(value, 1)), '\0');
    GLX(glGetActiveUniformBlockName(program, bi, value, nullptr, blockName.data()));
    block.name = blockName.c_str();
    GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_DATA_SIZE, &value));
    // Rounded up to a multiple of 16, the size of one constant register. A block of 20 bytes
    // becomes 32, and one of 32 stays 32.
    block.size = (static_cast<uint32_t>(value) + 15u) & ~15u;
    GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER, &byVertex));
    GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER, &byPixel));
    // Bit 0 stands for the vertex stage and bit 1 for the pixel stage, so 3 means both. The stage
    // below names the single owner whose slot is used.
    block.referencedBy = (byVertex ? 1u : 0u) | (byPixel ? 2u : 0u);
    // A block both stages use is the vertex stage's.
    block.stage = byVertex ? GFX_STAGE_VERTEX : GFX_STAGE_PIXEL;
    block.slot = stageBlocks[block.stage]++;
    if (block.slot >= GFX_CONSTANT_BUFFER_SLOTS) {
      if (log) *log = "more than 14 constant blocks in one stage";
      ok = false;
      break;
    }
    // GL has one set of binding points for the whole program while D3D numbers them per stage.
    // Pixel blocks start at GL_PIXEL_UBO_BASE so that slot 0 of each stage stays separate. The
    // context must bind buffers by the same rule.
    GLX(glUniformBlockBinding(program, bi, block.stage == GFX_STAGE_VERTEX ? block.slot : GL_PIXEL_UBO_BASE + block.slot));
    GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &members));
    std::vector<GLint> indices(static_cast<size_t>(std::max(members, 0)));
    if (members > 0) GLX(glGetActiveUniformBlockiv(program, bi, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data()));
    // GL returns the member indices as signed integers but wants them unsigned in the queries
    // below, hence the second copy.
    std::vector<GLuint> unsignedIndices(indices.begin(), indices.end());
    const GLsizei n = static_cast<GLsizei>(indices.size());
    std::vector<GLint> types(indices.size()), sizes(indices.size()), offsets(indices.size()), arrayStrides(indices.size()),
        matrixStrides(indices.size()), rowMajor(indices.size());
    if (n > 0) {
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_TYPE, types.data()));
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_SIZE, sizes.data()));
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_OFFSET, offsets.data()));
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_ARRAY_STRIDE, arrayStrides.data()));
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_MATRIX_STRIDE, matrixStrides.data()));
      GLX(glGetActiveUniformsiv(program, n, unsignedIndices.data(), GL_UNIFORM_IS_ROW_MAJOR, rowMajor.data()));
    }
    for (size_t u = 0; u < indices.size(); ++u) {
      GLsizei length = 0;
      GLX(glGetActiveUniformName(program, unsignedIndices[u], static_cast<GLsizei>(uniformName.size()), &length,
                                 uniformName.data()));
      std::string text(uniformName.data(), static_cast<size_t>(length));
      GfxShaderVariableDesc var{};
      // GL reports an array by its first element, so "lights[0]" becomes "lights" and is marked as
      // an array. The mark is needed because an array of length 1 also has size 1, like a plain
      // variable.
      const bool isArray = text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0;
      if (isArray) text.resize(text.size() - 3);
      // A member of an instance-named block is reported as "Block.member".
      if (text.rfind(block.name + ".", 0) == 0) text.erase(0, block.name.size() + 1);
      var.name = text;
      var.startOffset = static_cast<uint32_t>(offsets[u]);
      var.arrayStride = isArray ? static_cast<uint32_t>(arrayStrides[u]) : 0;
      // Kept at 0 or above, so that a negative answer cannot become a huge unsigned stride.
      var.matrixStride = static_cast<uint32_t>(std::max(matrixStrides[u], 0));
      var.rowMajor = rowMajor[u] ? 1 : 0;
      const GlTypeInfo* t = uniformType(static_cast<GLenum>(types[u]));
      // Fallback size of one register for types that are not in the table.
      uint32_t elementBytes = 16;
      if (t) {
        var.type.variableClass = t->variableClass;
        var.type.type = t->type;
        var.type.rows = t->rows;
        var.type.columns = t->columns;
        if (t->variableClass == GFX_CLASS_MATRIX_COLUMNS) {
          if (var.rowMajor) var.type.variableClass = GFX_CLASS_MATRIX_ROWS;
          // A matrix takes one stride per stored vector: its columns, or its rows when row-major.
          // With a stride of 16, a mat4x3 takes 4 x 16 = 64 bytes by columns and 3 x 16 = 48 by
          // rows.
          elementBytes = var.matrixStride * (var.rowMajor ? t->rows : t->columns);
        } else {
          elementBytes = 4 * t->columns;
        }
      } else {
        var.type.variableClass = GFX_CLASS_OBJECT;
        var.type.type = GFX_TYPE_VOID;
      }
      var.type.elements = isArray ? static_cast<uint32_t>(sizes[u]) : 0;
      // The last element of an array is counted without its padding. Three floats at a stride of
      // 16 take 2 x 16 + 4 = 36 bytes, not 48.
      var.size = isArray && sizes[u] > 0 ? var.arrayStride * static_cast<uint32_t>(sizes[u] - 1) + elementBytes : elementBytes;
      block.variables.push_back(std::move(var));
    }
    std::sort(block.variables.begin(), block.variables.end(),
              [](const GfxShaderVariableDesc& a, const GfxShaderVariableDesc& c) { return a.startOffset < c.startOffset; });
    r.blocks.push_back(std::move(block));
  }

  // Samplers "s<N>" read unit N; other uniforms outside a block would never get a value.
  GLint uniforms = 0;
  GLX(glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms));
  bool used = false;
  for (GLint u = 0; u < uniforms && ok; ++u) {
    const GLuint ui = static_cast<GLuint>(u);
    GLint blockIndex = -1, type = 0;
    GLX(glGetActiveUniformsiv(program, 1, &ui, GL_UNIFORM_BLOCK_INDEX, &blockIndex));
    // Members of blocks were handled above; those outside any block have index -1.
    if (blockIndex >= 0) continue;
    GLX(glGetActiveUniformsiv(program, 1, &ui, GL_UNIFORM_TYPE, &type));
    GLsizei length = 0;
    GLX(glGetActiveUniformName(program, ui, static_cast<GLsizei>(uniformName.size()), &length, uniformName.data()));
    std::string text(uniformName.data(), static_cast<size_t>(length));
    if (!isSamplerType(static_cast<GLenum>(type))) {
      gfxDebugLine("gfx: program uniform \"%s\" lies outside a constant block and never receives a value", text.c_str());
      continue;
    }
    GfxSamplerBindingDesc sampler{text, 0};
    char* end = nullptr;
    const long unit = (text.size() >= 2 && text[0] == 's') ? std::strtol(text.c_str() + 1, &end, 10) : -1;
    // The whole rest of the name must be a number from 0 to 10. "s3" gives unit 3. "s11" is out of
    // range and "shadow" stops at its second letter, so both stay listed with unit 0, the value GL
    // gives an unset sampler.
    if (end && *end == 0 && unit >= 0 && unit <= 10) {
      sampler.unit = static_cast<int32_t>(unit);
      if (!used) {
        // glUniform1i acts on the program in use, so the program is made current once, at the
        // first sampler that needs it. The context is told, or its record of the bound program
        // would be out of date.
        GLX(glUseProgram(program));
        m_context->noteProgramUsed(program);
        used = true;
      }
      GLX(glUniform1i(GLX(glGetUniformLocation(program, text.c_str())), sampler.unit));
    } else {
      gfxDebugLine("gfx: sampler \"%s\" is not named s0-s10 and reads texture unit 0", text.c_str());
    }
    r.samplers.push_back(std::move(sampler));
  }
  // Any GL error during reflection fails the whole program. A message already in log, such as the
  // one about too many blocks, is kept.
  if (!ok || takeError() != GL_NO_ERROR) {
    if (log && log->empty()) *log = "the driver failed while the program was reflected";
    return nullptr;
  }
  return result.release();
}

ClGfxInputLayout* GlDevice::createInputLayout(const GfxInputElementDesc* elements, uint32_t count,
                                              const ClGfxProgram* program) {
  PM_ASSERT(ownerCheck() && "GL called from a thread that does not hold the context");
  GfxLayoutMatch match{};
  // Stands for the first two tests in the condition below. gfxLayoutMatch receives its address and
  // can put a more exact reason there.
  const char* why = "no program of this device";
  if (!program || program->owner() != this || !gfxLayoutMatch(elements, count, program->reflection(), &match, &why)) {
    refuse("createInputLayout", why);
    return nullptr;
  }
  GlVertexArray* shared = nullptr;
  // Looks for a vertex array with the same match, so that layouts differing in nothing but their
  // origin share one GL object. The count and slot mask are compared first to skip most attribute
  // loops.
  for (std::unique_ptr<GlVertexArray>& va : m_vertexArrays) {
    const GfxLayoutMatch& m = va->match;
    if (m.count != match.count || m.slotMask != match.slotMask) continue;
    bool same = true;
    for (uint32_t i = 0; i < m.count && same; ++i) {
      const GfxLayoutAttribute &a = m.attributes[i], &b = match.attributes[i];
      same = a.location == b.location && a.slot == b.slot && a.offset == b.offset && a.format == b.format;
    }
    if (same) {
      shared = va.get();
      break;
    }
  }
  if (!shared) {
    auto va = std::make_unique<GlVertexArray>();
    va->match = match;
    GLX(glGenVertexArrays(1, &va->id));
    m_context->bindVertexArrayForSetUp(va->id);
    // Enabling the arrays is all that is recorded here. No buffer is known yet, so the attribute
    // pointers are left unset.
    for (uint32_t i = 0; i < match.count; ++i) GLX(glEnableVertexAttribArray(match.attributes[i].location));
    shared = va.get();
    m_vertexArrays.push_back(std::move(va));
  }
  // Counts this layout, whether the array was found or new. releaseVertexArray takes the count
  // back when the layout dies.
  ++shared->references;
  return new GlInputLayout(this, shared);
}

// [SECTION] Swap chain

GlSwapChain::GlSwapChain(GlDevice* device, GlTexture* backBuffer) : m_device(device), m_backBuffer(backBuffer) {}

GlSwapChain::~GlSwapChain() { m_backBuffer->release(); }

// There is a single back buffer, so any index but 0 gives nullptr. The reference added here
// belongs to the caller, who must release it.
ClGfxTexture2D* GlSwapChain::getBuffer(uint32_t index) {
  if (index != 0) return nullptr;
  m_backBuffer->addRef();
  return m_backBuffer;
}

// Copies the back buffer to the window at its current drawable size, then swaps. A headless device
// counts the call and does nothing more. Both paths return 0, and the second parameter is ignored.
int32_t GlSwapChain::present(uint32_t syncInterval, uint32_t) {
  PM_ASSERT(m_device->ownerCheck() && "present from a thread that does not hold the context");
  ++m_presents;
  GlBackend* backend = m_device->backend();
  if (!backend->windowed()) return 0;
  int32_t w = 0, h = 0;
  backend->drawableSize(&w, &h);
  m_device->context()->blitToWindow(m_backBuffer, w, h);
  backend->swap(syncInterval);
  return 0;
}

// Reads what the window shows, or the back buffer itself when there is no window. The size
// reported is then the window's drawable size or the texture's, and these can differ. Width and
// height may be null.
int32_t GlSwapChain::readBackWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) {
  PM_ASSERT(m_device->ownerCheck() && "read-back from a thread that does not hold the context");
  GlBackend* backend = m_device->backend();
  if (!backend->windowed()) {
    if (width) *width = m_backBuffer->desc().width;
    if (height) *height = m_backBuffer->desc().height;
    return m_device->context()->readBack(m_backBuffer, rgba);
  }
  int32_t w = 0, h = 0;
  backend->drawableSize(&w, &h);
  if (width) *width = static_cast<uint32_t>(w);
  if (height) *height = static_cast<uint32_t>(h);
  return m_device->context()->readWindow(w, h, rgba);
}

// The null device: the same checks and CPU-side behaviour as the GL device (maps, copies,
// read-backs of what the CPU wrote), no drawing. Logic tests run the renderer on it,
// usually behind the recording device.
#include <cstring>
#include <memory>
#include <new>

#include "platform/gfx/gfx_internal.h"

namespace {

// Keeps each texture and buffer as a zero-filled byte array that the create calls size and fill;
// the context's map, copyResource and readBack work straight on those bytes. Bind, clear and draw
// calls are empty, so a read-back shows what was uploaded, mapped or copied in. gfxCreateNull
// makes the device, then a back buffer from it, then the swap chain that holds the back buffer and
// borrows the device's context. Context and swap chain live inside the device, so their pointers
// are good only as long as it is. A mapped buffer or mip must be unmapped before it can be mapped
// again.
void refuse(const char* call, const char* why) { gfxDebugLine("gfx: %s refused: %s", call, why); }

class NullDevice;

// Every texture and buffer keeps its bytes on the CPU.
class NullBuffer final : public ClGfxBuffer {
public:
  NullBuffer(const void* owner, const GfxBufferDesc& desc) : ClGfxBuffer(owner, desc) {}
  std::unique_ptr<uint8_t[]> bytes;
  // Set by map and cleared by unmap; a second map in between is refused.
  bool mapped = false;
};

class NullTexture final : public ClGfxTexture2D {
public:
  NullTexture(const void* owner, const GfxTexture2DDesc& desc, const GfxTextureFormatInfo* f)
      : ClGfxTexture2D(owner, desc), format(f) {}
  const GfxTextureFormatInfo* format;
  std::unique_ptr<uint8_t[]> bytes;
  // Size of the whole mip chain, not of mip 0; copyResource compares it and copies that many
  // bytes.
  uint64_t byteCount = 0;
  uint64_t mipOffset[16] = {};
  // Bit m is set while mip m is mapped, so different mips can be mapped at the same time.
  uint32_t mappedMips = 0;
};

// The views and state objects below add nothing to their base classes: with no drawing there is no
// native handle to make, and the description handed to the base is all they carry.
class NullSrv final : public ClGfxShaderResourceView {
public:
  NullSrv(const void* o, ClGfxTexture2D* t, const GfxShaderResourceViewDesc& d) : ClGfxShaderResourceView(o, t, d) {}
};
class NullRtv final : public ClGfxRenderTargetView {
public:
  NullRtv(const void* o, ClGfxTexture2D* t, const GfxRenderTargetViewDesc& d) : ClGfxRenderTargetView(o, t, d) {}
};
class NullDsv final : public ClGfxDepthStencilView {
public:
  NullDsv(const void* o, ClGfxTexture2D* t, const GfxDepthStencilViewDesc& d) : ClGfxDepthStencilView(o, t, d) {}
};
class NullSampler final : public ClGfxSamplerState {
public:
  NullSampler(const void* o, const GfxSamplerDesc& d) : ClGfxSamplerState(o, d) {}
};
class NullBlend final : public ClGfxBlendState {
public:
  NullBlend(const void* o, const GfxBlendDesc& d) : ClGfxBlendState(o, d) {}
};
class NullRaster final : public ClGfxRasterizerState {
public:
  NullRaster(const void* o, const GfxRasterizerDesc& d) : ClGfxRasterizerState(o, d) {}
};
class NullDepth final : public ClGfxDepthStencilState {
public:
  NullDepth(const void* o, const GfxDepthStencilDesc& d) : ClGfxDepthStencilState(o, d) {}
};
class NullProgram final : public ClGfxProgram {
public:
  NullProgram(const void* o) : ClGfxProgram(o) {}
};
// The attribute match is not kept, since no draw here would read it.
class NullLayout final : public ClGfxInputLayout {
public:
  NullLayout(const void* o) : ClGfxInputLayout(o) {}
};

// The empty setters record nothing and check nothing, so this context holds no pointer to a bound
// object. Code that needs to see what was bound has to watch the calls from outside.
class NullContext final : public ClGfxContext {
public:
  void omSetRenderTargets(uint32_t, ClGfxRenderTargetView* const*, ClGfxDepthStencilView*) override {}
  void rsSetViewports(uint32_t, const GfxViewport*) override {}
  void rsSetScissorRects(uint32_t, const GfxRect*) override {}
  // The texture's bytes stay as they were: a readBack after a clear returns the earlier contents,
  // not the clear colour.
  void clearRenderTargetView(ClGfxRenderTargetView*, const float*) override {}
  void clearDepthStencilView(ClGfxDepthStencilView*, uint32_t, float, uint8_t) override {}
  void iaSetInputLayout(ClGfxInputLayout*) override {}
  void iaSetVertexBuffers(uint32_t, uint32_t, ClGfxBuffer* const*, const uint32_t*, const uint32_t*) override {}
  void iaSetIndexBuffer(ClGfxBuffer*, uint32_t, uint32_t) override {}
  void iaSetPrimitiveTopology(uint32_t) override {}
  void setProgram(ClGfxProgram*) override {}
  void vsSetConstantBuffers(uint32_t, uint32_t, ClGfxBuffer* const*) override {}
  void psSetConstantBuffers(uint32_t, uint32_t, ClGfxBuffer* const*) override {}
  void vsSetShaderResources(uint32_t, uint32_t, ClGfxShaderResourceView* const*) override {}
  void psSetShaderResources(uint32_t, uint32_t, ClGfxShaderResourceView* const*) override {}
  void psSetSamplers(uint32_t, uint32_t, ClGfxSamplerState* const*) override {}
  void omSetBlendState(ClGfxBlendState*, const float*, uint32_t) override {}
  void rsSetState(ClGfxRasterizerState*) override {}
  void omSetDepthStencilState(ClGfxDepthStencilState*, uint32_t) override {}
  void drawIndexed(uint32_t, uint32_t, int32_t) override {}
  void flush() override {}

  int32_t map(ClGfxResource* resource, uint32_t subresource, uint32_t mapType, uint32_t, GfxMappedSubresource* out) override {
    // Cleared before any check, so a refused map leaves a null data pointer and zero pitches
    // instead of stale ones.
    if (out) *out = GfxMappedSubresource{};
    if (!resource || !out) return 0;
    if (resource->resourceKind() == GFX_RESOURCE_BUFFER) {
      NullBuffer* b = static_cast<NullBuffer*>(resource);
      const uint32_t usage = b->desc().usage;
      // Dynamic buffers take the two write modes, staging buffers the range from READ to
      // READ_WRITE, which relies on those constants being consecutive. Any other usage cannot be
      // mapped.
      const bool ok = usage == GFX_USAGE_DYNAMIC ? (mapType == GFX_MAP_WRITE_DISCARD || mapType == GFX_MAP_WRITE_NO_OVERWRITE)
                      : usage == GFX_USAGE_STAGING ? (mapType >= GFX_MAP_READ && mapType <= GFX_MAP_READ_WRITE)
                                                   : false;
      if (!ok || b->mapped || subresource != 0) return 0;
      b->mapped = true;
      // This is the storage itself, not a copy: writes take effect at once, and a discard map
      // still shows the old bytes.
      out->data = b->bytes.get();
      out->rowPitch = out->depthPitch = b->desc().byteWidth;
      return 1;
    }
    NullTexture* t = static_cast<NullTexture*>(resource);
    const uint32_t usage = t->desc().usage;
    // Unlike a dynamic buffer, a dynamic texture accepts discard alone; WRITE_NO_OVERWRITE is
    // refused.
    const bool ok = usage == GFX_USAGE_DYNAMIC   ? mapType == GFX_MAP_WRITE_DISCARD
                    : usage == GFX_USAGE_STAGING ? (mapType >= GFX_MAP_READ && mapType <= GFX_MAP_READ_WRITE)
                                                 : false;
    // The mip range is tested before the shift and before mipOffset is indexed, so both see a
    // level the texture really has.
    if (!ok || subresource >= t->desc().mipLevels || (t->mappedMips & (1u << subresource))) return 0;
    t->mappedMips |= 1u << subresource;
    // Each level halves the size, down to 1. A texture 256 wide and 64 high at mip 7 gives w = 2,
    // while 64 >> 7 is 0, so h becomes 1.
    const uint32_t w = t->desc().width >> subresource ? t->desc().width >> subresource : 1;
    const uint32_t h = t->desc().height >> subresource ? t->desc().height >> subresource : 1;
    out->data = t->bytes.get() + t->mipOffset[subresource];
    // Rows are packed without padding, the layout createTexture2D writes. With 4 bytes per pixel,
    // a 64 by 32 mip has a row pitch of 256 and a depth pitch of 8192.
    out->rowPitch = w * t->format->bytesPerPixel;
    out->depthPitch = out->rowPitch * h;
    return 1;
  }

  // Nothing has to be uploaded, because the caller wrote into the storage directly; this just ends
  // the mapped state. Unmapping something that is not mapped changes nothing.
  void unmap(ClGfxResource* resource, uint32_t subresource) override {
    if (!resource) return;
    if (resource->resourceKind() == GFX_RESOURCE_BUFFER) {
      static_cast<NullBuffer*>(resource)->mapped = false;
    } else if (subresource < 32) {
      static_cast<NullTexture*>(resource)->mappedMips &= ~(1u << subresource);
    }
  }

  // A pair that does not fit is dropped without a log line or a result. Source and destination
  // must differ, as memcpy does not allow overlapping ranges.
  void copyResource(ClGfxResource* destination, ClGfxResource* source) override {
    if (!destination || !source || destination == source || destination->resourceKind() != source->resourceKind()) return;
    if (source->resourceKind() == GFX_RESOURCE_BUFFER) {
      NullBuffer* d = static_cast<NullBuffer*>(destination);
      NullBuffer* s = static_cast<NullBuffer*>(source);
      if (d->desc().byteWidth == s->desc().byteWidth && d->desc().usage != GFX_USAGE_IMMUTABLE)
        std::memcpy(d->bytes.get(), s->bytes.get(), s->desc().byteWidth);
      return;
    }
    NullTexture* d = static_cast<NullTexture*>(destination);
    NullTexture* s = static_cast<NullTexture*>(source);
    // Equal byte counts on top of equal size and format mean equal mip counts. A 4 by 4 texture at
    // 4 bytes per pixel has 64 bytes with one mip and 84 with all three, so those two do not copy.
    if (d->byteCount == s->byteCount && d->desc().width == s->desc().width && d->desc().height == s->desc().height &&
        d->format->glInternalFormat == s->format->glInternalFormat && d->desc().usage != GFX_USAGE_IMMUTABLE)
      std::memcpy(d->bytes.get(), s->bytes.get(), s->byteCount);
  }

  // Works for any usage, including default textures that map refuses. Depth formats and pixels
  // that are not 4 bytes wide return 0 and leave rgba untouched.
  int32_t readBack(ClGfxTexture2D* texture, std::vector<uint8_t>* rgba) override {
    NullTexture* t = static_cast<NullTexture*>(texture);
    if (!t || !rgba || t->format->bytesPerPixel != 4 || t->format->depth != GFX_DEPTH_NONE) return 0;
    // Counts the pixels of mip 0, which sits at the front of the chain; smaller mips are left out.
    // A 64 by 32 texture yields 2048 pixels, 8192 bytes.
    const size_t n = static_cast<size_t>(t->desc().width) * t->desc().height;
    rgba->assign(t->bytes.get(), t->bytes.get() + 4 * n);
    return 1;
  }
};

class NullSwapChain final : public ClGfxSwapChain {
public:
  explicit NullSwapChain(ClGfxTexture2D* backBuffer) : m_backBuffer(backBuffer) {}
  // The swap chain owns the reference that createTexture2D returned and gives it back here.
  ~NullSwapChain() override { m_backBuffer->release(); }
  ClGfxTexture2D* getBuffer(uint32_t index) override {
    if (index != 0) return nullptr;
    // The caller gets a reference of its own and must release it.
    m_backBuffer->addRef();
    return m_backBuffer;
  }
  int32_t present(uint32_t, uint32_t) override {
    ++m_presents;
    return 0;
  }
  uint64_t presentCount() const override { return m_presents; }
  int32_t readBackWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) override {
    // The size is reported even when the read-back itself then fails.
    if (width) *width = m_backBuffer->desc().width;
    if (height) *height = m_backBuffer->desc().height;
    return m_context ? m_context->readBack(m_backBuffer, rgba) : 0;
  }
  // Borrowed from the device and set by gfxCreateNull after construction; until then
  // readBackWindow returns 0.
  NullContext* m_context = nullptr;

private:
  ClGfxTexture2D* m_backBuffer;
  uint64_t m_presents = 0;
};

class NullDevice final : public ClGfxDevice {
public:
  // The back buffer names this device as its owner, so it is released here, while all the device's
  // members still exist.
  ~NullDevice() override { m_swapChain.reset(); }

  ClGfxTexture2D* createTexture2D(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial) override {
    GfxTexture2DDesc resolved{};
    const char* why = nullptr;
    if (!gfxTextureDescCheck(desc, initial, &resolved, &why)) {
      refuse("createTexture2D", why);
      return nullptr;
    }
    // From here on the resolved description counts, because mipLevels in desc may not be the final
    // number.
    const GfxTextureFormatInfo* f = gfxTextureFormatInfo(resolved.format);
    auto t = std::make_unique<NullTexture>(this, resolved, f);
    t->byteCount = gfxChainBytes(resolved, f->bytesPerPixel, t->mipOffset);
    // The nothrow form turns a failed allocation into a null return; the unique_ptr then frees the
    // texture object.
    t->bytes.reset(new (std::nothrow) uint8_t[t->byteCount]());
    if (!t->bytes) return nullptr;
    if (initial) {
      for (uint32_t mip = 0; mip < resolved.mipLevels; ++mip) {
        const uint32_t w = resolved.width >> mip ? resolved.width >> mip : 1;
        const uint32_t h = resolved.height >> mip ? resolved.height >> mip : 1;
        const uint32_t row = w * f->bytesPerPixel;
        for (uint32_t y = 0; y < h; ++y) {
          // Source rows are sysMemPitch apart, stored rows are packed. For 5 pixels of 4 bytes
          // with a source pitch of 32, row 2 is read at byte 64 and stored at byte 40 of its mip.
          std::memcpy(t->bytes.get() + t->mipOffset[mip] + static_cast<uint64_t>(y) * row,
                      static_cast<const uint8_t*>(initial[mip].sysMem) + static_cast<uint64_t>(y) * initial[mip].sysMemPitch, row);
        }
      }
    }
    return t.release();
  }
  ClGfxShaderResourceView* createShaderResourceView(ClGfxTexture2D* texture, const GfxShaderResourceViewDesc* desc) override {
    GfxShaderResourceViewDesc d{};
    if (!texture || !gfxSrvDescResolve(*texture, desc, &d)) return nullptr;
    return new NullSrv(this, texture, d);
  }
  ClGfxRenderTargetView* createRenderTargetView(ClGfxTexture2D* texture, const GfxRenderTargetViewDesc* desc) override {
    GfxRenderTargetViewDesc d{};
    if (!texture || !gfxRtvDescResolve(*texture, desc, &d)) return nullptr;
    return new NullRtv(this, texture, d);
  }
  ClGfxDepthStencilView* createDepthStencilView(ClGfxTexture2D* texture, const GfxDepthStencilViewDesc* desc) override {
    GfxDepthStencilViewDesc d{};
    if (!texture || !gfxDsvDescResolve(*texture, desc, &d)) return nullptr;
    return new NullDsv(this, texture, d);
  }
  ClGfxBuffer* createBuffer(const GfxBufferDesc& desc, const GfxSubresourceData* initial) override {
    const char* why = nullptr;
    if (!gfxBufferDescCheck(desc, initial, &why)) {
      refuse("createBuffer", why);
      return nullptr;
    }
    auto b = std::make_unique<NullBuffer>(this, desc);
    b->bytes.reset(new (std::nothrow) uint8_t[desc.byteWidth]());
    if (!b->bytes) return nullptr;
    if (initial) std::memcpy(b->bytes.get(), initial->sysMem, desc.byteWidth);
    return b.release();
  }
  // Nothing is compiled: every program is accepted and declares nothing.
  ClGfxProgram* createProgram(const char* vertexSource, size_t vertexLength, const char* pixelSource, size_t pixelLength,
                              std::string* log) override {
    if (log) log->clear();
    if (!vertexSource || !pixelSource || !vertexLength || !pixelLength) {
      if (log) *log = "no source";
      return nullptr;
    }
    return new NullProgram(this);
  }
  ClGfxInputLayout* createInputLayout(const GfxInputElementDesc* elements, uint32_t count,
                                      const ClGfxProgram* program) override {
    // Stays as the reason when program is null, since gfxLayoutMatch is then not called.
    const char* why = "no program";
    // A null match asks for the verdict alone.
    if (!program || !gfxLayoutMatch(elements, count, program->reflection(), nullptr, &why)) {
      refuse("createInputLayout", why);
      return nullptr;
    }
    return new NullLayout(this);
  }
  // State descriptions are not checked: these four calls accept any values.
  ClGfxSamplerState* createSamplerState(const GfxSamplerDesc& desc) override { return new NullSampler(this, desc); }
  ClGfxBlendState* createBlendState(const GfxBlendDesc& desc) override { return new NullBlend(this, desc); }
  ClGfxRasterizerState* createRasterizerState(const GfxRasterizerDesc& desc) override { return new NullRaster(this, desc); }
  ClGfxDepthStencilState* createDepthStencilState(const GfxDepthStencilDesc& desc) override { return new NullDepth(this, desc); }

  ClGfxContext* immediateContext() override { return &m_context; }
  ClGfxSwapChain* swapChain() override { return m_swapChain.get(); }
  int32_t makeCurrent() override { return 1; }
  void releaseCurrent() override {}
  // No owning thread is tracked, so every thread is told the context is current.
  int32_t isCurrent() const override { return 1; }
  uint64_t apiCallCount() const override { return 0; }
  // Objects are not counted, so 0 here does not show that everything was released.
  int64_t liveObjects() const override { return 0; }

  NullContext m_context;
  std::unique_ptr<NullSwapChain> m_swapChain;
};

} // namespace

int32_t gfxCreateNull(const GfxCreateDesc& desc, GfxDeviceSet* set) {
  if (!set) return 0;
  *set = GfxDeviceSet{};
  auto device = std::make_unique<NullDevice>();
  GfxTexture2DDesc back{};
  back.width = desc.width;
  back.height = desc.height;
  back.mipLevels = 1;
  back.arraySize = 1;
  // A format of 0 in desc selects the default.
  back.format = desc.backBufferFormat ? desc.backBufferFormat : GFX_FORMAT_R8G8B8A8_UNORM;
  back.sampleDesc.count = 1;
  back.bindFlags = GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE;
  ClGfxTexture2D* backBuffer = device->createTexture2D(back, nullptr);
  // On this path set is already cleared and the unique_ptr destroys the device, so the caller has
  // nothing to free.
  if (!backBuffer) return 0;
  device->m_swapChain = std::make_unique<NullSwapChain>(backBuffer);
  device->m_swapChain->m_context = &device->m_context;
  set->context = &device->m_context;
  set->swapChain = device->m_swapChain.get();
  // Ownership passes to the caller in the last step. The pointers stored above stay valid because
  // the device object itself does not move.
  set->device = device.release();
  return 1;
}

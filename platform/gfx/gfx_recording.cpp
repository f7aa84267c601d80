// The recording device: a log entry per context call, then the inner device does the work.
#include "platform/gfx/gfx_recording.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Indexed directly by GfxCallKind, so the order must match the enum entry for entry: index 0 is
// SetRenderTargets and index 24 is Present. A kind inserted in the middle of the enum needs its
// name at the same position here.
constexpr const char* kCallNames[] = {
    "SetRenderTargets", "SetViewports", "SetScissorRects", "ClearRenderTarget", "ClearDepthStencil",
    "SetInputLayout", "SetVertexBuffers", "SetIndexBuffer", "SetPrimitiveTopology", "SetProgram",
    "VsSetConstantBuffers", "PsSetConstantBuffers", "VsSetShaderResources", "PsSetShaderResources", "PsSetSamplers",
    "SetBlendState", "SetRasterizerState", "SetDepthStencilState", "Map", "Unmap",
    "CopyResource", "DrawIndexed", "Flush", "ReadBack", "Present",
};
// Checks the number of names only. Two swapped names still compile and would mislabel formatted
// log lines.
static_assert(sizeof kCallNames / sizeof kCallNames[0] == GFX_CALL_KIND_COUNT, "a name per call kind");

// Copies the bit pattern instead of converting the value, so fractions survive in an integer
// argument: 1.0f becomes 0x3F800000, where a cast would give 1 and turn 0.5f into 0. memcpy avoids
// the aliasing violation of a pointer cast.
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Turns each context call into one GfxCall appended to the shared log, then passes the untouched
// parameters to the inner context. An entry has room for four integers and two object addresses,
// so array calls log the count and details of the first element only. The caller's arrays are read
// during the call and no pointer to them is kept.
class RecordingContext final : public ClGfxContext {
public:
  RecordingContext(ClGfxContext* inner, GfxCallLog* log) : m_inner(inner), m_log(log) {}

  void omSetRenderTargets(uint32_t count, ClGfxRenderTargetView* const* views, ClGfxDepthStencilView* depth) override {
    // The count test comes first, so views[0] is read only when an element exists; unbinding with
    // count 0 logs a null object. With two targets the log shows count 2 and the first view, while
    // the inner context still receives both. The other array setters use the same guard.
    add(GFX_CALL_SET_RENDER_TARGETS, {count}, count && views ? views[0] : nullptr, depth);
    m_inner->omSetRenderTargets(count, views, depth);
  }
  void rsSetViewports(uint32_t count, const GfxViewport* viewports) override {
    // The four argument slots go to count, x, width and height, so topLeftY and the depth range do
    // not reach the log. Fractions are dropped: a width of 1279.5 is logged as 1279, but the inner
    // context gets the original float.
    if (count && viewports) {
      add(GFX_CALL_SET_VIEWPORTS,
          {count, static_cast<uint32_t>(viewports[0].topLeftX), static_cast<uint32_t>(viewports[0].width),
           static_cast<uint32_t>(viewports[0].height)});
    } else {
      add(GFX_CALL_SET_VIEWPORTS, {count});
    }
    m_inner->rsSetViewports(count, viewports);
  }
  void rsSetScissorRects(uint32_t count, const GfxRect* rects) override {
    // The bottom edge has no slot left. The signed edges are cast because braces reject narrowing;
    // a left of -1 is logged as 4294967295.
    if (count && rects) {
      add(GFX_CALL_SET_SCISSOR_RECTS, {count, static_cast<uint32_t>(rects[0].left), static_cast<uint32_t>(rects[0].top),
                                       static_cast<uint32_t>(rects[0].right)});
    } else {
      add(GFX_CALL_SET_SCISSOR_RECTS, {count});
    }
    m_inner->rsSetScissorRects(count, rects);
  }
  void clearRenderTargetView(ClGfxRenderTargetView* view, const float rgba[4]) override {
    if (rgba) {
      add(GFX_CALL_CLEAR_RENDER_TARGET, {floatBits(rgba[0]), floatBits(rgba[1]), floatBits(rgba[2]), floatBits(rgba[3])}, view);
    } else {
      // Without a colour the four arguments stay 0, so this entry looks the same as a clear to 0,
      // 0, 0, 0. The null pointer is still forwarded.
      add(GFX_CALL_CLEAR_RENDER_TARGET, {}, view);
    }
    m_inner->clearRenderTargetView(view, rgba);
  }
  void clearDepthStencilView(ClGfxDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override {
    add(GFX_CALL_CLEAR_DEPTH_STENCIL, {clearFlags, floatBits(depth), stencil}, view);
    m_inner->clearDepthStencilView(view, clearFlags, depth, stencil);
  }
  void iaSetInputLayout(ClGfxInputLayout* layout) override {
    add(GFX_CALL_SET_INPUT_LAYOUT, {}, layout);
    m_inner->iaSetInputLayout(layout);
  }
  void iaSetVertexBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override {
    // Strides and offsets are guarded separately, so either array may be null; the missing value
    // is logged as 0.
    add(GFX_CALL_SET_VERTEX_BUFFERS,
        {startSlot, count, count && strides ? strides[0] : 0, count && offsets ? offsets[0] : 0},
        count && buffers ? buffers[0] : nullptr);
    m_inner->iaSetVertexBuffers(startSlot, count, buffers, strides, offsets);
  }
  void iaSetIndexBuffer(ClGfxBuffer* buffer, uint32_t format, uint32_t offset) override {
    add(GFX_CALL_SET_INDEX_BUFFER, {format, offset}, buffer);
    m_inner->iaSetIndexBuffer(buffer, format, offset);
  }
  void iaSetPrimitiveTopology(uint32_t topology) override {
    add(GFX_CALL_SET_PRIMITIVE_TOPOLOGY, {topology});
    m_inner->iaSetPrimitiveTopology(topology);
  }
  void setProgram(ClGfxProgram* program) override {
    add(GFX_CALL_SET_PROGRAM, {}, program);
    m_inner->setProgram(program);
  }
  void vsSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) override {
    add(GFX_CALL_VS_SET_CONSTANT_BUFFERS, {startSlot, count}, count && buffers ? buffers[0] : nullptr);
    m_inner->vsSetConstantBuffers(startSlot, count, buffers);
  }
  void psSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) override {
    add(GFX_CALL_PS_SET_CONSTANT_BUFFERS, {startSlot, count}, count && buffers ? buffers[0] : nullptr);
    m_inner->psSetConstantBuffers(startSlot, count, buffers);
  }
  void vsSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) override {
    add(GFX_CALL_VS_SET_SHADER_RESOURCES, {startSlot, count}, count && views ? views[0] : nullptr);
    m_inner->vsSetShaderResources(startSlot, count, views);
  }
  void psSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) override {
    add(GFX_CALL_PS_SET_SHADER_RESOURCES, {startSlot, count}, count && views ? views[0] : nullptr);
    m_inner->psSetShaderResources(startSlot, count, views);
  }
  void psSetSamplers(uint32_t startSlot, uint32_t count, ClGfxSamplerState* const* samplers) override {
    add(GFX_CALL_PS_SET_SAMPLERS, {startSlot, count}, count && samplers ? samplers[0] : nullptr);
    m_inner->psSetSamplers(startSlot, count, samplers);
  }
  void omSetBlendState(ClGfxBlendState* state, const float factor[4], uint32_t sampleMask) override {
    // The second argument records only whether a factor array was passed, not its values, so two
    // calls with different factors can produce equal entries.
    add(GFX_CALL_SET_BLEND_STATE, {sampleMask, factor ? 1u : 0u}, state);
    m_inner->omSetBlendState(state, factor, sampleMask);
  }
  void rsSetState(ClGfxRasterizerState* state) override {
    add(GFX_CALL_SET_RASTERIZER_STATE, {}, state);
    m_inner->rsSetState(state);
  }
  void omSetDepthStencilState(ClGfxDepthStencilState* state, uint32_t stencilRef) override {
    add(GFX_CALL_SET_DEPTH_STENCIL_STATE, {stencilRef}, state);
    m_inner->omSetDepthStencilState(state, stencilRef);
  }
  int32_t map(ClGfxResource* resource, uint32_t subresource, uint32_t mapType, uint32_t mapFlags,
              GfxMappedSubresource* out) override {
    // The inner call runs first here, unlike in the other methods, because its result is the
    // fourth logged argument. A failed map is therefore logged too, with its result code.
    const int32_t result = m_inner->map(resource, subresource, mapType, mapFlags, out);
    add(GFX_CALL_MAP, {subresource, mapType, mapFlags, static_cast<uint32_t>(result)}, resource);
    return result;
  }
  void unmap(ClGfxResource* resource, uint32_t subresource) override {
    add(GFX_CALL_UNMAP, {subresource}, resource);
    m_inner->unmap(resource, subresource);
  }
  void unmapWritten(ClGfxBuffer* buffer, uint32_t writtenBytes) override {
    // Shares the kind of unmap, so counting GFX_CALL_UNMAP covers both forms. The third argument
    // tells them apart: 1 here, 0 for a plain unmap. The subresource is given as 0 because this
    // form takes none.
    add(GFX_CALL_UNMAP, {0, writtenBytes, 1}, buffer);
    m_inner->unmapWritten(buffer, writtenBytes);
  }
  void copyResource(ClGfxResource* destination, ClGfxResource* source) override {
    add(GFX_CALL_COPY_RESOURCE, {}, destination, source);
    m_inner->copyResource(destination, source);
  }
  void drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    // A negative base vertex wraps in the log: -4 is stored as 4294967292, and a cast back to
    // int32_t restores it.
    add(GFX_CALL_DRAW_INDEXED, {indexCount, startIndex, static_cast<uint32_t>(baseVertex)});
    m_inner->drawIndexed(indexCount, startIndex, baseVertex);
  }
  void flush() override {
    add(GFX_CALL_FLUSH, {});
    m_inner->flush();
  }
  int32_t readBack(ClGfxTexture2D* texture, std::vector<uint8_t>* rgba) override {
    // Logged before the inner call, so the entry exists whatever the result, and the result itself
    // is not recorded.
    add(GFX_CALL_READ_BACK, {}, texture);
    return m_inner->readBack(texture, rgba);
  }

private:
  // Lets callers pass a short braced list: {count} fills v[0] and the language zeroes the
  // remaining three. More than four values do not compile.
  struct Args {
    uint32_t v[4];
  };
  // Appends one entry. Object addresses are stored as plain pointers that keep nothing alive, so
  // they serve for comparing identity and must not be dereferenced once the object may be gone.
  void add(uint32_t kind, Args args, const void* object0 = nullptr, const void* object1 = nullptr) {
    GfxCall call{};
    call.kind = kind;
    std::memcpy(call.args, args.v, sizeof call.args);
    call.objects[0] = object0;
    call.objects[1] = object1;
    m_log->calls.push_back(call);
  }

  // Neither pointer is owned. Both refer to things held by the enclosing RecordingDevice, which
  // outlives this context.
  ClGfxContext* m_inner;
  GfxCallLog* m_log;
};

// Writes to the same log as the context, so a present appears in sequence with the draws before
// it. Only present adds an entry; getBuffer and readBackWindow are plain forwards.
class RecordingSwapChain final : public ClGfxSwapChain {
public:
  RecordingSwapChain(ClGfxSwapChain* inner, GfxCallLog* log) : m_inner(inner), m_log(log) {}
  ClGfxTexture2D* getBuffer(uint32_t index) override { return m_inner->getBuffer(index); }
  int32_t present(uint32_t syncInterval, uint32_t flags) override {
    GfxCall call{};
    call.kind = GFX_CALL_PRESENT;
    call.args[0] = syncInterval;
    call.args[1] = flags;
    m_log->calls.push_back(call);
    return m_inner->present(syncInterval, flags);
  }
  uint64_t presentCount() const override { return m_inner->presentCount(); }
  int32_t readBackWindow(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) override {
    return m_inner->readBackWindow(rgba, width, height);
  }

private:
  ClGfxSwapChain* m_inner;
  GfxCallLog* m_log;
};

// Owns the inner device set, the log and the two wrappers that write to it. Creation calls go
// straight to the inner device, so the objects passed to the wrappers later are already the inner
// device's and need no unwrapping. The wrappers hold the address of m_log, so the device must stay
// at one address for its whole life.
class RecordingDevice final : public ClGfxDevice {
public:
  explicit RecordingDevice(const GfxDeviceSet& inner)
      : m_inner(inner), m_context(inner.context, &m_log), m_swapChain(inner.swapChain, &m_log) {}
  // Runs before the members are destroyed, so the inner set is still complete when it is handed to
  // gfxDestroy.
  ~RecordingDevice() override { gfxDestroy(&m_inner); }

  ClGfxTexture2D* createTexture2D(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial) override {
    return m_inner.device->createTexture2D(desc, initial);
  }
  ClGfxShaderResourceView* createShaderResourceView(ClGfxTexture2D* texture, const GfxShaderResourceViewDesc* desc) override {
    return m_inner.device->createShaderResourceView(texture, desc);
  }
  ClGfxRenderTargetView* createRenderTargetView(ClGfxTexture2D* texture, const GfxRenderTargetViewDesc* desc) override {
    return m_inner.device->createRenderTargetView(texture, desc);
  }
  ClGfxDepthStencilView* createDepthStencilView(ClGfxTexture2D* texture, const GfxDepthStencilViewDesc* desc) override {
    return m_inner.device->createDepthStencilView(texture, desc);
  }
  ClGfxBuffer* createBuffer(const GfxBufferDesc& desc, const GfxSubresourceData* initial) override {
    return m_inner.device->createBuffer(desc, initial);
  }
  ClGfxProgram* createProgram(const char* vertexSource, size_t vertexLength, const char* pixelSource, size_t pixelLength,
                              std::string* log) override {
    return m_inner.device->createProgram(vertexSource, vertexLength, pixelSource, pixelLength, log);
  }
  ClGfxInputLayout* createInputLayout(const GfxInputElementDesc* elements, uint32_t count,
                                      const ClGfxProgram* program) override {
    return m_inner.device->createInputLayout(elements, count, program);
  }
  ClGfxSamplerState* createSamplerState(const GfxSamplerDesc& desc) override {
    return m_inner.device->createSamplerState(desc);
  }
  ClGfxBlendState* createBlendState(const GfxBlendDesc& desc) override { return m_inner.device->createBlendState(desc); }
  ClGfxRasterizerState* createRasterizerState(const GfxRasterizerDesc& desc) override {
    return m_inner.device->createRasterizerState(desc);
  }
  ClGfxDepthStencilState* createDepthStencilState(const GfxDepthStencilDesc& desc) override {
    return m_inner.device->createDepthStencilState(desc);
  }
  // Returns the wrapper, not the inner context. Calls made directly on the inner context bypass
  // the log.
  ClGfxContext* immediateContext() override { return &m_context; }
  ClGfxSwapChain* swapChain() override { return &m_swapChain; }
  int32_t makeCurrent() override { return m_inner.device->makeCurrent(); }
  void releaseCurrent() override { m_inner.device->releaseCurrent(); }
  int32_t isCurrent() const override { return m_inner.device->isCurrent(); }
  uint64_t apiCallCount() const override { return m_inner.device->apiCallCount(); }
  int64_t liveObjects() const override { return m_inner.device->liveObjects(); }

  // Public so that gfxCreateRecording can hand out its address; that pointer is valid only while
  // this device exists. Declared before the wrappers, it is also destroyed after them.
  GfxCallLog m_log;

private:
  GfxDeviceSet m_inner;
  RecordingContext m_context;
  RecordingSwapChain m_swapChain;
};

} // namespace

// Scans the whole log on each call, so the cost grows with every entry since the last clear.
size_t GfxCallLog::count(uint32_t kind) const {
  size_t n = 0;
  for (const GfxCall& c : calls) n += c.kind == kind ? 1 : 0;
  return n;
}

const char* gfxCallKindName(uint32_t kind) { return kind < GFX_CALL_KIND_COUNT ? kCallNames[kind] : "?"; }

// Prints every argument as unsigned whatever its meaning: a clear colour of 1.0f appears as
// 1065353216 and a base vertex of -1 as 4294967295. Unused arguments print as 0. snprintf bounds
// the line to the buffer and terminates it.
std::string gfxCallFormat(const GfxCall& call) {
  char line[256];
  std::snprintf(line, sizeof line, "%s(%u, %u, %u, %u; %p, %p)", gfxCallKindName(call.kind), call.args[0], call.args[1],
                call.args[2], call.args[3], call.objects[0], call.objects[1]);
  return line;
}

// The set is emptied before inner is checked, so inner must be a different object from *set. On a
// return of 0 nothing has been taken over: the caller still owns inner, and *log is left as it
// was.
int32_t gfxCreateRecording(const GfxDeviceSet& inner, GfxDeviceSet* set, GfxCallLog** log) {
  if (!set) return 0;
  *set = GfxDeviceSet{};
  // All three parts are required because the wrappers forward to them without null checks.
  if (!inner.device || !inner.context || !inner.swapChain) return 0;
  auto device = std::make_unique<RecordingDevice>(inner);
  if (log) *log = &device->m_log;
  set->context = device->immediateContext();
  set->swapChain = device->swapChain();
  // Ownership passes to the set here, last, because release empties the unique_ptr and the lines
  // above still reach the device through it.
  set->device = device.release();
  return 1;
}

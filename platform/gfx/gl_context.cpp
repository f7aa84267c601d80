// The OpenGL immediate context: D3D-shaped setters that only record, and the draw that
// turns every changed group into the GL calls that differ from what was last set.
//
// [SECTION] Set-up       constructor, resetGlState, forgetting destroyed objects
// [SECTION] Setters      targets, viewport, input assembly, program, resources, states
// [SECTION] GL state     the small helpers that compare with the actual record first
// [SECTION] Draw         framebuffers, vertex arrays, drawIndexed
// [SECTION] Clears
// [SECTION] Memory       map, unmap, copyResource, uploads and read-backs
#include <algorithm>
#include <cstring>

#include "foundation/debug/assert.h"
#include "platform/gfx/gfx_gl_internal.h"

namespace {

// The states a null object stands for: D3D's defaults.
constexpr GlBlendTarget kBlendOff{0, 0xF, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_FUNC_ADD};
// Every target gets the same entry, because applyBlend reads target[0] alone for a shared
// description and each entry for independent ones.
const GlBlendValues kDefaultBlend = [] {
  GlBlendValues v{};
  for (GlBlendTarget& t : v.target) t = kBlendOff;
  return v;
}();
// This is not the state resetGlState leaves behind: here culling is on and clockwise triangles are
// the front. A draw with no rasterizer state set therefore still has calls to make after a reset.
constexpr GlRasterValues kDefaultRaster{GL_FILL, 1, GL_BACK, GL_CW, 0, 0.0f, 0.0f, 0, 0};
constexpr GlStencilFace kStencilDefault{GL_ALWAYS, GL_KEEP, GL_KEEP, GL_KEEP};
// Depth test and depth writes on, stencil off. resetGlState leaves the depth test off, so here too
// the first default draw makes a call.
constexpr GlDepthValues kDefaultDepth{1, 1, GL_LESS, 0, 0xFF, 0xFF, kStencilDefault, kStencilDefault};

const float kOpaqueWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

// [SECTION] Set-up

GlContext::GlContext(GlDevice* device) : m_device(device), m_calls(device->calls()) {
  // A core profile cannot draw with vertex array 0 bound, so programs without vertex inputs draw
  // with this array, which has no attributes enabled.
  GLX(glGenVertexArrays(1, &m_emptyVertexArray));
  // Element 0 serves as the read side and element 1 as the draw side of copies. Their attachments
  // change from use to use, so they stay out of the m_framebuffers cache.
  GLX(glGenFramebuffers(2, m_copyFramebuffers));
}

// The GL context must still be current, because the names are deleted through GL. Only what this
// object generated goes here; the vertex arrays of the layouts are kept by the device.
GlContext::~GlContext() {
  for (std::unique_ptr<GlFramebuffer>& fb : m_framebuffers) GLX(glDeleteFramebuffers(1, &fb->id));
  GLX(glDeleteFramebuffers(2, m_copyFramebuffers));
  GLX(glDeleteVertexArrays(1, &m_emptyVertexArray));
}

bool GlContext::assertOwner() const { return m_device->ownerCheck(); }

// Sends each value without comparing and writes the same value into m_actual, so that record and
// GL agree afterwards. The helpers skip a call whenever the record matches, so GL state changed
// behind m_actual's back needs a reset like this one. Marking everything dirty makes the next draw
// apply the setters' recorded state again.
void GlContext::resetGlState() {
  GlActualState& a = m_actual;
  a = GlActualState{};
  GLX(glUseProgram(0));
  GLX(glBindVertexArray(m_emptyVertexArray));
  a.vertexArray = m_emptyVertexArray;
  GLX(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  GLX(glBindFramebuffer(GL_READ_FRAMEBUFFER, 0));
  GLX(glBindBuffer(GL_ARRAY_BUFFER, 0));
  GLX(glBindBuffer(GL_COPY_WRITE_BUFFER, 0));
  // The element buffer binding belongs to the bound vertex array. With the empty array bound
  // above, this clears that array's slot, which is what m_emptyElementBuffer records.
  GLX(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
  m_emptyElementBuffer = 0;
  for (GLuint u = 0; u < GL_UNITS; ++u) {
    // glBindTexture acts on the active unit, so each unit is selected before it is cleared. The
    // loop ends on the last unit, hence the return to unit 0 after it.
    GLX(glActiveTexture(GL_TEXTURE0 + u));
    GLX(glBindTexture(GL_TEXTURE_2D, 0));
  }
  GLX(glActiveTexture(GL_TEXTURE0));
  a.activeUnit = 0;
  for (GLuint s = 0; s < GFX_SAMPLER_SLOTS; ++s) GLX(glBindSampler(s, 0));
  for (GLuint b = 0; b < GL_UBO_BINDINGS; ++b) GLX(glBindBufferBase(GL_UNIFORM_BUFFER, b, 0));
  // Blend off, ONE/ZERO/ADD, all channels written.
  GLX(glDisable(GL_BLEND));
  GLX(glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO));
  GLX(glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD));
  GLX(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  GLX(glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE));
  GLX(glDisable(GL_SAMPLE_MASK));
  GLX(glBlendColor(0.0f, 0.0f, 0.0f, 0.0f));
  a.blend = kDefaultBlend;
  a.sampleMask = 0xFFFFFFFFu;
  // Solid, no culling, GL's own front face; no offset, clamp or scissor.
  GLX(glPolygonMode(GL_FRONT_AND_BACK, GL_FILL));
  GLX(glDisable(GL_CULL_FACE));
  GLX(glCullFace(GL_BACK));
  GLX(glFrontFace(GL_CCW));
  GLX(glDisable(GL_POLYGON_OFFSET_FILL));
  GLX(glDisable(GL_POLYGON_OFFSET_LINE));
  GLX(glPolygonOffset(0.0f, 0.0f));
  GLX(glDisable(GL_DEPTH_CLAMP));
  GLX(glDisable(GL_SCISSOR_TEST));
  // The record must repeat the calls just made, not kDefaultRaster. If it claimed that culling was
  // on, the first default draw would skip enabling it.
  a.raster = GlRasterValues{GL_FILL, 0, GL_BACK, GL_CCW, 0, 0.0f, 0.0f, 0, 0};
  // No depth or stencil test, every mask open.
  GLX(glDisable(GL_DEPTH_TEST));
  GLX(glDepthMask(GL_TRUE));
  GLX(glDepthFunc(GL_LESS));
  GLX(glDisable(GL_STENCIL_TEST));
  GLX(glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF));
  GLX(glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 0xFF));
  GLX(glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP));
  GLX(glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP));
  GLX(glStencilMask(0xFF));
  // Again the values just sent, with the depth test off, so that applyDepth sees the difference
  // from kDefaultDepth.
  a.depth = GlDepthValues{0, 1, GL_LESS, 0, 0xFF, 0xFF, kStencilDefault, kStencilDefault};
  a.stencilRef = 0;
  GLX(glDepthRange(0.0, 1.0));
  GLX(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
  // Impossible values: the first viewport and scissor always reach GL.
  for (int32_t& v : a.viewport) v = -1;
  for (int32_t& v : a.scissor) v = -1;
  m_dirty = DIRTY_ALL;
  m_dirtyUnits = 0xFFFFFFFFu;
  m_dirtySamplers = 0xFFFFu;
  // Sets one bit for each binding, vertex and pixel ranges together. GL_UBO_BINDINGS must stay
  // below 32, or the shift would leave the 32-bit mask.
  m_dirtyUbos = (1u << GL_UBO_BINDINGS) - 1;
}

// Clears each recorded pointer to the object, so the next draw cannot follow it after it is gone,
// and marks the group it was in. One object can sit in several slots, so the search goes on after
// a match. This covers only what the setters recorded; GL names are dealt with by the forget
// methods that take an id.
void GlContext::forget(const ClGfxObject* object) {
  if (!object) return;
  if (m_program == object) m_program = nullptr, m_dirty |= DIRTY_PROGRAM;
  if (m_layout == object) m_layout = nullptr, m_dirty |= DIRTY_INPUT;
  if (m_indexBuffer == object) m_indexBuffer = nullptr, m_dirty |= DIRTY_INPUT;
  for (GlBuffer*& b : m_vertexBuffers) {
    if (b == object) b = nullptr, m_dirty |= DIRTY_INPUT;
  }
  for (uint32_t i = 0; i < GL_UBO_BINDINGS; ++i) {
    if (m_constantBuffers[i] == object) m_constantBuffers[i] = nullptr, m_dirtyUbos |= 1u << i;
  }
  for (uint32_t u = 0; u < GL_UNITS; ++u) {
    // The & 31 keeps the shift inside the 32-bit mask. Unit 5, for example, marks bit 5, which is
    // 0x20.
    if (m_views[u] == object) m_views[u] = nullptr, m_dirtyUnits |= 1u << (u & 31);
  }
  for (uint32_t s = 0; s < GFX_SAMPLER_SLOTS; ++s) {
    if (m_samplers[s] == object) m_samplers[s] = nullptr, m_dirtySamplers |= 1u << s;
  }
  if (m_blend == object) m_blend = nullptr, m_dirty |= DIRTY_BLEND;
  if (m_raster == object) m_raster = nullptr, m_dirty |= DIRTY_RASTER;
  if (m_depthState == object) m_depthState = nullptr, m_dirty |= DIRTY_DEPTH;
  for (GlRenderTargetView*& v : m_targets) {
    if (v == object) v = nullptr, m_dirty |= DIRTY_FRAMEBUFFER;
  }
  if (m_depthTarget == object) m_depthTarget = nullptr, m_dirty |= DIRTY_FRAMEBUFFER;
}

// Removes a name from the cached framebuffers, the unit record and the attachments of the copy
// framebuffers. GL may give a deleted name to a new texture, and a stale record would then make
// binding the new one look redundant.
void GlContext::forgetTextureName(GLuint id) {
  // GL unbinds a deleted texture from this context's units; framebuffers that hold it
  // are deleted with it so a later texture of the same name never meets them.
  for (size_t i = 0; i < m_framebuffers.size();) {
    GlFramebuffer* fb = m_framebuffers[i].get();
    // The id must not be 0. An entry without a depth texture stores 0, so such an id would match
    // it and delete a framebuffer that is still good.
    bool holds = fb->depth == id;
    for (uint32_t c = 0; c < fb->colorCount; ++c) holds = holds || fb->color[c] == id;
    if (!holds) {
      ++i;
      continue;
    }
    // Deleting a bound framebuffer sets that binding back to 0 in GL, so the record has to follow.
    // The cached pointer is dropped too, because the entry is destroyed just below.
    if (m_actual.drawFramebuffer == fb->id) m_actual.drawFramebuffer = 0;
    if (m_actual.readFramebuffer == fb->id) m_actual.readFramebuffer = 0;
    if (m_boundFramebuffer == fb) m_boundFramebuffer = nullptr;
    GLX(glDeleteFramebuffers(1, &fb->id));
    // The next entry moves into position i, so the index is not advanced on this path.
    m_framebuffers.erase(m_framebuffers.begin() + static_cast<std::ptrdiff_t>(i));
    m_dirty |= DIRTY_FRAMEBUFFER;
  }
  for (GLuint u = 0; u < GL_UNITS; ++u) {
    if (m_actual.texture[u] == id) {
      m_actual.texture[u] = 0;
      m_dirtyUnits |= 1u << (u & 31);
    }
  }
  // The copy framebuffers may still have it attached: detach so its memory goes now.
  for (int i = 0; i < 2; ++i) {
    // Both are bound to the read target in turn, which leaves the draw binding alone. Colour and
    // depth-stencil are both detached, since either may be left from an earlier use.
    bindReadFramebuffer(m_copyFramebuffers[i]);
    GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0));
    GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0));
  }
}

// Clears the name from the context's bindings and from what each vertex array remembers.
// DIRTY_INPUT is set even when nothing matched, so the next draw runs the full check in
// applyInput.
void GlContext::forgetBufferName(GLuint id) {
  if (m_actual.arrayBuffer == id) m_actual.arrayBuffer = 0;
  if (m_actual.copyWriteBuffer == id) m_actual.copyWriteBuffer = 0;
  for (uint32_t b = 0; b < GL_UBO_BINDINGS; ++b) {
    if (m_actual.ubo[b] == id) m_actual.ubo[b] = 0, m_dirtyUbos |= 1u << b;
  }
  // A vertex array keeps a deleted buffer alive under a name GL may hand out again: make
  // every array that points at it point afresh.
  for (std::unique_ptr<GlVertexArray>& va : m_device->vertexArrays()) {
    for (uint32_t s = 0; s < GFX_VERTEX_BUFFER_SLOTS; ++s) {
      // No live buffer has the name 0, so the comparison in applyInput fails and the attribute
      // pointers are specified again.
      if (va->pointedBuffer[s] == id) va->pointedBuffer[s] = 0;
    }
    if (va->elementBuffer == id) va->elementBuffer = 0;
  }
  if (m_emptyElementBuffer == id) m_emptyElementBuffer = 0;
  m_dirty |= DIRTY_INPUT;
}

// Without this, a new sampler that receives the same name would look bound already, and
// drawIndexed would skip its glBindSampler.
void GlContext::forgetSamplerName(GLuint id) {
  for (uint32_t s = 0; s < GFX_SAMPLER_SLOTS; ++s) {
    if (m_actual.sampler[s] == id) m_actual.sampler[s] = 0, m_dirtySamplers |= 1u << s;
  }
}

void GlContext::forgetProgramName(GLuint id) {
  // A program in use is only flagged for deletion: stop using it so it really goes.
  if (m_actual.program == id) {
    GLX(glUseProgram(0));
    m_actual.program = 0;
    m_dirty |= DIRTY_PROGRAM;
  }
}

void GlContext::forgetVertexArray(GLuint id) {
  if (m_actual.vertexArray == id) {
    // 0 matches neither a layout's array nor m_emptyVertexArray, so the next applyInput binds an
    // array again.
    m_actual.vertexArray = 0;
    m_dirty |= DIRTY_INPUT;
  }
}

// Binds without comparing, then brings the record into line. DIRTY_INPUT makes the next draw go
// back to the array that its own layout needs.
void GlContext::bindVertexArrayForSetUp(GLuint id) {
  GLX(glBindVertexArray(id));
  m_actual.vertexArray = id;
  m_dirty |= DIRTY_INPUT;
}

// [SECTION] Setters

namespace {

// Turns an interface pointer into the GL class behind it. The static_cast checks nothing at run
// time, so the object must really be a To; the assertion checks only which device it belongs to.
// Null passes through as null.
template <typename To, typename From>
To* own(const GlDevice* device, From* object) {
  PM_ASSERT((!object || object->owner() == device) && "an object of another device was passed to this context");
  return static_cast<To*>(object);
}

} // namespace

void GlContext::omSetRenderTargets(uint32_t count, ClGfxRenderTargetView* const* views, ClGfxDepthStencilView* depth) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  PM_ASSERT(count <= GFX_RENDER_TARGETS && "at most 8 render targets");
  // Keeps m_targetCount within the array whatever the assertion does, since later loops run up to
  // it.
  count = std::min<uint32_t>(count, GFX_RENDER_TARGETS);
  for (uint32_t i = 0; i < GFX_RENDER_TARGETS; ++i) {
    // Slots from count onwards are cleared, so a shorter list leaves none of the earlier targets
    // behind: setting two after four empties slots 2 and 3. A null view inside the list stays as a
    // gap.
    m_targets[i] = i < count && views ? own<GlRenderTargetView>(m_device, views[i]) : nullptr;
  }
  m_targetCount = count;
  m_depthTarget = own<GlDepthStencilView>(m_device, depth);
  m_dirty |= DIRTY_FRAMEBUFFER;
}

void GlContext::rsSetViewports(uint32_t count, const GfxViewport* viewports) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  // Only the first viewport is used, and an empty call keeps the one set before.
  if (count == 0 || !viewports) return;
  m_viewport = viewports[0];
  m_dirty |= DIRTY_VIEWPORT;
}

void GlContext::rsSetScissorRects(uint32_t count, const GfxRect* rects) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  // An empty call does not keep the old rectangle, as it does for viewports, but replaces it with
  // a default GfxRect.
  m_scissor = count && rects ? rects[0] : GfxRect{};
  m_dirty |= DIRTY_SCISSOR;
}

void GlContext::iaSetInputLayout(ClGfxInputLayout* layout) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlInputLayout* l = own<GlInputLayout>(m_device, layout);
  // Recording the same layout again costs nothing; only a change makes the next draw run
  // applyInput.
  if (l != m_layout) m_layout = l, m_dirty |= DIRTY_INPUT;
}

void GlContext::iaSetVertexBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers,
                                   const uint32_t* strides, const uint32_t* offsets) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  // Slots past the end of the table are dropped: starting at the last slot with a count of 3 sets
  // just that one. A null array stands for null buffers, or for strides or offsets of zero, and
  // slots outside the range keep their contents.
  for (uint32_t i = 0; i < count && startSlot + i < GFX_VERTEX_BUFFER_SLOTS; ++i) {
    const uint32_t s = startSlot + i;
    GlBuffer* b = buffers ? own<GlBuffer>(m_device, buffers[i]) : nullptr;
    const uint32_t stride = strides ? strides[i] : 0;
    const uint32_t offset = offsets ? offsets[i] : 0;
    // Stride and offset are part of the attribute pointers, so a change in either matters as much
    // as another buffer.
    if (b != m_vertexBuffers[s] || stride != m_strides[s] || offset != m_offsets[s]) {
      m_vertexBuffers[s] = b;
      m_strides[s] = stride;
      m_offsets[s] = offset;
      m_dirty |= DIRTY_INPUT;
    }
  }
}

void GlContext::iaSetIndexBuffer(ClGfxBuffer* buffer, uint32_t format, uint32_t offset) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlBuffer* b = own<GlBuffer>(m_device, buffer);
  if (format == GFX_FORMAT_R16_UINT) {
    m_indexType = GL_UNSIGNED_SHORT;
    m_indexSize = 2;
  } else {
    PM_ASSERT((!b || format == GFX_FORMAT_R32_UINT) && "index format is R16_UINT or R32_UINT");
    m_indexType = GL_UNSIGNED_INT;
    m_indexSize = 4;
    if (format != GFX_FORMAT_R32_UINT) b = nullptr; // draws skip until a usable buffer is set
  }
  // Only the buffer itself is part of the vertex array. Type, size and offset are read afresh by
  // each drawIndexed, so changing them alone needs no new input set-up.
  if (b != m_indexBuffer) m_dirty |= DIRTY_INPUT;
  m_indexBuffer = b;
  m_indexOffset = offset;
}

void GlContext::iaSetPrimitiveTopology(uint32_t topology) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  // Any value is accepted here; drawIndexed returns without drawing unless it is the triangle
  // list.
  m_topology = topology;
}

void GlContext::setProgram(ClGfxProgram* program) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlProgram* p = own<GlProgram>(m_device, program);
  if (p != m_program) m_program = p, m_dirty |= DIRTY_PROGRAM;
}

void GlContext::vsSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  for (uint32_t i = 0; i < count && startSlot + i < GFX_CONSTANT_BUFFER_SLOTS; ++i) {
    const uint32_t binding = startSlot + i;
    GlBuffer* b = buffers ? own<GlBuffer>(m_device, buffers[i]) : nullptr;
    if (b != m_constantBuffers[binding]) m_constantBuffers[binding] = b, m_dirtyUbos |= 1u << binding;
  }
}

void GlContext::psSetConstantBuffers(uint32_t startSlot, uint32_t count, ClGfxBuffer* const* buffers) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  for (uint32_t i = 0; i < count && startSlot + i < GFX_CONSTANT_BUFFER_SLOTS; ++i) {
    // Both stages share m_constantBuffers, with vertex slots counted from 0 and pixel slots from
    // this base. The ranges stay apart only while the base is at least GFX_CONSTANT_BUFFER_SLOTS.
    const uint32_t binding = GL_PIXEL_UBO_BASE + startSlot + i;
    GlBuffer* b = buffers ? own<GlBuffer>(m_device, buffers[i]) : nullptr;
    if (b != m_constantBuffers[binding]) m_constantBuffers[binding] = b, m_dirtyUbos |= 1u << binding;
  }
}

void GlContext::vsSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  for (uint32_t i = 0; i < count && startSlot + i < GFX_SHADER_RESOURCE_SLOTS; ++i) {
    // Texture units are shared between the stages in the same way, each stage having its own base.
    // The mask has 32 bits, so the unit must stay below 32.
    const uint32_t unit = GL_VERTEX_UNIT_BASE + startSlot + i;
    GlShaderResourceView* v = views ? own<GlShaderResourceView>(m_device, views[i]) : nullptr;
    if (v != m_views[unit]) m_views[unit] = v, m_dirtyUnits |= 1u << unit;
  }
}

void GlContext::psSetShaderResources(uint32_t startSlot, uint32_t count, ClGfxShaderResourceView* const* views) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  for (uint32_t i = 0; i < count && startSlot + i < GFX_SHADER_RESOURCE_SLOTS; ++i) {
    const uint32_t unit = GL_PIXEL_UNIT_BASE + startSlot + i;
    GlShaderResourceView* v = views ? own<GlShaderResourceView>(m_device, views[i]) : nullptr;
    if (v != m_views[unit]) m_views[unit] = v, m_dirtyUnits |= 1u << unit;
  }
}

void GlContext::psSetSamplers(uint32_t startSlot, uint32_t count, ClGfxSamplerState* const* samplers) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  for (uint32_t i = 0; i < count && startSlot + i < GFX_SAMPLER_SLOTS; ++i) {
    // Sampler slot s goes to texture unit s as it stands; no base is added as there is for the
    // views.
    const uint32_t s = startSlot + i;
    GlSamplerState* st = samplers ? own<GlSamplerState>(m_device, samplers[i]) : nullptr;
    if (st != m_samplers[s]) m_samplers[s] = st, m_dirtySamplers |= 1u << s;
  }
}

void GlContext::omSetBlendState(ClGfxBlendState* state, const float factor[4], uint32_t sampleMask) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  m_blend = own<GlBlendState>(m_device, state);
  // A null factor means opaque white, as in D3D. The four floats are copied, so the caller's array
  // may go away after the call.
  std::memcpy(m_blendFactor, factor ? factor : kOpaqueWhite, sizeof m_blendFactor);
  m_sampleMask = sampleMask;
  // Marked even for the same state object, because factor and sample mask can change on their own.
  // applyBlend then finds out which calls are needed.
  m_dirty |= DIRTY_BLEND;
}

void GlContext::rsSetState(ClGfxRasterizerState* state) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  m_raster = own<GlRasterizerState>(m_device, state);
  m_dirty |= DIRTY_RASTER;
}

void GlContext::omSetDepthStencilState(ClGfxDepthStencilState* state, uint32_t stencilRef) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  m_depthState = own<GlDepthStencilState>(m_device, state);
  m_stencilRef = stencilRef;
  // The pointer is kept, not the values behind it. drawIndexed reads them when it applies the
  // group, and forget clears the pointer.
  m_dirty |= DIRTY_DEPTH;
}

// [SECTION] GL state

void GlContext::bindDrawFramebuffer(GLuint id) {
  // In these bind helpers the comma keeps the GL call and the record under the same condition. A
  // bind made elsewhere without updating m_actual would lead a later one to be skipped wrongly.
  if (m_actual.drawFramebuffer != id) GLX(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id)), m_actual.drawFramebuffer = id;
}

void GlContext::bindReadFramebuffer(GLuint id) {
  if (m_actual.readFramebuffer != id) GLX(glBindFramebuffer(GL_READ_FRAMEBUFFER, id)), m_actual.readFramebuffer = id;
}

void GlContext::bindArrayBuffer(GLuint id) {
  if (m_actual.arrayBuffer != id) GLX(glBindBuffer(GL_ARRAY_BUFFER, id)), m_actual.arrayBuffer = id;
}

void GlContext::bindCopyWriteBuffer(GLuint id) {
  if (m_actual.copyWriteBuffer != id) GLX(glBindBuffer(GL_COPY_WRITE_BUFFER, id)), m_actual.copyWriteBuffer = id;
}

void GlContext::activeUnit(GLuint unit) {
  if (m_actual.activeUnit != unit) GLX(glActiveTexture(GL_TEXTURE0 + unit)), m_actual.activeUnit = unit;
}

void GlContext::bindUnit(GLuint unit, GLuint texture) {
  // Returning here leaves the active unit as it was, which is enough for a draw: it needs the
  // binding, not the selection.
  if (m_actual.texture[unit] == texture) return;
  activeUnit(unit);
  GLX(glBindTexture(GL_TEXTURE_2D, texture));
  m_actual.texture[unit] = texture;
}

void GlContext::bindScratchTexture(GLuint id) {
  // The unit is selected even when the texture is already bound to it, because the upload or read
  // that follows acts on the active unit.
  activeUnit(GL_SCRATCH_UNIT);
  if (m_actual.texture[GL_SCRATCH_UNIT] != id) {
    GLX(glBindTexture(GL_TEXTURE_2D, id));
    m_actual.texture[GL_SCRATCH_UNIT] = id;
  }
}

// Clears and blits are clipped by the scissor test, so they switch it off through here. The record
// then differs from the wanted rasterizer state, and DIRTY_RASTER makes the next draw put it back.
void GlContext::setScissorTest(bool on) {
  if ((m_actual.raster.scissor != 0) == on) return;
  GLX(on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST));
  m_actual.raster.scissor = on ? 1 : 0;
  m_dirty |= DIRTY_RASTER;
}

// A colour clear obeys the channel masks. The non-indexed call opens all targets at once, so the
// record of each is opened too, and DIRTY_BLEND restores the wanted masks at the next draw.
void GlContext::setColorMaskAll() {
  bool all = true;
  for (const GlBlendTarget& t : m_actual.blend.target) all = all && t.mask == 0xF;
  if (all) return;
  GLX(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  for (GlBlendTarget& t : m_actual.blend.target) t.mask = 0xF;
  m_dirty |= DIRTY_BLEND;
}

// Same pattern for depth writes: a depth clear has no effect while they are masked, and the next
// draw restores what the depth state asks for.
void GlContext::setDepthMask(bool on) {
  if ((m_actual.depth.depthMask != 0) == on) return;
  GLX(glDepthMask(on ? GL_TRUE : GL_FALSE));
  m_actual.depth.depthMask = on ? 1 : 0;
  m_dirty |= DIRTY_DEPTH;
}

void GlContext::applyBlend(const GlBlendValues& v) {
  GlBlendValues& a = m_actual.blend;
  if (a.alphaToCoverage != v.alphaToCoverage) {
    GLX(v.alphaToCoverage ? glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE) : glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE));
    a.alphaToCoverage = v.alphaToCoverage;
  }
  // A device without indexed blending also takes this path, and then target 0 decides for all
  // targets, even if the state describes them separately.
  if (!v.independent || !m_device->hasIndexedBlend()) {
    // One description for every target: the non-indexed calls set all of them.
    const GlBlendTarget& t = v.target[0];
    // The recorded targets can differ from one another after an independent state, so each is
    // compared with the wanted one. A single mismatch is enough to send the shared call: if only
    // target 3 was blending, one glDisable settles all of them.
    bool enable = false, funcs = false, ops = false, mask = false;
    for (const GlBlendTarget& c : a.target) {
      enable = enable || c.enable != t.enable;
      funcs = funcs || c.srcRgb != t.srcRgb || c.dstRgb != t.dstRgb || c.srcAlpha != t.srcAlpha || c.dstAlpha != t.dstAlpha;
      ops = ops || c.opRgb != t.opRgb || c.opAlpha != t.opAlpha;
      mask = mask || c.mask != t.mask;
    }
    if (enable) GLX(t.enable ? glEnable(GL_BLEND) : glDisable(GL_BLEND));
    if (funcs) GLX(glBlendFuncSeparate(t.srcRgb, t.dstRgb, t.srcAlpha, t.dstAlpha));
    if (ops) GLX(glBlendEquationSeparate(t.opRgb, t.opAlpha));
    // Bits 0 to 3 stand for red, green, blue and alpha, so a mask of 0x7 writes colour and leaves
    // alpha alone.
    if (mask) GLX(glColorMask(t.mask & 1, (t.mask >> 1) & 1, (t.mask >> 2) & 1, (t.mask >> 3) & 1));
    for (GlBlendTarget& c : a.target) c = t;
  } else {
    for (GLuint i = 0; i < GFX_RENDER_TARGETS; ++i) {
      const GlBlendTarget& t = v.target[i];
      GlBlendTarget& c = a.target[i];
      if (c == t) continue;
      if (c.enable != t.enable) GLX(t.enable ? glEnablei(GL_BLEND, i) : glDisablei(GL_BLEND, i));
      if (c.srcRgb != t.srcRgb || c.dstRgb != t.dstRgb || c.srcAlpha != t.srcAlpha || c.dstAlpha != t.dstAlpha)
        GLX(glBlendFuncSeparatei(i, t.srcRgb, t.dstRgb, t.srcAlpha, t.dstAlpha));
      if (c.opRgb != t.opRgb || c.opAlpha != t.opAlpha) GLX(glBlendEquationSeparatei(i, t.opRgb, t.opAlpha));
      if (c.mask != t.mask) GLX(glColorMaski(i, t.mask & 1, (t.mask >> 1) & 1, (t.mask >> 2) & 1, (t.mask >> 3) & 1));
      c = t;
    }
  }
  a.independent = v.independent;
  if (std::memcmp(m_actual.blendFactor, m_blendFactor, sizeof m_blendFactor) != 0) {
    GLX(glBlendColor(m_blendFactor[0], m_blendFactor[1], m_blendFactor[2], m_blendFactor[3]));
    std::memcpy(m_actual.blendFactor, m_blendFactor, sizeof m_blendFactor);
  }
  // All ones is treated as the mask switched off. Going from all ones to 0x1 enables it and sets
  // the word, 0x1 to 0x3 only sets the word, and a return to all ones only disables it.
  if (m_actual.sampleMask != m_sampleMask) {
    if (m_sampleMask == 0xFFFFFFFFu) {
      GLX(glDisable(GL_SAMPLE_MASK));
    } else {
      if (m_actual.sampleMask == 0xFFFFFFFFu) GLX(glEnable(GL_SAMPLE_MASK));
      GLX(glSampleMaski(0, m_sampleMask));
    }
    m_actual.sampleMask = m_sampleMask;
  }
}

void GlContext::applyRaster(const GlRasterValues& v) {
  GlRasterValues& a = m_actual.raster;
  if (a == v) return;
  if (a.polygonMode != v.polygonMode) GLX(glPolygonMode(GL_FRONT_AND_BACK, v.polygonMode));
  if (a.cull != v.cull) GLX(v.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE));
  if (a.cullFace != v.cullFace) GLX(glCullFace(v.cullFace));
  if (a.frontFace != v.frontFace) GLX(glFrontFace(v.frontFace));
  if (a.offset != v.offset) {
    // Fill and line offsets are switched together, so a wireframe gets the same depth offset as
    // the solid picture.
    GLX(v.offset ? glEnable(GL_POLYGON_OFFSET_FILL) : glDisable(GL_POLYGON_OFFSET_FILL));
    GLX(v.offset ? glEnable(GL_POLYGON_OFFSET_LINE) : glDisable(GL_POLYGON_OFFSET_LINE));
  }
  if (a.offsetFactor != v.offsetFactor || a.offsetUnits != v.offsetUnits) GLX(glPolygonOffset(v.offsetFactor, v.offsetUnits));
  if (a.depthClamp != v.depthClamp) GLX(v.depthClamp ? glEnable(GL_DEPTH_CLAMP) : glDisable(GL_DEPTH_CLAMP));
  if (a.scissor != v.scissor) GLX(v.scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST));
  a = v;
}

void GlContext::applyDepth(const GlDepthValues& v, int32_t stencilRef) {
  GlDepthValues& a = m_actual.depth;
  // The stencil reference is not part of GlDepthValues, so equal values alone are not enough to
  // leave early.
  if (a == v && m_actual.stencilRef == stencilRef) return;
  if (a.depthTest != v.depthTest) GLX(v.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST));
  if (a.depthMask != v.depthMask) GLX(glDepthMask(v.depthMask ? GL_TRUE : GL_FALSE));
  if (a.depthFunc != v.depthFunc) GLX(glDepthFunc(v.depthFunc));
  if (a.stencilTest != v.stencilTest) GLX(v.stencilTest ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST));
  // One GL call takes function, reference and read mask together. A change of reference or read
  // mask therefore resends both faces, while a changed function resends only its own face.
  const bool funcsChanged = a.readMask != v.readMask || m_actual.stencilRef != stencilRef;
  if (funcsChanged || a.front.func != v.front.func) GLX(glStencilFuncSeparate(GL_FRONT, v.front.func, stencilRef, v.readMask));
  if (funcsChanged || a.back.func != v.back.func) GLX(glStencilFuncSeparate(GL_BACK, v.back.func, stencilRef, v.readMask));
  if (a.front.stencilFail != v.front.stencilFail || a.front.depthFail != v.front.depthFail || a.front.pass != v.front.pass)
    GLX(glStencilOpSeparate(GL_FRONT, v.front.stencilFail, v.front.depthFail, v.front.pass));
  if (a.back.stencilFail != v.back.stencilFail || a.back.depthFail != v.back.depthFail || a.back.pass != v.back.pass)
    GLX(glStencilOpSeparate(GL_BACK, v.back.stencilFail, v.back.depthFail, v.back.pass));
  // The write mask is shared: glStencilMask sets it for front and back together.
  if (a.writeMask != v.writeMask) GLX(glStencilMask(v.writeMask));
  a = v;
  m_actual.stencilRef = stencilRef;
}

// [SECTION] Draw

GlFramebuffer* GlContext::framebufferFor(uint32_t count, GlTexture* const* color, const uint32_t* colorMips,
                                         GlTexture* depth, uint32_t depthMip) {
  // Returns the cached framebuffer for exactly these texture names and mips, or builds one. Mips
  // are compared only where a texture is attached, since an empty slot has none that counts. With
  // a count of 0 the colour arrays may be null, as in clearDepthStencilView.
  const GLuint depthId = depth ? depth->id : 0;
  for (std::unique_ptr<GlFramebuffer>& fb : m_framebuffers) {
    if (fb->colorCount != count || fb->depth != depthId || (depthId && fb->depthMip != depthMip)) continue;
    bool same = true;
    for (uint32_t i = 0; i < count && same; ++i) {
      const GLuint id = color[i] ? color[i]->id : 0;
      same = fb->color[i] == id && (!id || fb->colorMip[i] == colorMips[i]);
    }
    if (same) return fb.get();
  }
  // A long-lived cache of combinations: beyond 128 the oldest unbound one goes.
  if (m_framebuffers.size() >= 128) {
    // New entries go to the end, so the search from the front meets the oldest first, and one
    // entry at most is removed per call. The bound one is passed over because m_boundFramebuffer
    // is kept from draw to draw and would dangle.
    for (size_t i = 0; i < m_framebuffers.size(); ++i) {
      GlFramebuffer* old = m_framebuffers[i].get();
      if (old == m_boundFramebuffer) continue;
      if (m_actual.drawFramebuffer == old->id) m_actual.drawFramebuffer = 0;
      GLX(glDeleteFramebuffers(1, &old->id));
      m_framebuffers.erase(m_framebuffers.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  auto fb = std::make_unique<GlFramebuffer>();
  GLX(glGenFramebuffers(1, &fb->id));
  // Attaching, choosing draw buffers and checking completeness all act on the bound draw
  // framebuffer, so the new one is bound first.
  bindDrawFramebuffer(fb->id);
  GLenum buffers[GFX_RENDER_TARGETS] = {};
  fb->colorCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    fb->color[i] = color[i] ? color[i]->id : 0;
    fb->colorMip[i] = color[i] ? colorMips[i] : 0;
    // A gap keeps its place, so output i of the shader still reaches target i: textures A, none, B
    // give attachment 0, GL_NONE and attachment 2.
    buffers[i] = fb->color[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (fb->color[i])
      GLX(glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, fb->color[i],
                                 static_cast<GLint>(fb->colorMip[i])));
  }
  if (count) {
    GLX(glDrawBuffers(static_cast<GLsizei>(count), buffers));
  } else {
    // A new framebuffer starts with colour attachment 0 as its draw buffer, but this one has depth
    // only.
    GLX(glDrawBuffer(GL_NONE));
  }
  if (depth) {
    fb->depth = depth->id;
    fb->depthMip = depthMip;
    fb->depthAttachment = depth->format->depth == GFX_DEPTH_24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    GLX(glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, fb->depthAttachment, GL_TEXTURE_2D, fb->depth, static_cast<GLint>(depthMip)));
  }
  // An incomplete framebuffer is cached as well, so the message is not repeated at every lookup.
  // Callers have to test complete before using the result.
  fb->complete = GLX(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
  if (!fb->complete) gfxDebugLine("gfx: a render-target combination is not complete; draws into it are skipped");
  m_dirty |= DIRTY_FRAMEBUFFER;
  // The vector holds pointers, so the returned address survives when it grows. It ends when this
  // entry is evicted or one of its textures is forgotten.
  m_framebuffers.push_back(std::move(fb));
  return m_framebuffers.back().get();
}

bool GlContext::applyFramebuffer() {
  GlTexture* color[GFX_RENDER_TARGETS] = {};
  uint32_t mips[GFX_RENDER_TARGETS] = {};
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_targetCount; ++i) {
    if (m_targets[i]) {
      color[i] = static_cast<GlTexture*>(m_targets[i]->texture());
      mips[i] = m_targets[i]->desc().mipSlice;
    }
    // Counted for empty slots too, so the list given to framebufferFor keeps each target at its
    // own index.
    count = i + 1;
  }
  GlTexture* depth = m_depthTarget ? static_cast<GlTexture*>(m_depthTarget->texture()) : nullptr;
  const uint32_t depthMip = m_depthTarget ? m_depthTarget->desc().mipSlice : 0;
  bool any = depth != nullptr;
  for (uint32_t i = 0; i < count; ++i) any = any || color[i];
  if (!any) {
    // With no target at all there is nothing to draw into; the null pointer makes drawIndexed
    // return early.
    m_boundFramebuffer = nullptr;
    return false;
  }
  GlFramebuffer* fb = framebufferFor(count, color, mips, depth, depthMip);
  // Stored before the completeness test. drawIndexed ignores this method's result and looks at the
  // pointer and its complete flag instead.
  m_boundFramebuffer = fb;
  if (!fb->complete) return false;
  bindDrawFramebuffer(fb->id);
  return true;
}

// Binds the vertex array of the layout, repoints the slots that changed and binds the index
// buffer. The flag is cleared first and the verdict kept in m_inputOk, so a set-up that failed is
// not tried again until something marks the input group.
bool GlContext::applyInput() {
  m_dirty &= ~DIRTY_INPUT;
  m_inputOk = false;
  GlVertexArray* va = m_layout ? m_layout->vertexArray : nullptr;
  if (!m_indexBuffer || !m_indexBuffer->id) return false;
  // Without a layout only a program that reads no vertex inputs can be drawn, and it then uses the
  // empty array.
  if (!va && m_program && !m_program->reflection().inputs.empty()) return false;
  const GLuint vaoId = va ? va->id : m_emptyVertexArray;
  if (m_actual.vertexArray != vaoId) GLX(glBindVertexArray(vaoId)), m_actual.vertexArray = vaoId;
  if (va) {
    for (uint32_t s = 0; s < GFX_VERTEX_BUFFER_SLOTS; ++s) {
      // Only slots the layout reads are visited: a mask of binary 101 covers slots 0 and 2, and an
      // unset buffer in slot 1 does no harm.
      if (!(va->match.slotMask & (1u << s))) continue;
      GlBuffer* vb = m_vertexBuffers[s];
      if (!vb || !vb->id) return false;
      // The pointers live in the vertex array, so a layout that returns with the same buffers
      // needs no calls even if others were drawn in between.
      if (va->pointedBuffer[s] == vb->id && va->pointedStride[s] == m_strides[s] && va->pointedOffset[s] == m_offsets[s])
        continue;
      // glVertexAttribPointer takes its buffer from GL_ARRAY_BUFFER at the moment of the call, so
      // this bind has to come first.
      bindArrayBuffer(vb->id);
      for (uint32_t i = 0; i < va->match.count; ++i) {
        const GfxLayoutAttribute& at = va->match.attributes[i];
        if (at.slot != s) continue;
        // With a buffer bound, GL reads this argument as a byte offset. A slot offset of 256 and
        // an attribute offset of 12 give 268.
        const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(m_offsets[s] + at.offset));
        const GfxVertexFormatInfo* f = at.format;
        if (f->componentType == GFX_COMPONENT_FLOAT32) {
          GLX(glVertexAttribPointer(at.location, static_cast<GLint>(f->glSize), f->glType, f->normalized ? GL_TRUE : GL_FALSE,
                                    static_cast<GLsizei>(m_strides[s]), pointer));
        } else {
          GLX(glVertexAttribIPointer(at.location, static_cast<GLint>(f->glSize), f->glType, static_cast<GLsizei>(m_strides[s]),
                                     pointer));
        }
      }
      va->pointedBuffer[s] = vb->id;
      va->pointedStride[s] = m_strides[s];
      va->pointedOffset[s] = m_offsets[s];
    }
  }
  // The element buffer binding is stored in the vertex array, so it is remembered per array and
  // not in m_actual. The array must already be bound when it is compared and set.
  GLuint& element = va ? va->elementBuffer : m_emptyElementBuffer;
  if (element != m_indexBuffer->id) {
    GLX(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer->id));
    element = m_indexBuffer->id;
  }
  m_inputOk = true;
  return true;
}

// Any CPU copy of a target is out of date once the GPU has drawn into it. Clearing the flag stops
// copyResource from using those bytes in place of the real contents.
void GlContext::markDrawnInto() {
  for (uint32_t i = 0; i < m_targetCount; ++i) {
    if (m_targets[i]) static_cast<GlTexture*>(m_targets[i]->texture())->cpuValid = false;
  }
  if (m_depthTarget) static_cast<GlTexture*>(m_depthTarget->texture())->cpuValid = false;
}

// Brings GL up to the recorded state group by group, then draws. An early return leaves the groups
// not yet reached marked, so a later draw catches up. Framebuffer and input come first because
// they decide whether anything can be drawn.
void GlContext::drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  if (m_topology != GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST || !m_program || indexCount == 0) return;
  if (m_dirty & DIRTY_FRAMEBUFFER) {
    applyFramebuffer();
    m_dirty &= ~DIRTY_FRAMEBUFFER;
  }
  if (!m_boundFramebuffer || !m_boundFramebuffer->complete) return;
  bindDrawFramebuffer(m_boundFramebuffer->id);
  // When the input group is clean, the verdict of the last applyInput still holds.
  if ((m_dirty & DIRTY_INPUT) ? !applyInput() : !m_inputOk) return;
  if (m_actual.program != m_program->id) GLX(glUseProgram(m_program->id)), m_actual.program = m_program->id;
  if (m_dirty & DIRTY_BLEND) applyBlend(m_blend ? m_blend->values : kDefaultBlend);
  if (m_dirty & DIRTY_RASTER) applyRaster(m_raster ? m_raster->values : kDefaultRaster);
  if (m_dirty & DIRTY_DEPTH) applyDepth(m_depthState ? m_depthState->values : kDefaultDepth, static_cast<int32_t>(m_stencilRef));
  if (m_dirty & DIRTY_VIEWPORT) {
    // The casts drop the fraction, so a width of 640.9 becomes 640.
    const int32_t v[4] = {static_cast<int32_t>(m_viewport.topLeftX), static_cast<int32_t>(m_viewport.topLeftY),
                          static_cast<int32_t>(m_viewport.width), static_cast<int32_t>(m_viewport.height)};
    if (std::memcmp(v, m_actual.viewport, sizeof v) != 0) {
      GLX(glViewport(v[0], v[1], v[2], v[3]));
      std::memcpy(m_actual.viewport, v, sizeof v);
    }
    if (m_actual.depthRange[0] != m_viewport.minDepth || m_actual.depthRange[1] != m_viewport.maxDepth) {
      GLX(glDepthRange(m_viewport.minDepth, m_viewport.maxDepth));
      m_actual.depthRange[0] = m_viewport.minDepth;
      m_actual.depthRange[1] = m_viewport.maxDepth;
    }
  }
  if (m_dirty & DIRTY_SCISSOR) {
    // Turns edges into origin and size: left 10 and right 50 give a width of 40. Reversed edges
    // give 0, because glScissor rejects negative sizes.
    const int32_t s[4] = {m_scissor.left, m_scissor.top, std::max(0, m_scissor.right - m_scissor.left),
                          std::max(0, m_scissor.bottom - m_scissor.top)};
    if (std::memcmp(s, m_actual.scissor, sizeof s) != 0) {
      GLX(glScissor(s[0], s[1], s[2], s[3]));
      std::memcpy(m_actual.scissor, s, sizeof s);
    }
  }
  // All other groups are settled by now. Input is left out because applyInput clears its own bit.
  m_dirty &= DIRTY_INPUT;
  // Visits just the marked units: ctz gives the lowest set bit and units & (units - 1) removes it,
  // so binary 1010 handles unit 1, then unit 3. Samplers and constant buffers below are walked the
  // same way.
  for (uint32_t units = m_dirtyUnits; units; units &= units - 1) {
    const uint32_t u = static_cast<uint32_t>(__builtin_ctz(units));
    GlShaderResourceView* v = m_views[u];
    bindUnit(u, v ? static_cast<GlTexture*>(v->texture())->id : 0);
  }
  m_dirtyUnits = 0;
  for (uint32_t samplers = m_dirtySamplers; samplers; samplers &= samplers - 1) {
    const uint32_t s = static_cast<uint32_t>(__builtin_ctz(samplers));
    const GLuint id = m_samplers[s] ? m_samplers[s]->id : 0;
    if (m_actual.sampler[s] != id) GLX(glBindSampler(s, id)), m_actual.sampler[s] = id;
  }
  m_dirtySamplers = 0;
  for (uint32_t ubos = m_dirtyUbos; ubos; ubos &= ubos - 1) {
    const uint32_t b = static_cast<uint32_t>(__builtin_ctz(ubos));
    const GLuint id = m_constantBuffers[b] ? m_constantBuffers[b]->id : 0;
    if (m_actual.ubo[b] != id) GLX(glBindBufferBase(GL_UNIFORM_BUFFER, b, id)), m_actual.ubo[b] = id;
  }
  m_dirtyUbos = 0;
  // The start is a byte position in the index buffer: offset 64 with start index 6 and 16-bit
  // indices gives 64 + 6 * 2 = 76. The cast comes before the multiplication so the product is
  // formed in pointer width.
  const uintptr_t first = m_indexOffset + static_cast<uintptr_t>(startIndex) * m_indexSize;
  GLX(glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indexCount), m_indexType,
                               reinterpret_cast<const void*>(first), baseVertex));
  markDrawnInto();
}

void GlContext::flush() {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GLX(glFlush());
}

// [SECTION] Clears

void GlContext::clearRenderTargetView(ClGfxRenderTargetView* view, const float rgba[4]) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlRenderTargetView* v = own<GlRenderTargetView>(m_device, view);
  if (!v || !rgba) return;
  GlTexture* t = static_cast<GlTexture*>(v->texture());
  const uint32_t mip = v->desc().mipSlice;
  // The view gets a framebuffer of its own, in which it is always draw buffer 0. The recorded
  // targets stay as they are, and DIRTY_FRAMEBUFFER brings them back at the next draw.
  GlFramebuffer* fb = framebufferFor(1, &t, &mip, nullptr, 0);
  if (!fb->complete) return;
  bindDrawFramebuffer(fb->id);
  m_dirty |= DIRTY_FRAMEBUFFER;
  // The clear below is limited by scissor and channel masks, so both are opened first to reach the
  // whole mip. They go through the record, and the next draw restores them.
  setScissorTest(false);
  setColorMaskAll();
  GLX(glClearBufferfv(GL_COLOR, 0, rgba));
  t->cpuValid = false;
}

void GlContext::clearDepthStencilView(ClGfxDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlDepthStencilView* v = own<GlDepthStencilView>(m_device, view);
  if (!v || !(clearFlags & (GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL))) return;
  GlTexture* t = static_cast<GlTexture*>(v->texture());
  // A count of 0 gives a framebuffer with the depth texture alone.
  GlFramebuffer* fb = framebufferFor(0, nullptr, nullptr, t, v->desc().mipSlice);
  if (!fb->complete) return;
  bindDrawFramebuffer(fb->id);
  m_dirty |= DIRTY_FRAMEBUFFER;
  setScissorTest(false);
  const bool hasStencil = t->format->depth == GFX_DEPTH_24S8;
  const bool clearDepth = (clearFlags & GFX_CLEAR_DEPTH) != 0;
  // A stencil request on a format without stencil is dropped; if it was the only one, no clear is
  // issued.
  const bool clearStencil = hasStencil && (clearFlags & GFX_CLEAR_STENCIL);
  if (clearDepth) setDepthMask(true);
  // The clear obeys the stencil write mask: with 0x0F the upper four bits would keep their old
  // values.
  if (clearStencil && m_actual.depth.writeMask != 0xFF) {
    GLX(glStencilMask(0xFF));
    m_actual.depth.writeMask = 0xFF;
    m_dirty |= DIRTY_DEPTH;
  }
  if (clearDepth && clearStencil) {
    // Clears depth and stencil in one call; the branches below touch one part and leave the other
    // as it was.
    GLX(glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil));
  } else if (clearDepth) {
    GLX(glClearBufferfv(GL_DEPTH, 0, &depth));
  } else if (clearStencil) {
    const GLint s = stencil;
    GLX(glClearBufferiv(GL_STENCIL, 0, &s));
  }
  t->cpuValid = false;
}

// [SECTION] Memory

void GlContext::uploadTexture(GlTexture* t, uint32_t mip, const void* bytes, uint32_t rowPitch, bool allocate) {
  bindScratchTexture(t->id);
  // GL wants the row length in pixels: a pitch of 1040 bytes at 4 bytes per pixel gives 260. The
  // pitch must be a whole number of pixels, since the division drops any rest. 0 lets GL use the
  // width of the mip.
  const int32_t rowLength = bytes && rowPitch ? static_cast<int32_t>(rowPitch / t->format->bytesPerPixel) : 0;
  if (m_actual.unpackRowLength != rowLength) {
    GLX(glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength));
    m_actual.unpackRowLength = rowLength;
  }
  const GLsizei w = static_cast<GLsizei>(t->mipWidth(mip)), h = static_cast<GLsizei>(t->mipHeight(mip));
  // Allocating defines the mip's storage, and bytes may then be null to leave it unfilled. The
  // other path writes into storage that must already exist and needs real bytes.
  if (allocate) {
    GLX(glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), static_cast<GLint>(t->format->glInternalFormat), w, h, 0,
                     t->format->glFormat, t->format->glType, bytes));
  } else {
    GLX(glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), 0, 0, w, h, t->format->glFormat, t->format->glType, bytes));
  }
}

// The caller must provide room for the whole mip in the given format and type. The call waits
// until the GPU has finished writing the texture.
void GlContext::readTextureGpu(GlTexture* t, uint32_t mip, void* out, GLenum format, GLenum type) {
  bindScratchTexture(t->id);
  GLX(glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(mip), format, type, out));
}

// Hands out CPU memory and makes no GL call; the bytes reach GL in unmap or unmapWritten. A
// refusal returns 0 with *out cleared. The unnamed parameter is ignored.
int32_t GlContext::map(ClGfxResource* resource, uint32_t subresource, uint32_t mapType, uint32_t,
                       GfxMappedSubresource* out) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  if (out) *out = GfxMappedSubresource{};
  if (!resource || !out) return 0;
  PM_ASSERT(resource->owner() == m_device && "a resource of another device was passed to this context");
  if (resource->resourceKind() == GFX_RESOURCE_BUFFER) {
    GlBuffer* b = static_cast<GlBuffer*>(resource);
    const uint32_t usage = b->desc().usage;
    // A dynamic buffer takes the two write modes, and both return the same shadow memory with its
    // earlier bytes still in it. Other usages take the read and write range, but are refused below
    // if they have no shadow.
    const bool typeOk = usage == GFX_USAGE_DYNAMIC ? (mapType == GFX_MAP_WRITE_DISCARD || mapType == GFX_MAP_WRITE_NO_OVERWRITE)
                                                    : (mapType >= GFX_MAP_READ && mapType <= GFX_MAP_READ_WRITE);
    if (!b->shadow || !typeOk || b->mapped || subresource != 0) {
      gfxDebugLine("gfx: map refused (not a dynamic or staging buffer, a map type it cannot take, or mapped already)");
      return 0;
    }
    b->mapped = true;
    out->data = b->shadow.get();
    out->rowPitch = out->depthPitch = b->desc().byteWidth;
    return 1;
  }
  GlTexture* t = static_cast<GlTexture*>(resource);
  const uint32_t usage = t->desc().usage;
  const bool typeOk = usage == GFX_USAGE_DYNAMIC   ? mapType == GFX_MAP_WRITE_DISCARD
                      : usage == GFX_USAGE_STAGING ? (mapType >= GFX_MAP_READ && mapType <= GFX_MAP_READ_WRITE)
                                                   : false;
  // The range is checked before the shift, which is undefined from 32 on. Each mip has its own
  // bit, so mip 2 (0x4) can be mapped while mip 0 is, but not twice.
  if (!typeOk || subresource >= t->desc().mipLevels || (t->mappedMips & (1u << subresource))) {
    gfxDebugLine("gfx: map refused (not a dynamic or staging texture, a map type it cannot take, or mapped already)");
    return 0;
  }
  t->mappedMips |= 1u << subresource;
  out->data = t->mipBytes(subresource);
  // Rows are packed without padding: a mip 256 pixels wide at 4 bytes each has a pitch of 1024.
  // unmap uploads with the same pitch.
  out->rowPitch = t->mipWidth(subresource) * t->format->bytesPerPixel;
  out->depthPitch = out->rowPitch * t->mipHeight(subresource);
  return 1;
}

void GlContext::unmap(ClGfxResource* resource, uint32_t subresource) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  if (!resource) return;
  if (resource->resourceKind() == GFX_RESOURCE_BUFFER) {
    GlBuffer* b = static_cast<GlBuffer*>(resource);
    if (!b->mapped) return;
    b->mapped = false;
    // A buffer without a GL name lives in its shadow alone, so clearing the flag is all there is
    // to do.
    if (b->id) {
      // Re-specifying the whole store lets the driver hand the draws still reading the old
      // contents their own copy instead of waiting for them.
      bindCopyWriteBuffer(b->id);
      GLX(glBufferData(GL_COPY_WRITE_BUFFER, b->desc().byteWidth, b->shadow.get(), GL_STREAM_DRAW));
    }
    return;
  }
  GlTexture* t = static_cast<GlTexture*>(resource);
  if (subresource >= 32 || !(t->mappedMips & (1u << subresource))) return;
  t->mappedMips &= ~(1u << subresource);
  // Only the mip that was mapped is sent, into storage that already exists.
  if (t->id) uploadTexture(t, subresource, t->mipBytes(subresource), t->mipWidth(subresource) * t->format->bytesPerPixel, false);
}

// For callers that filled only the front of a dynamic buffer, which saves uploading the rest.
// Other buffers go through the plain unmap, and a buffer that is not mapped is left alone.
void GlContext::unmapWritten(ClGfxBuffer* buffer, uint32_t writtenBytes) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlBuffer* b = static_cast<GlBuffer*>(buffer);
  if (!b || !b->mapped) return;
  if (b->desc().usage != GFX_USAGE_DYNAMIC || !b->id) {
    unmap(buffer, 0);
    return;
  }
  b->mapped = false;
  const uint32_t size = b->desc().byteWidth;
  // Capped at the buffer's size: for 4096 bytes, a count of 300 stays 300 and 5000 becomes 4096.
  const uint32_t written = writtenBytes < size ? writtenBytes : size;
  bindCopyWriteBuffer(b->id);
  // New storage (draws still reading the old contents keep theirs), then only the bytes
  // written.
  GLX(glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STREAM_DRAW));
  // Past the written bytes the new store is undefined, though the shadow still holds older data
  // there, so draws must read only the part that was written.
  if (written) GLX(glBufferSubData(GL_COPY_WRITE_BUFFER, 0, written, b->shadow.get()));
}

// Blits every mip through the pair of copy framebuffers. The sizes come from the source alone, so
// both textures must match in size, mip count and format, which copyResource checks before
// calling.
bool GlContext::copyTextureGpu(GlTexture* dst, GlTexture* src) {
  const bool depth = src->format->depth != GFX_DEPTH_NONE;
  const GLenum attachment = !depth ? GL_COLOR_ATTACHMENT0
                            : src->format->depth == GFX_DEPTH_24S8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                   : GL_DEPTH_ATTACHMENT;
  const GLbitfield mask = !depth ? GL_COLOR_BUFFER_BIT
                          : src->format->depth == GFX_DEPTH_24S8 ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)
                                                                 : GL_DEPTH_BUFFER_BIT;
  // A blit is clipped by the scissor test of the draw side, so a scissor left on would cut the
  // copy.
  setScissorTest(false);
  bindReadFramebuffer(m_copyFramebuffers[0]);
  bindDrawFramebuffer(m_copyFramebuffers[1]);
  m_dirty |= DIRTY_FRAMEBUFFER;
  if (!depth) {
    GLX(glReadBuffer(GL_COLOR_ATTACHMENT0));
    GLX(glDrawBuffer(GL_COLOR_ATTACHMENT0));
  } else {
    GLX(glReadBuffer(GL_NONE));
    GLX(glDrawBuffer(GL_NONE));
  }
  for (uint32_t mip = 0; mip < src->desc().mipLevels; ++mip) {
    GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, src->id, static_cast<GLint>(mip)));
    GLX(glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, dst->id, static_cast<GLint>(mip)));
    const GLint w = static_cast<GLint>(src->mipWidth(mip)), h = static_cast<GLint>(src->mipHeight(mip));
    GLX(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST));
  }
  // Detached so that the pair keeps no texture alive and a later copy of another kind starts
  // without leftovers.
  GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0));
  GLX(glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0));
  return true;
}

// Handles three cases: a destination in memory only, a source in memory only, and both on the GPU.
// The CPU copies are kept in step along the way. Buffers that do not fit are skipped silently,
// textures with a debug line.
void GlContext::copyResource(ClGfxResource* destination, ClGfxResource* source) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  if (!destination || !source || destination == source || destination->resourceKind() != source->resourceKind()) return;
  PM_ASSERT(destination->owner() == m_device && source->owner() == m_device && "resources of another device");
  if (source->resourceKind() == GFX_RESOURCE_BUFFER) {
    GlBuffer* dst = static_cast<GlBuffer*>(destination);
    GlBuffer* src = static_cast<GlBuffer*>(source);
    const uint32_t size = src->desc().byteWidth;
    if (dst->desc().byteWidth != size || dst->desc().usage == GFX_USAGE_IMMUTABLE) return;
    // Done first, so what remains below is the GL side and a destination shadow whose source has
    // none.
    if (dst->shadow && src->shadow) std::memcpy(dst->shadow.get(), src->shadow.get(), size);
    if (!dst->id) {
      if (!src->shadow) {
        // This binding point has no entry in m_actual, so it is bound without comparing each time.
        GLX(glBindBuffer(GL_COPY_READ_BUFFER, src->id));
        GLX(glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, dst->shadow.get()));
      }
    } else if (!src->id) {
      bindCopyWriteBuffer(dst->id);
      GLX(glBufferSubData(GL_COPY_WRITE_BUFFER, 0, size, src->shadow.get()));
    } else {
      GLX(glBindBuffer(GL_COPY_READ_BUFFER, src->id));
      bindCopyWriteBuffer(dst->id);
      GLX(glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size));
      // The source is still bound for reading here, so the shadow is filled from it directly.
      if (dst->shadow && !src->shadow) GLX(glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, dst->shadow.get()));
    }
    return;
  }
  GlTexture* dst = static_cast<GlTexture*>(destination);
  GlTexture* src = static_cast<GlTexture*>(source);
  const GfxTexture2DDesc &d = dst->desc(), &s = src->desc();
  // Contents move as raw bytes or by blit, with no conversion, so size, mip count and both format
  // values must agree.
  if (d.width != s.width || d.height != s.height || d.mipLevels != s.mipLevels ||
      dst->format->glInternalFormat != src->format->glInternalFormat || dst->format->glFormat != src->format->glFormat ||
      d.usage == GFX_USAGE_IMMUTABLE) {
    gfxDebugLine("gfx: copyResource refused (descriptions differ, or an immutable destination)");
    return;
  }
  // Bytes of the source that need no read-back: staging and dynamic contents, or what a
  // default texture last received from a staging copy while nothing drew into it since.
  const uint8_t* srcBytes = src->cpu && src->cpuValid ? src->cpu.get() : nullptr;
  if (!dst->id) {
    // Equal descriptions give equal mip chains, so the destination's byte count also fits the
    // source.
    if (srcBytes) {
      std::memcpy(dst->cpu.get(), srcBytes, dst->cpuBytes);
    } else {
      for (uint32_t mip = 0; mip < s.mipLevels; ++mip)
        readTextureGpu(src, mip, dst->mipBytes(mip), src->format->glFormat, src->format->glType);
    }
    return;
  }
  if (!src->id) {
    // The source exists only in memory, so each mip is uploaded with its tight row pitch.
    for (uint32_t mip = 0; mip < s.mipLevels; ++mip)
      uploadTexture(dst, mip, src->mipBytes(mip), src->mipWidth(mip) * src->format->bytesPerPixel, false);
  } else {
    copyTextureGpu(dst, src);
  }
  if (srcBytes) {
    if (!dst->cpu) {
      dst->cpuBytes = gfxChainBytes(d, dst->format->bytesPerPixel, dst->mipOffset);
      // A failed allocation leaves cpu null and cpuValid false. The GPU copy still stands; only
      // the shortcut for later copies out of dst is lost.
      dst->cpu.reset(new (std::nothrow) uint8_t[dst->cpuBytes]);
    }
    if (dst->cpu) std::memcpy(dst->cpu.get(), srcBytes, dst->cpuBytes);
    dst->cpuValid = dst->cpu != nullptr;
  } else if (dst->cpu && d.usage == GFX_USAGE_DYNAMIC) {
    // map hands out this memory, so it is refilled from the GPU result when the source had no
    // usable bytes.
    for (uint32_t mip = 0; mip < d.mipLevels; ++mip)
      readTextureGpu(dst, mip, dst->mipBytes(mip), dst->format->glFormat, dst->format->glType);
  } else {
    // Whatever memory dst has no longer matches what the GPU now holds.
    dst->cpuValid = false;
  }
}

// Returns the top mip as tightly packed RGBA bytes, top row first. Depth formats are refused
// before the vector is touched; a refusal further down leaves it sized and filled with zeros.
int32_t GlContext::readBack(ClGfxTexture2D* texture, std::vector<uint8_t>* rgba) {
  PM_ASSERT(assertOwner() && "GL called from a thread that does not hold the context");
  GlTexture* t = own<GlTexture>(m_device, texture);
  if (!t || !rgba || t->format->depth != GFX_DEPTH_NONE) return 0;
  const uint32_t w = t->desc().width, h = t->desc().height;
  rgba->assign(static_cast<size_t>(w) * h * 4, 0);
  if (!t->id) {
    // The memory path only reorders bytes, so it takes formats with four 8-bit channels. The GPU
    // path below leaves any conversion to glReadPixels.
    if (t->format->bytesPerPixel != 4 || t->format->glType != GL_UNSIGNED_BYTE) return 0;
    const uint8_t* p = t->mipBytes(0);
    const bool bgra = t->format->glFormat == GL_BGRA;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      (*rgba)[4 * i + 0] = p[4 * i + (bgra ? 2 : 0)];
      (*rgba)[4 * i + 1] = p[4 * i + 1];
      (*rgba)[4 * i + 2] = p[4 * i + (bgra ? 0 : 2)];
      (*rgba)[4 * i + 3] = p[4 * i + 3];
    }
    return 1;
  }
  bindReadFramebuffer(m_copyFramebuffers[0]);
  m_dirty |= DIRTY_FRAMEBUFFER;
  GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->id, 0));
  GLX(glReadBuffer(GL_COLOR_ATTACHMENT0));
  // Row 0 of every target is its top row: the rows come out top-down as they are.
  GLX(glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba->data()));
  return 1;
}

void GlContext::blitToWindow(GlTexture* backBuffer, int32_t width, int32_t height) {
  bindReadFramebuffer(m_copyFramebuffers[0]);
  GLX(glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer->id, 0));
  GLX(glReadBuffer(GL_COLOR_ATTACHMENT0));
  // Framebuffer 0 is the window itself, which no entry of the framebuffer cache stands for.
  bindDrawFramebuffer(0);
  m_dirty |= DIRTY_FRAMEBUFFER;
  setScissorTest(false);
  // The destination rectangle below runs from height down to 0: in a window 600 high, row 0 of the
  // picture lands in window row 599, its top. Filtering is linear only when the sizes differ.
  const GLint w = static_cast<GLint>(backBuffer->desc().width), h = static_cast<GLint>(backBuffer->desc().height);
  // The window shows its row 0 at the bottom: turn the picture over on the way.
  GLX(glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                        (w == width && h == height) ? GL_NEAREST : GL_LINEAR));
}

// Reads the front buffer, which holds the picture last shown by a swap. GL delivers its rows from
// the bottom up, so they are read into a second vector and copied out in reverse.
int32_t GlContext::readWindow(int32_t width, int32_t height, std::vector<uint8_t>* rgba) {
  if (!rgba || width <= 0 || height <= 0) return 0;
  bindReadFramebuffer(0);
  GLX(glReadBuffer(GL_FRONT));
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  GLX(glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data()));
  // Sets the window's read buffer back to the back buffer, so later reads from framebuffer 0 do
  // not stay on the front one.
  GLX(glReadBuffer(GL_BACK));
  rgba->resize(rows.size());
  const size_t pitch = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    // With a height of 3, output rows 0, 1 and 2 take rows 2, 1 and 0.
    std::memcpy(rgba->data() + static_cast<size_t>(y) * pitch, rows.data() + static_cast<size_t>(height - 1 - y) * pitch, pitch);
  }
  return 1;
}

// The recording device: every context call (and present) is logged with its kind and
// arguments, then forwarded to another device set (a GL device, or the null device for
// logic tests). Creation calls are forwarded without a log entry; the objects handed out
// are the inner device's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

enum GfxCallKind : uint32_t {
  GFX_CALL_SET_RENDER_TARGETS,   // args: count; objects: view 0, depth view
  GFX_CALL_SET_VIEWPORTS,        // args: count, x, width, height (truncated)
  GFX_CALL_SET_SCISSOR_RECTS,    // args: count, left, top, right
  GFX_CALL_CLEAR_RENDER_TARGET,  // args: r, g, b, a (float bits); objects: view
  GFX_CALL_CLEAR_DEPTH_STENCIL,  // args: flags, depth (float bits), stencil; objects: view
  GFX_CALL_SET_INPUT_LAYOUT,     // objects: layout
  GFX_CALL_SET_VERTEX_BUFFERS,   // args: start slot, count, stride 0, offset 0; objects: buffer 0
  GFX_CALL_SET_INDEX_BUFFER,     // args: format, offset; objects: buffer
  GFX_CALL_SET_PRIMITIVE_TOPOLOGY, // args: topology
  GFX_CALL_SET_PROGRAM,          // objects: program
  GFX_CALL_VS_SET_CONSTANT_BUFFERS, // args: start slot, count; objects: buffer 0
  GFX_CALL_PS_SET_CONSTANT_BUFFERS,
  GFX_CALL_VS_SET_SHADER_RESOURCES, // args: start slot, count; objects: view 0
  GFX_CALL_PS_SET_SHADER_RESOURCES,
  GFX_CALL_PS_SET_SAMPLERS,      // args: start slot, count; objects: sampler 0
  GFX_CALL_SET_BLEND_STATE,      // args: sample mask, factor given (0/1); objects: state
  GFX_CALL_SET_RASTERIZER_STATE, // objects: state
  GFX_CALL_SET_DEPTH_STENCIL_STATE, // args: stencil reference; objects: state
  GFX_CALL_MAP,                  // args: subresource, map type, flags, result; objects: resource
  GFX_CALL_UNMAP,                // args: subresource, written bytes, 1 for unmapWritten; objects: resource
  GFX_CALL_COPY_RESOURCE,        // objects: destination, source
  GFX_CALL_DRAW_INDEXED,         // args: index count, start index, base vertex
  GFX_CALL_FLUSH,
  GFX_CALL_READ_BACK,            // objects: texture
  GFX_CALL_PRESENT,              // args: sync interval, flags
  GFX_CALL_KIND_COUNT
};

struct GfxCall {
  uint32_t kind; // GfxCallKind
  uint32_t args[4];
  const void* objects[2];
};

struct GfxCallLog {
  std::vector<GfxCall> calls;
  void clear() { calls.clear(); }
  // Calls of that kind logged so far.
  size_t count(uint32_t kind) const;
};

// The kind's name ("SetBlendState"), or "?" outside the table.
const char* gfxCallKindName(uint32_t kind);
// One line: the kind's name and its arguments.
std::string gfxCallFormat(const GfxCall& call);

// Wraps inner (which it then owns: gfxDestroy of the recording set destroys both). The log
// belongs to the recording device. 1, or 0 for an empty inner set.
int32_t gfxCreateRecording(const GfxDeviceSet& inner, GfxDeviceSet* set, GfxCallLog** log);

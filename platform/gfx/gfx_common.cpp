// What every backend shares: object references, the debug sink, the format tables, the
// description checks and the matching of input layouts against a program's inputs.
#include <epoxy/gl.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "platform/gfx/gfx_internal.h"
#include "platform/thread.h"

// [SECTION] Objects

uint32_t ClGfxObject::release() {
  // fetch_sub gives the count before the subtraction, hence the - 1: with two references the first
  // call returns 1 and the second returns 0 and destroys. The acquire-release order makes writes
  // other threads did before giving up their reference visible to the thread that runs the
  // destructor.
  const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  // The count comes from the local copy because m_refs may be gone by now.
  return left;
}

// A zeroed set is accepted as well, since deleting a null device does nothing. Zeroing set at the
// end therefore lets the same set be passed twice.
void gfxDestroy(GfxDeviceSet* set) {
  if (!set) return;
  delete set->device;
  *set = GfxDeviceSet{};
}

uint64_t gfxCurrentThreadId() { return platformThreadCurrentId(); }

// [SECTION] Debug

namespace {

void defaultSink(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

// Atomic so that one thread can swap the sink while others log. A line whose sink was loaded just
// before a swap still goes to the previous sink.
std::atomic<GfxDebugSink> g_sink{defaultSink};

} // namespace

// Null is turned into defaultSink before the exchange, so g_sink never holds null and gfxDebugLine
// can call it unchecked. The first call returns defaultSink itself, and passing that back restores
// it.
GfxDebugSink gfxSetDebugSink(GfxDebugSink sink) { return g_sink.exchange(sink ? sink : defaultSink); }

void gfxDebugLine(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf writes at most 1023 characters plus the terminator, so a longer text is cut and not
  // overrun.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // One line each: the driver's logs carry their own newlines.
  for (char* p = line; *p; ++p) {
    if (*p == '\n' || *p == '\r') *p = ' ';
  }
  // Line ends have become blanks by now, so "failed\r\n" first turns into "failed" with two blanks
  // and is then trimmed. The n > 0 test stops the loop on a text of blanks alone, which reaches
  // the sink as an empty line.
  size_t n = std::strlen(line);
  while (n > 0 && line[n - 1] == ' ') line[--n] = 0;
  g_sink.load()(line);
}

// [SECTION] Formats

namespace {

// Columns: format, bytes per pixel, GL internal format, GL transfer format, GL transfer type,
// depth kind. A typeless depth format and its D format share one GL storage; the checks and view
// functions below tell them apart.
constexpr GfxTextureFormatInfo kTextureFormats[] = {
    {GFX_FORMAT_R8G8B8A8_UNORM, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GFX_DEPTH_NONE},
    // sRGB is read as plain UNORM: the art is authored for it.
    {GFX_FORMAT_R8G8B8A8_UNORM_SRGB, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GFX_DEPTH_NONE},
    {GFX_FORMAT_B8G8R8A8_UNORM, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GFX_DEPTH_NONE},
    {GFX_FORMAT_R32G32B32A32_FLOAT, 16, GL_RGBA32F, GL_RGBA, GL_FLOAT, GFX_DEPTH_NONE},
    {GFX_FORMAT_R16G16B16A16_FLOAT, 8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GFX_DEPTH_NONE},
    {GFX_FORMAT_R10G10B10A2_UNORM, 4, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GFX_DEPTH_NONE},
    {GFX_FORMAT_R32_FLOAT, 4, GL_R32F, GL_RED, GL_FLOAT, GFX_DEPTH_NONE},
    {GFX_FORMAT_R32_TYPELESS, 4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GFX_DEPTH_32F},
    {GFX_FORMAT_D32_FLOAT, 4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GFX_DEPTH_32F},
    {GFX_FORMAT_R24G8_TYPELESS, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GFX_DEPTH_24S8},
    {GFX_FORMAT_D24_UNORM_S8_UINT, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GFX_DEPTH_24S8},
};

// The third column is the element's size in bytes, from which gfxLayoutMatch places appended
// elements. The last is the component type a program input must have: UNORM bytes count as float
// because GL normalizes them on the way in.
constexpr GfxVertexFormatInfo kVertexFormats[] = {
    {GFX_FORMAT_R32_FLOAT, 1, 4, 1, GL_FLOAT, 0, GFX_COMPONENT_FLOAT32},
    {GFX_FORMAT_R32_UINT, 1, 4, 1, GL_UNSIGNED_INT, 0, GFX_COMPONENT_UINT32},
    {GFX_FORMAT_R32_SINT, 1, 4, 1, GL_INT, 0, GFX_COMPONENT_SINT32},
    {GFX_FORMAT_R32G32_FLOAT, 2, 8, 2, GL_FLOAT, 0, GFX_COMPONENT_FLOAT32},
    {GFX_FORMAT_R32G32_UINT, 2, 8, 2, GL_UNSIGNED_INT, 0, GFX_COMPONENT_UINT32},
    {GFX_FORMAT_R32G32_SINT, 2, 8, 2, GL_INT, 0, GFX_COMPONENT_SINT32},
    {GFX_FORMAT_R32G32B32_FLOAT, 3, 12, 3, GL_FLOAT, 0, GFX_COMPONENT_FLOAT32},
    {GFX_FORMAT_R32G32B32_UINT, 3, 12, 3, GL_UNSIGNED_INT, 0, GFX_COMPONENT_UINT32},
    {GFX_FORMAT_R32G32B32_SINT, 3, 12, 3, GL_INT, 0, GFX_COMPONENT_SINT32},
    {GFX_FORMAT_R32G32B32A32_FLOAT, 4, 16, 4, GL_FLOAT, 0, GFX_COMPONENT_FLOAT32},
    {GFX_FORMAT_R32G32B32A32_UINT, 4, 16, 4, GL_UNSIGNED_INT, 0, GFX_COMPONENT_UINT32},
    {GFX_FORMAT_R32G32B32A32_SINT, 4, 16, 4, GL_INT, 0, GFX_COMPONENT_SINT32},
    {GFX_FORMAT_R8G8B8A8_UNORM, 4, 4, 4, GL_UNSIGNED_BYTE, 1, GFX_COMPONENT_FLOAT32},
    // Bytes blue, green, red, alpha in memory: GL reads them swizzled with size GL_BGRA.
    {GFX_FORMAT_B8G8R8A8_UNORM, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, 1, GFX_COMPONENT_FLOAT32},
};

constexpr uint32_t kMaxTextureSize = 16384;
constexpr uint32_t kMaxBufferBytes = 256u << 20;
constexpr uint32_t kMaxConstantBufferBytes = 65536;

} // namespace

// The pointer goes into a constant table and stays valid for the whole run. Null is how
// gfxTextureDescCheck learns that a format is not supported.
const GfxTextureFormatInfo* gfxTextureFormatInfo(uint32_t format) {
  for (const GfxTextureFormatInfo& f : kTextureFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

const GfxVertexFormatInfo* gfxVertexFormatInfo(uint32_t format) {
  for (const GfxVertexFormatInfo& f : kVertexFormats) {
    if (f.format == format) return &f;
  }
  return nullptr;
}

// [SECTION] Checks

uint32_t gfxFullMipCount(uint32_t width, uint32_t height) {
  uint32_t n = 1;
  // Counts halvings of the longer side down to 1: 256 x 64 takes eight, giving 9 levels. A size of
  // 0 skips the loop and gives 1, so gfxTextureDescCheck can call this before it has checked the
  // size.
  for (uint32_t size = std::max(width, height); size > 1; size >>= 1) ++n;
  return n;
}

uint64_t gfxMipBytes(const GfxTexture2DDesc& desc, uint32_t bytesPerPixel, uint32_t mip) {
  // Each side is held at 1 once the shift empties it: 8 x 2 at mip 2 is 2 x 1. The product needs
  // 64 bits, as 16384 x 16384 pixels of 16 bytes make exactly 2^32.
  const uint64_t w = std::max<uint32_t>(1, desc.width >> mip);
  const uint64_t h = std::max<uint32_t>(1, desc.height >> mip);
  return w * h * bytesPerPixel;
}

// Expects a description with mipLevels already resolved, since 0 would give an empty chain.
// mipOffsets, when given, needs room for mipLevels entries. A full 4 x 4 chain at 4 bytes per
// pixel has offsets 0, 64 and 80 and a total of 96, the last level's 4 bytes rounded up to 16.
uint64_t gfxChainBytes(const GfxTexture2DDesc& desc, uint32_t bytesPerPixel, uint64_t* mipOffsets) {
  uint64_t total = 0;
  for (uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
    if (mipOffsets) mipOffsets[mip] = total;
    // Each level starts 16-byte aligned.
    total += (gfxMipBytes(desc, bytesPerPixel, mip) + 15) & ~uint64_t{15};
  }
  return total;
}

// The tests form one chain, so the first failure gives the reason and later tests can rely on
// earlier ones. resolved is written only on success.
int32_t gfxTextureDescCheck(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial,
                            GfxTexture2DDesc* resolved, const char** why) {
  const char* reason = nullptr;
  const GfxTextureFormatInfo* fmt = gfxTextureFormatInfo(desc.format);
  const uint32_t cpu = desc.cpuAccessFlags;
  const uint32_t knownBinds = GFX_BIND_SHADER_RESOURCE | GFX_BIND_RENDER_TARGET | GFX_BIND_DEPTH_STENCIL;
  const uint32_t chain = gfxFullMipCount(desc.width, desc.height);
  if (!fmt) {
    reason = "format not supported";
  } else if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSize || desc.height > kMaxTextureSize) {
    reason = "size outside 1-16384";
  } else if (desc.arraySize != 1) {
    reason = "texture arrays are not supported";
  } else if (desc.sampleDesc.count != 1 || desc.sampleDesc.quality != 0) {
    reason = "multisampled textures are not supported";
  } else if (desc.miscFlags & GFX_RESOURCE_MISC_TEXTURECUBE) {
    reason = "cube textures are not supported";
  } else if (desc.miscFlags != 0) {
    reason = "misc flags not supported";
  } else if (desc.mipLevels > chain) {
    // 0 passes this test and stands for the full chain, filled in at the end.
    reason = "more mip levels than the size has";
  } else if (desc.bindFlags & ~knownBinds) {
    reason = "bind flags a texture cannot take";
  } else if (cpu & ~(GFX_CPU_ACCESS_READ | GFX_CPU_ACCESS_WRITE)) {
    reason = "unknown CPU access flags";
  } else if (fmt->depth != GFX_DEPTH_NONE &&
             (!(desc.bindFlags & GFX_BIND_DEPTH_STENCIL) || (desc.bindFlags & GFX_BIND_RENDER_TARGET) ||
              desc.usage != GFX_USAGE_DEFAULT)) {
    reason = "depth formats are default-usage depth-stencil textures";
  } else if (fmt->depth != GFX_DEPTH_NONE && (desc.bindFlags & GFX_BIND_SHADER_RESOURCE) &&
             (desc.format == GFX_FORMAT_D32_FLOAT || desc.format == GFX_FORMAT_D24_UNORM_S8_UINT)) {
    // The two uses need different view formats over one texture: R32_TYPELESS is drawn to as
    // D32_FLOAT (gfxDsvDescResolve) and sampled as R32_FLOAT (gfxSrvDescResolve).
    reason = "a depth texture read by shaders needs a typeless format";
  } else if (fmt->depth == GFX_DEPTH_NONE && (desc.bindFlags & GFX_BIND_DEPTH_STENCIL)) {
    reason = "depth-stencil binding needs a depth format";
  } else {
    switch (desc.usage) {
    case GFX_USAGE_DEFAULT:
      if (cpu) reason = "default textures have no CPU access";
      break;
    case GFX_USAGE_IMMUTABLE:
      if (cpu) reason = "immutable textures have no CPU access";
      else if (!initial) reason = "immutable textures need initial data";
      else if (desc.bindFlags & (GFX_BIND_RENDER_TARGET | GFX_BIND_DEPTH_STENCIL)) reason = "immutable textures are not targets";
      break;
    case GFX_USAGE_DYNAMIC:
      // An exact comparison, so read access next to write is refused, and so is no access at all.
      // The mip test sees the unresolved count: a dynamic texture must ask for 1, and 0 is refused
      // even at 1 x 1.
      if (cpu != GFX_CPU_ACCESS_WRITE) reason = "dynamic textures need CPU write access only";
      else if (desc.bindFlags & ~GFX_BIND_SHADER_RESOURCE) reason = "dynamic textures are shader resources only";
      else if (desc.mipLevels != 1) reason = "dynamic textures have one mip level";
      break;
    case GFX_USAGE_STAGING:
      if (desc.bindFlags) reason = "staging textures are not bound";
      else if (!cpu) reason = "staging textures need CPU access";
      break;
    default:
      reason = "unknown usage";
      break;
    }
  }
  if (!reason && initial) {
    // initial must hold one record for each level of the resolved count: mipLevels 0 on a 256 x
    // 256 texture means nine records are read here.
    const uint32_t mips = desc.mipLevels ? desc.mipLevels : chain;
    for (uint32_t mip = 0; mip < mips && !reason; ++mip) {
      // The lower bound for the pitch shrinks with the level. A 100 pixel wide row of 4-byte
      // pixels needs 400 bytes; 404 passes as padding, while 402 is refused because it is not a
      // whole number of pixels.
      const uint64_t rowBytes = uint64_t{std::max<uint32_t>(1, desc.width >> mip)} * fmt->bytesPerPixel;
      if (!initial[mip].sysMem) reason = "initial data without bytes";
      else if (initial[mip].sysMemPitch < rowBytes || initial[mip].sysMemPitch % fmt->bytesPerPixel != 0)
        reason = "initial row pitch too small or not whole pixels";
    }
  }
  // Set on success too, to null, so a caller's old text does not survive.
  if (why) *why = reason;
  if (reason) return 0;
  if (resolved) {
    *resolved = desc;
    if (resolved->mipLevels == 0) resolved->mipLevels = chain;
  }
  return 1;
}

// Works like gfxTextureDescCheck, but there is nothing to resolve: the description is used as
// given. Only the data pointer of initial is checked, not its pitches.
int32_t gfxBufferDescCheck(const GfxBufferDesc& desc, const GfxSubresourceData* initial, const char** why) {
  const char* reason = nullptr;
  const uint32_t knownBinds = GFX_BIND_VERTEX_BUFFER | GFX_BIND_INDEX_BUFFER | GFX_BIND_CONSTANT_BUFFER;
  if (desc.byteWidth == 0 || desc.byteWidth > kMaxBufferBytes) {
    reason = "size outside 1 byte - 256 MiB";
  } else if (desc.bindFlags & ~knownBinds) {
    reason = "bind flags a buffer cannot take";
  } else if ((desc.bindFlags & GFX_BIND_CONSTANT_BUFFER) &&
             (desc.bindFlags != GFX_BIND_CONSTANT_BUFFER || desc.byteWidth % 16 != 0 ||
              desc.byteWidth > kMaxConstantBufferBytes)) {
    // No other bind flag may be combined with the constant one. A size of 64 passes and 72 is
    // refused, so a caller rounds its block size up to 16 first.
    reason = "constant buffers are alone, a multiple of 16 bytes and at most 64 KiB";
  } else if (desc.miscFlags) {
    reason = "misc flags not supported";
  } else if (initial && !initial->sysMem) {
    reason = "initial data without bytes";
  } else {
    switch (desc.usage) {
    case GFX_USAGE_DEFAULT:
      if (desc.cpuAccessFlags) reason = "default buffers have no CPU access";
      break;
    case GFX_USAGE_IMMUTABLE:
      if (desc.cpuAccessFlags) reason = "immutable buffers have no CPU access";
      else if (!initial) reason = "immutable buffers need initial data";
      break;
    case GFX_USAGE_DYNAMIC:
      if (desc.cpuAccessFlags != GFX_CPU_ACCESS_WRITE) reason = "dynamic buffers need CPU write access only";
      break;
    case GFX_USAGE_STAGING:
      if (desc.bindFlags) reason = "staging buffers are not bound";
      else if (!desc.cpuAccessFlags) reason = "staging buffers need CPU access";
      break;
    default:
      reason = "unknown usage";
      break;
    }
  }
  if (why) *why = reason;
  return reason ? 0 : 1;
}

namespace {

// All ones is the request for every level from mostDetailed down. The texture's own count is
// already resolved, so a plain comparison covers a caller that spells the number out.
bool fullMipRange(const ClGfxTexture2D& texture, uint32_t mostDetailed, uint32_t levels) {
  return mostDetailed == 0 && (levels == 0xFFFFFFFFu || levels == texture.desc().mipLevels);
}

} // namespace

// Fills in defaults from the texture, lays the caller's description over them, then checks the
// format. out is untouched when the result is 0.
int32_t gfxSrvDescResolve(const ClGfxTexture2D& texture, const GfxShaderResourceViewDesc* desc,
                          GfxShaderResourceViewDesc* out) {
  const GfxTexture2DDesc& t = texture.desc();
  if (!(t.bindFlags & GFX_BIND_SHADER_RESOURCE)) return 0;
  GfxShaderResourceViewDesc d{};
  d.viewDimension = GFX_SRV_DIMENSION_TEXTURE2D;
  // Kept even when the caller passed all ones, so a resolved view carries the real level count.
  d.mipLevels = t.mipLevels;
  if (desc) {
    if (desc->viewDimension != GFX_SRV_DIMENSION_TEXTURE2D) return 0; // cube and multisample views
    if (!fullMipRange(texture, desc->mostDetailedMip, desc->mipLevels)) return 0;
    d.format = desc->format;
  }
  if (d.format == 0) d.format = t.format;
  // A view reads the texture's own bytes: the format must name the same family.
  const uint32_t f = d.format;
  // The typeless and RGBA8 cases below replace this result. A typeless texture therefore refuses
  // its own format, and with it a null description or format 0: its view must name the readable
  // format.
  bool fits = f == t.format;
  if (t.format == GFX_FORMAT_R32_TYPELESS) fits = f == GFX_FORMAT_R32_FLOAT;
  if (t.format == GFX_FORMAT_R24G8_TYPELESS) fits = f == GFX_FORMAT_R24_UNORM_X8_TYPELESS;
  // Both names are stored as GL_RGBA8, so either can view the other and no sRGB conversion takes
  // place.
  if (t.format == GFX_FORMAT_R8G8B8A8_UNORM || t.format == GFX_FORMAT_R8G8B8A8_UNORM_SRGB)
    fits = f == GFX_FORMAT_R8G8B8A8_UNORM || f == GFX_FORMAT_R8G8B8A8_UNORM_SRGB;
  if (!fits) return 0;
  *out = d;
  return 1;
}

int32_t gfxRtvDescResolve(const ClGfxTexture2D& texture, const GfxRenderTargetViewDesc* desc,
                          GfxRenderTargetViewDesc* out) {
  const GfxTexture2DDesc& t = texture.desc();
  if (!(t.bindFlags & GFX_BIND_RENDER_TARGET)) return 0;
  GfxRenderTargetViewDesc d{};
  d.viewDimension = GFX_RTV_DIMENSION_TEXTURE2D;
  if (desc) {
    // A target view names a single level, so any existing mip will do, unlike the full range a
    // shader view needs.
    if (desc->viewDimension != GFX_RTV_DIMENSION_TEXTURE2D || desc->mipSlice >= t.mipLevels) return 0;
    if (desc->format != 0 && desc->format != t.format) {
      const bool rgba = (desc->format == GFX_FORMAT_R8G8B8A8_UNORM || desc->format == GFX_FORMAT_R8G8B8A8_UNORM_SRGB) &&
                        (t.format == GFX_FORMAT_R8G8B8A8_UNORM || t.format == GFX_FORMAT_R8G8B8A8_UNORM_SRGB);
      if (!rgba) return 0;
    }
    d.format = desc->format;
    d.mipSlice = desc->mipSlice;
  }
  if (d.format == 0) d.format = t.format;
  *out = d;
  return 1;
}

int32_t gfxDsvDescResolve(const ClGfxTexture2D& texture, const GfxDepthStencilViewDesc* desc,
                          GfxDepthStencilViewDesc* out) {
  const GfxTexture2DDesc& t = texture.desc();
  const GfxTextureFormatInfo* fmt = gfxTextureFormatInfo(t.format);
  if (!(t.bindFlags & GFX_BIND_DEPTH_STENCIL) || !fmt || fmt->depth == GFX_DEPTH_NONE) return 0;
  // The one format accepted for the view, whether the texture was made typeless or not:
  // R24G8_TYPELESS resolves to D24_UNORM_S8_UINT.
  const uint32_t natural = fmt->depth == GFX_DEPTH_32F ? GFX_FORMAT_D32_FLOAT : GFX_FORMAT_D24_UNORM_S8_UINT;
  GfxDepthStencilViewDesc d{};
  d.format = natural;
  d.viewDimension = GFX_DSV_DIMENSION_TEXTURE2D;
  if (desc) {
    // View flags, such as read-only depth, are refused and not ignored.
    if (desc->viewDimension != GFX_DSV_DIMENSION_TEXTURE2D || desc->mipSlice >= t.mipLevels || desc->flags) return 0;
    if (desc->format != 0 && desc->format != natural) return 0;
    d.mipSlice = desc->mipSlice;
  }
  *out = d;
  return 1;
}

// Works in two passes: the first validates the elements and fixes their byte offsets, the second
// finds an element for each program input. match is written only when both succeed.
int32_t gfxLayoutMatch(const GfxInputElementDesc* elements, uint32_t count, const GfxProgramReflection& program,
                       GfxLayoutMatch* match, const char** why) {
  const char* reason = nullptr;
  uint32_t offsets[GFX_INPUT_ELEMENTS_MAX] = {};
  uint32_t slotEnd[GFX_VERTEX_BUFFER_SLOTS] = {};
  // A reason set here also keeps the loop below from running, which bounds the writes to offsets.
  if (count > GFX_INPUT_ELEMENTS_MAX) reason = "more than 16 input elements";
  // No elements at all is valid and fits a program without inputs.
  if (count > 0 && !elements) reason = "no elements";
  // Every element must be valid, whether the program reads it or not.
  for (uint32_t i = 0; i < count && !reason; ++i) {
    const GfxInputElementDesc& e = elements[i];
    const GfxVertexFormatInfo* fmt = gfxVertexFormatInfo(e.format);
    if (!e.semanticName || !e.semanticName[0]) reason = "element without semantic name";
    else if (!fmt) reason = "vertex format not supported";
    else if (e.inputSlot >= GFX_VERTEX_BUFFER_SLOTS) reason = "input slot outside 0-3";
    else if (e.inputSlotClass != GFX_INPUT_PER_VERTEX_DATA || e.instanceDataStepRate != 0) reason = "per-instance data is not supported";
    else {
      // Appending continues after the previous element of the same slot, rounded up to 4: after 12
      // bytes at offset 0 the next lands at 12, and after 4 bytes at an explicit offset 6 it lands
      // at 12, not 10. Each slot keeps its own end, so interleaved slots do not disturb each
      // other.
      offsets[i] = e.alignedByteOffset == GFX_APPEND_ALIGNED_ELEMENT ? (slotEnd[e.inputSlot] + 3u) & ~3u : e.alignedByteOffset;
      // Tested before the size is added, so a huge explicit offset cannot wrap slotEnd.
      if (offsets[i] > 2048) reason = "element offset past 2048 bytes";
      else slotEnd[e.inputSlot] = offsets[i] + fmt->bytes;
    }
  }
  GfxLayoutMatch m{};
  for (const GfxShaderInputDesc& input : program.inputs) {
    if (reason) break;
    // count serves as the "not found" mark, since valid indices end below it.
    uint32_t found = count;
    for (uint32_t i = 0; i < count; ++i) {
      if (elements[i].semanticIndex == input.semanticIndex &&
          strcasecmp(elements[i].semanticName, input.semanticName.c_str()) == 0) {
        // The first match wins, so a later element with the same name and index is never used.
        found = i;
        break;
      }
    }
    if (found == count) {
      reason = "an input of the program has no element";
      break;
    }
    if (m.count == GFX_INPUT_ELEMENTS_MAX) {
      reason = "the program has more than 16 inputs";
      break;
    }
    // Not null here: the first pass refused any element whose format is not in the table.
    const GfxVertexFormatInfo* fmt = gfxVertexFormatInfo(elements[found].format);
    // The types must be equal, so a signed input refuses a UINT element. The number of components
    // is not compared; GL fills missing ones with 0, 0 and 1 for the fourth.
    if (fmt->componentType != input.componentType) {
      reason = "an element's format does not fit its input's type";
      break;
    }
    GfxLayoutAttribute& a = m.attributes[m.count++];
    a.location = input.location;
    a.slot = elements[found].inputSlot;
    a.offset = offsets[found];
    a.format = fmt;
    // One bit for each vertex buffer slot the program really reads: attributes from slots 0 and 2
    // give 5. Elements that no input uses leave their slot's bit clear.
    m.slotMask |= 1u << a.slot;
  }
  if (why) *why = reason;
  if (reason) return 0;
  if (match) *match = m;
  return 1;
}

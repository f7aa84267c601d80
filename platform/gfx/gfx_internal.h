// Pieces shared by the backends of the device layer, and what its tests look at: the
// format tables, the description checks, and the input-layout matching every device does.
// No promise to anyone outside platform/gfx and its tests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/gfx/gfx.h"

// [SECTION] Formats

enum GfxDepthKind : uint8_t {
  GFX_DEPTH_NONE = 0,
  GFX_DEPTH_32F = 1,  // R32_TYPELESS / D32_FLOAT family
  GFX_DEPTH_24S8 = 2, // R24G8_TYPELESS / D24_UNORM_S8_UINT family
};

struct GfxTextureFormatInfo {
  uint32_t format;
  uint32_t bytesPerPixel;
  uint32_t glInternalFormat;
  uint32_t glFormat; // of CPU bytes
  uint32_t glType;
  GfxDepthKind depth;
};

// Null for a format textures refuse.
const GfxTextureFormatInfo* gfxTextureFormatInfo(uint32_t format);

struct GfxVertexFormatInfo {
  uint32_t format;
  uint32_t components;  // 1-4
  uint32_t bytes;
  uint32_t glSize;      // components, or GL_BGRA for B8G8R8A8
  uint32_t glType;
  uint8_t normalized;
  uint8_t componentType; // GfxComponentType the format feeds
};

// Null for a format vertex inputs refuse.
const GfxVertexFormatInfo* gfxVertexFormatInfo(uint32_t format);

// [SECTION] Checks

// The number of mips of a full chain for that size.
uint32_t gfxFullMipCount(uint32_t width, uint32_t height);
// Checks a texture description against what the device supports; *resolved gets the
// description with mipLevels resolved. 1 when accepted, 0 with a reason in why.
int32_t gfxTextureDescCheck(const GfxTexture2DDesc& desc, const GfxSubresourceData* initial,
                            GfxTexture2DDesc* resolved, const char** why);
int32_t gfxBufferDescCheck(const GfxBufferDesc& desc, const GfxSubresourceData* initial, const char** why);
// The view descriptions resolved against their texture. 1 or 0.
int32_t gfxSrvDescResolve(const ClGfxTexture2D& texture, const GfxShaderResourceViewDesc* desc,
                          GfxShaderResourceViewDesc* out);
int32_t gfxRtvDescResolve(const ClGfxTexture2D& texture, const GfxRenderTargetViewDesc* desc,
                          GfxRenderTargetViewDesc* out);
int32_t gfxDsvDescResolve(const ClGfxTexture2D& texture, const GfxDepthStencilViewDesc* desc,
                          GfxDepthStencilViewDesc* out);

// The bytes of mip level `mip` and the byte offset of every mip in a packed chain.
uint64_t gfxMipBytes(const GfxTexture2DDesc& desc, uint32_t bytesPerPixel, uint32_t mip);
uint64_t gfxChainBytes(const GfxTexture2DDesc& desc, uint32_t bytesPerPixel, uint64_t* mipOffsets);

// One vertex attribute a layout feeds.
struct GfxLayoutAttribute {
  uint32_t location;
  uint32_t slot;
  uint32_t offset;
  const GfxVertexFormatInfo* format;
};

struct GfxLayoutMatch {
  uint32_t count;
  GfxLayoutAttribute attributes[GFX_INPUT_ELEMENTS_MAX];
  uint32_t slotMask; // bit s: some attribute reads vertex-buffer slot s
};

// Matches elements against the program's inputs (see createInputLayout). 1 with match
// filled, 0 with a reason in why.
int32_t gfxLayoutMatch(const GfxInputElementDesc* elements, uint32_t count, const GfxProgramReflection& program,
                       GfxLayoutMatch* match, const char** why);

// [SECTION] Threads

// The thread id that holds a context (0: none).
uint64_t gfxCurrentThreadId();

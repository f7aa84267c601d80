// Description records and enumerations of the graphics device layer.
//  - Field order, field sizes and enumerator values are those of the Direct3D 11 / DXGI
//    records the renderer was designed around, so byte images of these records (the
//    render-state hashes) cover the same bytes. Numeric values are public documentation.
//  - Every record is plain data and meant to be zero-filled before it is set (value-
//    initialise with {}): padding then hashes as 0.
//  - BOOL fields are int32_t, as in the originals.
//
// [SECTION] Formats      GfxFormat
// [SECTION] Resources    GfxUsage, bind and CPU flags, GfxTexture2DDesc, GfxBufferDesc, views
// [SECTION] States       GfxSamplerDesc, GfxBlendDesc, GfxRasterizerDesc, GfxDepthStencilDesc
// [SECTION] Input        GfxInputElementDesc
// [SECTION] Context      GfxViewport, GfxRect, GfxMappedSubresource, map types
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Formats

enum GfxFormat : uint32_t {
  GFX_FORMAT_UNKNOWN = 0,
  GFX_FORMAT_R32G32B32A32_FLOAT = 2,
  GFX_FORMAT_R32G32B32A32_UINT = 3,
  GFX_FORMAT_R32G32B32A32_SINT = 4,
  GFX_FORMAT_R32G32B32_FLOAT = 6,
  GFX_FORMAT_R32G32B32_UINT = 7,
  GFX_FORMAT_R32G32B32_SINT = 8,
  GFX_FORMAT_R16G16B16A16_FLOAT = 10,
  GFX_FORMAT_R32G32_FLOAT = 16,
  GFX_FORMAT_R32G32_UINT = 17,
  GFX_FORMAT_R32G32_SINT = 18,
  GFX_FORMAT_R10G10B10A2_UNORM = 24,
  GFX_FORMAT_R8G8B8A8_UNORM = 28,
  GFX_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
  GFX_FORMAT_R32_TYPELESS = 39,
  GFX_FORMAT_D32_FLOAT = 40,
  GFX_FORMAT_R32_FLOAT = 41,
  GFX_FORMAT_R32_UINT = 42,
  GFX_FORMAT_R32_SINT = 43,
  GFX_FORMAT_R24G8_TYPELESS = 44,
  GFX_FORMAT_D24_UNORM_S8_UINT = 45,
  GFX_FORMAT_R24_UNORM_X8_TYPELESS = 46,
  GFX_FORMAT_R16_UINT = 57,
  GFX_FORMAT_B5G6R5_UNORM = 85,
  GFX_FORMAT_B8G8R8A8_UNORM = 87,
};

// [SECTION] Resources

enum GfxUsage : uint32_t {
  GFX_USAGE_DEFAULT = 0,
  GFX_USAGE_IMMUTABLE = 1,
  GFX_USAGE_DYNAMIC = 2,
  GFX_USAGE_STAGING = 3,
};

enum GfxBindFlag : uint32_t {
  GFX_BIND_VERTEX_BUFFER = 0x1,
  GFX_BIND_INDEX_BUFFER = 0x2,
  GFX_BIND_CONSTANT_BUFFER = 0x4,
  GFX_BIND_SHADER_RESOURCE = 0x8,
  GFX_BIND_RENDER_TARGET = 0x20,
  GFX_BIND_DEPTH_STENCIL = 0x40,
};

enum GfxCpuAccessFlag : uint32_t {
  GFX_CPU_ACCESS_WRITE = 0x10000,
  GFX_CPU_ACCESS_READ = 0x20000,
};

// Misc flag of a texture description; cube textures are refused by this device.
constexpr uint32_t GFX_RESOURCE_MISC_TEXTURECUBE = 0x4;

struct GfxSampleDesc {
  uint32_t count;
  uint32_t quality;
};

struct GfxTexture2DDesc {
  uint32_t width;
  uint32_t height;
  uint32_t mipLevels; // 0: the whole chain down to 1 x 1
  uint32_t arraySize; // 1
  uint32_t format;    // GfxFormat
  GfxSampleDesc sampleDesc; // count 1, quality 0
  uint32_t usage;     // GfxUsage
  uint32_t bindFlags; // GfxBindFlag bits
  uint32_t cpuAccessFlags;
  uint32_t miscFlags;
};
static_assert(sizeof(GfxTexture2DDesc) == 44, "texture description keeps its field layout");

struct GfxBufferDesc {
  uint32_t byteWidth;
  uint32_t usage;
  uint32_t bindFlags;
  uint32_t cpuAccessFlags;
  uint32_t miscFlags;
  uint32_t structureByteStride;
};
static_assert(sizeof(GfxBufferDesc) == 24, "buffer description keeps its field layout");

// Initial contents: one record per subresource (mip level) of a texture, one for a buffer.
struct GfxSubresourceData {
  const void* sysMem;
  uint32_t sysMemPitch;      // bytes from one row to the next (textures)
  uint32_t sysMemSlicePitch; // unused for 2D textures
};

enum GfxViewDimension : uint32_t {
  GFX_SRV_DIMENSION_TEXTURE2D = 4,
  GFX_SRV_DIMENSION_TEXTURE2DMS = 6,
  GFX_SRV_DIMENSION_TEXTURECUBE = 9,
  GFX_RTV_DIMENSION_TEXTURE2D = 4,
  GFX_DSV_DIMENSION_TEXTURE2D = 3,
};

// The prefix of the shader-resource view description the renderer uses.
struct GfxShaderResourceViewDesc {
  uint32_t format;          // 0: the texture's own
  uint32_t viewDimension;   // GFX_SRV_DIMENSION_TEXTURE2D
  uint32_t mostDetailedMip; // 0
  uint32_t mipLevels;       // all of them, or 0xFFFFFFFF for all
};

struct GfxRenderTargetViewDesc {
  uint32_t format;        // 0: the texture's own
  uint32_t viewDimension; // GFX_RTV_DIMENSION_TEXTURE2D
  uint32_t mipSlice;
};

struct GfxDepthStencilViewDesc {
  uint32_t format;        // GFX_FORMAT_D32_FLOAT or GFX_FORMAT_D24_UNORM_S8_UINT
  uint32_t viewDimension; // GFX_DSV_DIMENSION_TEXTURE2D
  uint32_t flags;         // 0
  uint32_t mipSlice;
};

// [SECTION] States

enum GfxFilter : uint32_t {
  GFX_FILTER_MIN_MAG_MIP_POINT = 0x0,
  GFX_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
  GFX_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
  GFX_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
  GFX_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
  GFX_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
  GFX_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
  GFX_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  GFX_FILTER_ANISOTROPIC = 0x55,
  GFX_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
  GFX_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
};
// Filter bits: mip linear, mag linear, min linear, anisotropic, comparison.
constexpr uint32_t GFX_FILTER_BIT_MIP_LINEAR = 0x1;
constexpr uint32_t GFX_FILTER_BIT_MAG_LINEAR = 0x4;
constexpr uint32_t GFX_FILTER_BIT_MIN_LINEAR = 0x10;
constexpr uint32_t GFX_FILTER_BIT_ANISOTROPIC = 0x40;
constexpr uint32_t GFX_FILTER_BIT_COMPARISON = 0x80;

enum GfxTextureAddressMode : uint32_t {
  GFX_TEXTURE_ADDRESS_WRAP = 1,
  GFX_TEXTURE_ADDRESS_MIRROR = 2,
  GFX_TEXTURE_ADDRESS_CLAMP = 3,
  GFX_TEXTURE_ADDRESS_BORDER = 4,
  GFX_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

enum GfxComparisonFunc : uint32_t {
  GFX_COMPARISON_NEVER = 1,
  GFX_COMPARISON_LESS = 2,
  GFX_COMPARISON_EQUAL = 3,
  GFX_COMPARISON_LESS_EQUAL = 4,
  GFX_COMPARISON_GREATER = 5,
  GFX_COMPARISON_NOT_EQUAL = 6,
  GFX_COMPARISON_GREATER_EQUAL = 7,
  GFX_COMPARISON_ALWAYS = 8,
};

struct GfxSamplerDesc {
  uint32_t filter; // GfxFilter
  uint32_t addressU;
  uint32_t addressV;
  uint32_t addressW;
  float mipLodBias;
  uint32_t maxAnisotropy; // 1-16
  uint32_t comparisonFunc;
  float borderColor[4];
  float minLod;
  float maxLod;
};
static_assert(sizeof(GfxSamplerDesc) == 52, "sampler description keeps its 52 bytes");

enum GfxBlend : uint32_t {
  GFX_BLEND_ZERO = 1,
  GFX_BLEND_ONE = 2,
  GFX_BLEND_SRC_COLOR = 3,
  GFX_BLEND_INV_SRC_COLOR = 4,
  GFX_BLEND_SRC_ALPHA = 5,
  GFX_BLEND_INV_SRC_ALPHA = 6,
  GFX_BLEND_DEST_ALPHA = 7,
  GFX_BLEND_INV_DEST_ALPHA = 8,
  GFX_BLEND_DEST_COLOR = 9,
  GFX_BLEND_INV_DEST_COLOR = 10,
  GFX_BLEND_SRC_ALPHA_SAT = 11,
  GFX_BLEND_BLEND_FACTOR = 14,
  GFX_BLEND_INV_BLEND_FACTOR = 15,
  GFX_BLEND_SRC1_COLOR = 16,
  GFX_BLEND_INV_SRC1_COLOR = 17,
  GFX_BLEND_SRC1_ALPHA = 18,
  GFX_BLEND_INV_SRC1_ALPHA = 19,
};

enum GfxBlendOp : uint32_t {
  GFX_BLEND_OP_ADD = 1,
  GFX_BLEND_OP_SUBTRACT = 2,
  GFX_BLEND_OP_REV_SUBTRACT = 3,
  GFX_BLEND_OP_MIN = 4,
  GFX_BLEND_OP_MAX = 5,
};

constexpr uint8_t GFX_COLOR_WRITE_ENABLE_ALL = 0xF; // red 1, green 2, blue 4, alpha 8

struct GfxRenderTargetBlendDesc {
  int32_t blendEnable;
  uint32_t srcBlend;  // GfxBlend
  uint32_t destBlend;
  uint32_t blendOp;   // GfxBlendOp
  uint32_t srcBlendAlpha;
  uint32_t destBlendAlpha;
  uint32_t blendOpAlpha;
  uint8_t renderTargetWriteMask;
  uint8_t padding[3];
};
static_assert(sizeof(GfxRenderTargetBlendDesc) == 32, "per-target blend keeps its layout");

constexpr int32_t GFX_RENDER_TARGETS = 8;

struct GfxBlendDesc {
  int32_t alphaToCoverageEnable;
  int32_t independentBlendEnable; // 0: renderTarget[0] applies to every target
  GfxRenderTargetBlendDesc renderTarget[GFX_RENDER_TARGETS];
};
static_assert(sizeof(GfxBlendDesc) == 264, "blend description keeps its 264 bytes");

enum GfxFillMode : uint32_t {
  GFX_FILL_WIREFRAME = 2,
  GFX_FILL_SOLID = 3,
};

enum GfxCullMode : uint32_t {
  GFX_CULL_NONE = 1,
  GFX_CULL_FRONT = 2,
  GFX_CULL_BACK = 3,
};

struct GfxRasterizerDesc {
  uint32_t fillMode;
  uint32_t cullMode;
  int32_t frontCounterClockwise; // 0: a triangle clockwise on the target is front facing
  int32_t depthBias;
  float depthBiasClamp;
  float slopeScaledDepthBias;
  int32_t depthClipEnable; // 0: depth is clamped instead of clipped
  int32_t scissorEnable;
  int32_t multisampleEnable;
  int32_t antialiasedLineEnable;
};
static_assert(sizeof(GfxRasterizerDesc) == 40, "rasterizer description keeps its 40 bytes");

enum GfxDepthWriteMask : uint32_t {
  GFX_DEPTH_WRITE_MASK_ZERO = 0,
  GFX_DEPTH_WRITE_MASK_ALL = 1,
};

enum GfxStencilOp : uint32_t {
  GFX_STENCIL_OP_KEEP = 1,
  GFX_STENCIL_OP_ZERO = 2,
  GFX_STENCIL_OP_REPLACE = 3,
  GFX_STENCIL_OP_INCR_SAT = 4,
  GFX_STENCIL_OP_DECR_SAT = 5,
  GFX_STENCIL_OP_INVERT = 6,
  GFX_STENCIL_OP_INCR = 7,
  GFX_STENCIL_OP_DECR = 8,
};

struct GfxDepthStencilOpDesc {
  uint32_t stencilFailOp;
  uint32_t stencilDepthFailOp;
  uint32_t stencilPassOp;
  uint32_t stencilFunc; // GfxComparisonFunc
};

struct GfxDepthStencilDesc {
  int32_t depthEnable;
  uint32_t depthWriteMask; // GfxDepthWriteMask
  uint32_t depthFunc;      // GfxComparisonFunc
  int32_t stencilEnable;
  uint8_t stencilReadMask;
  uint8_t stencilWriteMask;
  uint8_t padding[2];
  GfxDepthStencilOpDesc frontFace;
  GfxDepthStencilOpDesc backFace;
};
static_assert(sizeof(GfxDepthStencilDesc) == 52, "depth-stencil description keeps its 52 bytes");

// [SECTION] Input

enum GfxInputClassification : uint32_t {
  GFX_INPUT_PER_VERTEX_DATA = 0,
  GFX_INPUT_PER_INSTANCE_DATA = 1, // refused by this device
};

constexpr uint32_t GFX_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;

struct GfxInputElementDesc {
  const char* semanticName; // compared without regard to case
  uint32_t semanticIndex;
  uint32_t format;          // GfxFormat
  uint32_t inputSlot;
  uint32_t alignedByteOffset; // or GFX_APPEND_ALIGNED_ELEMENT
  uint32_t inputSlotClass;
  uint32_t instanceDataStepRate;
};
static_assert(sizeof(GfxInputElementDesc) == 32, "input element keeps its 32 bytes");

// [SECTION] Context

struct GfxViewport {
  float topLeftX;
  float topLeftY;
  float width;
  float height;
  float minDepth;
  float maxDepth;
};

struct GfxRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

enum GfxMap : uint32_t {
  GFX_MAP_READ = 1,
  GFX_MAP_WRITE = 2,
  GFX_MAP_READ_WRITE = 3,
  GFX_MAP_WRITE_DISCARD = 4,
  GFX_MAP_WRITE_NO_OVERWRITE = 5,
};

struct GfxMappedSubresource {
  void* data;
  uint32_t rowPitch;
  uint32_t depthPitch;
};

enum GfxPrimitiveTopology : uint32_t {
  GFX_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
};

enum GfxClearFlag : uint32_t {
  GFX_CLEAR_DEPTH = 0x1,
  GFX_CLEAR_STENCIL = 0x2,
};

// Resource slots of the context.
constexpr uint32_t GFX_CONSTANT_BUFFER_SLOTS = 14;  // per stage
constexpr uint32_t GFX_SHADER_RESOURCE_SLOTS = 16;  // per stage
constexpr uint32_t GFX_SAMPLER_SLOTS = 16;          // per stage
constexpr uint32_t GFX_VERTEX_BUFFER_SLOTS = 4;
constexpr uint32_t GFX_INPUT_ELEMENTS_MAX = 16;

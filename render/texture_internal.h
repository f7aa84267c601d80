// The texture module's own state and helpers, shared by its files and read by its tests.
// No promise to anyone else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/containers/hash_map.h"
#include "foundation/containers/indexed_pool.h"
#include "foundation/math/matrix.h"
#include "render/texture.h"

// [SECTION] Decoding

constexpr int32_t TEXTURE_MIP_LEVELS_MAX = 15; // 16384 x 1 down to 1 x 1

// A decoded image: RGBA8 rows top-down, level 0 then each smaller level, back to back.
struct TextureImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t levels = 0;
  uint64_t offset[TEXTURE_MIP_LEVELS_MAX] = {}; // of each level in texels
  std::unique_ptr<uint8_t[]> texels;
  uint64_t bytes = 0;
  uint32_t levelWidth(int32_t level) const { return width >> level ? width >> level : 1; }
  uint32_t levelHeight(int32_t level) const { return height >> level ? height >> level : 1; }
};

// Levels of a full chain for w x h: one more than the halvings until both sides are 1.
int32_t textureChainLevels(uint32_t width, uint32_t height);

// Checks the size (stbi_info) and decodes a .bmp, .png or .tga file into RGBA8, then fills
// every smaller level (unless singleMip). TEXTURE_OK or TEXTURE_ERR_KIND / _SIZE / _DECODE
// / _MEMORY; out is empty on failure.
int32_t textureDecode(const void* data, size_t size, int32_t singleMip, TextureImage* out);

// Level n + 1 from level n (w x h): each texel the rounded mean of the 2 x 2 texels under
// it, or of the 2 texels when level n is one texel thick; an odd last row or column does
// not contribute.
void textureBoxFilter(const uint8_t* source, uint32_t width, uint32_t height, uint8_t* out);

// [SECTION] Manager

struct TextureBindingCache {
  ClShader* shader;
  const TextureSet* set;
  const Mat4* world;
};

struct TextureManager {
  int32_t up;
  HashMap map; // nameHash -> ClTexture
  int32_t prefixCleared; // textureLoadFromAbsolutePath in progress
  IndexedPool<TextureSet, TEXTURE_SET_POOL> sets;
  IndexedPool<DrawBinding, DRAW_BINDING_POOL> bindings;
  TextureBindingCache cache;
};

TextureManager& textureManager();

// The binding's position in the pool's record array (so address order is position
// order), or -1 for a pointer that is not a record of the pool.
int32_t drawBindingRecordIndex(const DrawBinding* binding);

// Named shader constants: the global registry, the writes by name, and the per-draw
// upload into every declaring shader's constant block.
#include <algorithm>
#include <cstring>

#include "render/shader.h"
#include "render/shader_internal.h"

namespace {

// Bytes of one element, and f32 between elements, in a constant's values.
uint32_t valueElementBytes(int32_t type) {
  // An unlisted type gives 0 bytes, which makes shaderUploadConstants skip the constant.
  switch (type) {
  case SHADER_CONSTANT_FLOAT: return 4;
  case SHADER_CONSTANT_FLOAT2: return 8;
  case SHADER_CONSTANT_FLOAT3: return 12;
  case SHADER_CONSTANT_FLOAT4: return 16;
  case SHADER_CONSTANT_MATRIX: return 64;
  default: return 0;
  }
}

// FLOAT2 and FLOAT3 elements are spaced like FLOAT4, so element 2 of a FLOAT3 array starts at
// values[8] although only 12 of its 16 bytes are uploaded.
int32_t valueStride(int32_t type) {
  return type == SHADER_CONSTANT_FLOAT ? 1 : type == SHADER_CONSTANT_MATRIX ? 16 : 4;
}

} // namespace

// The first registration of a name fixes its type and count; a later call gets the same object
// back and its own type and count are ignored. Null means the system is down, the name hashes to
// 0, the pool is full or the map refused the entry.
ShaderConstant* shaderConstantRegister(const char* name, int32_t type, int32_t count) {
  ShaderSystem& sys = shaderSystem();
  const int32_t key = nameHash(name);
  if (!sys.up || key == 0) return nullptr;
  if (ShaderConstant* existing = static_cast<ShaderConstant*>(hashMapFind(&sys.constantMap, key))) return existing;
  ShaderConstant* c = indexedPoolTake(sys.constants);
  if (!c) {
    gfxDebugLine("shader constant \"%s\" refused: all %d constants are in use", name, SHADER_CONSTANT_POOL);
    return nullptr;
  }
  const int32_t stride = valueStride(type);
  c->type = type;
  // The count stays between 1 and what the values can hold: a matrix array, with a stride of 16,
  // gets at most SHADER_CONSTANT_VALUES / 16 elements.
  c->count = std::clamp(count, 1, SHADER_CONSTANT_VALUES / stride);
  std::memset(c->values, 0, sizeof c->values);
  if (!hashMapInsert(&sys.constantMap, key, c)) {
    indexedPoolRelease(sys.constants, c);
    return nullptr;
  }
  return c;
}

ShaderConstant* shaderConstantFind(const char* name) {
  ShaderSystem& sys = shaderSystem();
  if (!sys.up) return nullptr;
  return static_cast<ShaderConstant*>(hashMapFindByName(&sys.constantMap, name));
}

int32_t shaderConstantCount() { return shaderSystem().constants.used; }

// Here count is in floats, not elements, and is bounded by the storage rather than by the
// registered count. Only the stored copy changes; a shader gets it at its next
// shaderUploadConstants.
int32_t shaderConstantSet(const char* name, const float* values, int32_t count) {
  ShaderConstant* c = shaderConstantFind(name);
  if (!c || !values) return 0;
  std::memcpy(c->values, values, sizeof(float) * static_cast<size_t>(std::clamp(count, 0, SHADER_CONSTANT_VALUES)));
  return 1;
}

void shaderSetBlurOffsets(const float (*offsets)[4], int32_t n) {
  ShaderConstant* c = shaderConstantFind("g_av2BlurOffsets");
  if (!c || !offsets) return;
  // Clamped like every other write: never past the constant's elements or its values.
  n = std::clamp(n, 0, std::min(c->count, SHADER_CONSTANT_VALUES / 4));
  for (int32_t i = 0; i < n; ++i) {
    c->values[4 * i + 0] = offsets[i][0];
    c->values[4 * i + 1] = offsets[i][1];
    c->values[4 * i + 2] = offsets[i][2];
    c->values[4 * i + 3] = 0.0f;
  }
}

// Stores red, green, blue, alpha in that order, each scaled to 0..1: 0x80FF4000 becomes 1.0,
// 0.251, 0.0, 0.502 and returns 128. A return of 0 means either an unknown name or an alpha of 0.
int32_t shaderSetColorConstant(const char* name, uint32_t argb) {
  ShaderConstant* c = shaderConstantFind(name);
  if (!c) return 0;
  c->values[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  c->values[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  c->values[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  c->values[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
  return static_cast<int32_t>((argb >> 24) & 0xFF);
}

void shaderUploadConstants(ClShader* shader) {
  if (!shader) return;
  // Stages are mapped before the copy loop, which skips a record whose stage has no mapped memory.
  for (int32_t stage : {GFX_STAGE_VERTEX, GFX_STAGE_PIXEL}) {
    if (shader->stages[stage].size) shader->mapStage(stage);
  }
  for (int32_t i = 0; i < shader->constantCount; ++i) {
    const ShaderNamedConstant& rec = shader->constants[i];
    const ShaderConstant* c = rec.constant;
    const ShaderStageBuffer& s = shader->stages[rec.stage];
    if (!c || !s.mapped) continue;
    const uint32_t sourceBytes = valueElementBytes(c->type);
    if (sourceBytes == 0 || rec.typeCode == SHADER_CONSTANT_UNUSABLE) continue;
    // Each element cut to this declaration's own size, so a later declaration of another
    // size never writes over its neighbours.
    const uint32_t bytes = std::min(sourceBytes, rec.elementBytes);
    const int32_t stride = valueStride(c->type);
    // Trimmed next to what fits: with offset 16, array stride 16 and 16 bytes per element, a
    // 64-byte block takes 3 of 4 elements, as the fourth would end at byte 80.
    int32_t n = std::min({c->count, rec.elements, SHADER_CONSTANT_VALUES / stride});
    // ... and never past the end of the block.
    const uint64_t offset = static_cast<uint64_t>(rec.offset);
    while (n > 0 && offset + static_cast<uint64_t>(n - 1) * rec.arrayStride + bytes > s.size) --n;
    for (int32_t e = 0; e < n; ++e) {
      std::memcpy(s.mapped + offset + static_cast<uint64_t>(e) * rec.arrayStride, c->values + e * stride, bytes);
    }
  }
}

// Input elements chosen per shader and candidate table, and the input-layout cache.
#include <cstring>

#include "foundation/text/name_hash.h"
#include "render/render_gfx.h"
#include "render/shader.h"
#include "render/shader_internal.h"

uint32_t shaderLayoutKey(const GfxInputElementDesc* elements, int32_t count, const void* bytecode) {
  const uint32_t crc = count > 0 ? crc32Raw(elements, sizeof(GfxInputElementDesc) * static_cast<size_t>(count)) : 0;
  // The source address is part of the key, as the bytecode address was: its low 32 bits.
  const uint32_t key = crc ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytecode));
  return key ? key : 1; // 0 means "not computed" (and marks an empty map slot)
}

void shaderLayoutCacheClear() {
  ShaderSystem& sys = shaderSystem();
  for (int32_t i = 0; i < sys.layouts.used; ++i) {
    ShaderLayoutEntry* e = sys.layouts.pointers[i];
    if (e->layout) e->layout->release();
    e->layout = nullptr;
    e->next = nullptr;
  }
  indexedPoolInit(sys.layouts);
  if (sys.layoutMap.allocated) {
    const int32_t capacity = sys.layoutMap.capacity;
    hashMapFree(&sys.layoutMap);
    hashMapInit(&sys.layoutMap, capacity);
  }
}

ShaderInputElements shaderInputElements(ClShader* shader, const ShaderInputCandidate* candidates, int32_t count) {
  ShaderInputElements result{nullptr, 0, nullptr};
  if (!shader || !candidates || count <= 0) return result;
  for (int32_t i = 0; i < shader->chosenCount; ++i) {
    ShaderChosenInputs& c = shader->chosen[i];
    if (c.candidates == candidates && c.candidateCount == count) return {c.elements, c.count, &c.layoutKey};
  }
  // A list per candidate table, made once: the shader's signature never changes.
  ShaderChosenInputs scratch{};
  ShaderChosenInputs& c = shader->chosenCount < SHADER_CANDIDATE_TABLES ? shader->chosen[shader->chosenCount] : scratch;
  c = ShaderChosenInputs{};
  c.candidates = candidates;
  c.candidateCount = count;
  for (int32_t in = 0; in < shader->inputCount; ++in) {
    for (int32_t k = 0; k < count; ++k) {
      if (candidates[k].semanticCode != shader->inputs[in].semanticCode) continue;
      c.elements[c.count++] = candidates[k].desc;
      break;
    }
  }
  if (&c == &scratch) {
    // More tables than a shader keeps: a caller error; the list still works once.
    gfxDebugLine("shader \"%s\": more than %d vertex formats", shader->name, SHADER_CANDIDATE_TABLES);
    return result;
  }
  ++shader->chosenCount;
  return {c.elements, c.count, &c.layoutKey};
}

ClGfxInputLayout* inputLayoutGet(const GfxInputElementDesc* elements, int32_t count, const ClShader* shader, uint32_t* key) {
  ShaderSystem& sys = shaderSystem();
  ClGfxDevice* device = renderGfx().device;
  if (!sys.up || !shader || !shader->program || !device || count < 0 || count > SHADER_INPUTS_MAX ||
      (count > 0 && !elements))
    return nullptr;
  const void* bytecode = shader->vertexSource;
  uint32_t k = key ? *key : 0;
  if (k == 0) k = shaderLayoutKey(elements, count, bytecode);
  if (key) *key = k;
  const size_t bytes = sizeof(GfxInputElementDesc) * static_cast<size_t>(count);
  ShaderLayoutEntry* head = static_cast<ShaderLayoutEntry*>(hashMapFind(&sys.layoutMap, static_cast<int32_t>(k)));
  // Equal keys are not proof: the list and the source address must match too.
  for (ShaderLayoutEntry* e = head; e; e = e->next) {
    if (e->count == count && e->bytecode == bytecode && std::memcmp(e->elements, elements, bytes) == 0) return e->layout;
  }
  ClGfxInputLayout* layout = device->createInputLayout(elements, static_cast<uint32_t>(count), shader->program);
  if (!layout) return nullptr;
  ShaderLayoutEntry* entry = indexedPoolTake(sys.layouts);
  if (!entry) {
    // Made again for every draw it would leak: refuse instead (the draw is skipped).
    gfxDebugLine("shader \"%s\": the input-layout cache is full (%d)", shader->name, SHADER_LAYOUT_CACHE_ENTRIES);
    layout->release();
    return nullptr;
  }
  entry->key = k;
  entry->count = count;
  std::memcpy(entry->elements, elements, bytes);
  entry->bytecode = bytecode;
  entry->layout = layout;
  entry->next = nullptr;
  if (head) {
    entry->next = head->next;
    head->next = entry;
  } else if (!hashMapInsert(&sys.layoutMap, static_cast<int32_t>(k), entry)) {
    indexedPoolRelease(sys.layouts, entry);
    layout->release();
    return nullptr;
  }
  return layout;
}

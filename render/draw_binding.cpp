// Texture sets and draw bindings: fixed pools searched linearly (a few hundred records in
// practice), the purge that removes a texture's sets, and the apply with its cache.

#include "render/matrix_stack.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/texture_internal.h"

namespace {

// Finds the set with exactly these textures in this order, or takes a free record for it. Order
// counts: (A, B) and (B, A) are two sets. Callers pass no null texture, since the first one's name
// is read when the pool is full.
TextureSet* findOrMakeSet(int32_t count, ClTexture* const* textures) {
  TextureManager& g = textureManager();
  auto& pool = g.sets;
  for (int32_t i = 0; i < pool.used; ++i) {
    TextureSet* s = pool.pointers[i];
    // The first texture tells most sets apart: it is compared before anything else.
    if (s->entries[0].texture != textures[0] || s->count != count) continue;
    bool same = true;
    for (int32_t e = 0; e < count && same; ++e) same = s->entries[e].slot == e && s->entries[e].texture == textures[e];
    if (same) return s;
  }
  TextureSet* s = indexedPoolTake(pool);
  if (!s) {
    gfxDebugLine("texture: no texture set for \"%s\": all %d are in use", textures[0]->name, TEXTURE_SET_POOL);
    return nullptr;
  }
  // Clearing the record would also wipe its place in the pool, so that index is saved first and
  // put back.
  const int32_t poolIndex = s->poolIndex;
  *s = TextureSet{};
  s->poolIndex = poolIndex;
  s->count = count;
  for (int32_t e = 0; e < count; ++e) s->entries[e] = TextureSetEntry{e, textures[e]};
  return s;
}

bool setHolds(const TextureSet* s, const ClTexture* t) {
  // The count is clamped so that the scan stays inside the entry array.
  const int32_t count = s->count < TEXTURE_SET_ENTRIES ? s->count : TEXTURE_SET_ENTRIES;
  for (int32_t e = 0; e < count; ++e) {
    if (s->entries[e].texture == t) return true;
  }
  return false;
}

} // namespace

int32_t textureSetPoolInit() {
  TextureManager& g = textureManager();
  indexedPoolInit(g.sets);
  // The cache may still point at a record that is about to be handed out again.
  g.cache.set = nullptr;
  return 1;
}

int32_t drawBindingPoolInit() {
  TextureManager& g = textureManager();
  indexedPoolInit(g.bindings);
  return 1;
}

TextureSet* textureSetGet(ClTexture* texture) {
  if (!texture) return nullptr;
  return findOrMakeSet(1, &texture);
}

TextureSet* textureSetGetPair(ClTexture* texture0, ClTexture* texture1) {
  if (!texture0 || !texture1) return nullptr;
  ClTexture* const pair[2] = {texture0, texture1};
  return findOrMakeSet(2, pair);
}

void textureSetPurge(ClTexture* texture) {
  TextureManager& g = textureManager();
  if (!texture) return;
  bool removed = false;
  // Both loops run downward because releases shrink the used range while it is walked; the
  // positions still to visit lie below the current one.
  for (int32_t i = g.sets.used - 1; i >= 0; --i) {
    TextureSet* s = g.sets.pointers[i];
    if (!setHolds(s, texture)) continue;
    for (int32_t b = g.bindings.used - 1; b >= 0; --b) {
      DrawBinding* binding = g.bindings.pointers[b];
      // Bindings go before their set, or they would keep pointing at a released record.
      if (binding->set == s) indexedPoolRelease(g.bindings, binding);
    }
    indexedPoolRelease(g.sets, s);
    removed = true;
  }
  // A record released here is the next one handed out: the cache must not take it for the
  // set it held before.
  if (removed) drawBindingCacheClear();
}

DrawBinding* drawBindingGetTextured(ClShader* shader, TextureSet* set) {
  TextureManager& g = textureManager();
  if (!shader) return nullptr;
  auto& pool = g.bindings;
  for (int32_t i = 0; i < pool.used; ++i) {
    DrawBinding* b = pool.pointers[i];
    // A null set is a valid key here: it finds the shader's untextured binding.
    if (b->shader == shader && b->set == set && b->zero == 0) return b;
  }
  DrawBinding* b = indexedPoolTake(pool);
  if (!b) {
    gfxDebugLine("texture: no draw binding for shader \"%s\": all %d are in use", shader->getName(), DRAW_BINDING_POOL);
    return nullptr;
  }
  b->set = set;
  b->zero = 0;
  b->shader = shader;
  return b;
}

DrawBinding* drawBindingGet(ClShader* shader) { return drawBindingGetTextured(shader, nullptr); }

// Gives the position in the record array, not in the used list, so it stays the same while other
// bindings are released. The draw list uses it as the low bits of its sort key.
int32_t drawBindingRecordIndex(const DrawBinding* binding) {
  TextureManager& g = textureManager();
  const DrawBinding* first = g.bindings.records;
  if (binding < first || binding >= first + DRAW_BINDING_POOL) return -1;
  return static_cast<int32_t>(binding - first);
}

void drawBindingCacheClear() { textureManager().cache = TextureBindingCache{}; }

ClShader* drawBindingCurrentShader() { return textureManager().cache.shader; }

// Makes the binding current and returns 1, or returns 0 before touching any state when the shader
// is missing or not working.
int32_t drawBindingApply(const DrawBinding* binding) {
  TextureManager& g = textureManager();
  if (!binding || !binding->shader || !binding->shader->working) return 0;
  ClShader* shader = binding->shader;
  TextureBindingCache& cache = g.cache;
  // A shader change empties the whole cache, so the world matrix and the textures are sent again
  // to the new shader.
  if (cache.shader && cache.shader != shader) {
    cache.shader->unbind();
    cache = TextureBindingCache{};
  }
  if (cache.shader != shader) {
    cache.shader = shader;
    shader->bind();
  }
  const Mat4* world = matrixCurrent(MATRIX_ROW_WORLD);
  // The test compares matrix addresses, not their contents.
  if (cache.world != world) {
    cache.world = world;
    shader->setWorld(world);
  }
  shader->commitConstants();
  renderStateApply(&shader->desc, shader);
  // A null set is remembered but binds nothing, so the texture slots keep what they had.
  if (binding->set != cache.set) {
    cache.set = binding->set;
    if (const TextureSet* s = binding->set) {
      const int32_t count = s->count < TEXTURE_SET_ENTRIES ? s->count : TEXTURE_SET_ENTRIES;
      for (int32_t e = 0; e < count; ++e) {
        const ClTexture* t = s->entries[e].texture;
        shader->bindTexture(s->entries[e].slot, t ? t->view : nullptr);
      }
    }
  }
  return 1;
}

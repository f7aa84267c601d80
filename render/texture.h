// Textures, the texture manager, texture sets and draw bindings.
//
// A ClTexture is a device texture with its shader view: decoded from a .bmp, .png or .tga
// file of the package (or a loose file), wrapped around a texture another module made
// (render targets), or made blank for the CPU to write (the movie frame, the emulator
// picture). The texture manager keeps loaded textures in one map by nameHash of their
// name. Draws name a DrawBinding: a shader with a TextureSet (textures for its slots),
// both from fixed pools and found again by their members.
//
// Image files are untrusted: the size is checked before decoding (a side over 16384,
// w x h x 4 over 256 MiB, zero, or an unknown kind is refused), and on any failure the
// object is destroyed, nothing is registered and null is returned. Pixels are kept exactly
// as stored (RGBA8, rows top-down, never premultiplied); a full mip chain is box-filtered
// unless singleMip.
//
// CPU-written textures: lock on a default or immutable texture makes it a staging texture
// without a view; unlock uploads it once into a default texture bound as a shader resource
// and makes a new view. The staging half is kept as the CPU copy, so the next lock needs no
// copy back from the GPU.
//
// Life cycle: textureManagerInit (start-up step 23) -> loads, sets, bindings ->
// textureManagerShutdown (shut-down step 7: every texture of the map, the map, both pools).
// Sets and bindings are removed only by textureSetPurge (and textureDestroy, which purges);
// purges run between frames, and a binding pointer a caller kept is stale afterwards.
//
// Threads: loads, lookups and binding creation on the main thread (or the one-shot atlas
// task); drawBindingApply, purges and locks on the render thread or while it is idle, with
// the device's turn. No locks.
//
// [SECTION] Textures    ClTextureBase, ClTexture, textureCreateStaging, textureWrap, textureDestroy
// [SECTION] Manager     textureManagerInit ... textureLoadFromAbsolutePath, textureUnload
// [SECTION] Bindings    TextureSet, DrawBinding, textureSetGet*, drawBindingGet*, drawBindingApply
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

class ClShader;
struct ArchiveOpenEntry;
struct FileRecord;

// [SECTION] Textures

constexpr int32_t TEXTURE_NAME_CHARS = 768;
constexpr int32_t TEXTURE_MAP_SLOTS = 1024; // at most 1023 textures registered at a time
constexpr uint32_t TEXTURE_MAX_SIDE = 16384;
constexpr uint64_t TEXTURE_MAX_BYTES = 256ull << 20; // w x h x 4 of level 0

// Results of the loaders. Package and file errors keep the codes of
// foundation/files/file.h (1, 2, 3, 9, 12, 13); the loaders' own start at 100.
enum TextureResult : int32_t {
  TEXTURE_OK = 0,
  TEXTURE_ERR_KIND = 100,   // not a .bmp, .png or .tga, or its header is corrupt
  TEXTURE_ERR_SIZE = 101,   // zero, a side over 16384, or over 256 MiB
  TEXTURE_ERR_DECODE = 102, // the pixels do not decode
  TEXTURE_ERR_CUBE = 103,   // cube textures are not made
  TEXTURE_ERR_DEVICE = 104, // no device, or it refused the texture or view
  TEXTURE_ERR_MEMORY = 105,
};

class ClTextureBase {
public:
  ClTextureBase() = default;
  ClTextureBase(const ClTextureBase&) = delete;
  ClTextureBase& operator=(const ClTextureBase&) = delete;
  virtual ~ClTextureBase() = default;
  virtual int32_t loadFromPackage(const char* path, int32_t cube, int32_t singleMip, int32_t heap) = 0;
  virtual int32_t createFromMemory(const void* data, uint32_t size, const char* path, int32_t cube, int32_t singleMip) = 0;
  virtual int32_t reload(const char* path) = 0;
  virtual uint8_t* lock(uint32_t* pitch) = 0;
  virtual void unlock() = 0;

  char name[TEXTURE_NAME_CHARS] = {};
  float width = 0.0f; // texels of level 0
  float height = 0.0f;
};

class ClTexture final : public ClTextureBase {
public:
  ClTexture() = default;
  ~ClTexture() override;

  // Opens path in the package (or as a loose file through the archive), reads it on heap
  // and decodes it. TEXTURE_OK, the archive's code (1, 2, 3, 9, ...) or a decode failure
  // (TEXTURE_ERR_*). The entry is closed again once the texture is made.
  int32_t loadFromPackage(const char* path, int32_t cube, int32_t singleMip, int32_t heap) override;
  // Decodes size bytes of an image file into a new immutable RGBA8 texture and its view,
  // replacing what the object held. name = path. TEXTURE_OK or TEXTURE_ERR_*; on failure
  // the object holds no texture.
  int32_t createFromMemory(const void* data, uint32_t size, const char* path, int32_t cube, int32_t singleMip) override;
  // Releases the texture and loads path again (full chain, heap 4).
  int32_t reload(const char* path) override;
  // Maps level 0 for writing. Returns the texels and *pitch (bytes from one row to the
  // next), or null with *pitch 0 without a texture, for a wrapped texture, or when the
  // device refuses. A second lock returns the same pointer.
  uint8_t* lock(uint32_t* pitch) override;
  // Unmaps; a staging texture becomes default again with a new view (one upload). Does
  // nothing without a lock.
  void unlock() override;
  // Reads the loose file at path whole through the file layer and decodes it.
  // TEXTURE_OK, the file layer's code (1, 2, 3, 9, 13) or TEXTURE_ERR_*.
  int32_t loadFromFile(const char* path, int32_t cube, int32_t singleMip);

  int32_t owns = 1; // 0: a wrapper, whose device texture belongs to someone else
  int32_t cube = 0;
  ClGfxTexture2D* texture = nullptr;
  ClGfxShaderResourceView* view = nullptr; // null while locked as staging, or never made
  GfxShaderResourceViewDesc viewDesc{};
  GfxTexture2DDesc desc{}; // of the current texture
  uint8_t* mapped = nullptr; // while locked
  uint32_t mappedPitch = 0;
  // The other half of a CPU-written texture: the staging copy while default (its bytes are
  // the default texture's), the default texture while staging. Null otherwise.
  ClGfxTexture2D* spare = nullptr;

  // Releases the view, the texture and the spare (the texture only when owning).
  void releaseDevice();
  // A staging texture becomes default with a new view (one upload); otherwise nothing.
  void becomeDefault();
};

// A blank texture for the CPU to write: width x height, 1 level, format, usage staging with
// CPU write access, no binding, no view (it gets one at its first unlock). From heap 4, named
// name. Null without a device, for a size the device refuses, or without memory.
ClTexture* textureCreateStaging(uint32_t width, uint32_t height, uint32_t format, const char* name);

// Makes texture a non-owning wrapper of deviceTexture (which it does not reference):
// size from its description, and a 2D view (made here, owned by the wrapper) when it is
// bound as a shader resource. Null deviceTexture: size 0, no view.
void textureWrap(ClTexture* texture, ClGfxTexture2D* deviceTexture);

// Purges the sets and bindings holding texture, destroys it and gives its block back to the
// heaps: for textures the loaders or textureCreateStaging made. Null is ignored. Does not
// touch the texture map (textureUnload does).
void textureDestroy(ClTexture* texture);

// [SECTION] Manager

// Start-up step 23: the texture map, the set pool and the binding pool, the binding cache.
// 1, or 0 when the map could not be had. Calling it again drops what was there first.
int32_t textureManagerInit();
// Shut-down step 7: empties both pools, destroys every texture of the map and frees it.
void textureManagerShutdown();
// Textures registered in the map.
int32_t textureCount();

// The texture registered under nameHash(name), or null.
ClTexture* textureFind(const char* name);

// Finds name, else loads prefix + name (prefix: the base folder), trying ".bmp", ".png"
// and ".tga" appended in that order before the name as it is, from the package or loose
// files, and registers the texture under name. Null when absent, undecodable, when the map
// is full (one debug line) or when name has a ".." part.
ClTexture* textureLoad(const char* name, int32_t singleMip, int32_t heap);
// textureLoad from the language folder, single level, heap 4, registered under name.
ClTexture* textureLoadLocalized(const char* name);
// Finds alias (or name when alias is null), else loads the loose file prefix + name (same
// extension search, each candidate opened through the file layer) and registers it under
// alias or name. Null as textureLoad.
ClTexture* textureLoadLooseFile(const char* name, const char* alias);
// Loads the file at the absolute path through the file layer, bypassing the base folder,
// registered under alias (or path). The prefix is cleared for the call and restored on
// every way out. Null when the file does not open or does not decode.
ClTexture* textureLoadFromAbsolutePath(const char* path, const char* alias);
// Removes name's texture from the map and destroys it (purging its sets and bindings).
void textureUnload(const char* name);

// The name prefix textureLoad and textureLoadLooseFile put before names: the base folder,
// or "" while textureLoadFromAbsolutePath runs.
const char* textureRootPrefix();

// [SECTION] Bindings

constexpr int32_t TEXTURE_SET_POOL = 1024;
constexpr int32_t DRAW_BINDING_POOL = 1024;
constexpr int32_t TEXTURE_SET_ENTRIES = 11;

struct TextureSetEntry {
  int32_t slot; // shader texture slot
  ClTexture* texture;
};

struct TextureSet {
  int32_t count; // entries in use (1 or 2 here)
  TextureSetEntry entries[TEXTURE_SET_ENTRIES]; // those beyond count zero
  int32_t poolIndex;
};

struct DrawBinding {
  TextureSet* set; // null: no textures
  int32_t zero;    // always 0
  ClShader* shader;
  int32_t poolIndex;
};

// Empty the pools (start-up step 23; shut-down step 7). Each returns 1.
int32_t textureSetPoolInit();
int32_t drawBindingPoolInit();

// The set {slot 0: texture}, found or made. Null for a null texture, or when the pool is
// full (one debug line).
TextureSet* textureSetGet(ClTexture* texture);
// The set {slot 0: texture0, slot 1: texture1}; (a, b) and (b, a) are different sets.
TextureSet* textureSetGetPair(ClTexture* texture0, ClTexture* texture1);
// Removes every set that holds texture, and every binding of those sets first. Between
// frames only.
void textureSetPurge(ClTexture* texture);

// The binding of shader without textures, found or made. Null for a null shader (a name
// that does not exist), or when the pool is full (one debug line).
DrawBinding* drawBindingGet(ClShader* shader);
// The binding of shader with set (null set: as drawBindingGet).
DrawBinding* drawBindingGetTextured(ClShader* shader, TextureSet* set);

// Binds binding with the fewest changes: the shader when it is not current (after
// unbinding the previous one, which clears the cache), the world matrix when it changed,
// the constant buffers, the render state, and the textures when the set is not the cached
// one. 1 when the binding may be drawn; 0, doing nothing, for a null binding or a shader
// that does not work (the caller skips the draw). Render thread.
int32_t drawBindingApply(const DrawBinding* binding);
// Forgets the current shader, texture set and world matrix (graphics start-up, the end of
// every sprite-batch list, every immediate quad).
void drawBindingCacheClear();
// The shader drawBindingApply last made current (null after a clear).
ClShader* drawBindingCurrentShader();

// ClTexture: loading into a device texture, wrapping, and the CPU locks that switch a
// texture between staging (while the CPU writes) and default (while it is drawn).
//
// Lock and unlock, by the usage of the current texture:
//   default / immutable --lock--> staging (the spare staging copy when there is one, else
//       a new one filled by copyResource), view released, mapped for writing
//   staging --unlock--> default (the spare default texture, else a new one), one
//       copyResource upload, new view; the staging texture is kept as the spare
//   dynamic: mapped with write-discard, unmapped; no switch
// The spare staging copy holds exactly what its default texture received, and nothing
// draws into a texture of this module, so the next lock reuses it without reading the
// GPU back.

#include <cstring>
#include <new>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text.h"
#include "render/render_gfx.h"
#include "render/texture_internal.h"

namespace {

template <typename T>
void releaseRef(T*& object) {
  if (object) object->release();
  object = nullptr;
}

// A view of the whole texture, 2D.
ClGfxShaderResourceView* makeView(ClGfxTexture2D* texture, GfxShaderResourceViewDesc* viewDesc) {
  ClGfxDevice* device = renderGfx().device;
  if (!device || !texture) return nullptr;
  *viewDesc = GfxShaderResourceViewDesc{texture->desc().format, GFX_SRV_DIMENSION_TEXTURE2D, 0, texture->desc().mipLevels};
  return device->createShaderResourceView(texture, viewDesc);
}

} // namespace

ClTexture::~ClTexture() {
  releaseDevice();
  width = height = 0.0f;
  cube = 0;
}

void ClTexture::releaseDevice() {
  ClGfxContext* context = renderGfx().context;
  if (mapped && context && texture) context->unmap(texture, 0);
  mapped = nullptr;
  mappedPitch = 0;
  releaseRef(view);
  if (owns) {
    releaseRef(texture);
    releaseRef(spare);
  } else {
    texture = nullptr;
  }
  desc = GfxTexture2DDesc{};
}

int32_t ClTexture::createFromMemory(const void* data, uint32_t size, const char* path, int32_t wantCube, int32_t singleMip) {
  strCopyBounded(name, path, sizeof name);
  releaseDevice();
  owns = 1;
  width = height = 0.0f;
  cube = 0;
  if (wantCube) return TEXTURE_ERR_CUBE;
  ClGfxDevice* device = renderGfx().device;
  if (!device) return TEXTURE_ERR_DEVICE;
  TextureImage image;
  const int32_t decoded = textureDecode(data, size, singleMip, &image);
  if (decoded != TEXTURE_OK) return decoded;
  GfxTexture2DDesc d{};
  d.width = image.width;
  d.height = image.height;
  d.mipLevels = static_cast<uint32_t>(image.levels);
  d.arraySize = 1;
  d.format = GFX_FORMAT_R8G8B8A8_UNORM;
  d.sampleDesc = {1, 0};
  d.usage = GFX_USAGE_IMMUTABLE;
  d.bindFlags = GFX_BIND_SHADER_RESOURCE;
  GfxSubresourceData levels[TEXTURE_MIP_LEVELS_MAX] = {};
  for (int32_t level = 0; level < image.levels; ++level) {
    levels[level].sysMem = image.texels.get() + image.offset[level];
    levels[level].sysMemPitch = image.levelWidth(level) * 4;
  }
  texture = device->createTexture2D(d, levels);
  if (!texture) return TEXTURE_ERR_DEVICE;
  view = makeView(texture, &viewDesc);
  if (!view) {
    releaseRef(texture);
    return TEXTURE_ERR_DEVICE;
  }
  desc = texture->desc();
  width = static_cast<float>(desc.width);
  height = static_cast<float>(desc.height);
  return TEXTURE_OK;
}

int32_t ClTexture::loadFromPackage(const char* path, int32_t wantCube, int32_t singleMip, int32_t heap) {
  strCopyBounded(name, path, sizeof name);
  uint32_t size = 0;
  ArchiveOpenEntry* entry = nullptr;
  const int32_t opened = archiveOpenEntry(path, &size, &entry);
  if (opened != FILE_OK) return opened;
  int32_t result = FILE_ERR_READ;
  if (archiveEntryPrepare(entry, size, 16, heap)) {
    result = archiveEntryRead(entry, size);
    if (result == FILE_OK) result = createFromMemory(entry->data, size, path, wantCube, singleMip);
  }
  // The texture holds its own copy of the texels: the file's bytes and the entry record
  // go back at once.
  archiveCloseEntry(entry);
  return result;
}

int32_t ClTexture::loadFromFile(const char* path, int32_t wantCube, int32_t singleMip) {
  strCopyBounded(name, path, sizeof name);
  uint32_t size = 0;
  FileRecord* file = nullptr;
  const int32_t opened = fileOpen(path, &size, &file);
  if (opened != FILE_OK) return opened;
  int32_t result = TEXTURE_ERR_MEMORY;
  if (void* buffer = heapAlloc(HEAP_SYSTEM_SLOW, size)) {
    result = fileReadWait(file, 0, size, buffer);
    if (result == FILE_OK) result = createFromMemory(buffer, size, path, wantCube, singleMip);
    heapFree(HEAP_SYSTEM_SLOW, buffer);
  }
  fileClose(file);
  return result;
}

int32_t ClTexture::reload(const char* path) {
  releaseDevice();
  return loadFromPackage(path, 0, 0, HEAP_SYSTEM_SLOW);
}

uint8_t* ClTexture::lock(uint32_t* pitch) {
  if (pitch) *pitch = 0;
  ClGfxDevice* device = renderGfx().device;
  ClGfxContext* context = renderGfx().context;
  if (!texture || !owns || !device || !context) return nullptr;
  if (mapped) {
    if (pitch) *pitch = mappedPitch;
    return mapped;
  }
  const uint32_t usage = texture->desc().usage;
  uint32_t mapType = GFX_MAP_WRITE;
  if (usage == GFX_USAGE_DYNAMIC) {
    mapType = GFX_MAP_WRITE_DISCARD;
  } else if (usage == GFX_USAGE_DEFAULT || usage == GFX_USAGE_IMMUTABLE) {
    ClGfxTexture2D* staging = spare;
    if (staging) {
      spare = nullptr;
    } else {
      GfxTexture2DDesc d = texture->desc();
      d.usage = GFX_USAGE_STAGING;
      d.cpuAccessFlags = GFX_CPU_ACCESS_READ | GFX_CPU_ACCESS_WRITE;
      d.bindFlags = 0;
      d.miscFlags = 0;
      staging = device->createTexture2D(d, nullptr);
      if (!staging) return nullptr;
      context->copyResource(staging, texture);
    }
    releaseRef(view);
    // An immutable texture can never receive the upload: the unlock makes a default one.
    if (usage == GFX_USAGE_DEFAULT) {
      spare = texture;
    } else {
      texture->release();
    }
    texture = staging;
    desc = texture->desc();
  }
  GfxMappedSubresource m{};
  if (!context->map(texture, 0, mapType, 0, &m)) {
    becomeDefault(); // drawable again, as it was
    return nullptr;
  }
  mapped = static_cast<uint8_t*>(m.data);
  mappedPitch = m.rowPitch;
  if (pitch) *pitch = m.rowPitch;
  return mapped;
}

void ClTexture::unlock() {
  ClGfxContext* context = renderGfx().context;
  if (!mapped || !texture || !context) return;
  context->unmap(texture, 0);
  mapped = nullptr;
  mappedPitch = 0;
  becomeDefault();
}

void ClTexture::becomeDefault() {
  ClGfxDevice* device = renderGfx().device;
  ClGfxContext* context = renderGfx().context;
  if (!texture || texture->desc().usage != GFX_USAGE_STAGING || !device || !context) return;
  ClGfxTexture2D* target = spare;
  if (target) {
    spare = nullptr;
  } else {
    GfxTexture2DDesc d = texture->desc();
    d.usage = GFX_USAGE_DEFAULT;
    d.cpuAccessFlags = 0;
    d.bindFlags = GFX_BIND_SHADER_RESOURCE;
    d.miscFlags = 0;
    target = device->createTexture2D(d, nullptr);
    if (!target) return; // stays staging: drawn as nothing, written again next lock
  }
  context->copyResource(target, texture);
  spare = texture;
  texture = target;
  desc = texture->desc();
  view = makeView(texture, &viewDesc);
}

ClTexture* textureCreateStaging(uint32_t w, uint32_t h, uint32_t format, const char* textureName) {
  ClGfxDevice* device = renderGfx().device;
  if (!device) return nullptr;
  GfxTexture2DDesc d{};
  d.width = w;
  d.height = h;
  d.mipLevels = 1;
  d.arraySize = 1;
  d.format = format;
  d.sampleDesc = {1, 0};
  d.usage = GFX_USAGE_STAGING;
  d.cpuAccessFlags = GFX_CPU_ACCESS_WRITE;
  ClGfxTexture2D* staging = device->createTexture2D(d, nullptr);
  if (!staging) return nullptr;
  void* block = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClTexture));
  if (!block) {
    staging->release();
    return nullptr;
  }
  ClTexture* t = new (block) ClTexture();
  strCopyBounded(t->name, textureName, sizeof t->name);
  t->texture = staging;
  t->desc = staging->desc();
  t->width = static_cast<float>(w);
  t->height = static_cast<float>(h);
  return t;
}

void textureWrap(ClTexture* t, ClGfxTexture2D* deviceTexture) {
  if (!t) return;
  t->releaseDevice();
  t->owns = 0;
  t->cube = 0;
  t->texture = deviceTexture;
  t->width = t->height = 0.0f;
  if (!deviceTexture) return;
  t->desc = deviceTexture->desc();
  t->width = static_cast<float>(t->desc.width);
  t->height = static_cast<float>(t->desc.height);
  if (t->desc.bindFlags & GFX_BIND_SHADER_RESOURCE) t->view = makeView(deviceTexture, &t->viewDesc);
}

void textureDestroy(ClTexture* t) {
  if (!t) return;
  textureSetPurge(t);
  t->~ClTexture();
  heapFree(HEAP_SYSTEM_FAST, t);
}

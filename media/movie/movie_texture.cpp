// MovieTextureOps over the renderer's ClTexture.

#include "media/movie/movie_texture.h"

#include "render/texture.h"

namespace {

int32_t lockTexture(ClTexture* texture, MovieTextureMapping* mapping) {
  // The format is tested before locking, so a texture of another format is refused without ever
  // being locked.
  if (!texture || !mapping || texture->desc.format != GFX_FORMAT_B8G8R8A8_UNORM) return 0;
  uint32_t pitch = 0;
  uint8_t* texels = texture->lock(&pitch);
  if (!texels) return 0;
  // Filled only once the lock has succeeded; a 0 return leaves the caller's mapping unchanged.
  mapping->texels = texels;
  mapping->pitch = pitch;
  mapping->width = texture->desc.width;
  mapping->height = texture->desc.height;
  return 1;
}

void unlockTexture(ClTexture* texture) {
  // Null is a no-op, matching lockTexture's refusal.
  if (texture) texture->unlock();
}

const MovieTextureOps kOps{lockTexture, unlockTexture};

} // namespace

const MovieTextureOps* movieRendererTextureOps() { return &kOps; }

// The renderer's side of the movie player's texture seam: MovieTextureOps over a
// CPU-writable ClTexture of format B8G8R8A8 (the frame texture), installed by start-up
// beside the texture manager.
//  - lock: ClTexture::lock, with the texture's size; 0 for another format (the player's
//    texels are B, G, R, A in memory), a null texture or a refused lock.
//  - unlock: ClTexture::unlock (one upload; the texture is drawable again).
//  - The thread that holds the device's turn (the main thread between frames).
#pragma once

#include "media/movie/movie.h"

// The ops (static storage, for movieSetTextureOps).
const MovieTextureOps* movieRendererTextureOps();

// The movie player: AV1 in IVF from the package, decoded by dav1d on a task thread into
// a queue of pictures; the frame tick shows one picture every second frame (30 pictures
// a second at 60 Hz) by converting it to 32-bit RGB in a CPU-writable texture.
//
// State (movieState): 4 from start-up until the first movie (movieInit), 2 playing, 0
// ended or stopped. Readers treat 1 and 2 as playing; 1 is never set.
//   movieInit -> 4;  moviePlay -> 2;  movieUpdate, once the decoding thread has ended and
//   the queue is empty -> 0;  movieStop -> 0.
//
//  - Main thread only, except movieState (any thread).
//  - The texture is reached through MovieTextureOps, which the renderer's CPU-writable
//    texture satisfies; a picture larger than the texture is cut to it, and no texture or
//    a failed lock writes nothing (the picture is still consumed).
//  - Movie files are untrusted: a bad header ends the movie before any picture, a bad
//    frame ends it early; nothing is ever read outside the file.
#pragma once

#include <cstdint>

class ClTexture;

// A locked texture: `pitch` bytes between rows (its two lowest bits are ignored), 32-bit
// texels 0xAARRGGBB in memory order B, G, R, A.
struct MovieTextureMapping {
  uint8_t* texels = nullptr;
  uint32_t pitch = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct MovieTextureOps {
  // 1 with *mapping filled, or 0 when the texture cannot be written now.
  int32_t (*lock)(ClTexture* texture, MovieTextureMapping* mapping) = nullptr;
  void (*unlock)(ClTexture* texture) = nullptr;
};

// Installs the texture seam (copied; null clears it, and then nothing is written).
void movieSetTextureOps(const MovieTextureOps* ops);

// Lockstep (unpaced scripted runs): each call with nothing queued waits for the decoder
// (at most 2 s), and the pictures queued when it ends are shown at the same pace instead
// of dropped, so a movie lasts 2 x its pictures calls on any machine. Off by default.
void movieSetLockstep(int32_t on);

// Start-up: state 4. Returns 1.
int32_t movieInit();

// Plays "<base>FMV\<name>.ivf" from the package, stopping a movie that still plays. 1 with
// the decoding thread started and state 2; 0 (state unchanged) when the name holds '\',
// '/', ':' or "..", the path would reach 768 characters, or the file cannot be opened,
// read or its thread started.
int32_t moviePlay(const char* name);

// Once per frame with the movie's frame texture (null while there is none: pictures are
// then consumed without writing). Only acts in state 2.
void movieUpdate(ClTexture* texture);

// Stops the decoding thread (waits for it), frees the queue, its pictures, the lock and
// the file; state 0. Safe before any movie and when called twice.
void movieStop();

// The state word (4, 2 or 0).
int32_t movieState();

// The IVF reader's input: copies up to `length` bytes of the playing file at its read
// position into buffer and advances by the bytes copied. 1 only when all `length` bytes
// came; 0 otherwise and when no file is open. Decoding thread only while it runs.
int32_t movieStreamRead(void* buffer, uint32_t length);

// Movie player internals: the in-memory file and IVF reader, the dav1d settings and the
// decoding loop (shared by the player's thread, tools/ivfdump and the benchmarks), the
// picture conversion, and what tests watch. For the module, its tools and tests.
//
// [SECTION] In-memory file   MovieMemoryFile, movieFileRead
// [SECTION] IVF reader       MovieIvfReader, movieIvfOpen, movieIvfReadFrame, movieIvfClose
// [SECTION] Decoding         movieFillSettings, movieDecode
// [SECTION] Conversion       movieConvertPixel, movieConvertRow, movieConvertPicture
// [SECTION] Diagnosis        queue depth, decoder finished, counters
#pragma once

#include <dav1d/dav1d.h>

#include <atomic>
#include <cstdint>

#include "media/movie/movie.h"

// [SECTION] In-memory file

struct MovieMemoryFile {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};

// Copies up to length bytes at the position, advances by what was copied. 1 only when all
// length bytes came; 0 for a short read or a file without data.
int32_t movieFileRead(MovieMemoryFile* file, void* buffer, uint64_t length);

// [SECTION] IVF reader

constexpr uint32_t MOVIE_IVF_HEADER_BYTES = 32;
constexpr uint32_t MOVIE_IVF_FRAME_HEADER_BYTES = 12;
// A frame larger than this ends the movie (a 4096 x 4096 intra frame is far smaller).
constexpr uint32_t MOVIE_IVF_MAX_FRAME_BYTES = 64u << 20;
constexpr unsigned MOVIE_FRAME_SIZE_LIMIT = 4096u * 4096u; // pixels dav1d may allocate

struct MovieIvfReader {
  MovieMemoryFile* file = nullptr;
  uint32_t frameCount = 0; // complete frames found by the opening walk
  uint16_t width = 0;      // as the header claims (not used for playback)
  uint16_t height = 0;
};

enum MovieIvfResult : int32_t {
  MOVIE_IVF_ERROR = -1, // the file is bad from here on (reason set)
  MOVIE_IVF_END = 0,    // no bytes left after the last frame
  MOVIE_IVF_FRAME = 1,
};

// Reads and checks the 32-byte header ("DKIF", fourcc "AV01"), counts the complete frames
// and sets the position to the first frame. 1, or 0 with *reason (the reader is then
// closed).
int32_t movieIvfOpen(MovieIvfReader* reader, MovieMemoryFile* file, const char** reason);
// The next frame into a new dav1d data buffer (offset and timestamp in its properties).
// MOVIE_IVF_ERROR for a cut header or payload, a zero, oversized or out-of-file size, or
// a refused buffer (*data is then empty).
int32_t movieIvfReadFrame(MovieIvfReader* reader, Dav1dData* data, const char** reason);
void movieIvfClose(MovieIvfReader* reader);

// [SECTION] Decoding

// The player's settings: 8 threads with up to 4 frames in flight, film grain applied,
// operating point 0, all layers, at most 4096 x 4096 pixels, default picture allocator,
// a logger that says nothing.
void movieFillSettings(Dav1dSettings* settings);

// Receives each decoded picture (a zeroed record from calloc that the receiver owns:
// dav1d_picture_unref, then free). `draining` is 1 for pictures of the final drain.
// Returns 0 to end decoding (the receiver has released the picture then too).
struct MovieDecodeSink {
  void* user = nullptr;
  int32_t (*picture)(void* user, Dav1dPicture* picture, int32_t draining) = nullptr;
};

// Decodes the IVF file from its start until it ends, fails, the sink declines or *stop
// becomes nonzero. 1 when the file decoded to its end (or a stop was asked), 0 with
// *reason for a refused header, a bad frame or a decoder error.
int32_t movieDecode(MovieMemoryFile* file, const MovieDecodeSink& sink, const std::atomic<int32_t>* stop,
                    const char** reason);

// Frees a picture record the decoder handed out.
void movieReleasePicture(Dav1dPicture* picture);

// [SECTION] Conversion

// The formula, in single precision as written: Y' = 1.164 (Y - 16); R = Y' + 1.596 V';
// G = Y' - 0.813 V' - 0.391 U'; B = Y' + 2.018 U' with U' = U - 128, V' = V - 128; each
// clamped to [0, 255] and truncated. 0xFFRRGGBB.
uint32_t movieConvertPixel(uint8_t y, uint8_t u, uint8_t v);
// `width` texels of a row from its luma and (half-resolution) chroma rows, with the fast
// path; equal to movieConvertPixel for every input.
void movieConvertRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int32_t width);
// The same, one movieConvertPixel per texel (the reference).
void movieConvertRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int32_t width);
// Converts an 8-bit 4:2:0 picture into the texture through the seam, min(picture,
// texture) rows and columns. 1 when written; 0 for another format, no texture or seam,
// or a refused lock (nothing written).
int32_t movieConvertPicture(const Dav1dPicture* picture, ClTexture* texture);
// The conversion into a mapping that is already locked.
void movieConvertInto(const Dav1dPicture* picture, const MovieTextureMapping& mapping);

// [SECTION] Diagnosis

// Pictures queued now (read under the queue lock); 0 without a movie.
int32_t movieQueueDepth();
// 1 when no decoding thread is left, or the one left has returned.
int32_t movieDecoderFinished();
// Since the last moviePlay: pictures written to the texture, consumed without writing
// (no texture, refused lock, other format) and dropped after the thread ended.
struct MovieCounters {
  int32_t shown;
  int32_t unwritten;
  int32_t dropped;
};
MovieCounters movieCounters();

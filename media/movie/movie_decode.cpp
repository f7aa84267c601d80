// The IVF reader over an in-memory file and the dav1d decoding loop.
//
// IVF (little-endian): a 32-byte header ("DKIF", version, header size, fourcc "AV01",
// width, height, time base, frame count; only the two tags are used), then frames of a
// 12-byte header {u32 payload size; u64 timestamp} and the payload, one AV1 temporal unit.
//
// [SECTION] In-memory file
// [SECTION] IVF reader
// [SECTION] Decoding loop

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "media/movie/movie_internal.h"

// [SECTION] In-memory file

int32_t movieFileRead(MovieMemoryFile* file, void* buffer, uint64_t length) {
  if (!file || !file->data) return 0;
  const uint64_t left = file->position < file->size ? file->size - file->position : 0;
  const uint64_t copied = length < left ? length : left;
  if (copied) std::memcpy(buffer, file->data + file->position, static_cast<size_t>(copied));
  file->position += copied;
  return copied == length ? 1 : 0;
}

// [SECTION] IVF reader

namespace {

uint32_t le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint64_t bytesLeft(const MovieMemoryFile* file) {
  return file->position < file->size ? file->size - file->position : 0;
}

} // namespace

int32_t movieIvfOpen(MovieIvfReader* reader, MovieMemoryFile* file, const char** reason) {
  *reader = MovieIvfReader{};
  uint8_t header[MOVIE_IVF_HEADER_BYTES];
  file->position = 0;
  const char* why = nullptr;
  if (!movieFileRead(file, header, sizeof(header))) {
    why = "shorter than the 32-byte IVF header";
  } else if (std::memcmp(header, "DKIF", 4) != 0) {
    why = "not an IVF file (no \"DKIF\")";
  } else if (std::memcmp(header + 8, "AV01", 4) != 0) {
    why = "not AV1 (fourcc is not \"AV01\")";
  }
  if (why) {
    if (reason) *reason = why;
    movieIvfClose(reader);
    return 0;
  }
  reader->file = file;
  std::memcpy(&reader->width, header + 12, 2);
  std::memcpy(&reader->height, header + 14, 2);
  // Count the complete frames; the walk stops at the first that is cut short.
  uint8_t frame[MOVIE_IVF_FRAME_HEADER_BYTES];
  while (movieFileRead(file, frame, sizeof(frame))) {
    const uint32_t size = le32(frame);
    if (size > bytesLeft(file)) break;
    file->position += size;
    ++reader->frameCount;
  }
  file->position = MOVIE_IVF_HEADER_BYTES;
  return 1;
}

int32_t movieIvfReadFrame(MovieIvfReader* reader, Dav1dData* data, const char** reason) {
  *data = Dav1dData{};
  MovieMemoryFile* file = reader->file;
  if (!file) return MOVIE_IVF_END;
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return MOVIE_IVF_ERROR;
  };
  if (bytesLeft(file) == 0) return MOVIE_IVF_END;
  const uint64_t offset = file->position;
  uint8_t header[MOVIE_IVF_FRAME_HEADER_BYTES];
  if (!movieFileRead(file, header, sizeof(header))) return fail("frame header cut short");
  const uint32_t size = le32(header);
  if (size == 0) return fail("frame of size 0");
  if (size > MOVIE_IVF_MAX_FRAME_BYTES) return fail("frame larger than 64 MiB");
  if (size > bytesLeft(file)) return fail("frame larger than the bytes left");
  uint8_t* payload = dav1d_data_create(data, size);
  if (!payload) return fail("no memory for the frame");
  movieFileRead(file, payload, size);
  data->m.offset = static_cast<int64_t>(offset);
  data->m.timestamp = static_cast<int64_t>(le64(header + 4));
  return MOVIE_IVF_FRAME;
}

void movieIvfClose(MovieIvfReader* reader) { *reader = MovieIvfReader{}; }

// [SECTION] Decoding loop

namespace {

void silentLog(void*, const char*, va_list) {}

// The picture the loop owns until it hands it on.
Dav1dPicture* newPicture() { return static_cast<Dav1dPicture*>(std::calloc(1, sizeof(Dav1dPicture))); }

bool stopped(const std::atomic<int32_t>* stop) { return stop && stop->load(std::memory_order_acquire); }

} // namespace

void movieFillSettings(Dav1dSettings* settings) {
  dav1d_default_settings(settings);
  // dav1d 1.0 counts threads in one pool: 4 frames in flight with 2 tile threads each.
  settings->n_threads = 8;
  settings->max_frame_delay = 4;
  settings->apply_grain = 1;
  settings->operating_point = 0;
  settings->all_layers = 1;
  settings->frame_size_limit = MOVIE_FRAME_SIZE_LIMIT; // a hostile header cannot ask for gigabytes
  settings->logger.cookie = nullptr;
  settings->logger.callback = silentLog;
}

void movieReleasePicture(Dav1dPicture* picture) {
  if (!picture) return;
  dav1d_picture_unref(picture);
  std::free(picture);
}

int32_t movieDecode(MovieMemoryFile* file, const MovieDecodeSink& sink, const std::atomic<int32_t>* stop,
                    const char** reason) {
  MovieIvfReader reader;
  if (!movieIvfOpen(&reader, file, reason)) return 0;
  Dav1dSettings settings;
  movieFillSettings(&settings);
  Dav1dContext* context = nullptr;
  if (dav1d_open(&context, &settings) < 0) {
    if (reason) *reason = "the decoder could not start";
    movieIvfClose(&reader);
    return 0;
  }
  const char* why = nullptr;
  Dav1dData data{};
  int32_t read = movieIvfReadFrame(&reader, &data, &why);
  bool failed = read == MOVIE_IVF_ERROR;
  bool declined = false;
  // As dav1d's own player does: send, then take a picture, while input remains.
  while (read == MOVIE_IVF_FRAME && !stopped(stop)) {
    const int sent = dav1d_send_data(context, &data);
    if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) {
      why = "the decoder refused a frame";
      failed = true;
      break;
    }
    Dav1dPicture* picture = newPicture();
    if (!picture) {
      why = "no memory for a picture";
      failed = true;
      break;
    }
    const int got = dav1d_get_picture(context, picture);
    if (got == DAV1D_ERR(EAGAIN)) {
      std::free(picture);
    } else if (got < 0) {
      std::free(picture);
      why = "the decoder failed on a picture";
      failed = true;
      break;
    } else if (!sink.picture(sink.user, picture, 0)) {
      declined = true;
      break;
    }
    if (data.sz == 0) {
      read = movieIvfReadFrame(&reader, &data, &why);
      failed = read == MOVIE_IVF_ERROR;
    }
  }
  if (data.sz > 0) dav1d_data_unref(&data);
  // The pictures still inside the decoder.
  while (!failed && !declined && !stopped(stop)) {
    Dav1dPicture* picture = newPicture();
    if (!picture) break;
    const int got = dav1d_get_picture(context, picture);
    if (got < 0) {
      std::free(picture);
      if (got != DAV1D_ERR(EAGAIN)) {
        why = "the decoder failed on a picture";
        failed = true;
      }
      break;
    }
    if (!sink.picture(sink.user, picture, 1)) break;
  }
  movieIvfClose(&reader);
  dav1d_close(&context);
  if (failed && reason) *reason = why;
  return failed ? 0 : 1;
}

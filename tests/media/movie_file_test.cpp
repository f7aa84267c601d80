// The IVF reader and the decoder on their own: the stream read's contract, the frame
// count walk, frame limits, and the lossy clip decoded byte for byte as aomdec decodes it
// and close to the frames it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "tests/media/movie_fixture.h"

namespace {

using movietest::kFrames;
using movietest::kHeight;
using movietest::kWidth;

// A short read is not all or nothing: it copies the remaining bytes, moves the position to the end
// and returns 0. A caller must therefore not take 0 to mean that the buffer is unchanged.
TEST(MovieFileRead, CopiesWhatIsLeftAndSaysWhetherItWasAll) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  MovieMemoryFile file;
  file.data = bytes;
  file.size = 5;
  uint8_t out[8] = {};
  EXPECT_EQ(movieFileRead(&file, out, 3), 1);
  EXPECT_EQ(file.position, 3u);
  EXPECT_EQ(movieFileRead(&file, out, 3), 0) << "only two bytes left";
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(file.position, 5u);
  // Asking for nothing succeeds even at the end of the file, since nothing is missing.
  EXPECT_EQ(movieFileRead(&file, out, 0), 1);
  MovieMemoryFile none;
  EXPECT_EQ(movieFileRead(&none, out, 1), 0);
  EXPECT_EQ(movieStreamRead(out, 1), 0) << "no movie open";
}

// Builds an IVF file in memory: a 32-byte header, then for each size a 12-byte frame header (4
// bytes of size, 8 of zero) and that many 0x11 bytes. The payload is filler, good for the reader
// but not for decoding. A cutTo below the full length truncates the file at that byte.
std::vector<uint8_t> ivfWith(const std::vector<uint32_t>& sizes, size_t cutTo = SIZE_MAX) {
  // Apart from the two tags the header stays zero, so a frame count read from it would be 0 and
  // the counts expected below have to come from walking the frames.
  std::vector<uint8_t> b(32, 0);
  std::memcpy(b.data(), "DKIF", 4);
  std::memcpy(b.data() + 8, "AV01", 4);
  for (uint32_t size : sizes) {
    const size_t at = b.size();
    b.resize(at + 12 + size, 0x11);
    std::memcpy(b.data() + at, &size, 4);
    std::memset(b.data() + at + 4, 0, 8);
  }
  if (cutTo < b.size()) b.resize(cutTo);
  return b;
}

// A frame counts when both its header and its whole payload are in the file; the walk ends at the
// first one that falls short, and opening still succeeds.
TEST(MovieIvfReader, CountWalkStopsAtTheFirstIncompleteFrame) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t frames;
  };
  // The whole three-frame file is 128 bytes. "last cut" keeps 127, one payload byte too few, and
  // "last header cut" keeps 5 of the second header's 12 bytes.
  const Row rows[] = {
      {"three whole", ivfWith({10, 20, 30}), 3},
      {"last cut", ivfWith({10, 20, 30}, 32 + 12 + 10 + 12 + 20 + 12 + 29), 2},
      {"last header cut", ivfWith({10, 20}, 32 + 12 + 10 + 5), 1},
      {"huge second", [] {
         std::vector<uint8_t> b = ivfWith({10, 20, 30});
         // The second payload starts at byte 66. In 32-bit arithmetic 66 + 0xFFFFFFF0 wraps to 50,
         // which would look like a place inside the file, so the bounds check must not wrap.
         const uint32_t huge = 0xFFFFFFF0u;
         std::memcpy(b.data() + 32 + 12 + 10, &huge, 4);
         return b;
       }(), 1},
      {"header only", ivfWith({}), 0},
  };
  for (const Row& row : rows) {
    MovieMemoryFile file;
    file.data = row.bytes.data();
    file.size = row.bytes.size();
    MovieIvfReader reader;
    ASSERT_EQ(movieIvfOpen(&reader, &file, nullptr), 1) << row.name;
    EXPECT_EQ(reader.frameCount, row.frames) << row.name;
    // Counting moves through the file, so opening has to return to the first frame header.
    EXPECT_EQ(file.position, 32u) << row.name;
  }
}

TEST(MovieIvfReader, FramesAndTheirFaults) {
  std::vector<uint8_t> b = ivfWith({10, 0, 5});
  MovieMemoryFile file;
  file.data = b.data();
  file.size = b.size();
  MovieIvfReader reader;
  ASSERT_EQ(movieIvfOpen(&reader, &file, nullptr), 1);
  Dav1dData data;
  const char* reason = nullptr;
  ASSERT_EQ(movieIvfReadFrame(&reader, &data, &reason), MOVIE_IVF_FRAME);
  EXPECT_EQ(data.sz, 10u);
  // The offset is that of the frame's header, not of its payload at 44.
  EXPECT_EQ(data.m.offset, 32);
  // A frame that was read holds a reference; here no decoder takes it over, so the test drops it.
  dav1d_data_unref(&data);
  EXPECT_EQ(movieIvfReadFrame(&reader, &data, &reason), MOVIE_IVF_ERROR);
  EXPECT_STREQ(reason, "frame of size 0");
  // After an error the data is empty and there is nothing to unref.
  EXPECT_EQ(data.sz, 0u);

  const uint32_t big = MOVIE_IVF_MAX_FRAME_BYTES + 1;
  std::vector<uint8_t> b2 = ivfWith({4});
  std::memcpy(b2.data() + 32, &big, 4);
  b2.resize(32 + 12 + big, 0); // the bytes are there: the limit alone refuses it
  file.data = b2.data();
  file.size = b2.size();
  // The position left by the earlier reads is not reset here, so this relies on movieIvfOpen
  // starting from the first byte itself.
  ASSERT_EQ(movieIvfOpen(&reader, &file, nullptr), 1);
  EXPECT_EQ(movieIvfReadFrame(&reader, &data, &reason), MOVIE_IVF_ERROR);
  EXPECT_STREQ(reason, "frame larger than 64 MiB");

  std::vector<uint8_t> b3 = ivfWith({});
  file.data = b3.data();
  file.size = b3.size();
  ASSERT_EQ(movieIvfOpen(&reader, &file, nullptr), 1);
  // Running out exactly at a frame boundary is a normal end, distinct from an error.
  EXPECT_EQ(movieIvfReadFrame(&reader, &data, &reason), MOVIE_IVF_END);
}

// Each row breaks one check: 31 bytes is one short of a header, and the other two have one wrong
// tag each. The expected text is a fragment of the reason, so the rest of the wording may change.
TEST(MovieIvfReader, HeaderChecks) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> vp9 = ivfWith({});
  std::memcpy(vp9.data() + 8, "VP90", 4);
  std::vector<uint8_t> riff = ivfWith({});
  std::memcpy(riff.data(), "RIFF", 4);
  const Row rows[] = {{"short", std::vector<uint8_t>(31, 0), "shorter"}, {"riff", riff, "DKIF"}, {"vp9", vp9, "AV01"}};
  for (const Row& row : rows) {
    MovieMemoryFile file;
    file.data = row.bytes.data();
    file.size = row.bytes.size();
    MovieIvfReader reader;
    const char* reason = "";
    EXPECT_EQ(movieIvfOpen(&reader, &file, &reason), 0) << row.name;
    EXPECT_NE(std::string(reason).find(row.reason), std::string::npos) << row.name << ": " << reason;
    // A refused open leaves the reader without a file.
    EXPECT_EQ(reader.file, nullptr);
  }
}

// Decodes a whole file into I420 planes, rows unpadded, as aomdec --rawvideo writes them.
std::vector<uint8_t> decodePlanes(const std::vector<uint8_t>& ivf, int32_t* pictures) {
  struct Out {
    std::vector<uint8_t> planes;
    int32_t count = 0;
  } out;
  MovieDecodeSink sink;
  sink.user = &out;
  // The lambda captures nothing, so its state travels through the user pointer.
  sink.picture = [](void* user, Dav1dPicture* p, int32_t) -> int32_t {
    auto* o = static_cast<Out*>(user);
    for (int plane = 0; plane < 3; ++plane) {
      // Chroma sizes round up: a width of 5 has 3 chroma samples per row.
      const int32_t w = plane ? (p->p.w + 1) / 2 : p->p.w, h = plane ? (p->p.h + 1) / 2 : p->p.h;
      const auto* base = static_cast<const uint8_t*>(p->data[plane]);
      for (int32_t y = 0; y < h; ++y) {
        // Both chroma planes share stride[1]. The stride may exceed the width, hence the copy row
        // by row.
        const uint8_t* row = base + y * p->stride[plane ? 1 : 0];
        o->planes.insert(o->planes.end(), row, row + w);
      }
    }
    ++o->count;
    // The sink has to release each picture it receives, and only after the copy, because the
    // planes belong to the picture.
    movieReleasePicture(p);
    return 1;
  };
  MovieMemoryFile file;
  file.data = ivf.data();
  file.size = ivf.size();
  const char* reason = nullptr;
  // This does not stop on failure: the planes gathered so far and their count are still returned,
  // which is why callers check the count before indexing.
  EXPECT_EQ(movieDecode(&file, sink, nullptr, &reason), 1) << (reason ? reason : "");
  *pictures = out.count;
  return out.planes;
}

TEST(MovieDecode, LossyClipEqualsTheReferenceDecoderByteForByte) {
  int32_t pictures = 0;
  const std::vector<uint8_t> planes = decodePlanes(movietest::clip("lossy.ivf"), &pictures);
  EXPECT_EQ(pictures, kFrames);
  const std::vector<uint8_t> reference = movietest::clip("lossy.yuv");
  // The sizes are asserted first, so a missing or extra picture shows as a length and not as a
  // content mismatch.
  ASSERT_EQ(planes.size(), reference.size());
  EXPECT_TRUE(planes == reference) << "AV1 decoding is normative";
}

// Complements the byte comparison: it measures against the frames the clip was made from, so it
// would also notice a clip that belongs to other content.
TEST(MovieDecode, LossyClipStaysCloseToTheGeneratedFrames) {
  int32_t pictures = 0;
  const std::vector<uint8_t> planes = decodePlanes(movietest::clip("lossy.ivf"), &pictures);
  ASSERT_EQ(pictures, kFrames);
  // Luma plus two quarter-size chroma planes is 3 / 2 bytes per pixel, which holds for even
  // dimensions.
  const size_t frameBytes = size_t(kWidth) * kHeight * 3 / 2;
  for (int32_t i = 0; i < kFrames; ++i) {
    const MovieGenFrame f = moviegenFrame(i, kWidth, kHeight);
    // Joined in the order Y, U, V to match the layout decodePlanes produces.
    std::vector<uint8_t> source = f.y;
    source.insert(source.end(), f.u.begin(), f.u.end());
    source.insert(source.end(), f.v.begin(), f.v.end());
    double squared = 0.0;
    for (size_t k = 0; k < frameBytes; ++k) {
      const double d = double(planes[i * frameBytes + k]) - double(source[k]);
      squared += d * d;
    }
    // The 1e-9 keeps the division finite when the frames are identical. The 30 dB floor allows a
    // mean squared error of about 65, roughly 8 steps per sample.
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squared / double(frameBytes) + 1e-9));
    EXPECT_GE(psnr, 30.0) << "frame " << i;
  }
}

// The logo generator: labels it can draw, and the animation's course (letters one by
// one, all up by the half-way frame, black at the end).
TEST(MovieGenLogo, LabelsAndTheirLetters) {
  // Lower case, digits and spaces are accepted; an empty label, a hyphen and bytes outside ASCII
  // are not.
  const struct {
    const char* label;
    bool ok;
  } rows[] = {{"YURN", true}, {"yurn 2", true}, {"", false}, {"A-B", false}, {"\xC3\xA9", false}};
  for (const auto& r : rows) EXPECT_EQ(moviegenLogoLabelOk(r.label), r.ok) << r.label;
  std::string error;
  EXPECT_FALSE(moviegenWriteLogoY4m("-", 64, 48, 4, "A-B", &error));
  EXPECT_NE(error.find("letters"), std::string::npos);
}

// Bright luma pixels in the left and right halves of a logo frame.
std::pair<int32_t, int32_t> brightHalves(const MovieGenFrame& f) {
  // The middle column counts as right: at width 320, columns 0 to 159 are left.
  int32_t left = 0, right = 0;
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x)
      if (f.y[size_t(y) * f.width + x] > 200) ++(x < f.width / 2 ? left : right);
  return {left, right};
}

TEST(MovieGenLogo, LettersAppearThenTheWholeFadesOut) {
  constexpr int32_t kCount = 40;
  const auto first = brightHalves(moviegenLogoFrame(0, kCount, 320, 180, "YURN"));
  EXPECT_GT(first.first, 0) << "the first letter is up at once";
  EXPECT_EQ(first.second, 0) << "the last letters are not";
  const auto half = brightHalves(moviegenLogoFrame(kCount / 2, kCount, 320, 180, "YURN"));
  EXPECT_GT(half.second, 0);
  // A loose bound: the left half may change between the two frames but must keep more than half
  // its first brightness count.
  EXPECT_GT(half.first, first.first / 2);
  // Index kCount is one past the last of the 40 frames, the point where the fade is complete. Luma
  // 16 is black in limited range.
  const MovieGenFrame last = moviegenLogoFrame(kCount, kCount, 320, 180, "YURN");
  EXPECT_EQ(*std::max_element(last.y.begin(), last.y.end()), 16) << "black at the end";
}

// The package's logo movie as the content build encodes it: 2.5 s of 1920 x 1080 pictures
// that dav1d decodes close to the frames moviegen drew.
TEST(MovieDecode, PackageLogoIsTheGeneratedLogo) {
  std::vector<uint8_t> ivf;
  {
    FILE* f = std::fopen(PELLMORA_LOGO_MOVIE, "rb");
    ASSERT_NE(f, nullptr) << PELLMORA_LOGO_MOVIE;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) ivf.insert(ivf.end(), buffer, buffer + n);
    std::fclose(f);
  }
  int32_t pictures = 0;
  const std::vector<uint8_t> planes = decodePlanes(ivf, &pictures);
  // 75 pictures in 2.5 s is 30 per second.
  constexpr int32_t kW = 1920, kH = 1080, kCount = 75;
  ASSERT_EQ(pictures, kCount);
  const size_t frameBytes = size_t(kW) * kH * 3 / 2;
  ASSERT_EQ(planes.size(), frameBytes * kCount);
  // Every seventh frame, 0 to 70, samples the whole course with 11 comparisons instead of 75.
  for (int32_t i = 0; i < kCount; i += 7) {
    const MovieGenFrame f = moviegenLogoFrame(i, kCount, kW, kH, "YURN");
    double squared = 0.0;
    // Only luma is compared, yet the index into planes still steps by the full frameBytes to skip
    // each frame's chroma.
    for (size_t k = 0; k < size_t(kW) * kH; ++k) {
      const double d = double(planes[i * frameBytes + k]) - double(f.y[k]);
      squared += d * d;
    }
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squared / double(kW * kH) + 1e-9));
    EXPECT_GE(psnr, 30.0) << "frame " << i;
  }
}

TEST(MovieDecode, LosslessClipIsTheGeneratedFrames) {
  int32_t pictures = 0;
  const std::vector<uint8_t> planes = decodePlanes(movietest::clip("lossless.ivf"), &pictures);
  ASSERT_EQ(pictures, kFrames);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3 / 2;
  for (int32_t i = 0; i < kFrames; ++i) {
    const MovieGenFrame f = moviegenFrame(i, kWidth, kHeight);
    // Luma must match exactly, with no tolerance; the chroma planes are not part of this
    // comparison.
    EXPECT_TRUE(std::equal(f.y.begin(), f.y.end(), planes.begin() + static_cast<std::ptrdiff_t>(i * frameBytes))) << i;
  }
}

// Pins the decoder settings, so changing one in movieFillSettings means changing it here as well.
TEST(MovieDecode, SettingsAreThePlayers) {
  Dav1dSettings s;
  movieFillSettings(&s);
  EXPECT_EQ(s.n_threads, 8);
  EXPECT_EQ(s.max_frame_delay, 4);
  EXPECT_EQ(s.apply_grain, 1);
  EXPECT_EQ(s.operating_point, 0);
  EXPECT_EQ(s.all_layers, 1);
  // The limit is an area in pixels, 16,777,216, not a limit per side; a 1920 x 1080 picture has
  // 2,073,600.
  EXPECT_EQ(s.frame_size_limit, 4096u * 4096u);
  EXPECT_NE(s.logger.callback, nullptr);
}

} // namespace

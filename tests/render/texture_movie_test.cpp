// The movie player's texture seam on the renderer's side: the lossless test clip decoded
// into a frame texture made like the 1920 x 1080 one (staging, B8G8R8A8) through the ops,
// each shown picture drawn on llvmpipe and compared with the frame it was made from.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/archive/archive_internal.h"
#include "foundation/archive/archive_writer.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/text/name_hash.h"
#include "media/movie/movie.h"
#include "media/movie/movie_internal.h"
#include "media/movie/movie_texture.h"
#include "tests/render/texture_fixture.h"
#include "tools/moviegen/moviegen.h"

using namespace texturetest;

namespace {

// Polls `done` every 200 microseconds for up to 30 seconds and returns false on timeout. It takes
// a plain function pointer, so a lambda passed here cannot capture anything.
bool waitUntil(bool (*done)()) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class TextureMovie : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(threadsInit(), 1);
    ASSERT_EQ(shaderProgramsCreate(), 17);
    registerInstanceColour();
    // The ops are in place before movieInit, and TearDown takes them out only after movieStop and
    // threadsReap.
    movieSetTextureOps(movieRendererTextureOps());
    movieInit();
  }
  // Runs after a failed SetUp or test body too, so it cannot assume a mounted package. The movie
  // is stopped and its threads are reaped before the archive is unmounted, so that nothing still
  // reads from it.
  void TearDown() override {
    movieStop();
    threadsReap();
    movieSetTextureOps(nullptr);
    if (m_mounted) {
      archiveUnmountToc(nameHash("AR"));
      archiveUnloadData(nameHash("AR"));
    }
    threadsShutdown();
    TextureTest::TearDown();
  }

  void package(const std::vector<uint8_t>& ivf) {
    ArchiveWriterItem item;
    // The test's moviePlay("test") relies on this name; change the two together.
    item.name = "FMV\\test.ivf";
    item.content = ivf;
    ArchiveWriterOutput built;
    std::string error;
    ASSERT_TRUE(archiveWriterBuild({item}, "", &built, &error)) << error;
    const std::string folder = scratch() + "/";
    ASSERT_TRUE(archiveWriterSave(built, folder + ARCHIVE_FILE_STEM, &error)) << error;
    ASSERT_EQ(archiveMountFolder(folder.c_str()), 1);
    // Reached only when the mount succeeded, since a failed ASSERT above returns first.
    m_mounted = true;
  }

private:
  bool m_mounted = false;
};

TEST_F(TextureMovie, PicturesWrittenThroughTheSeamDrawAsTheirFrames) {
  const std::vector<uint8_t> clip = testsupport::readFileBytes(MOVIE_CLIPS_DIR "/lossless.ivf");
  // A missing file reads as an empty vector and stops here, before header bytes 12 to 15 are
  // indexed. Those are little-endian: bytes 64 and 1 give 64 + 256 = 320.
  ASSERT_GE(clip.size(), 32u) << "the build encodes the clip";
  // The picture size from the IVF header (u16 width and height at 12 and 14).
  const int32_t width = clip[12] | clip[13] << 8, height = clip[14] | clip[15] << 8;
  package(clip);
  ClTexture* frame = textureCreateStaging(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                          GFX_FORMAT_B8G8R8A8_UNORM, "movie frame");
  ASSERT_TRUE(frame);
  ASSERT_EQ(moviePlay("test"), 1);
  int32_t checked = 0;
  // Ends after three compared pictures or when the movie leaves state 2; the limit of 200 calls
  // keeps updates that show nothing from looping forever.
  for (int32_t call = 0; call < 200 && checked < 3 && movieState() == 2; ++call) {
    // A finished decoder also ends the wait, as its queue may stay empty from then on.
    ASSERT_TRUE(waitUntil([] { return movieQueueDepth() > 0 || movieDecoderFinished() != 0; }));
    // The count before the update is the index of the picture it shows next: 0 for the first,
    // which is compared with generated frame 0.
    const int32_t before = movieCounters().shown;
    movieUpdate(frame);
    if (movieCounters().shown == before) continue;
    SCOPED_TRACE(before);
    ASSERT_TRUE(frame->view) << "drawable after the unlock";
    EXPECT_EQ(frame->desc.usage, static_cast<uint32_t>(GFX_USAGE_DEFAULT));
    const std::vector<uint8_t> out = drawn(frame);
    const MovieGenFrame f = moviegenFrame(before, width, height);
    // The chroma planes have half the width, rounded up. At a width of 5, cw is 3, and pixel (4,
    // 3) reads chroma index 1 * 3 + 2 = 5.
    const int32_t cw = (f.width + 1) / 2;
    for (int32_t y = 0; y < f.height; ++y) {
      for (int32_t x = 0; x < f.width; ++x) {
        const uint32_t argb = movieConvertPixel(f.y[y * f.width + x], f.u[(y / 2) * cw + x / 2], f.v[(y / 2) * cw + x / 2]);
        const rendertest::Rgba want{static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                                    static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
        ASSERT_EQ(rendertest::pixelAt(out, f.width, x, y), want) << x << "," << y;
      }
    }
    ++checked;
  }
  // Without this the test would pass if the loop ended before any picture was compared.
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(movieCounters().unwritten, 0) << "every picture reached the texture";
  // The player was handed `frame` in movieUpdate, so it is stopped before the texture goes.
  // TearDown calls movieStop again.
  movieStop();
  textureDestroy(frame);
}

TEST_F(TextureMovie, ATextureOfAnotherFormatIsNotWritten) {
  const MovieTextureOps* ops = movieRendererTextureOps();
  ClTexture* rgba = textureCreateStaging(8, 8, GFX_FORMAT_R8G8B8A8_UNORM, "rgba");
  ClTexture* bgra = textureCreateStaging(8, 8, GFX_FORMAT_B8G8R8A8_UNORM, "bgra");
  ASSERT_TRUE(rgba && bgra);
  MovieTextureMapping m;
  // Refused by format alone: the texture matches `bgra`, which locks below, in size and in how it
  // was made.
  EXPECT_EQ(ops->lock(rgba, &m), 0) << "its texels would come out red-blue exchanged";
  EXPECT_EQ(ops->lock(nullptr, &m), 0);
  ASSERT_EQ(ops->lock(bgra, &m), 1);
  EXPECT_TRUE(m.texels);
  EXPECT_EQ(m.width, 8u);
  EXPECT_EQ(m.height, 8u);
  // 8 texels of 4 bytes, without padding.
  EXPECT_EQ(m.pitch, 32u);
  ops->unlock(bgra);
  EXPECT_TRUE(bgra->view);
  textureDestroy(rgba);
  textureDestroy(bgra);
}

} // namespace

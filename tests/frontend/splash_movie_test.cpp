// The splash screen's logo movie through the real decoder: systemInitSplashFMV plays
// "YurnLogo" from the package, the tick waits while it plays and, once it has ended (the
// logo sound is absent here: no audio engine runs), lets the splash fade out.
#include <gtest/gtest.h>

#include "foundation/text/name_hash.h"
#include "frontend/splash_intro.h"
#include "game/session/session.h"
#include "tests/media/movie_fixture.h"
#include "ui/widget.h"

namespace {

class SplashMovieTest : public movietest::MovieTest {};

TEST_F(SplashMovieTest, TheLogoPlaysOutThenTheSplashMayFadeOut) {
  package(movietest::clip("lossless.ivf"), "FMV\\YurnLogo.ivf");
  ClWidget splash;
  splash.initDefault();
  splash.setFloat("timeUntilFadeout", 3.0f);
  systemInitSplashFMV(&splash, nullptr);
  ASSERT_EQ(movieState(), 2) << "the logo movie plays";
  EXPECT_FALSE(gameSession.frontEndSoundEvent) << "no engine, no logo sound";
  systemTickSplashFMV(&splash, nullptr);
  EXPECT_FLOAT_EQ(splash.getFloat("timeUntilFadeout"), 3.0f) << "nothing while the movie plays";
  movietest::CpuTexture texture(movietest::kWidth, movietest::kHeight);
  EXPECT_GT(playOut(texture.handle()), 0);
  // Pictures still queued when the decoder has returned are dropped, so how many were
  // shown depends on the threads' timing; every picture is one or the other.
  EXPECT_GE(movieCounters().shown, 1);
  EXPECT_EQ(movieCounters().shown + movieCounters().dropped, movietest::kFrames) << "every frame decoded";
  ASSERT_NE(movieState(), 2);
  systemTickSplashFMV(&splash, nullptr);
  EXPECT_FLOAT_EQ(splash.getFloat("timeUntilFadeout"), 0.0f);
  systemTerminateSplashFMV(&splash, nullptr);
  splash.uninit();
}

TEST_F(SplashMovieTest, AMissingLogoMovieDoesNotHoldTheSplash) {
  package(movietest::clip("lossless.ivf"), "FMV\\Other.ivf");
  ClWidget splash;
  splash.initDefault();
  splash.setFloat("timeUntilFadeout", 3.0f);
  systemInitSplashFMV(&splash, nullptr);
  EXPECT_NE(movieState(), 2);
  systemTickSplashFMV(&splash, nullptr);
  EXPECT_FLOAT_EQ(splash.getFloat("timeUntilFadeout"), 0.0f);
  splash.uninit();
}

} // namespace

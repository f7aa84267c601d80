// The hand-over between the main thread and the render thread, with real threads, the
// null device and NOGFX = 1 (no GL), so it also runs under the thread sanitizer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "render/camera_internal.h"
#include "tests/render/device_fixture.h"

namespace {

using namespace devicetest;

std::atomic<int32_t> g_mainInside{0};
std::atomic<int32_t> g_renderInside{0};
std::atomic<int32_t> g_overlaps{0};
std::atomic<int32_t> g_frames{0};
std::atomic<int32_t> g_stallMs{0};
std::atomic<int32_t> g_pushQuit{0};

void frameHook() {
  g_renderInside.store(1);
  if (g_mainInside.load()) g_overlaps.fetch_add(1);
  if (g_pushQuit.exchange(0)) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  if (const int32_t ms = g_stallMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // Some work of the render thread's own, long enough for an overlap to show.
  for (int i = 0; i < 200; ++i) {
    if (g_mainInside.load()) g_overlaps.fetch_add(1);
  }
  g_frames.fetch_add(1);
  g_renderInside.store(0);
}

class HandOver : public DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_mainInside = 0;
    g_renderInside = 0;
    g_overlaps = 0;
    g_frames = 0;
    g_stallMs = 0;
    g_pushQuit = 0;
    settings("NOGFX 1\n");
    renderSetFrameHook(frameHook);
    renderDeviceCreate();
    ASSERT_EQ(renderThreadRunning(), 1);
  }
  void TearDown() override {
    renderSetFrameHook(nullptr);
    DeviceTest::TearDown();
  }
};

TEST_F(HandOver, MainAndRenderSectionsNeverOverlapAndSubmitWaitsForItsFrame) {
  renderSetDeviceReady(1);
  for (int32_t i = 0; i < 300; ++i) {
    g_mainInside.store(1);
    if (g_renderInside.load()) g_overlaps.fetch_add(1);
    for (int k = 0; k < 200; ++k) {
      if (g_renderInside.load()) g_overlaps.fetch_add(1);
    }
    g_mainInside.store(0);
    const int32_t index = renderDoubleBufferIndex();
    renderFrameSubmit(1.0f / 60.0f);
    ASSERT_EQ(g_frames.load(), i + 1) << "renderFrameSubmit returned before its frame was done";
    EXPECT_EQ(renderFrameInFlight(), 0);
    EXPECT_EQ(renderDoubleBufferIndex(), 1 - index) << "every hand-over flips the draw data";
  }
  EXPECT_EQ(g_overlaps.load(), 0);
  EXPECT_EQ(renderFramesPresented(), 0u) << "NOGFX = 1 skips drawing and presenting";
}

TEST_F(HandOver, NoHandOverWithoutDeviceReady) {
  renderSetDeviceReady(0);
  const int32_t index = renderDoubleBufferIndex();
  renderFrameSubmit(1.0f / 60.0f);
  EXPECT_EQ(g_frames.load(), 0);
  EXPECT_EQ(renderDoubleBufferIndex(), index);
  EXPECT_EQ(renderFrameInFlight(), 0);
}

TEST_F(HandOver, QuitTakenDuringAStallEndsTheLoopAtTheNextPump) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  renderSetDeviceReady(1);
  g_stallMs = 1500;
  g_pushQuit = 1;
  const uint64_t began = platformMilliseconds();
  renderFrameSubmit(1.0f / 60.0f);
  EXPECT_GE(platformMilliseconds() - began, 1400u);
  // The wait pumped after its first 1000 ms slice and took the quit from the queue.
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0) << "the quit was taken during the wait";
  EXPECT_EQ(windowQuitLatched(), 1);
  EXPECT_EQ(windowPumpMessages(), 0) << "the main loop's next pump ends it";
  EXPECT_EQ(windowPumpMessages(), 0) << "and stays ended";
  windowClearQuit();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(HandOver, ShutdownWithNoFrameInFlightReturnsAndJoins) {
  renderSetDeviceReady(1);
  renderFrameSubmit(1.0f / 60.0f);
  const uint64_t began = platformMilliseconds();
  renderWaitFrameComplete(); // shut-down's wait with nothing in flight
  EXPECT_LT(platformMilliseconds() - began, 500u);
  renderDeviceShutdown();
  EXPECT_EQ(renderThreadRunning(), 0);
  EXPECT_EQ(renderDeviceExists(), 0);
  EXPECT_EQ(renderDeviceReady(), 0);
  // A later submit hands nothing over.
  renderFrameSubmit(1.0f / 60.0f);
  EXPECT_EQ(g_frames.load(), 1);
}

// The hand-over steps the camera blend by the gameplay step it is given, also while the
// device is not ready (the bookkeeping comes before that check).
TEST_F(HandOver, SubmitStepsTheCameraBlendByTheGameplayStep) {
  ClCamera* from = new ClCamera();
  ClCamera* to = new ClCamera();
  ASSERT_TRUE(from && to);
  ASSERT_EQ(cameraBlenderCreate(), 1);
  CameraBlender& b = cameraBlenderState();
  b.current = from;
  b.target = to;
  b.duration = 1.0f;
  for (int32_t ready : {0, 1}) {
    renderSetDeviceReady(ready);
    renderFrameSubmit(0.25f);
  }
  EXPECT_FLOAT_EQ(b.elapsed, 0.5f) << "two steps of 0.25 s";
  EXPECT_EQ(b.current, from);
  renderFrameSubmit(0.5f);
  EXPECT_EQ(b.current, to) << "the blend reached its duration: the target is the current camera";
  EXPECT_EQ(b.target, nullptr);
  EXPECT_EQ(b.duration, 0.0f);
  cameraBlenderRelease();
  delete from;
  delete to;
}

} // namespace

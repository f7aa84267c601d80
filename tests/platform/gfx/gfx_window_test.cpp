// The SDL window backend: the same scene drawn headless and into a window reads back
// identically from the window, which shows that present turns the picture over for the
// window's bottom-up rows. Runs on SDL's offscreen driver (a GL 3.3 core context through
// EGL, no display needed).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "tests/platform/gfx/gfx_test_support.h"

using namespace gfxtest;

namespace {

constexpr uint32_t kWidth = 16, kHeight = 12;

struct Vertex {
  float x, y, z, r, g, b, a;
};

// A picture that is not symmetric in y: a red triangle in the top-left corner, a green
// band along the bottom, on dark blue.
std::vector<uint8_t> drawScene(GfxDeviceSet& set) {
  DrawKit kit;
  kit.set = set;
  Ref<ClGfxTexture2D> back(set.swapChain->getBuffer(0));
  Ref<ClGfxRenderTargetView> view(set.device->createRenderTargetView(back.get(), nullptr));
  ClGfxRenderTargetView* v = view.get();
  set.context->omSetRenderTargets(1, &v, nullptr);
  const GfxViewport vp{0, 0, kWidth, kHeight, 0, 1};
  set.context->rsSetViewports(1, &vp);
  const float blue[4] = {0.1f, 0.2f, 0.4f, 1.0f};
  set.context->clearRenderTargetView(view.get(), blue);
  kit.makeProgram(kPassVs, kPassPs);
  kit.makeLayout(positionColorElements());
  const Vertex tri[] = {
      {-1, 1, 0, 1, 0, 0, 1},      {0, 1, 0, 1, 0, 0, 1},       {-1, 0, 0, 1, 0, 0, 1},
      {-1, -0.5f, 0, 0, 1, 0, 1},  {1, -0.5f, 0, 0, 1, 0, 1},   {-1, -1, 0, 0, 1, 0, 1},
      {1, -0.5f, 0, 0, 1, 0, 1},   {1, -1, 0, 0, 1, 0, 1},      {-1, -1, 0, 0, 1, 0, 1},
  };
  kit.makeBuffers(tri, sizeof tri, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  GfxRasterizerDesc r{GFX_FILL_SOLID, GFX_CULL_NONE, 0, 0, 0, 0, 1, 0, 0, 0};
  Ref<ClGfxRasterizerState> raster(set.device->createRasterizerState(r));
  set.context->rsSetState(raster.get());
  kit.draw(sizeof(Vertex), 9);
  std::vector<uint8_t> rgba;
  EXPECT_EQ(set.context->readBack(back.get(), &rgba), 1);
  set.context->rsSetState(nullptr);
  set.context->omSetRenderTargets(0, nullptr, nullptr);
  kit.set = GfxDeviceSet{}; // the caller destroys the device
  return rgba;
}

TEST(GfxWindow, ThePresentedWindowMatchesTheHeadlessPicture) {
  GfxDeviceSet headless = makeHeadless(kWidth, kHeight);
  ASSERT_TRUE(headless.device);
  const std::vector<uint8_t> expected = drawScene(headless);
  gfxDestroy(&headless);
  ASSERT_EQ(pixelAt(expected, kWidth, 0, 0), (Rgba{255, 0, 0, 255})) << "the scene's top-left is red";
  ASSERT_EQ(pixelAt(expected, kWidth, 8, 11), (Rgba{0, 255, 0, 255})) << "its bottom row is green";

  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("gfx window test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL);
  ASSERT_TRUE(window) << SDL_GetError();
  GfxDeviceSet windowed{};
  char error[256] = "";
  ASSERT_EQ(gfxCreateWindowed(window, GfxCreateDesc{kWidth, kHeight, 0, 0}, &windowed, error, sizeof error), 1) << error;
  const std::vector<uint8_t> drawn = drawScene(windowed);
  EXPECT_EQ(drawn, expected) << "the windowed device draws the same back buffer";
  EXPECT_EQ(windowed.swapChain->present(0, 0), 0);
  std::vector<uint8_t> shown;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(windowed.swapChain->readBackWindow(&shown, &w, &h), 1);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  dumpPng("window_presented", shown, w, h);
  EXPECT_EQ(shown, expected) << "what the window shows, top-down, is the headless picture";
  EXPECT_EQ(windowed.swapChain->presentCount(), 1u);
  gfxDestroy(&windowed);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

} // namespace

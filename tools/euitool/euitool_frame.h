// euitool run's picture: the renderer brought up headless on llvmpipe with a 1920 x 1080
// back buffer, the shaders, textures, canvases, UI atlases and fonts of a base folder,
// and each frame's draw list drawn into the back buffer through the sprite batch's two
// full-screen passes (before and after the stage picture, which this tool does not draw).
//
//  - start: the device, the shader programs (Shaders/ of the working folder), the texture
//    manager, the sprite batch, the canvases ("FULL", "16BY9", "ZVWide", "ZV"), the atlas
//    map and flipbook table, then the atlases "TexturesUI/TexturesUI" ("UIAtlas") and
//    "TexturesUI/TexturesUIFull" ("UIAtlasFull") and the font family, each when present.
//  - Between beginFrame and endFrame the UI ticks and renders; endFrame clears the back
//    buffer to opaque black and draws the frame.
//  - The destructor stops everything start made, in reverse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EuiFrameRenderer {
public:
  EuiFrameRenderer() = default;
  ~EuiFrameRenderer();
  EuiFrameRenderer(const EuiFrameRenderer&) = delete;
  EuiFrameRenderer& operator=(const EuiFrameRenderer&) = delete;

  // false with *error set when the device or a start-up step fails.
  bool start(std::string* error);
  void beginFrame();
  void endFrame();
  // The back buffer as RGBA rows, top first.
  bool read(std::vector<uint8_t>* rgba) const;

  static constexpr uint32_t kWidth = 1920;
  static constexpr uint32_t kHeight = 1080;

private:
  struct State;
  State* m_state = nullptr;
};

// Writes rgba (width x height) as a PNG file. false with *error.
bool euitoolWritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                     std::string* error);

// Graphics start-up: the whole renderer brought up once, on the main thread, after the
// profile is known; and the two decisions the device asks for, full screen or not and
// the back-buffer size looked for.
//
//  - graphicsStartup runs its 22 steps once per device: a second call before
//    renderDeviceShutdown does nothing (the pre-load mode may call it on every tick).
//  - The profile: graphicsStartup reads its display fields and writes the back buffer's
//    size into them. The game layer hands over the record it keeps (GraphicsProfileFields
//    is the part of the profile record this code uses).
//  - Failures of the device end the process inside step 5 (render_device.h); a refresh
//    rate below 59.0 Hz is only reported.
//
// [SECTION] Decisions   renderIsFullscreen, renderChooseResolution, RESOLUTION_CODES
// [SECTION] Start-up    GraphicsProfileFields, GraphicsStartupHooks, graphicsStartup
#pragma once

#include <cstdint>

class ClTexture;

// [SECTION] Decisions

struct ResolutionCode {
  int32_t code;
  int32_t width;
  int32_t height;
};
constexpr int32_t RESOLUTION_CODE_COUNT = 30;
// Code 456 is 608 x 456 here and 832 x 456 when EMULATE_WIDE_SCREEN is non-zero.
inline constexpr ResolutionCode RESOLUTION_CODES[RESOLUTION_CODE_COUNT] = {
    {69, 320, 480},     {70, 480, 320},     {192, 256, 192},    {272, 480, 272},   {320, 480, 320},    {456, 608, 456},
    {480, 640, 480},    {481, 720, 480},    {482, 800, 480},    {483, 854, 480},   {576, 720, 576},    {600, 800, 600},
    {601, 1024, 600},   {640, 960, 640},    {720, 1280, 720},   {768, 1024, 768},  {800, 1280, 800},   {900, 1600, 900},
    {901, 1200, 900},   {960, 640, 960},    {961, 1280, 960},   {1024, 1280, 1024}, {1025, 768, 1024}, {1050, 1680, 1050},
    {1080, 1920, 1080}, {1136, 640, 1136},  {1152, 2048, 1152}, {1200, 1920, 1200}, {2048, 1536, 2048}, {9001, 1440, 900},
};
// The codes -resolution accepts; other values are ignored.
constexpr int32_t RESOLUTION_OPTION_CODES[] = {480, 600, 720, 768, 900, 1024, 1050, 1080, 1152, 1200};

// 1 full screen, 0 windowed: the option -fullscreen (above 0 is 1), else the project
// setting FULLSCREEN when it exists (above 0 is 1), else the engine variable FULLSCREEN.
int32_t renderIsFullscreen();
// The back-buffer size to look for, each step overwriting the last: the engine
// variables RES_X and RES_Y when RES_X exists; the code of RESOLUTION or of an accepted
// -resolution; -w and -h; FORCED_RESOLUTION when no code is set yet; the code's size;
// HARD_FORCED_WIDTH and HARD_FORCED_HEIGHT above 0. Returns 1 when both are non-zero.
int32_t renderChooseResolution(int32_t* width, int32_t* height);

// [SECTION] Start-up

// The profile's display fields.
struct GraphicsProfileFields {
  int32_t displayMode; // 0 full screen; anything else windowed
  int32_t vsync;       // 1 on
  int32_t width;       // pixels; -1 unset
  int32_t height;      // pixels; -1 unset
};
// The start-up profile's values: full screen, vsync 1, no size.
constexpr GraphicsProfileFields GRAPHICS_PROFILE_DEFAULTS = {0, 1, -1, -1};

// What graphics start-up calls in the layers above the renderer; a null entry is a
// no-op (bigPictureMode then answers 0).
struct GraphicsStartupHooks {
  int32_t (*bigPictureMode)() = nullptr;                  // step 2: the store client's
  int32_t (*uiInit)() = nullptr;                          // step 7
  void (*setPointerImage)(const char* name) = nullptr;    // step 19: "PointerDefault"
  void (*createSessionEventLock)() = nullptr;             // step 22
  // Step 21: the movie frame texture made (null when it could not be), for the session's
  // slot; it stays graphics start-up's own (graphicsFrameTextureRelease).
  void (*frameTextureMade)(ClTexture* texture) = nullptr;
};
// Copied; null clears.
void graphicsSetStartupHooks(const GraphicsStartupHooks* hooks);

// See the top. profile may be null (the defaults are then read and nothing is written).
void graphicsStartup(GraphicsProfileFields* profile);
// 1 once graphicsStartup has run for the current device.
int32_t graphicsStartupDone();
// The movie frame texture of step 21 (1920 x 1080 B8G8R8A8, CPU-writable; also the
// composition's, renderMovieFrameTexture), or null.
ClTexture* graphicsFrameTexture();
// Destroys it (the session's release at shut-down; renderDeviceShutdown for what is left),
// clearing the composition's pointer when it is this texture. Safe to call again.
void graphicsFrameTextureRelease();

// Tools and tests: gives back everything graphicsStartup made, in the program's shut-down
// order (sprite batch, target pool, immediate quads, atlases, textures and bindings,
// primitive contexts, canvases, camera blender, shaders), then the device
// (renderDeviceShutdown). The program releases the same pieces in its own shut-down steps.
// Safe without a start-up and when called twice.
void graphicsReleaseAll();

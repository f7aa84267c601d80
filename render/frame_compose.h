// The frame's composition: the stage canvases and the 1920 x 1080 picture scaled and
// stacked into the back buffer, keeping aspect ratios.
//
//  Targets:  stage 320 x 224 (list 5), wide stage 398 x 224 (lists 3 then 2), shadow
//            398 x 224 (list 4, blurred by "Bloom1"), 4:3 960 x 672 (the stage enlarged 3x),
//            all fixed from device creation to device shutdown; the 1920 x 1080 target is
//            borrowed from the pool each frame (token 1) and given back at the end.
//  Order on screen, from the back: list 6, the 4:3 stage picture, list 8, the wide stage
//            picture; the 1920 x 1080 picture fitted (letter- or pillarboxed on black) into
//            the back buffer.
//  Movie:    while the movie state is 1 or 2 only the 1920 x 1080 frame texture reaches the
//            screen, stretched over the back buffer.
//  Shadow:   the stage number (0-3) picks the shadow colour and bloom strength; a zero colour
//            (stages 0 and 2) leaves the shadow target untouched, keeping what it held.
//
// A target or binding that cannot be had skips the passes that need it (never drawing into
// the back buffer instead). Render thread, except the setters (main thread between frames)
// and compositionTargetsCreate/Destroy (device creation and shutdown, holding the context).
#pragma once

#include <cstdint>

class ClRenderTargetGroup;
class ClTexture;

struct ShadowStageRow {
  uint32_t colour; // 0xAARRGGBB; 0: no shadow pass
  float bloomStrength;
};
constexpr int32_t SHADOW_STAGE_COUNT = 4;
// The game layer tints its shadow-layer quad with the same colours.
inline constexpr ShadowStageRow SHADOW_STAGE_TABLE[SHADOW_STAGE_COUNT] = {
    {0x00000000u, 0.0f},
    {0x1D000000u, 2.33f},
    {0x00000000u, 0.65f},
    {0x60FFFFFFu, 1.2f},
};

constexpr float COMPOSE_STAGE_WIDTH = 320.0f;
constexpr float COMPOSE_WIDE_WIDTH = 398.0f;
constexpr float COMPOSE_STAGE_HEIGHT = 224.0f;
constexpr float COMPOSE_FOUR_THREE_WIDTH = 960.0f;
constexpr float COMPOSE_FOUR_THREE_HEIGHT = 672.0f;
constexpr float COMPOSE_FULL_WIDTH = 1920.0f;
constexpr float COMPOSE_FULL_HEIGHT = 1080.0f;

// The movie state before any movie (the player's start-up value).
constexpr int32_t COMPOSE_MOVIE_STATE_IDLE = 4;

// The stage number of the in-game frame (0 from start-up). A value outside 0-3 counts as 0.
void renderSetShadowStage(int32_t stage);
int32_t renderShadowStage();
// The movie player's state as the composition sees it (4 from start-up); 1 and 2 show the
// frame texture.
void renderSetMovieState(int32_t state);
int32_t renderMovieState();
// The 1920 x 1080 frame texture the movie player writes (not owned; null: none, the movie
// pass then draws nothing over the black back buffer).
void renderSetMovieFrameTexture(ClTexture* texture);
ClTexture* renderMovieFrameTexture();

// Device creation: the four fixed targets, and the spare 320 x 224 group made and
// destroyed at once. 1, or 0 when any could not be made (those that were stay; the passes
// of the missing ones are skipped). Calling it again makes them afresh.
int32_t compositionTargetsCreate();
// Device shutdown: the fixed targets destroyed (purging their sets and bindings).
void compositionTargetsDestroy();

struct CompositionTargets {
  ClRenderTargetGroup* stage;
  ClRenderTargetGroup* wide;
  ClRenderTargetGroup* shadow;
  ClRenderTargetGroup* fourThree;
};
const CompositionTargets& compositionTargets();

// Render thread, after the sprite-batch lists are built: see the top. Leaves the back
// buffer bound and pixel-shader slot 0 empty.
void frameCompose();

// The renderer's place in the shell: the window's focus hooks and the headless query
// (start-up), graphics start-up from the first game mode, the hand-over every tick, the
// render wait and the device at shut-down.
//
// Until the game modes exist a stand-in fills the frame tick's game-mode row: on its
// first tick it brings graphics up, then every tick opens the sprite batch's frame, runs
// the time step and hands the frame to the render thread. Until the profile record exists, the stand-in keeps
// the start-up profile's display fields itself (full screen, vsync 1, no size); the
// profile takes them over: graphicsStartup reads them and writes the back-buffer size
// back into that record.

#include "game/app/app_internal.h"

#include "game/app/frame.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/movie/movie.h"
#include "platform/audio/audio.h"
#include "platform/window/window.h"
#include "render/graphics_startup.h"
#include "render/frame_compose.h"
#include "render/render_device.h"
#include "render/render_thread.h"
#include "render/sprite_batch.h"
#include "ui/pointer.h"
#include "ui/ui.h"

namespace {

// The hand-over point to the profile record: its display mode, vsync, width and height.
GraphicsProfileFields g_profileDisplay = GRAPHICS_PROFILE_DEFAULTS;
int32_t g_graphicsStarted = 0;

} // namespace

void appRendererStartup() {
  // The window layer decides headless or windowed; the audio engine's sink asks it.
  audioSetHeadlessQuery(windowHeadlessQuery);
  const WindowFocusHooks focus{ClAudioManager::resumeForFocusGain, ClAudioManager::pauseForFocusLoss};
  windowSetFocusHooks(&focus);
  windowClearQuit();
  GraphicsStartupHooks hooks{};
  hooks.uiInit = uiInit;
  hooks.setPointerImage = uiPointerSetImageName;
  hooks.frameTextureMade = appSessionTakeFrameTexture;
  graphicsSetStartupHooks(&hooks);
  g_profileDisplay = GRAPHICS_PROFILE_DEFAULTS;
  g_graphicsStarted = 0;
}

GraphicsProfileFields& appProfileDisplayFields() { return g_profileDisplay; }

// Graphics start-up's movie frame texture becomes the session's slot 9; the session's
// release gives it back (graphicsFrameTextureRelease).
void appSessionTakeFrameTexture(ClTexture* texture) { gameSession.movieFrameTexture = texture; }

// The frame tick's movie row: the player's state for the composition, which shows the
// frame texture alone while a movie plays.
void appRendererMovieState() { renderSetMovieState(movieState()); }

int32_t appStandInModeTick(float dt) {
  if (!g_graphicsStarted) {
    g_graphicsStarted = 1;
    graphicsStartup(&g_profileDisplay);
  }
  spriteBatchBeginFrame();
  appTimeStep(dt);
  renderFrameSubmit(gameplayClock.dt);
  return 0;
}

void appRendererWait() {
  if (renderDeviceExists()) renderWaitFrameComplete();
}

void appRendererShutdown() {
  renderDeviceShutdown();
  graphicsSetStartupHooks(nullptr);
}

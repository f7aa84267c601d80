// The renderer's place in the shell: the window's focus hooks and the headless query
// (start-up), graphics start-up from the PreLoad mode with the live profile's display
// fields, the render wait and the device at shut-down.

#include "game/app/app_internal.h"

#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/movie/movie.h"
#include "platform/audio/audio.h"
#include "platform/store/store.h"
#include "platform/window/window.h"
#include "render/graphics_startup.h"
#include "render/frame_compose.h"
#include "render/render_device.h"
#include "render/render_thread.h"
#include "render/sprite_batch.h"
#include "ui/pointer.h"
#include "ui/ui.h"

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
  hooks.bigPictureMode = storeIsInBigPictureMode;
  hooks.createSessionEventLock = gameSessionLockCreate;
  graphicsSetStartupHooks(&hooks);
}

// Graphics start-up's movie frame texture becomes the session's slot 9; the session's
// release gives it back (graphicsFrameTextureRelease).
void appSessionTakeFrameTexture(ClTexture* texture) { gameSession.movieFrameTexture = texture; }

// The frame tick's movie row: the player's state for the composition, which shows the
// frame texture alone while a movie plays.
void appRendererMovieState() { renderSetMovieState(movieState()); }

void appGraphicsStartupFromProfile() {
  // graphicsStartup reads the record's display fields and writes the back buffer's size
  // back; it runs once per device whatever calls it.
  GraphicsProfileFields fields = GRAPHICS_PROFILE_DEFAULTS;
  if (userProfile) fields = {userProfile->displayMode, userProfile->vsync, userProfile->width, userProfile->height};
  graphicsStartup(&fields);
  if (userProfile) {
    userProfile->width = fields.width;
    userProfile->height = fields.height;
  }
}

void appRendererWait() {
  if (renderDeviceExists()) renderWaitFrameComplete();
}

void appRendererShutdown() {
  renderDeviceShutdown();
  graphicsSetStartupHooks(nullptr);
}

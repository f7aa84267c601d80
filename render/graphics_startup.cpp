// graphicsStartup and the full-screen and resolution decisions (see graphics_startup.h).
//
// Both contradictions of the documented design are kept as they are: the back buffer
// takes -w/-h over HARD_FORCED_* (renderDeviceCreate) while renderChooseResolution takes
// HARD_FORCED_* over -w/-h; and the refresh check compares with 59.0 Hz although its
// text speaks of 59.97 Hz.

#include "render/graphics_startup.h"

#include <cstdio>

#include "foundation/containers/hash_map.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "render/atlas.h"
#include "render/camera.h"
#include "render/canvas.h"
#include "render/frame_compose.h"
#include "render/immediate_quad.h"
#include "render/matrix_stack.h"
#include "render/prim_batch.h"
#include "render/render_target.h"
#include "render/sprite_batch.h"
#include "render/texture.h"
#include "render/render_device.h"
#include "render/render_gfx.h"
#include "render/render_device_internal.h"
#include "render/render_thread.h"
#include "render/shader.h"

// [SECTION] Decisions

namespace {

// Decides full-screen mode and resolution from the command line, settings and engine variables,
// and brings the renderer up through a fixed table of steps. graphicsStartup walks the table in
// order; the steps share the hooks, the caller's profile and the movie frame texture through
// file-level variables. Step 1 copies the profile into the engine variables that
// renderIsFullscreen and renderChooseResolution fall back on. Hooks have to be set before start-up
// to be called by it. graphicsReleaseAll takes the renderer's parts down, ending with the device.
constexpr int32_t kEmulateWideWidth = 832; // code 456 with EMULATE_WIDE_SCREEN

const ResolutionCode* findCode(int32_t code) {
  for (const ResolutionCode& r : RESOLUTION_CODES)
    if (r.code == code) return &r;
  return nullptr;
}

// Tells a variable that is absent from one that holds 0; engineVarRead returns 0 for both.
bool engineVarExists(const char* name) {
  const HashMap* map = engineVarMap();
  return map && hashMapFind(map, nameHash(name)) != nullptr;
}

int32_t engineVarRead(const char* name) {
  const HashMap* map = engineVarMap();
  const int32_t* value = map ? static_cast<const int32_t*>(hashMapFind(map, nameHash(name))) : nullptr;
  return value ? *value : 0;
}

// Does nothing when the lookup gives no variable, so a caller gets no sign that the value was not
// stored.
void engineVarWrite(const char* name, int32_t value) {
  if (int32_t* v = engineVarGetInt(name)) *v = value;
}

} // namespace

// The first source present decides, even when it says no: "-fullscreen 0" wins over a setting of
// 1. The first two sources are reduced to 0 or 1, while the engine variable is returned as it
// stands.
int32_t renderIsFullscreen() {
  if (const CmdlineParsedOption* o = cmdlineFindOption("-fullscreen")) return o->args[0].asInt > 0 ? 1 : 0;
  if (settingsFind("FULLSCREEN")) return settingsGetInt("FULLSCREEN", 0) > 0 ? 1 : 0;
  return engineVarRead("FULLSCREEN");
}

int32_t renderChooseResolution(int32_t* widthOut, int32_t* heightOut) {
  // 1.
  int32_t width = 0, height = 0;
  // RES_X alone decides whether the pair is read. If RES_Y is absent the height stays 0 until a
  // later step supplies one.
  if (engineVarExists("RES_X")) {
    width = engineVarRead("RES_X");
    height = engineVarRead("RES_Y");
  }
  // 2.
  int32_t code = settingsGetInt("RESOLUTION", 0);
  // An option code outside the accepted list is ignored and the setting's code stays in force. The
  // setting is not held to that list; it only has to be found by findCode below.
  if (const CmdlineParsedOption* o = cmdlineFindOption("-resolution")) {
    for (int32_t accepted : RESOLUTION_OPTION_CODES)
      if (o->args[0].asInt == accepted) code = accepted;
  }
  // 3.
  if (const CmdlineParsedOption* o = cmdlineFindOption("-w")) width = o->args[0].asInt;
  // Width and height can be given separately, and the one left out keeps its engine-variable
  // value. A known resolution code in step 5 still replaces both.
  if (const CmdlineParsedOption* o = cmdlineFindOption("-h")) height = o->args[0].asInt;
  // 4.
  if (code == 0 && engineVarExists("FORCED_RESOLUTION")) code = engineVarRead("FORCED_RESOLUTION");
  // 5. Unknown codes leave the size as it is.
  if (code != 0) {
    // A known code sets both sizes together. For 456 with EMULATE_WIDE_SCREEN on, the width then
    // becomes 832 while the height stays that of the table.
    if (const ResolutionCode* r = findCode(code)) {
      width = r->width;
      height = r->height;
      if (code == 456 && settingsGetInt("EMULATE_WIDE_SCREEN", 0) != 0) width = kEmulateWideWidth;
    }
  }
  // 6.
  if (settingsGetInt("HARD_FORCED_WIDTH", 0) > 0) width = settingsGetInt("HARD_FORCED_WIDTH", 0);
  // Each forced size acts alone and comes last, so it beats every source above: 1280 x 720 with
  // only HARD_FORCED_HEIGHT = 600 gives 1280 x 600.
  if (settingsGetInt("HARD_FORCED_HEIGHT", 0) > 0) height = settingsGetInt("HARD_FORCED_HEIGHT", 0);
  // 7.
  if (widthOut) *widthOut = width;
  if (heightOut) *heightOut = height;
  // The outputs are written in either case. A result of 0 means at least one of them is 0, so
  // callers must test it before using the size.
  return width != 0 && height != 0 ? 1 : 0;
}

// [SECTION] Start-up

namespace {

GraphicsStartupHooks g_hooks{};
bool g_done = false;
// Borrowed from the caller and set only while graphicsStartup runs; null makes step 1 use the
// defaults and step 5 skip its write-back.
GraphicsProfileFields* g_profile = nullptr;
// Owned here and freed by graphicsFrameTextureRelease; the frame composition only borrows the
// pointer.
ClTexture* g_frameTexture = nullptr;

// Display mode 0 means full screen; any other value gives FULLSCREEN 0. A height of -1 marks a
// profile without a size and leaves both RES_X and RES_Y alone.
void stepProfile() {
  const GraphicsProfileFields p = g_profile ? *g_profile : GRAPHICS_PROFILE_DEFAULTS;
  engineVarWrite("FULLSCREEN", p.displayMode == 0 ? 1 : 0);
  // Kept for the options screen; presentation does not read it.
  engineVarWrite("VSYNC", p.vsync);
  if (p.height != -1) {
    engineVarWrite("RES_X", p.width);
    engineVarWrite("RES_Y", p.height);
  }
}

// Has to follow step 1, which writes FULLSCREEN from the profile and would otherwise undo the 1
// set here.
void stepBigPicture() {
  if (g_hooks.bigPictureMode && g_hooks.bigPictureMode()) engineVarWrite("FULLSCREEN", 1);
}

void stepMatricesAndBindings() {
  matrixStacksReset();
  drawBindingCacheClear();
  renderSetDoubleBufferIndex(0);
}

// Each of the renderer's pieces below reports its own failure; one that is missing leaves
// its draws out and the game runs on.
void warnUnless(int32_t made, const char* what) {
  if (!made) std::fprintf(stderr, "Pellmora: graphics start-up: %s could not be made\n", what);
}

void stepCameraBlender() { warnUnless(cameraBlenderCreate(), "the camera blender"); }
void stepImmediateQuads() { warnUnless(quadImmediateCreate(), "the immediate-quad buffers"); }
void stepCanvasSystem() { warnUnless(canvasSystemInit(), "the canvas system"); }

void stepBindingPools() {
  textureSetPoolInit();
  drawBindingPoolInit();
}

void stepPrimitiveContexts() { warnUnless(primBatchesInit(), "the primitive-batch job types"); }
void stepSpriteBatch() { warnUnless(spriteBatchCreate(), "the sprite batch"); }
void stepAtlasMap() { warnUnless(atlasMapCreate(), "the atlas map"); }
// The start-up object lists of the same row hold nothing anywhere in the program; they
// are not made.
void stepTargetPool() { warnUnless(renderTargetPoolCreate(), "the render-target pool"); }
// Only asks for the binding and warns if there is none. It runs after step 12, since setting up
// the pools empties them and would discard a binding made earlier.
void stepBlendColourBinding() { warnUnless(drawBindingGet(shaderFind("sh_blend_color")) != nullptr, "the \"sh_blend_color\" binding"); }
void stepCanvases() { canvasDefineStartupCanvases(); }

void stepFrameTexture() {
  ClTexture* texture = textureCreateStaging(static_cast<uint32_t>(COMPOSE_FULL_WIDTH), static_cast<uint32_t>(COMPOSE_FULL_HEIGHT),
                                            GFX_FORMAT_B8G8R8A8_UNORM, "movie frame");
  warnUnless(texture != nullptr, "the movie frame texture");
  // Drops the previous texture even when making the new one failed. In that case null is stored,
  // passed to the composition, which then draws no movie picture, and handed to the hook.
  graphicsFrameTextureRelease();
  g_frameTexture = texture;
  renderSetMovieFrameTexture(texture);
  if (g_hooks.frameTextureMade) g_hooks.frameTextureMade(texture);
}

void stepDevice() {
  renderDeviceCreate();
  renderSetDeviceReady(1);
  // Reports the size the back buffer really got, which may differ from the one asked for, back
  // into the caller's profile.
  if (g_profile) {
    g_profile->width = renderBackBuffer().width;
    g_profile->height = renderBackBuffer().height;
  }
}

void stepRefreshCheck() {
  const float rate = renderBestRefreshRate();
  if (rate >= 59.0f) return;
  char number[32];
  std::snprintf(number, sizeof number, "%2.1f", static_cast<double>(rate));
  char16_t wide[32];
  // Widens the digits one by one for the message, which takes 16-bit text. The terminating zero is
  // copied before the loop stops, and snprintf guarantees one within the 32 characters.
  for (int32_t i = 0; i < 32; ++i) {
    wide[i] = static_cast<unsigned char>(number[i]);
    if (!number[i]) break;
  }
  char builtIn[512];
  std::snprintf(builtIn, sizeof builtIn,
                "The current display refresh-rate is %s Hz. A refresh-rate of under 59.97 Hz will result in a poor game "
                "experience. This game operates correctly with monitors of 59.97 Hz or greater.",
                number);
  renderShowFormattedMessage("MB_REFRESH_RATE_TOO_LOW", "MB_REFRESH_RATE_TOO_LOW_TITLE", wide, builtIn,
                             "Refresh-rate Issue");
}

void stepUi() {
  if (g_hooks.uiInit) g_hooks.uiInit();
}

void stepShaderCaches() { shaderSystemInit(); }
void stepShaderPrograms() { shaderProgramsCreate(); }

void stepInstanceColour() {
  shaderConstantRegister("g_cCurrentInstanceColor", SHADER_CONSTANT_FLOAT4, 1);
  shaderSetColorConstant("g_cCurrentInstanceColor", 0xFFFFFFFFu);
}

void stepPointerImage() {
  if (g_hooks.setPointerImage) g_hooks.setPointerImage("PointerDefault");
}

void stepSessionEventLock() {
  if (g_hooks.createSessionEventLock) g_hooks.createSessionEventLock();
}

struct StartupStep {
  int32_t number;
  const char* name;
  void (*run)();
};

// The order carries dependencies: the profile comes before the big-picture override, the device
// before the frame texture, and the binding pools before the blend-colour binding.
constexpr StartupStep kSteps[] = {
    {1, "profile to engine variables", stepProfile},
    {2, "big-picture mode", stepBigPicture},
    {3, "matrix stacks, binding cache, double-buffer index", stepMatricesAndBindings},
    {4, "camera blender", stepCameraBlender},
    {5, "device", stepDevice},
    {6, "refresh-rate check", stepRefreshCheck},
    {7, "UI start-up", stepUi},
    {8, "immediate-quad buffers", stepImmediateQuads},
    {9, "canvas system", stepCanvasSystem},
    {10, "shader caches", stepShaderCaches},
    {11, "shader programs", stepShaderPrograms},
    {12, "binding pools", stepBindingPools},
    {13, "primitive contexts", stepPrimitiveContexts},
    {14, "sprite batch", stepSpriteBatch},
    {15, "atlas map", stepAtlasMap},
    {16, "render-target pool and post effects", stepTargetPool},
    {17, "blend-colour binding", stepBlendColourBinding},
    {18, "instance colour", stepInstanceColour},
    {19, "pointer image", stepPointerImage},
    {20, "canvases", stepCanvases},
    {21, "frame texture", stepFrameTexture},
    {22, "session event lock", stepSessionEventLock},
};

// Checked at compile time: row i must carry number i + 1 and there must be 22 rows. Adding,
// removing or swapping a row stops the build until the numbers and the count agree again.
constexpr bool stepsNumbered() {
  for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i)
    if (kSteps[i].number != static_cast<int32_t>(i + 1)) return false;
  return sizeof kSteps / sizeof kSteps[0] == 22;
}
static_assert(stepsNumbered(), "graphics start-up keeps its 22 numbered steps");

} // namespace

// Copies the table, so the caller's struct need not outlive the call. Null clears all hooks, and a
// single hook may be null, as its step tests it before calling.
void graphicsSetStartupHooks(const GraphicsStartupHooks* hooks) { g_hooks = hooks ? *hooks : GraphicsStartupHooks{}; }

void graphicsStartup(GraphicsProfileFields* profile) {
  if (g_done) return;
  // Set before the first step, so a hook that calls graphicsStartup again returns at once instead
  // of starting a second run. graphicsStartupDone therefore already answers 1 while the steps are
  // running.
  g_done = true;
  g_profile = profile;
  for (const StartupStep& step : kSteps)
    if (step.run) step.run();
  // The profile belongs to the caller and may be gone after this call, so the pointer is not kept.
  g_profile = nullptr;
}

int32_t graphicsStartupDone() { return g_done ? 1 : 0; }

ClTexture* graphicsFrameTexture() { return g_frameTexture; }

void graphicsFrameTextureRelease() {
  if (!g_frameTexture) return;
  // Takes the texture away from the composition before destroying it, but only if it is still the
  // one in use; a texture set by someone else stays. With no texture held the function does
  // nothing, so calling it twice is harmless.
  if (renderMovieFrameTexture() == g_frameTexture) renderSetMovieFrameTexture(nullptr);
  textureDestroy(g_frameTexture);
  g_frameTexture = nullptr;
}

// Clears the flag only and releases nothing; the next graphicsStartup then runs all the steps
// again.
void graphicsStartupForget() { g_done = false; }

// Leaves the start-up flag set, so graphicsStartup does nothing afterwards until
// graphicsStartupForget is called.
void graphicsReleaseAll() {
  spriteBatchRelease();
  renderTargetPoolDestroy();
  quadImmediateRelease();
  atlasShutdown();
  textureManagerShutdown();
  primBatchesShutdown();
  canvasSystemShutdown();
  cameraBlenderRelease();
  shaderShutdown();
  // The device goes last, after the parts that were built on it have let go of their resources.
  renderDeviceShutdown();
}

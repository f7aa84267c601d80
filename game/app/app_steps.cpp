// appStartup and appShutdown: one ordered table each, numbered as documented. An empty
// row (run null) holds the place of a subsystem not built yet; its comment names what
// fills it. Later work fills rows and never reorders them.
//
// Changes from the historical order, each pinned by a test:
//  - Task threads are joined at the end of shut-down step 4, before anything they may
//    use is freed (step 19 then frees only the lists and the lock). A running profile
//    save and the snapshot pending behind it are written before that join.
//  - Step 12 also unloads the string tables, which hold open archive entries, before
//    step 17 closes the entries.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/concurrency/jobs.h"
#include "foundation/containers/byte_reader.h"
#include "foundation/concurrency/task_thread.h"
#include "foundation/data/datatree.h"
#include "foundation/data/engine_state.h"
#include "foundation/data/load_queue.h"
#include "foundation/data/loc.h"
#include "foundation/debug/debug_counters.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/random/random.h"
#include "foundation/settings/engine_vars.h"
#include "foundation/settings/settings.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "foundation/time/timers.h"
#include "game/app/app.h"
#include "game/app/app_internal.h"
#include "game/app/app_services.h"
#include "game/app/frame.h"
#include "game/app/language.h"
#include "game/app/trace.h"
#include "game/camera/game_camera.h"
#include "game/hd/hd.h"
#include "game/hd/overlays.h"
#include "game/modes/game_modes.h"
#include "game/modes/hd_frame_hooks.h"
#include "game/profile/profile.h"
#include "game/session/session.h"
#include "media/audio/audio_manager.h"
#include "media/movie/movie.h"
#include "media/input/controllers.h"
#include "media/input/input.h"
#include "media/input/monkey.h"
#include "media/input/rumble.h"
#include "media/movie/movie_texture.h"
#include "platform/crash_report.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/input/sdl_input.h"
#include "platform/io.h"
#include "platform/store/store.h"
#include "platform/window/window.h"
#include "render/atlas.h"
#include "render/camera.h"
#include "render/canvas.h"
#include "render/frame_compose.h"
#include "render/font.h"
#include "render/immediate_quad.h"
#include "render/prim_batch.h"
#include "render/render_target.h"
#include "render/sprite_batch.h"
#include "render/tex_anim.h"
#include "render/texture.h"
#include "render/shader.h"
#include "ui/ui.h"

int32_t appQuitRequested = 0;
int32_t appDemoMode = 0;

namespace {

// [SECTION] Start-up steps

void startStoreInput() {
  // The controllers (SDL's, or the scripted timeline when PELLMORA_INPUT_SCRIPT is set);
  // without them the game is played on the keyboard.
  steamInputInit();
}

void startThreadLists() {
  // The UI's atlas load sets the font flag again once the debug font exists.
  debugCountersSetFontReady(0);
  // The thread lists and their lock; task threads cannot be tracked without them.
  if (!threadsInit()) appFatalExit();
}

// The static identity transform and zero vector the cameras fall back on.
void startIdentityTransform() { worldStaticsReset(); }

void startSettingsTable() {
  // The table, its 256-slot index and the reader. The data-tree cache is made by its
  // first load.
  settingsInit();
}

void startRandomSeed() {
  // RANDOM_SEED is read here, before project.ini is parsed, so it never takes effect:
  // the seed is the millisecond clock.
  randomSeedAtStartUp();
  // Diagnosis: PELLMORA_TEST_SEED (a decimal 0..4294967295) replaces that seed, so a
  // scripted run repeats exactly. The setting itself keeps its no-effect.
  const char* text = std::getenv("PELLMORA_TEST_SEED");
  if (!text || !*text) return;
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = std::strtoull(text, &end, 10);
  if (errno || !end || *end || text[0] < '0' || text[0] > '9' || seed > 0xFFFFFFFFull) {
    std::fprintf(stderr, "Pellmora: PELLMORA_TEST_SEED=%s is no seed (0 to 4294967295); ignored\n", text);
    return;
  }
  randomSeed(static_cast<uint32_t>(seed));
  appTrace("seed", "%llu", seed);
}

void startFrameCounter() {
  appFrameTimeStart();
  appClocksReset();
  appFrameNumberReset();
}

void startPathsAndPools() {
  pathsInit();
  pathsSetLanguageHook(appChooseLanguage);
  locTablesInit();
  timerPoolInit();
  stopwatchPoolInit();
  // The load queue starts empty (static state); the file records likewise.
  filePoolInit();
  if (!fileLockCreate()) appFatalExit();
}

void startPackage() {
  archivePoolInit();
  archiveEntryPoolInit();
  archiveMountRequestPoolInit();
  if (archiveMount()) {
    archivePreloadData(nameHash("AR"));
    return;
  }
  // A package that is there but refused would otherwise show only as every asset
  // missing, and the first fatal message would blame one of them.
  char table[TEXT_BUFFER_CHARS];
  strCopyBounded(table, pathsBaseFolder(), sizeof table);
  strAppendBounded(table, "AR_win32.mtc");
  pathNormalise(table);
  if (fileExists(table)) {
    const char* why = byteReaderLastCorruption();
    std::fprintf(stderr, "Pellmora: the package table %s cannot be used%s%s%s; running without the package\n", table,
                 why[0] ? " (" : "", why, why[0] ? ")" : "");
  }
}

void startProjectIni() {
  char path[TEXT_BUFFER_CHARS];
  strCopyBounded(path, pathsBaseFolder(), sizeof path);
  strAppendBounded(path, "project.ini");
  pathNormalise(path);
  // A package's project.ini wins over a loose one: the entry is looked for first.
  if (archiveExists(path) && settingsLoadFile(path)) settingsParse();
  settingsForgetText();
}

// PreLoad current, the previous type 0, the quit latch cleared.
void startGameModes() { gameModeStartup(); }

void startFirstMode() { gameModeSwitch(); }

void startDemoFlag() { appDemoMode = settingsGetInt("DEMO_MODE", 0) > 0 ? 1 : 0; }

void startLanguage() {
  pathsSetLanguageFolder();
  appStoreLanguageIndex();
}

// The front end's store layer (statistics, leaderboards, overlay); without its
// interfaces it stays down and the game runs without scores.
void startStoreLayer() {
  if (appUpperServices().storeLayerStartup) appUpperServices().storeLayerStartup();
}

// The audio engine and manager. A failure has shown its message; the game runs silent.
// The window layer answers its sink's headless question.
void startAudio() {
  appRendererStartup();
  ClAudioManager::initialize();
}

void startTextureMapAndMovie() {
  // The texture map and the set and binding pools. Without the map no texture loads; the
  // game still runs.
  if (!textureManagerInit()) std::fprintf(stderr, "pellmora: no memory for the texture map\n");
  // The movie player writes its pictures into the renderer's frame texture.
  movieSetTextureOps(movieRendererTextureOps());
  movieInit();
  // Unpaced scripted runs: a movie lasts the same frames however fast it decodes.
  movieSetLockstep(gameModeWaitsForTasks());
}

void startSaveFolder() {
  appInitSaveFolder();
  // The local store keeps its database beside the profile.
  storeSetDatabaseFolder(profileSaveFolder.narrow);
  // Crash reports go to the save folder from now on (stderr before).
  char folder[TEXT_BUFFER_CHARS];
  if (platformPathToOs(profileSaveFolder.narrow, folder, sizeof folder)) platformCrashSetReportFolder(folder);
}

void startEngineState() {
  engineStateInit();
  // Optional: a package without the table keeps the built-in English texts.
  locLoadTable("Win32");
}

void startEngineVariables() {
  engineVarsInit();
  if (int32_t* vsync = engineVarGetInt("VSYNC")) *vsync = 1;
}

void startInput() {
  inputInitialize();
  inputLastDeviceKind = 2;
  // One poll loop: the window layer's pump hands SDL's key and controller events to
  // input from now on, so the controllers no longer drain the queue themselves.
  windowAddListener(sdlInputHandleEvent);
  sdlInputSetWindowPumps(1);
}

void startRumbleGate() { rumbleInit(); }

void startInputTester() { monkeyInit(); }

// The HD frame's calls into the composition and the session, and the FrontEnd tick's
// calls into the HD frame (the character select's sprite calls stay empty).
void installHdHooks() {
  hdHooks.setShadowStage = renderSetShadowStage;
  hdHooks.shadowColourTexture = []() -> ClTexture* {
    ClRenderTargetGroup* shadow = compositionTargets().shadow;
    ClRenderTarget* target = shadow ? shadow->first() : nullptr;
    return target ? target->colorTexture() : nullptr;
  };
  hdHooks.clearUnlockFlag = [] { unlockedThisRun = 0; };
  HdFrameHooks frame{};
  frame.drawInGame = hdDrawInGame;
  frame.updateInGame = hdUpdateInGame;
  frame.drawFadeQuad = hdDrawFadeQuad;
  frame.inGameInitialize = systemInGameInitialize;
  hdSetFrameHooks(&frame);
}

void startSessionAndConfiguration() {
  // The game camera (session row 6; the camera list owns it and shut-down row 9 deletes
  // it), the start images, then the HD stage's and the overlays' configurations.
  installHdHooks();
  gameSession.gameCamera = gameCameraCreate();
  gameLoadSessionData();
  hdLoadRomHackerConfig();
  overlaysLoadConfig();
}

void startJobs() {
  // The job lock, the job list, one worker per logical processor, the function jobs.
  if (!jobSystemInit()) appFatalExit();
}

// The flipbook-set table (heap 3) and the two font pools; nothing is loaded yet.
void startFlipbooksAndFonts() {
  flipbookSetsInit();
  fontPoolInit();
  fontFamilyPoolInit();
}

// The free-fly camera as camera 0, where the render side's blender finds its current
// camera. Without it (no memory) the blender copies nothing and the game runs on.
void startDebugCamera() {
  if (ClCameraDebug* camera = new ClCameraDebug()) {
    const Mat3 rotation{{{0.99997f, 0.00489f, -0.00599f, 0.0f},
                         {0.0f, 0.77481f, 0.63220f, 0.0f},
                         {0.00773f, -0.63218f, 0.77478f, 0.0f}}};
    worldObjectSetPosition(camera, 4.819f, 5.938f, 9.864f);
    camera->setWorldRotation(rotation);
    if (!cameraListAppend(camera)) delete camera;
  } else {
    std::fprintf(stderr, "pellmora: no memory for the debug camera\n");
  }
  cameraPoolInit();
}

void startValueStacks() {
  gameSpeedReset();
  gameSpeedPush(1.0f);
  // 0: the debug camera may fly.
  cameraDebugFlagReset();
  cameraDebugFlagPush(0);
}

void startDefaultProfile() {
  // The live record every reader of the profile uses from now on, through the session's
  // pointers; the keyboard bindings are read from it.
  if (!profileCreateDefault()) {
    platformFatalMessage("The profile record could not be allocated.", "Fatal error");
    appFatalExit();
  }
  gameSessionAttachProfile(userProfile);
}

void startCreateSaveFolder() {
  char16_t folder[PATHS_TEXT_CHARS];
  std::memset(folder, 0, sizeof folder);
  wideCopyBounded(folder, profileSaveFolder.wide);
  pathNormaliseW(folder);
  // A failure has shown its error; the profile tasks report their own failures later.
  fileCreateDirectory(folder);
}

constexpr AppStep kStartupSteps[] = {
    {1, "store input", startStoreInput},
    {2, "thread lists", startThreadLists},
    {3, "identity transform", startIdentityTransform},
    {4, "settings table", startSettingsTable},
    {5, "random seed", startRandomSeed},
    {6, "frame counter", startFrameCounter},
    {7, "paths and pools", startPathsAndPools},
    {8, "package", startPackage},
    {9, "project.ini", startProjectIni},
    {10, "game modes", startGameModes},
    {11, "demo flag", startDemoFlag},
    {12, "language", startLanguage},
    {13, "store layer", startStoreLayer},
    {14, "save folder", startSaveFolder},
    {15, "audio", startAudio},
    {16, "engine state", startEngineState},
    {17, "engine variables", startEngineVariables},
    {18, "input", startInput},
    {19, "jobs", startJobs},
    {20, "flipbooks and fonts", startFlipbooksAndFonts},
    {21, "debug camera", startDebugCamera},
    {22, "value stacks", startValueStacks},
    // The renderer adds its texture map here.
    {23, "texture map and movie", startTextureMapAndMovie},
    {24, "default profile", startDefaultProfile},
    {25, "create save folder", startCreateSaveFolder},
    {26, "rumble gate", startRumbleGate},
    {27, "enter first mode", startFirstMode},
    {28, "input tester", startInputTester},
    // The session data, then the HD stage and overlay configurations.
    {29, "session and configuration", startSessionAndConfiguration},
};
static_assert(appStepsNumbered(kStartupSteps, sizeof kStartupSteps / sizeof kStartupSteps[0]) &&
              sizeof kStartupSteps / sizeof kStartupSteps[0] == 29);

// [SECTION] Shut-down steps

void stopTesterOverlayStage() {
  monkeyShutdown();
  overlaysClear();
  hdStageShutdown();
}

void stopModeExit() { gameModeExitCurrent(); }

void stopSessionAndThreads() {
  if (appUpperServices().leaderboardScreenRelease) appUpperServices().leaderboardScreenRelease();
  gameReleaseSessionData();
  // A save that runs, and the snapshot waiting behind it, are written first: the join
  // below would otherwise only wait for the write in progress.
  profileSaveWait();
  // Then every task thread is joined: later steps free what they may still use (the
  // profile buffers, the file lock, the heaps).
  threadsJoinAll();
}

void stopEngineState() {
  // The renderer's resource tables, render state and resource lists are released first
  // here once they exist.
  spriteBatchRelease();
  engineStateShutdown();
}

// The flipbook sets first (their frames point into the atlases); the pooled targets
// before the textures (destroying them purges their sets); the atlases, which unload their
// page textures by name; then every texture. The start-up object lists go after the sets
// once they exist.
void stopRendererObjects() {
  flipbookSetsClear();
  renderTargetPoolDestroy();
  quadImmediateRelease();
  atlasShutdown();
  textureManagerShutdown();
  primBatchesShutdown();
}

// The game camera goes with the list; whoever held it has forgotten it at step 4.
void stopCameras() { cameraListDeleteAll(); }

void stopSettings() {
  dataTreeCacheClear();
  settingsShutdown();
  // The string tables keep their archive entries open; they go before the entries do.
  locTablesInit();
}

void stopProfile() {
  // The mapper stops reading the record's keys before it goes.
  gameSessionAttachProfile(nullptr);
  profileFree();
}

void stopProfileBuffers() { profileFreeSaveBuffers(); }

void stopInputAndShaders() {
  windowRemoveListener(sdlInputHandleEvent);
  sdlInputSetWindowPumps(0);
  inputShutdown();
  steamInputShutdown();
  // Then the named constants, the shader cache and the shader list, while the device
  // still exists.
  shaderShutdown();
}

void stopEngineVariables() { engineVarsShutdown(); }

void stopReads() {
  // Pending requests are drained (bounded waits of alertable sleeps), then freed; with
  // nothing left to read, the I/O thread is stopped.
  loadQueueShutdown();
  platformIoShutdown();
}

void stopFilesAndArchives() {
  fileLockRelease();
  timerPoolInit();
  stopwatchPoolInit();
  // The renderer's objects are released here once they exist.
  archiveUnmountAll();
  archiveCloseAllEntries();
}

void stopRumbleAudioUiFonts() {
  // The channels' timers go back to the pool and every pad stops; then the audio.
  rumbleShutdown();
  ClAudioManager::shutdown();
  // The canvases before the UI; the fonts after it once they exist.
  canvasSystemShutdown();
  uiShutdown();
  if (appUpperServices().textPagesRelease) appUpperServices().textPagesRelease();
}


void stopMovieAndDevice() {
  movieStop();
  cameraBlenderRelease();
  appRendererShutdown();
}

void stopStoreLayer() {
  if (appUpperServices().storeLayerShutdown) appUpperServices().storeLayerShutdown();
}

void stopJobs() { jobSystemShutdown(); }

void stopThreadLists() { threadsShutdown(); }

constexpr AppStep kShutdownSteps[] = {
    // The overlay list and the stage join the tester here once they exist.
    {1, "tester, overlay, stage", stopTesterOverlayStage},
    {2, "render wait", appRendererWait},
    {3, "mode exit", stopModeExit},
    {4, "session data and task threads", stopSessionAndThreads},
    {5, "renderer resources and engine state", stopEngineState},
    {6, "profile", stopProfile},
    {7, "renderer objects", stopRendererObjects},
    // The fonts add theirs here.
    {8, "rumble, audio, UI, fonts", stopRumbleAudioUiFonts},
    {9, "cameras", stopCameras},
    {10, "profile buffers", stopProfileBuffers},
    {11, "store layer", stopStoreLayer},
    {12, "settings and data", stopSettings},
    {13, "input and shaders", stopInputAndShaders},
    {14, "movie and device", stopMovieAndDevice},
    {15, "engine variables", stopEngineVariables},
    {16, "drain reads", stopReads},
    {17, "files and archives", stopFilesAndArchives},
    {18, "jobs", stopJobs},
    {19, "thread lists", stopThreadLists},
};
static_assert(appStepsNumbered(kShutdownSteps, sizeof kShutdownSteps / sizeof kShutdownSteps[0]) &&
              sizeof kShutdownSteps / sizeof kShutdownSteps[0] == 19);

} // namespace

int32_t appStartup() {
  appRunSteps("startup", kStartupSteps, sizeof kStartupSteps / sizeof kStartupSteps[0]);
  return 1;
}

int32_t appShutdown() {
  appRunSteps("shutdown", kShutdownSteps, sizeof kShutdownSteps / sizeof kShutdownSteps[0]);
  return 1;
}

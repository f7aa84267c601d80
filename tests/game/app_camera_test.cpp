// The cameras through the application's life: the debug camera of start-up, the flag
// stack, the game camera the session makes, and their release in the shut-down rows.
#include "tests/game/app_run_fixture.h"

#include "game/camera/game_camera.h"
#include "game/session/session.h"
#include "render/camera.h"
#include "render/camera_internal.h"
#include "render/matrix_stack.h"

namespace {

using apprun::AppRun;
using apprun::onStep;

// P x V x (x, y, z, 1), divided by w.
void project(const ClCamera& c, const float p[3], float ndc[3]) {
  Mat4 view, projection;
  c.buildViewMatrix(&view);
  matrixPerspective(&projection, c.settings.perspective);
  float v[4], clip[4];
  const float in[4] = {p[0], p[1], p[2], 1.0f};
  for (int r = 0; r < 4; ++r) {
    v[r] = 0;
    for (int k = 0; k < 4; ++k) v[r] += view.m[r][k] * in[k];
  }
  for (int r = 0; r < 4; ++r) {
    clip[r] = 0;
    for (int k = 0; k < 4; ++k) clip[r] += projection.m[r][k] * v[k];
  }
  for (int i = 0; i < 3; ++i) ndc[i] = clip[i] / clip[3];
}

TEST_F(AppRun, CamerasLiveFromStartUpToTheirShutDownRows) {
  int32_t looked = 0;
  ClCameraGAME* game = nullptr;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table == "startup" && n == 22) {
      ++looked;
      ASSERT_EQ(cameraListCount(), 1);
      auto* debug = dynamic_cast<ClCameraDebug*>(cameraListAt(0));
      ASSERT_NE(debug, nullptr) << "camera 0 is the debug camera";
      EXPECT_EQ(debug->settings.perspective.fovDegrees, 60.0f);
      EXPECT_EQ(debug->settings.flag, 0);
      EXPECT_FLOAT_EQ(debug->worldPosition[0], 4.819f);
      EXPECT_FLOAT_EQ(debug->worldPosition[2], 9.864f);
      EXPECT_FLOAT_EQ(debug->worldRotation.m[1][2], 0.63220f);
      EXPECT_EQ(cameraPoolUsed(), 0);
      // It looks at the scene around the origin: inside a 16:9 picture, in front.
      ClCameraDebug probe;
      cameraCopyInto(*debug, &probe);
      probe.settings.perspective.aspect = 16.0f / 9.0f;
      const float origin[3] = {0, 0, 0};
      float ndc[3];
      project(probe, origin, ndc);
      EXPECT_GT(ndc[0], -1.0f);
      EXPECT_LT(ndc[0], 1.0f);
      EXPECT_GT(ndc[1], -1.0f);
      EXPECT_LT(ndc[1], 1.0f);
      EXPECT_GT(ndc[2], 0.0f);
      EXPECT_LT(ndc[2], 1.0f);
      // Step 22 starts the flag stack over with a single 0.
      cameraDebugFlagPush(7);
    }
    if (table == "startup" && n == 23) {
      ++looked;
      EXPECT_EQ(cameraDebugFlagTop(), 0);
      EXPECT_EQ(cameraDebugFlagPop(), 1);
      EXPECT_EQ(cameraDebugFlagPop(), 0) << "one entry";
      cameraDebugFlagPush(0);
    }
    if (table == "shutdown" && n == 1) {
      ++looked;
      // Start-up row 29 made the game camera for the session.
      game = gameSession.gameCamera;
      ASSERT_NE(game, nullptr);
      EXPECT_EQ(gameCamera(), game);
      EXPECT_EQ(cameraListCount(), 2);
      EXPECT_EQ(cameraListAt(1), game);
      EXPECT_EQ(game->worldPosition[2], 10.0f);
      EXPECT_EQ(cameraGamePosition(), game->worldPosition);
      EXPECT_EQ(game->settings.perspective.fovDegrees, 55.0f);
      ASSERT_EQ(cameraBlenderCreate(), 1);
      EXPECT_EQ(cameraBlenderState().current, cameraListAt(0));
      cameraBlenderStep(0.016f);
      EXPECT_EQ(cameraBlenderOutput()->settings.perspective.fovDegrees, 60.0f) << "the debug camera's copy";
    }
    if (table == "shutdown" && n == 10) {
      ++looked;
      EXPECT_EQ(cameraListCount(), 0) << "step 9 deleted the list";
      EXPECT_EQ(gameCamera(), nullptr);
      EXPECT_EQ(cameraGamePosition(), worldZeroVector());
      EXPECT_NE(cameraBlenderOutput(), nullptr) << "the blender goes at step 14";
      EXPECT_EQ(cameraBlenderState().current, nullptr);
    }
    if (table == "shutdown" && n == 15) {
      ++looked;
      EXPECT_EQ(cameraBlenderOutput(), nullptr);
    }
  };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(looked, 5);
}

TEST_F(AppRun, TheGameCameraTakesTheFrontEndPose) {
  bool looked = false;
  onStep() = [&](const std::string& table, int32_t n) {
    if (table != "shutdown" || n != 1) return;
    looked = true;
    gameCameraSetPose(CameraPose{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}); // no camera: nothing
    ClCameraGAME* game = gameCameraCreate();
    ASSERT_NE(game, nullptr);
    // Looking along -x with up +y: right (forward x up) is -z.
    const CameraPose pose{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.1f, 0.05f, 0.0f}};
    gameCameraSetPose(pose);
    EXPECT_FLOAT_EQ(game->worldPosition[0], 0.1f);
    EXPECT_FLOAT_EQ(game->worldPosition[1], 0.05f);
    EXPECT_EQ(game->worldRotation.m[2][0], -1.0f) << "column 0 is right";
    EXPECT_EQ(game->worldRotation.m[1][1], 1.0f) << "column 1 is up";
    EXPECT_EQ(game->worldRotation.m[0][2], 1.0f) << "column 2 is -forward";
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(looked);
}

} // namespace

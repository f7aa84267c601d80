/*
 * Creates the game camera, passes it to the camera list and registers it with the renderer; later
 * access looks it up there, so no pointer is kept here.
 */
#include "game/camera/game_camera.h"

ClCameraGAME::~ClCameraGAME() = default;

ClCameraGAME* gameCameraCreate() {
  ClCameraGAME* camera = new ClCameraGAME();
  if (!camera) return nullptr;
  worldObjectSetPosition(camera, 0.0f, 0.0f, 10.0f);
  if (!cameraListAppend(camera)) {
    delete camera;
    return nullptr;
  }
  cameraSetGameCamera(camera);
  return camera;
}

ClCameraGAME* gameCamera() { return dynamic_cast<ClCameraGAME*>(cameraGameCamera()); }

void gameCameraSetPose(const CameraPose& pose) { cameraSetPose(gameCamera(), pose); }

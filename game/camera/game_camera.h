// The game camera: a plain camera of the renderer's (no flight of its own) that the game
// session holds, the front end poses, and whose world position the render thread hands to
// the primitive batches.
//  - gameCameraCreate puts it in the camera list, which owns it from then on: shut-down
//    deletes it with the list (cameraListDeleteAll), which also clears the renderer's
//    game-camera slot. Whoever keeps the pointer (the session's record) forgets it before
//    that step.
//  - Main thread only.
#pragma once

#include "render/camera.h"

class ClCameraGAME final : public ClCamera {
public:
  ClCameraGAME() = default;
  ~ClCameraGAME() override;
};

// Session start-up: a new game camera (heap 4) at position (0, 0, 10) with its world
// transform rebuilt, appended to the camera list and named the renderer's game camera.
// Returns it; null when the heap refuses or the list is full (nothing is left behind,
// and the renderer keeps reading the zero vector).
ClCameraGAME* gameCameraCreate();
// The renderer's game camera when it is a ClCameraGAME, else null (before
// gameCameraCreate, and after shut-down deleted the list).
ClCameraGAME* gameCamera();
// Sets the game camera's pose (cameraSetPose); nothing without a game camera.
void gameCameraSetPose(const CameraPose& pose);

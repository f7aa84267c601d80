// Camera internals: the blender record and the rotation helpers, for the module's own
// files and its tests.
#pragma once

#include "render/camera.h"

// The blender: one record (and the pool of four of its shape that cameraPoolInit links).
struct CameraBlender {
  ClCamera* output;  // made by cameraBlenderCreate, deleted by cameraBlenderRelease
  ClCamera* spare;   // made and deleted with it; read by nothing
  ClCamera* current; // camera-list index 0 at creation
  ClCamera* target;  // null: no blend
  float duration;    // seconds; 0 without a blend
  float elapsed;     // seconds
  int32_t poolIndex;
};

CameraBlender& cameraBlenderState();
// Records of the unused pool in use (0 after cameraPoolInit).
int32_t cameraPoolUsed();

// The rotation by `angle` radians about the unit `axis`, in the convention
// mat3ToAxisAngle reads (so that a round trip gives the matrix back).
void cameraRotationFromAxisAngle(const Vec3& axis, float angle, Mat3* out);

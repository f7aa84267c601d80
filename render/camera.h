// Cameras: world objects (position and rotation, optionally relative to a parent) with
// perspective and orthographic settings, whose operations push their view and projection
// on the matrix stacks; the camera list; the camera blender, which keeps an output camera
// equal to the current camera or eases it towards a target.
//  - Rotations are 3 rows of 4 f32 (fourth column 0) whose columns are the object's axes
//    in world space: x right, y up, z back. A camera looks along -z. World space is
//    right-handed; the view matrix turns it into the left-handed view space the
//    projections expect (visible points have view z > 0).
//  - Matrices built here are in the matrix stacks' convention (column vectors, translation
//    in the fourth column). The rotation products are the row-major mat3 products named
//    beside each function.
//  - Cameras live on heap 4 (`new` returns null when the heap refuses). Deleting a camera
//    takes it out of the camera list, the blender and the game-camera slot, and clears the
//    parent of every listed camera that had it as parent.
//  - Main thread only; the render thread reads the game camera's position at the start of
//    its frame while the main thread waits.
//
// Life cycle: worldStaticsReset (start-up 3) -> ClCameraDebug as camera 0, cameraPoolInit
// (start-up 21) -> cameraDebugFlagPush(0) (start-up 22) -> cameraBlenderCreate (graphics
// start-up) -> the game camera appended by the session data -> cameraBlenderStep every
// submitted frame -> cameraListDeleteAll (shut-down 9) -> cameraBlenderRelease (shut-down
// 14).
//
// [SECTION] World objects  ClWorldObject, worldTransformReset, worldObjectSetPosition,
//                          cameraSetPose, worldStaticsReset
// [SECTION] Cameras        ClCamera, ClCameraDebug, cameraCopyInto
// [SECTION] Flag stack     cameraDebugFlag*
// [SECTION] Camera list    cameraList*
// [SECTION] Blender        cameraBlender*, cameraPoolInit
// [SECTION] Game camera    cameraSetGameCamera, cameraGameCamera, cameraGamePosition
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/matrix.h"
#include "render/matrix_stack.h"

// [SECTION] World objects

struct ClWorldObject {
  Mat3 worldRotation;
  float worldPosition[4]; // x, y, z, 0
  float scale[4];         // 1, 1, 1, 0; read by nothing
  Mat3 localRotation;
  float localPosition[4];
  ClWorldObject* parent;  // null: the world values stand alone

  // Without a parent the world rotation becomes `rotation`; with one the local rotation
  // becomes rotation x transpose(parent world rotation), then updateWorldTransform.
  void setWorldRotation(const Mat3& rotation);
  // With a parent: world position = local position + parent world position (the parent's
  // rotation does not move the position) and world rotation = local rotation x parent
  // world rotation. Without one: the local rotation becomes the identity and the local
  // position 0; the world values stay.
  void updateWorldTransform();
};

// Identity rotations, positions 0, scale 1; the parent is kept.
void worldTransformReset(ClWorldObject* object);
// The world position becomes (x, y, z): with a parent through the local position (world
// minus the parent's world position), then updateWorldTransform.
void worldObjectSetPosition(ClWorldObject* object, float x, float y, float z);

// A pose: three orientation rows and a position. forward is where the camera looks, up
// and right complete the right-handed frame (up x right = forward).
struct CameraPose {
  float forward[3]; // A
  float up[3];      // B
  float right[3];   // C
  float position[3];
};
// The position becomes the pose's (worldObjectSetPosition); the world rotation the matrix
// whose columns are right, up and -forward (setWorldRotation). Null object: nothing.
void cameraSetPose(ClWorldObject* object, const CameraPose& pose);

// Start-up: the static identity transform reset and the static zero vector cleared.
void worldStaticsReset();
const ClWorldObject& worldIdentityTransform();
// Four zero f32.
const float* worldZeroVector();

// [SECTION] Cameras

struct CameraSettings {
  MatrixPerspectiveParams perspective; // 55 degrees, 0.5, 1000, 0, 0, aspect -1
  MatrixOrthoParams ortho;             // -100, 100, -100, 100, 0.5, 1000
  float damping[4];                    // 0.9 each; read by nothing
  int32_t flag;                        // 0; the game modes' enters set it on the debug camera
};

// A point from unproject: world x, y, z and w after the division by w (1, or the
// undivided w when it was 0).
struct CameraPoint {
  float x, y, z, w;
};

// The current-frame values of the 32 debug-camera controls (the input layer's debug-camera
// mapper fills them); indices below.
constexpr int32_t CAMERA_FLY_CONTROLS = 32;
struct CameraFlyControls {
  float values[CAMERA_FLY_CONTROLS];
};
constexpr int32_t CAMERA_FLY_LEFT = 0;
constexpr int32_t CAMERA_FLY_RIGHT = 1;
constexpr int32_t CAMERA_FLY_UP = 2;
constexpr int32_t CAMERA_FLY_DOWN = 3;
constexpr int32_t CAMERA_FLY_FORWARD = 4;
constexpr int32_t CAMERA_FLY_BACK = 5;
constexpr int32_t CAMERA_FLY_YAW = 6;   // turn right while positive
constexpr int32_t CAMERA_FLY_PITCH = 7; // look up while positive
constexpr int32_t CAMERA_FLY_BOOST = 9;
constexpr int32_t CAMERA_FLY_FOV_DOWN = 10;
constexpr int32_t CAMERA_FLY_FOV_UP = 11;
// Free flight: units per second per unit of control, times 3 while boosting.
constexpr float CAMERA_FLY_SPEED = 250.0f;
// Turning: radians per second per unit of control (the mapper scales the stick by 3).
constexpr float CAMERA_FLY_TURN_RATE = 0.6f;

class ClCamera : public ClWorldObject {
public:
  // Reset transform, no parent, the default settings.
  ClCamera();
  virtual ~ClCamera();
  ClCamera(const ClCamera&) = delete;
  ClCamera& operator=(const ClCamera&) = delete;

  // Heap 4; null (and no construction) when the heap refuses.
  static void* operator new(size_t bytes) noexcept;
  static void operator delete(void* pointer) noexcept;

  // A screen point (0..1 each) at NDC (2x - 1, 2y - 1, 0), through the inverse of
  // projection x view (perspective settings), divided by w.
  virtual CameraPoint unproject(float x, float y) const;
  // World to view: the axes as rows (right, up, forward), after the translation by minus
  // the world position.
  virtual void buildViewMatrix(Mat4* out) const;
  virtual void buildOrthoMatrix(Mat4* out) const;
  // The view on the view stack (matrixStackPush row 1).
  virtual void pushView() const;
  // The view of this camera mirrored in the plane y = height.
  virtual void pushViewMirrored(float height) const;
  // The view mirrored in the plane a x + b y + c z + d = 0; a |normal|^2 below 0.0001
  // counts as 0.0001, so a zero plane leaves the view as it is.
  virtual void pushViewReflected(const float plane[4]) const;
  // Pops the view stack; its new top is the current view.
  virtual void popView() const;
  virtual void pushPerspective() const;
  virtual void popProjection() const;
  virtual void pushOrtho() const;
  // Per-frame flight; a plain camera does nothing.
  virtual void updateFly(const CameraFlyControls& controls, float dtSeconds);

  // Takes a heap-4 block, freeing the one held before; the destructor frees it. Null frees.
  void adoptOwnedBlock(void* block);
  void* ownedBlock() const { return m_ownedBlock; }

  CameraSettings settings;

private:
  void* m_ownedBlock = nullptr;
};

// The free-fly camera: 60 degrees. Camera 0 of the list.
class ClCameraDebug : public ClCamera {
public:
  ClCameraDebug();
  ~ClCameraDebug() override;
  // Nothing while the top of the debug flag stack is non-zero. Otherwise, a control counts
  // when above 0.1: moves along the camera's axes at CAMERA_FLY_SPEED x value x dt (three
  // times that while boosting), turns about the world up axis (yaw) and its own right axis
  // (pitch), and changes the field of view in steps of 5 (down while above 5, up while
  // below 170).
  void updateFly(const CameraFlyControls& controls, float dtSeconds) override;
};

// The transform, parent, settings and flag of `from` into `to`; `to` keeps its owned block.
void cameraCopyInto(const ClCamera& from, ClCamera* to);

// [SECTION] Flag stack
// The debug camera's flag stack: 32 int32 values; start-up pushes 0.

constexpr int32_t CAMERA_DEBUG_FLAG_STACK_DEPTH = 32;
// Returns 1, or 0 (nothing changed) when full.
int32_t cameraDebugFlagPush(int32_t value);
// Returns 1, or 0 when empty.
int32_t cameraDebugFlagPop();
// The top value; 0 when empty.
int32_t cameraDebugFlagTop();
void cameraDebugFlagReset();

// [SECTION] Camera list
// Index 0 is the debug camera; the session data appends the game camera.

constexpr int32_t CAMERA_LIST_CAPACITY = 16;
// Returns 1, or 0 for null, a camera already listed or a full list.
int32_t cameraListAppend(ClCamera* camera);
uint16_t cameraListCount();
// Null outside 0..count-1.
ClCamera* cameraListAt(int32_t index);
// Shut-down: deletes every listed camera, leaving the list empty.
void cameraListDeleteAll();

// [SECTION] Blender

// Graphics start-up: the output camera and a second camera nothing reads; the current
// camera becomes camera-list index 0; no target, duration 0. Returns 1, or 0 (no blender:
// step and update do nothing) when the heap refuses. A blender made before is released.
int32_t cameraBlenderCreate();
// Every submitted frame, before the hand-over: with a blend running, elapsed grows by the
// gameplay clock's step (seconds); once it reaches the duration the target becomes the
// current camera and the blend ends. Then cameraBlenderUpdate.
void cameraBlenderStep(float gameplayStepSeconds);
// No blend: the current camera copied into the output camera (cameraCopyInto). A blend:
// with f = (cos((1 - elapsed / duration) pi) + 1) / 2 (1 once elapsed reaches the
// duration), field of view and position eased by f, and the rotation turned from the
// current one by f of the angle of current^-1 x target.
void cameraBlenderUpdate();
// Shut-down: deletes the two cameras.
void cameraBlenderRelease();
// The output camera, or null without a blender.
const ClCamera* cameraBlenderOutput();
// Links the pool of four blender-shaped records that nothing takes from.
void cameraPoolInit();

// [SECTION] Game camera
// The game layer names its camera here; the render thread reads its world position for
// the primitive batches.

void cameraSetGameCamera(ClCamera* camera);
ClCamera* cameraGameCamera();
// The game camera's world position (4 f32), or the static zero vector without one.
const float* cameraGamePosition();

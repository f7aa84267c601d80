// Cameras, the camera list, the debug flag stack, the blender and the game-camera slot.
//
// [SECTION] Vector helpers
// [SECTION] World objects
// [SECTION] Cameras
// [SECTION] Debug camera
// [SECTION] Flag stack
// [SECTION] Camera list
// [SECTION] Blender
// [SECTION] Game camera

#include "render/camera_internal.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/containers/indexed_pool.h"
#include "foundation/memory/heap.h"

namespace {

// [SECTION] Vector helpers

constexpr Mat3 kIdentity3{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// World rotations hold the object's axes in their columns: 0 right, 1 up, 2 back. Forward is
// therefore column 2 negated wherever it is needed.
inline Vec3 column(const Mat3& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }
inline void setColumn(Mat3* m, int c, const Vec3& v) {
  m->m[0][c] = v.x;
  m->m[1][c] = v.y;
  m->m[2][c] = v.z;
}
inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scaled(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of length 0 is left as it is.
inline Vec3 normalised(const Vec3& v) {
  const float len = std::sqrt(dot(v, v));
  return len > 0.0f ? scaled(v, 1.0f / len) : v;
}
inline Vec3 position(const ClWorldObject& o) { return {o.worldPosition[0], o.worldPosition[1], o.worldPosition[2]}; }

// Columns made orthonormal again (x kept in direction, then y, z their cross product), so
// many small turns do not shear the frame.
void orthonormalise(Mat3* m) {
  const Vec3 x = normalised(column(*m, 0));
  // Takes out the part of y that lies along x before scaling. With x = (1, 0, 0) and y = (1, 1, 0)
  // this leaves (0, 1, 0), and the cross product gives z = (0, 0, 1) whatever the old z was.
  const Vec3 y = normalised(sub(column(*m, 1), scaled(x, dot(x, column(*m, 1)))));
  setColumn(m, 0, x);
  setColumn(m, 1, y);
  setColumn(m, 2, cross(x, y));
}

// The affine reflection in plane a x + b y + c z + d = 0 (column vectors).
void reflectionMatrix(const float plane[4], Mat4* out) {
  const Vec3 n{plane[0], plane[1], plane[2]};
  float nn = dot(n, n);
  // Keeps the division finite. For a zero normal every product with ns is 0 as well, so the result
  // is the identity.
  if (std::fabs(nn) < 0.0001f) nn = 0.0001f;
  // Dividing by the squared length means the plane need not be normalised. Plane (0, 2, 0, -6) is
  // y = 3: nn is 4 and k is 0.5, so y maps to -y + 6 and a point at 1 lands at 5.
  const float k = 2.0f / nn;
  const float ns[3] = {n.x, n.y, n.z};
  *out = Mat4{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->m[i][j] = (i == j ? 1.0f : 0.0f) - k * ns[i] * ns[j];
    out->m[i][3] = -k * plane[3] * ns[i];
  }
  out->m[3][3] = 1.0f;
}

// [SECTION] Game camera / blender / list state

ClCamera* g_gameCamera = nullptr;

// Set up during static initialisation, so the identity can be used without a call to
// worldStaticsReset.
ClWorldObject g_identityTransform = [] {
  ClWorldObject o{};
  worldTransformReset(&o);
  return o;
}();
float g_zeroVector[4] = {0, 0, 0, 0};

// Slots 0 to count - 1 hold distinct, non-null cameras. The order matters: cameraBlenderCreate
// starts from slot 0.
struct CameraList {
  ClCamera* cameras[CAMERA_LIST_CAPACITY];
  uint16_t count;
};
CameraList g_list{};

struct DebugFlagStack {
  int32_t values[CAMERA_DEBUG_FLAG_STACK_DEPTH];
  int32_t count;
};
DebugFlagStack g_flags{};

CameraBlender g_blender{};
IndexedPool<CameraBlender, 4> g_blenderPool{};

// A camera being deleted leaves every place that names it.
void cameraForget(ClCamera* camera) {
  for (int32_t i = 0; i < g_list.count; ++i) {
    if (g_list.cameras[i] == camera) {
      // Closes the gap while keeping the order. With 5 cameras and i = 1, the 3 behind it move
      // down one slot.
      std::memmove(&g_list.cameras[i], &g_list.cameras[i + 1], sizeof(ClCamera*) * static_cast<size_t>(g_list.count - i - 1));
      --g_list.count;
      g_list.cameras[g_list.count] = nullptr;
      // One match is enough, because cameraListAppend refuses a camera that is already listed.
      break;
    }
  }
  // Children of the deleted camera become roots and keep their last world pose; otherwise their
  // next update would read freed memory.
  for (int32_t i = 0; i < g_list.count; ++i) {
    if (g_list.cameras[i]->parent == camera) g_list.cameras[i]->parent = nullptr;
  }
  // The blender's own two cameras are not put in the list by cameraBlenderCreate, yet
  // cameraCopyInto can give them a parent, so they need their own pass.
  for (ClCamera* c : {g_blender.output, g_blender.spare}) {
    if (c && c != camera && c->parent == camera) c->parent = nullptr;
  }
  if (g_blender.output == camera) g_blender.output = nullptr;
  if (g_blender.spare == camera) g_blender.spare = nullptr;
  if (g_blender.current == camera) g_blender.current = nullptr;
  // Losing the target ends the blend. If the duration stayed, cameraBlenderStep would later make
  // the null target current and the output would stop following.
  if (g_blender.target == camera) {
    g_blender.target = nullptr;
    g_blender.duration = 0.0f;
    g_blender.elapsed = 0.0f;
  }
  if (g_gameCamera == camera) g_gameCamera = nullptr;
}

} // namespace

// [SECTION] World objects

void ClWorldObject::setWorldRotation(const Mat3& rotation) {
  if (!parent) {
    worldRotation = rotation;
    return;
  }
  // For a child the local rotation is the source and the world rotation is derived from it.
  // Writing worldRotation directly would be lost at the next update.
  mat3MulTransposed(parent->worldRotation, rotation, &localRotation);
  updateWorldTransform();
}

void ClWorldObject::updateWorldTransform() {
  // A root is the reverse of a child: its world values are the source, and the local ones are
  // cleared.
  if (!parent) {
    localRotation = kIdentity3;
    for (float& v : localPosition) v = 0.0f;
    return;
  }
  // The local offset is added along world axes and is not turned by the parent: a parent at x = 10
  // and an offset of 1 give 11 for any parent rotation. The parent's world values must be up to
  // date first, as only one level is worked out here.
  for (int i = 0; i < 3; ++i) worldPosition[i] = localPosition[i] + parent->worldPosition[i];
  worldPosition[3] = 0.0f;
  mat3Multiply(localRotation, parent->worldRotation, &worldRotation);
}

// Leaves parent as it is; callers that need a root clear it themselves.
void worldTransformReset(ClWorldObject* object) {
  if (!object) return;
  object->worldRotation = kIdentity3;
  object->localRotation = kIdentity3;
  for (int i = 0; i < 4; ++i) {
    object->worldPosition[i] = 0.0f;
    object->localPosition[i] = 0.0f;
    object->scale[i] = i < 3 ? 1.0f : 0.0f;
  }
}

void worldObjectSetPosition(ClWorldObject* object, float x, float y, float z) {
  if (!object) return;
  const float p[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // The inverse of the sum in updateWorldTransform: to reach x = 11 under a parent at 10, the
    // local value becomes 1.
    if (object->parent) object->localPosition[i] = p[i] - object->parent->worldPosition[i];
    else object->worldPosition[i] = p[i];
  }
  object->worldPosition[3] = 0.0f;
  object->updateWorldTransform();
}

void cameraSetPose(ClWorldObject* object, const CameraPose& pose) {
  if (!object) return;
  worldObjectSetPosition(object, pose.position[0], pose.position[1], pose.position[2]);
  Mat3 r{};
  setColumn(&r, 0, Vec3{pose.right[0], pose.right[1], pose.right[2]});
  setColumn(&r, 1, Vec3{pose.up[0], pose.up[1], pose.up[2]});
  // The third column is the back axis, so a forward of (0, 0, -1) is stored as (0, 0, 1). The pose
  // axes are used as given, so they must already be orthonormal.
  setColumn(&r, 2, Vec3{-pose.forward[0], -pose.forward[1], -pose.forward[2]});
  object->setWorldRotation(r);
}

void worldStaticsReset() {
  worldTransformReset(&g_identityTransform);
  g_identityTransform.parent = nullptr;
  for (float& v : g_zeroVector) v = 0.0f;
}

const ClWorldObject& worldIdentityTransform() { return g_identityTransform; }
const float* worldZeroVector() { return g_zeroVector; }

// [SECTION] Cameras

ClCamera::ClCamera() : ClWorldObject{} {
  worldTransformReset(this);
  // Must come before setWorldRotation below, which takes another path when there is a parent.
  parent = nullptr;
  settings.perspective = MatrixPerspectiveParams{55.0f, 0.5f, 1000.0f, {0.0f, 0.0f}, -1.0f};
  settings.ortho = MatrixOrthoParams{-100.0f, 100.0f, -100.0f, 100.0f, 0.5f, 1000.0f};
  for (float& d : settings.damping) d = 0.9f;
  settings.flag = 0;
  setWorldRotation(kIdentity3);
}

ClCamera::~ClCamera() {
  // Clears the list, blender and game-camera references while the object still exists, so none of
  // them is left dangling.
  cameraForget(this);
  heapFree(HEAP_SYSTEM_SLOW, m_ownedBlock);
  m_ownedBlock = nullptr;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor. Callers must therefore test the pointer, as cameraBlenderCreate does.
void* ClCamera::operator new(size_t bytes) noexcept { return heapAlloc(HEAP_SYSTEM_SLOW, bytes); }
void ClCamera::operator delete(void* pointer) noexcept { heapFree(HEAP_SYSTEM_SLOW, pointer); }

// Takes ownership: the block must come from HEAP_SYSTEM_SLOW, because the destructor frees it
// there. Handing in the block already held changes nothing, where freeing first would leave a dead
// pointer.
void ClCamera::adoptOwnedBlock(void* block) {
  if (block == m_ownedBlock) return;
  heapFree(HEAP_SYSTEM_SLOW, m_ownedBlock);
  m_ownedBlock = block;
}

CameraPoint ClCamera::unproject(float x, float y) const {
  Mat4 projection, view, both, inverse;
  matrixPerspective(&projection, settings.perspective);
  buildViewMatrix(&view);
  mat4Multiply(projection, view, &both);
  mat4Inverse(both, &inverse);
  // Maps 0 to 1 onto -1 to 1, so (0.5, 0.5) is the middle of the picture. The point is taken at
  // depth 0 in clip space.
  const float ndc[4] = {2.0f * x - 1.0f, 2.0f * y - 1.0f, 0.0f, 1.0f};
  float r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = 0.0f;
    for (int j = 0; j < 4; ++j) r[i] += inverse.m[i][j] * ndc[j];
  }
  // A w of 0 has no finite point, so the values come back undivided. Callers can tell the cases
  // apart by w, which is 1 after a division.
  if (r[3] == 0.0f) return CameraPoint{r[0], r[1], r[2], r[3]};
  return CameraPoint{r[0] / r[3], r[1] / r[3], r[2] / r[3], 1.0f};
}

void ClCamera::buildViewMatrix(Mat4* out) const {
  if (!out) return;
  // Rows: right, up and forward (the negated back axis): view z grows into the picture.
  const Vec3 rows[3] = {column(worldRotation, 0), column(worldRotation, 1), scaled(column(worldRotation, 2), -1.0f)};
  const Vec3 p = position(*this);
  *out = Mat4{};
  for (int i = 0; i < 3; ++i) {
    out->m[i][0] = rows[i].x;
    out->m[i][1] = rows[i].y;
    out->m[i][2] = rows[i].z;
    // Moves the camera position to the origin. An unrotated camera at z = 10 has forward (0, 0,
    // -1), so this term is 10 and a point at z = 4 gets view z = -4 + 10 = 6. Using the axes as
    // rows is a true inverse only while they are orthonormal.
    out->m[i][3] = -dot(rows[i], p);
  }
  out->m[3][3] = 1.0f;
}

void ClCamera::buildOrthoMatrix(Mat4* out) const { matrixOrtho(out, settings.ortho); }

void ClCamera::pushView() const {
  Mat4 view;
  buildViewMatrix(&view);
  matrixStackPush(MATRIX_ROW_VIEW, view);
}

void ClCamera::pushViewMirrored(float height) const {
  // The plane y = height: for height 3, a point at y = 1 is seen at y = 5.
  const float plane[4] = {0.0f, 1.0f, 0.0f, -height};
  pushViewReflected(plane);
}

void ClCamera::pushViewReflected(const float plane[4]) const {
  // Nothing is pushed for a null plane, so such a call must not be paired with popView.
  if (!plane) return;
  // Viewing the reflected world is viewing the world from the reflected camera.
  Mat4 view, reflection, reflected;
  buildViewMatrix(&view);
  reflectionMatrix(plane, &reflection);
  // The reflection is on the right, so it acts on world points before the view does. It also flips
  // handedness, so triangles wind the other way than under pushView.
  mat4Multiply(view, reflection, &reflected);
  matrixStackPush(MATRIX_ROW_VIEW, reflected);
}

void ClCamera::popView() const { matrixStackPop(MATRIX_ROW_VIEW); }

void ClCamera::pushPerspective() const {
  Mat4 m;
  matrixPerspective(&m, settings.perspective);
  matrixStackPush(MATRIX_ROW_PROJECTION, m);
}

// Undoes either pushPerspective or pushOrtho, as both push on the projection row.
void ClCamera::popProjection() const { matrixStackPop(MATRIX_ROW_PROJECTION); }

void ClCamera::pushOrtho() const {
  Mat4 m;
  buildOrthoMatrix(&m);
  matrixStackPush(MATRIX_ROW_PROJECTION, m);
}

void ClCamera::updateFly(const CameraFlyControls&, float) {}

// Copies the transform, including the parent link, and the settings. The owned block stays out,
// since two cameras holding it would free it twice.
void cameraCopyInto(const ClCamera& from, ClCamera* to) {
  if (!to || to == &from) return;
  static_cast<ClWorldObject&>(*to) = static_cast<const ClWorldObject&>(from);
  to->settings = from.settings;
}

// [SECTION] Debug camera

ClCameraDebug::ClCameraDebug() { settings.perspective.fovDegrees = 60.0f; }

ClCameraDebug::~ClCameraDebug() = default;

void ClCameraDebug::updateFly(const CameraFlyControls& controls, float dtSeconds) {
  // Any value but 0 on top of the flag stack suspends flying; an empty stack reads as 0.
  if (cameraDebugFlagTop() != 0) return;
  // Dead zone: 0.1 or less counts as 0, while anything above passes unscaled, so 0.2 stays 0.2.
  auto held = [&](int32_t i) { return controls.values[i] > 0.1f ? controls.values[i] : 0.0f; };
  // Yaw and pitch may be negative (a stick to the left or down).
  auto signedHeld = [&](int32_t i) { return std::fabs(controls.values[i]) > 0.1f ? controls.values[i] : 0.0f; };

  // Boost works as a switch: past the dead zone the factor is 3 however hard it is pressed.
  const float speed = CAMERA_FLY_SPEED * dtSeconds * (held(CAMERA_FLY_BOOST) > 0.0f ? 3.0f : 1.0f);
  // Axes and position are read before the turn, so this step still moves along the old heading.
  const Vec3 right = column(worldRotation, 0), up = column(worldRotation, 1);
  const Vec3 forward = scaled(column(worldRotation, 2), -1.0f);
  Vec3 p = position(*this);
  p = add(p, scaled(right, (held(CAMERA_FLY_RIGHT) - held(CAMERA_FLY_LEFT)) * speed));
  p = add(p, scaled(up, (held(CAMERA_FLY_UP) - held(CAMERA_FLY_DOWN)) * speed));
  p = add(p, scaled(forward, (held(CAMERA_FLY_FORWARD) - held(CAMERA_FLY_BACK)) * speed));

  const float yaw = signedHeld(CAMERA_FLY_YAW) * CAMERA_FLY_TURN_RATE * dtSeconds;
  const float pitch = signedHeld(CAMERA_FLY_PITCH) * CAMERA_FLY_TURN_RATE * dtSeconds;
  if (yaw != 0.0f || pitch != 0.0f) {
    // Turning right is a negative turn about world +y, applied to every axis in world
    // space; pitch turns about the camera's own x axis.
    Mat3 turn, turned, tilted, r = worldRotation;
    cameraRotationFromAxisAngle(Vec3{0, 1, 0}, yaw, &turn);
    mat3Multiply(turn, r, &turned);
    // The helper builds the row-vector form, which turns column axes the opposite way. Passing
    // -pitch thus raises the view for a positive pitch.
    cameraRotationFromAxisAngle(Vec3{1, 0, 0}, -pitch, &turn);
    mat3Multiply(turned, turn, &tilted);
    orthonormalise(&tilted);
    setWorldRotation(tilted);
  }
  worldObjectSetPosition(this, p.x, p.y, p.z);

  // The angle changes by 5 degrees per call, independent of dtSeconds. Starting from 60 the steps
  // end exactly at 5 and at 170.
  float& fov = settings.perspective.fovDegrees;
  if (held(CAMERA_FLY_FOV_DOWN) > 0.0f && fov > 5.0f) fov -= 5.0f;
  if (held(CAMERA_FLY_FOV_UP) > 0.0f && fov < 170.0f) fov += 5.0f;
}

void cameraRotationFromAxisAngle(const Vec3& axis, float angle, Mat3* out) {
  if (!out) return;
  // The axis may have any length but 0; a zero axis gives the identity scaled by cos(angle), which
  // is a rotation only when that is 1.
  const Vec3 n = normalised(axis);
  // For axis y and 90 degrees, c = 0, s = 1 and t = 1, so row 0 is (0, 0, -1): the row vector (1,
  // 0, 0) turns to (0, 0, -1).
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  // cI + (1 - c) n n^T - s [n]x: the rotation acting on row vectors (v x M).
  *out = Mat3{{{t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0.0f},
               {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0.0f},
               {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0.0f}}};
}

// [SECTION] Flag stack

int32_t cameraDebugFlagPush(int32_t value) {
  // A push refused on a full stack must not be matched by a pop, which would remove an earlier
  // caller's value.
  if (g_flags.count >= CAMERA_DEBUG_FLAG_STACK_DEPTH) return 0;
  g_flags.values[g_flags.count++] = value;
  return 1;
}

int32_t cameraDebugFlagPop() {
  if (g_flags.count <= 0) return 0;
  --g_flags.count;
  return 1;
}

int32_t cameraDebugFlagTop() { return g_flags.count > 0 ? g_flags.values[g_flags.count - 1] : 0; }

void cameraDebugFlagReset() { g_flags.count = 0; }

// [SECTION] Camera list

int32_t cameraListAppend(ClCamera* camera) {
  if (!camera || g_list.count >= CAMERA_LIST_CAPACITY) return 0;
  for (int32_t i = 0; i < g_list.count; ++i) {
    // A second entry would survive cameraForget, which removes one, and leave a pointer to a
    // deleted camera.
    if (g_list.cameras[i] == camera) return 0;
  }
  g_list.cameras[g_list.count++] = camera;
  return 1;
}

uint16_t cameraListCount() { return g_list.count; }

ClCamera* cameraListAt(int32_t index) { return index >= 0 && index < g_list.count ? g_list.cameras[index] : nullptr; }

void cameraListDeleteAll() {
  // Each delete takes its camera out of the list.
  while (g_list.count > 0) delete g_list.cameras[g_list.count - 1];
}

// [SECTION] Blender

CameraBlender& cameraBlenderState() { return g_blender; }

int32_t cameraBlenderCreate() {
  // Frees the cameras of an earlier call, so creating twice does not leak.
  cameraBlenderRelease();
  ClCamera* output = new ClCamera();
  ClCamera* spare = new ClCamera();
  if (!output || !spare) {
    // One of the two may have succeeded; deleting the null one does nothing.
    delete output;
    delete spare;
    return 0;
  }
  g_blender.output = output;
  g_blender.spare = spare;
  // The list should be filled before this call. With an empty list current is null, and
  // cameraBlenderUpdate leaves the output alone until one is set.
  g_blender.current = cameraListAt(0);
  g_blender.target = nullptr;
  g_blender.duration = 0.0f;
  g_blender.elapsed = 0.0f;
  return 1;
}

void cameraBlenderStep(float gameplayStepSeconds) {
  CameraBlender& b = g_blender;
  if (b.duration > 0.0f) {
    b.elapsed += gameplayStepSeconds;
    // With a duration of 0.5 and steps of 0.2, elapsed runs 0.2, 0.4, 0.6, and the third step
    // makes the target the current camera.
    if (b.elapsed >= b.duration) {
      b.current = b.target;
      b.target = nullptr;
      b.duration = 0.0f;
      b.elapsed = 0.0f;
    }
  }
  // Runs without a blend too, so the output follows a current camera that moves.
  cameraBlenderUpdate();
}

void cameraBlenderUpdate() {
  CameraBlender& b = g_blender;
  ClCamera* out = b.output;
  if (!out || !b.current) return;
  if (!(b.duration > 0.0f) || !b.target) {
    cameraCopyInto(*b.current, out);
    return;
  }
  const ClCamera& from = *b.current;
  const ClCamera& to = *b.target;
  // Cosine ease: a quarter of the way gives about 0.146, half gives 0.5, so the move starts and
  // ends slowly. The test holds the factor at 1 when elapsed has passed the duration.
  const float f = b.elapsed >= b.duration
                      ? 1.0f
                      : static_cast<float>((std::cos((1.0 - b.elapsed / b.duration) * M_PI) + 1.0) * 0.5);
  const float fov = from.settings.perspective.fovDegrees;
  // Of the settings only the field of view is blended. The rest keep what the last full copy left
  // in the output until the blend ends.
  out->settings.perspective.fovDegrees = fov + (to.settings.perspective.fovDegrees - fov) * f;
  const Vec3 p = add(position(from), scaled(sub(position(to), position(from)), f));

  Mat3 relative, turn, rotation;
  // current^-1 x target; a rotation's inverse is its transpose.
  Mat3 inverse{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inverse.m[i][j] = from.worldRotation.m[j][i];
  mat3Multiply(inverse, to.worldRotation, &relative);
  float angle = 0.0f;
  Vec3 axis{1, 0, 0};
  mat3ToAxisAngle(relative, &angle, &axis);
  cameraRotationFromAxisAngle(axis, angle * f, &turn);
  // The turn is the relative rotation scaled by f: at 0 it leaves the current rotation, at 1 it
  // gives current x current^-1 x target, which is the target.
  mat3Multiply(from.worldRotation, turn, &rotation);

  // The output may still have a parent from an earlier copy, so the blended world pose goes
  // through the setters, which work out the local values.
  worldObjectSetPosition(out, p.x, p.y, p.z);
  out->setWorldRotation(rotation);
  out->updateWorldTransform();
}

void cameraBlenderRelease() {
  // Both pointers are read first because each destructor clears the matching blender field through
  // cameraForget. Current and target are not owned here and are left alone.
  ClCamera* output = g_blender.output;
  ClCamera* spare = g_blender.spare;
  delete output;
  delete spare;
  g_blender.output = nullptr;
  g_blender.spare = nullptr;
}

const ClCamera* cameraBlenderOutput() { return g_blender.output; }

void cameraPoolInit() { indexedPoolInit(g_blenderPool); }

int32_t cameraPoolUsed() { return g_blenderPool.used; }

// [SECTION] Game camera

void cameraSetGameCamera(ClCamera* camera) { g_gameCamera = camera; }

ClCamera* cameraGameCamera() { return g_gameCamera; }

// Points into the live camera, so the values follow its movement and the pointer ends with the
// camera. Without one it is the shared zero vector, never null.
const float* cameraGamePosition() { return g_gameCamera ? g_gameCamera->worldPosition : g_zeroVector; }

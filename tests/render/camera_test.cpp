// Cameras: world transforms under a parent, the view and its reflections, unproject, the
// blender (copying and easing), the debug camera's flight, the list and the flag stack,
// and what deleting a camera leaves behind.
// Rotations here come from the test's own quaternions and angles from traces, not from the
// module's helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "foundation/memory/heap.h"
#include "render/camera.h"
#include "render/camera_internal.h"
#include "render/matrix_stack.h"
#include "tests/foundation/memory_environment.h"

namespace {

// A bare triple for positions and directions. It carries no w, so apply() has to supply one; the
// module's own vectors are padded or typed differently.
struct V {
  float x, y, z;
};

// A rotation with columns = the rotated x, y, z axes (column vectors), from a unit
// quaternion made of a random axis and angle.
Mat3 rotationFromQuaternion(float w, float x, float y, float z) {
  // Scaling to unit length lets callers pass four arbitrary numbers, as long as they are not all
  // zero, which would divide by zero. The matrix below is a pure rotation only for a unit
  // quaternion.
  const float n = std::sqrt(w * w + x * x + y * y + z * z);
  w /= n, x /= n, y /= n, z /= n;
  // Each row holds four floats and the fourth is padding. It is set to 0 here, and expectMat3Near
  // leaves it out of the comparison.
  return Mat3{{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0},
               {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0},
               {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0}}};
}

// Four normal draws scaled to unit length give rotations spread evenly over all orientations. C++
// leaves the order of evaluating the arguments open, so one seed may give other matrices under
// another compiler. Tests may therefore rely on properties of the result but not on particular
// values.
Mat3 randomRotation(std::mt19937& rng) {
  std::normal_distribution<float> g(0.0f, 1.0f);
  return rotationFromQuaternion(g(rng), g(rng), g(rng), g(rng));
}

// The angle of a^T b, from its trace.
float angleBetween(const Mat3& a, const Mat3& b) {
  // The trace of a^T b is the sum of the products of matching elements, so no matrix product is
  // needed. For a rotation it equals 1 + 2 cos(angle): equal matrices give 3 and an angle of 0, a
  // half turn gives -1 and an angle of pi.
  float trace = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) trace += a.m[k][i] * b.m[k][i];
  // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN, hence the clamp.
  // Near angle 0 acos also magnifies errors: a cosine wrong by 1e-7 reads as about 4.5e-4 rad, so
  // callers that expect 0 need a tolerance near 1e-3, not 1e-6.
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, (trace - 1.0f) * 0.5f)));
}

// For a world rotation the columns 0, 1 and 2 are the camera's right, up and back axes in world
// space. Forward is therefore column 2 negated, which is why the tests below keep flipping its
// sign.
V col(const Mat3& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

// M x (x, y, z, 1).
void apply(const Mat4& m, V p, float out[4]) {
  // With w = 1 the matrix's fourth column, its translation, takes part. The result is not divided
  // by its own w, so a caller that passes a projection would have to do that itself.
  const float in[4] = {p.x, p.y, p.z, 1.0f};
  for (int r = 0; r < 4; ++r) {
    out[r] = 0;
    for (int c = 0; c < 4; ++c) out[r] += m.m[r][c] * in[c];
  }
}

// Returns a + s * b, so a negative s steps backwards along b; the tests use this to go forward
// along a back axis.
V add(V a, V b, float s = 1.0f) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

// Goes through the module's setter instead of writing worldPosition, because under a parent the
// local position has to change with it.
void setPosition(ClWorldObject* o, V p) { worldObjectSetPosition(o, p.x, p.y, p.z); }

// Compares the nine rotation elements only. A tolerance of 0 asks for equal values but still
// accepts -0 for 0, which a byte comparison would not.
void expectMat3Near(const Mat3& a, const Mat3& b, float tolerance, const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

const Mat3 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// The matrix stacks, the flag stack, the camera list, the blender and the game camera are shared
// by the whole process, so each test has to start from and return to an empty state. Cameras
// created with new and appended to the list belong to the list, which deletes them in TearDown;
// cameras that were not appended must be deleted by the test.
class Cameras : public ::testing::Test {
protected:
  void SetUp() override {
    matrixStacksReset();
    cameraDebugFlagReset();
    // A base entry of 0 means that flight is not held. DebugFlight pushes its own value on top of
    // it.
    cameraDebugFlagPush(0);
  }
  void TearDown() override {
    cameraBlenderRelease();
    cameraListDeleteAll();
    cameraSetGameCamera(nullptr);
    // The pointers and times are cleared by hand so that a blend left half done, or a test that
    // stopped at a failed ASSERT, does not reach into the next test.
    CameraBlender& b = cameraBlenderState();
    b.target = nullptr;
    b.current = nullptr;
    b.duration = b.elapsed = 0.0f;
  }
};

// [SECTION] World transforms

TEST_F(Cameras, ChildIsAtParentPlusLocalWhateverTheParentsRotation) {
  std::mt19937 rng(11);
  ClWorldObject parent{};
  ClWorldObject child{};
  // Round 0 uses an unrotated parent as the plain case and the later rounds use random rotations.
  // The expected position is the same in all of them, because the parent's rotation does not turn
  // the child's offset: (10, 0, 0) + (1, 2, 3) = (11, 2, 3).
  for (int round = 0; round < 20; ++round) {
    worldTransformReset(&parent);
    parent.parent = nullptr;
    setPosition(&parent, {10, 0, 0});
    parent.setWorldRotation(round == 0 ? kIdentity : randomRotation(rng));
    worldTransformReset(&child);
    child.parent = &parent;
    const Mat3 local = randomRotation(rng);
    child.localRotation = local;
    child.localPosition[0] = 1, child.localPosition[1] = 2, child.localPosition[2] = 3;
    child.updateWorldTransform();
    EXPECT_FLOAT_EQ(child.worldPosition[0], 11.0f);
    EXPECT_FLOAT_EQ(child.worldPosition[1], 2.0f);
    EXPECT_FLOAT_EQ(child.worldPosition[2], 3.0f);
    Mat3 expected;
    // The factor order matters, since rotations do not commute in general. Local comes first and
    // the parent second; swapping them would pass in round 0, where the parent is the identity,
    // and fail afterwards.
    mat3Multiply(local, parent.worldRotation, &expected);
    expectMat3Near(child.worldRotation, expected, 1e-6f, "local x parent");
  }
}

TEST_F(Cameras, WithoutParentTheLocalTransformBecomesIdentityAndTheWorldStays) {
  std::mt19937 rng(3);
  ClWorldObject o{};
  worldTransformReset(&o);
  const Mat3 world = randomRotation(rng);
  o.setWorldRotation(world);
  o.worldPosition[0] = 5, o.worldPosition[1] = -6, o.worldPosition[2] = 7;
  o.localRotation = randomRotation(rng);
  // A nonzero filler, so the check for zeros below can only pass if the update really overwrites
  // the local position.
  for (float& v : o.localPosition) v = 42.0f;
  o.updateWorldTransform();
  expectMat3Near(o.localRotation, kIdentity, 0.0f, "local rotation");
  for (float v : o.localPosition) EXPECT_EQ(v, 0.0f);
  expectMat3Near(o.worldRotation, world, 0.0f, "world rotation");
  EXPECT_EQ(o.worldPosition[0], 5.0f);
  EXPECT_EQ(o.worldPosition[1], -6.0f);
  EXPECT_EQ(o.worldPosition[2], 7.0f);
}

TEST_F(Cameras, WorldRotationAndPositionSetUnderAParentComeOutAsGiven) {
  std::mt19937 rng(5);
  ClWorldObject parent{}, child{};
  worldTransformReset(&parent);
  worldTransformReset(&child);
  parent.setWorldRotation(randomRotation(rng));
  setPosition(&parent, {-3, 4, 8});
  child.parent = &parent;
  const Mat3 wanted = randomRotation(rng);
  // The setters take world values while the parent is already attached, so they have to work out
  // the local part from it. Attaching the parent afterwards would leave local values that were
  // computed without it.
  child.setWorldRotation(wanted);
  setPosition(&child, {1, 1, 1});
  expectMat3Near(child.worldRotation, wanted, 2e-6f, "world rotation");
  EXPECT_NEAR(child.worldPosition[0], 1.0f, 1e-6f);
  // Local is world minus parent: 1 - (-3) = 4 on x and 1 - 8 = -7 on z. The parent's random
  // rotation does not enter, in line with the plain addition that updateWorldTransform does.
  EXPECT_NEAR(child.localPosition[0], 4.0f, 1e-6f) << "kept relative to the parent";
  EXPECT_NEAR(child.localPosition[2], -7.0f, 1e-6f);
}

// [SECTION] Views

TEST_F(Cameras, ViewMapsThePositionToTheOriginAndTheAxesOntoViewAxes) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
  ClCamera camera;
  for (int round = 0; round < 200; ++round) {
    const V p{coord(rng), coord(rng), coord(rng)};
    const Mat3 r = randomRotation(rng);
    camera.setWorldRotation(r);
    setPosition(&camera, p);
    Mat4 view;
    camera.buildViewMatrix(&view);
    float o[4];
    apply(view, p, o);
    // Coordinates run up to 500, where neighbouring floats lie about 3e-5 apart, and the view sums
    // several such products. A tolerance of 1e-3 leaves room for that error.
    EXPECT_NEAR(o[0], 0.0f, 1e-3f);
    EXPECT_NEAR(o[1], 0.0f, 1e-3f);
    EXPECT_NEAR(o[2], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(o[3], 1.0f);
    // Ahead (-z axis) is in front of the camera (view z > 0), right is +x, up is +y.
    const V back = col(r, 2);
    // Each case steps 7 units from the camera along one of its axes and expects 7 on one view axis
    // and 0 on the other two. That catches swapped axes and wrong signs, which the origin check
    // above cannot see.
    struct {
      V dir;
      int axis;
    } const cases[] = {{{-back.x, -back.y, -back.z}, 2}, {col(r, 0), 0}, {col(r, 1), 1}};
    for (const auto& c : cases) {
      apply(view, add(p, c.dir, 7.0f), o);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(o[a], a == c.axis ? 7.0f : 0.0f, 2e-3f) << "axis " << c.axis;
    }
  }
}

TEST_F(Cameras, PoseColumnsAreRightUpAndBack) {
  ClCamera camera;
  // Looking along -x, up +y: right is -z.
  const CameraPose pose{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.1f, 0.05f, 0}};
  cameraSetPose(&camera, pose);
  // Read by columns: (0, 0, -1) is right, (0, 1, 0) is up and (1, 0, 0) is the look direction (-1,
  // 0, 0) negated.
  const Mat3 expected{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}}};
  expectMat3Near(camera.worldRotation, expected, 0.0f, "columns C, B, -A");
  EXPECT_FLOAT_EQ(camera.worldPosition[0], 0.1f);
  Mat4 view;
  camera.buildViewMatrix(&view);
  float o[4];
  // The camera stands at x = 0.1 and looks along -x, so ten units ahead is 0.1 - 10 = -9.9.
  apply(view, {-9.9f, 0.05f, 0}, o); // ten units ahead
  EXPECT_NEAR(o[2], 10.0f, 1e-5f);
}

TEST_F(Cameras, MirroredAndReflectedViewsSeeFromTheMirroredPosition) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> u(-20.0f, 20.0f);
  ClCamera camera;
  for (int round = 0; round < 50; ++round) {
    camera.setWorldRotation(randomRotation(rng));
    const V p{u(rng), u(rng), u(rng)};
    setPosition(&camera, p);
    const float h = u(rng);
    camera.pushViewMirrored(h);
    float o[4];
    // Mirroring in the horizontal plane y = h turns y into 2h - y; with h = 5 and y = 3 that is 7.
    // A view that sees from the mirrored position must send exactly that point to its origin.
    apply(*matrixCurrent(MATRIX_ROW_VIEW), {p.x, 2 * h - p.y, p.z}, o);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(o[a], 0.0f, 2e-3f) << "mirrored, axis " << a;
    camera.popView();

    // An arbitrary plane, not normalised: n.x + d = 0.
    const float plane[4] = {u(rng), u(rng), u(rng), u(rng)};
    const float nn = plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2];
    // Dividing by n.n instead of normalising lets the plane have any length. For the plane (0, 2,
    // 0, -4), which is y = 2, and a point at y = 5, t = 2 * (10 - 4) / 4 = 3 and the reflected y
    // is 5 - 3 * 2 = -1, as far below the plane as the point was above.
    const float t = 2.0f * (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]) / nn;
    camera.pushViewReflected(plane);
    apply(*matrixCurrent(MATRIX_ROW_VIEW), {p.x - t * plane[0], p.y - t * plane[1], p.z - t * plane[2]}, o);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(o[a], 0.0f, 5e-3f) << "reflected, axis " << a;
    camera.popView();
    // Both reflecting pushes use the ordinary view stack, so popView undoes either of them and
    // each round must end at depth 0.
    EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 0);
  }
  // A zero plane: the clamped denominator leaves the plain view, never NaN.
  const float zero[4] = {0, 0, 0, 0};
  camera.pushViewReflected(zero);
  Mat4 plain;
  camera.buildViewMatrix(&plain);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(matrixCurrent(MATRIX_ROW_VIEW)->m[i][j], plain.m[i][j]);
  camera.popView();
}

TEST_F(Cameras, PushesAndPopsPairOnTheirStacks) {
  ClCamera camera;
  setPosition(&camera, {1, 2, 3});
  camera.pushView();
  camera.pushPerspective();
  camera.pushOrtho();
  // The view has a stack of its own, while perspective and ortho share the projection stack. That
  // is why popProjection is called twice below and popView once.
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 1);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 2);
  // The ortho push multiplies onto the perspective below it.
  Mat4 ortho, perspective, product;
  camera.buildOrthoMatrix(&ortho);
  matrixPerspective(&perspective, camera.settings.perspective);
  mat4Multiply(ortho, perspective, &product);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(matrixCurrent(MATRIX_ROW_PROJECTION)->m[i][j], product.m[i][j]);
  camera.popProjection();
  camera.popProjection();
  camera.popView();
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 0);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0);
}

TEST_F(Cameras, UnprojectLandsOnTheNearPlane) {
  std::mt19937 rng(29);
  ClCamera camera;
  // The default aspect is -1, which gives no width to compute the corner from, so the test sets a
  // real one.
  camera.settings.perspective.aspect = 2.0f;
  camera.settings.perspective.fovDegrees = 60.0f;
  for (int round = 0; round < 20; ++round) {
    const Mat3 r = randomRotation(rng);
    camera.setWorldRotation(r);
    const V p{static_cast<float>(round), -3.0f, 8.0f};
    setPosition(&camera, p);
    const float n = camera.settings.perspective.nearZ;
    const V back = col(r, 2), right = col(r, 0), up = col(r, 1);
    const V ahead = add(p, back, -n);
    // The arguments are fractions of the view from 0 to 1, so (0.5, 0.5) is its centre and lands
    // straight ahead at the near distance.
    const CameraPoint centre = camera.unproject(0.5f, 0.5f);
    EXPECT_NEAR(centre.x, ahead.x, 1e-3f);
    EXPECT_NEAR(centre.y, ahead.y, 1e-3f);
    EXPECT_NEAR(centre.z, ahead.z, 1e-3f);
    EXPECT_FLOAT_EQ(centre.w, 1.0f);
    // (1, 1): half the view's width and height at the near plane, right and up.
    const float halfH = n * std::tan(30.0f * static_cast<float>(M_PI) / 180.0f), halfW = 2.0f * halfH;
    const V corner = add(add(ahead, right, halfW), up, halfH);
    const CameraPoint c = camera.unproject(1.0f, 1.0f);
    EXPECT_NEAR(c.x, corner.x, 1e-3f);
    EXPECT_NEAR(c.y, corner.y, 1e-3f);
    EXPECT_NEAR(c.z, corner.z, 1e-3f);
  }
}

// [SECTION] Blender

void scramble(ClCamera* c, std::mt19937& rng, ClWorldObject* parent) {
  std::uniform_real_distribution<float> u(-50.0f, 50.0f);
  // The parent is chosen before the rotation and the position because both setters store their
  // local part relative to it.
  c->parent = (rng() & 1) ? parent : nullptr;
  c->setWorldRotation(randomRotation(rng));
  setPosition(c, {u(rng), u(rng), u(rng)});
  c->scale[1] = u(rng);
  // The numbers need not describe a usable projection, negative angles and distances included: the
  // test that calls this only checks that they are copied.
  c->settings.perspective = MatrixPerspectiveParams{u(rng), u(rng), u(rng), {u(rng), u(rng)}, u(rng)};
  c->settings.ortho = MatrixOrthoParams{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
  for (float& d : c->settings.damping) d = u(rng);
  c->settings.flag = static_cast<int32_t>(rng() % 7);
}

TEST_F(Cameras, WithoutATargetTheOutputEqualsTheCurrentCameraEveryFrame) {
  ClCameraDebug* debug = new ClCameraDebug();
  ASSERT_NE(debug, nullptr);
  // Appending comes before cameraBlenderCreate because creation takes the camera at list index 0
  // as the current one. The list now owns the camera, so the test does not delete it.
  ASSERT_EQ(cameraListAppend(debug), 1);
  ASSERT_EQ(cameraBlenderCreate(), 1);
  CameraBlender& b = cameraBlenderState();
  EXPECT_EQ(b.current, debug) << "camera-list index 0 is current";
  ClCamera* out = b.output;
  ASSERT_NE(out, nullptr);
  EXPECT_NE(b.spare, nullptr);
  // Both cameras get a block of their own. If the copy carried the pointer along, two cameras
  // would own one block and the output's first block would be lost, so the loop checks every frame
  // that the output still holds the block it adopted.
  void* outBlock = heapAlloc(HEAP_SYSTEM_SLOW, 64);
  out->adoptOwnedBlock(outBlock);
  debug->adoptOwnedBlock(heapAlloc(HEAP_SYSTEM_SLOW, 32));
  ClWorldObject parent{};
  worldTransformReset(&parent);
  std::mt19937 rng(41);
  for (int frame = 0; frame < 100; ++frame) {
    scramble(debug, rng, &parent);
    cameraBlenderStep(0.016f);
    // Comparing bytes covers the whole ClWorldObject part, including the parent pointer and fields
    // that no test names. The owned block lies outside this part and is checked on its own below.
    ASSERT_EQ(std::memcmp(static_cast<const ClWorldObject*>(out), static_cast<const ClWorldObject*>(debug), sizeof(ClWorldObject)), 0)
        << "transform and parent, frame " << frame;
    ASSERT_EQ(std::memcmp(&out->settings, &debug->settings, sizeof(CameraSettings)), 0) << "settings, frame " << frame;
    ASSERT_EQ(out->ownedBlock(), outBlock) << "its own block, frame " << frame;
  }
  EXPECT_EQ(cameraBlenderOutput(), out);
}

TEST_F(Cameras, HalfWayThroughABlendPositionAndRotationAreHalfWay) {
  std::mt19937 rng(43);
  for (int round = 0; round < 20; ++round) {
    ClCamera* from = new ClCamera();
    ClCamera* to = new ClCamera();
    ASSERT_TRUE(from && to);
    // Only the starting camera is listed. The other one stays the test's own, which is why both
    // ways out of the round delete it by hand. Creating the blender again each round makes the
    // newly listed camera the current one.
    ASSERT_EQ(cameraListAppend(from), 1);
    ASSERT_EQ(cameraBlenderCreate(), 1);
    std::uniform_real_distribution<float> u(-30.0f, 30.0f);
    from->setWorldRotation(randomRotation(rng));
    to->setWorldRotation(randomRotation(rng));
    setPosition(from, {u(rng), u(rng), u(rng)});
    setPosition(to, {u(rng), u(rng), u(rng)});
    from->settings.perspective.fovDegrees = 40.0f;
    to->settings.perspective.fovDegrees = 80.0f;
    const float whole = angleBetween(from->worldRotation, to->worldRotation);
    if (whole > 3.0f) { // too near a half turn for a stable axis
      delete to;
      cameraListDeleteAll();
      continue;
    }
    CameraBlender& b = cameraBlenderState();
    // A blend is started by writing the state directly: a target, a duration above 0 and an
    // elapsed time of 0.
    b.target = to;
    b.duration = 2.0f;
    b.elapsed = 0.0f;
    const ClCamera* out = cameraBlenderOutput();

    // cameraBlenderUpdate computes the output for the present elapsed time without advancing it,
    // while cameraBlenderStep adds its argument first. That makes the start of the blend
    // observable.
    cameraBlenderUpdate(); // at elapsed 0: the current camera's values
    EXPECT_NEAR(out->worldPosition[0], from->worldPosition[0], 1e-4f);
    EXPECT_NEAR(angleBetween(out->worldRotation, from->worldRotation), 0.0f, 2e-3f);

    cameraBlenderStep(0.5f);
    cameraBlenderStep(0.5f); // elapsed 1 of 2: f = 0.5
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(out->worldPosition[a], 0.5f * (from->worldPosition[a] + to->worldPosition[a]), 1e-4f) << a;
    EXPECT_NEAR(out->settings.perspective.fovDegrees, 60.0f, 1e-4f);
    // Half the angle from each end: the midpoint of the turn between them.
    EXPECT_NEAR(angleBetween(from->worldRotation, out->worldRotation), whole * 0.5f, 2e-3f) << "round " << round;
    EXPECT_NEAR(angleBetween(out->worldRotation, to->worldRotation), whole * 0.5f, 2e-3f) << "round " << round;

    cameraBlenderStep(1.0f); // reaches the duration: the target becomes current
    EXPECT_EQ(b.current, to);
    EXPECT_EQ(b.target, nullptr);
    EXPECT_EQ(b.duration, 0.0f);
    EXPECT_EQ(b.elapsed, 0.0f);
    // An exact byte match, where an interpolated result would only be close: once the blend has
    // ended, the output is a plain copy of the new current camera.
    EXPECT_EQ(std::memcmp(static_cast<const ClWorldObject*>(out), static_cast<const ClWorldObject*>(to), sizeof(ClWorldObject)), 0);
    delete to;
    cameraListDeleteAll();
  }
}

// [SECTION] Deleting

TEST_F(Cameras, ADeletedCameraIsForgottenEverywhere) {
  ClCamera* first = new ClCamera();
  ClCamera* child = new ClCamera();
  ClCamera* game = new ClCamera();
  ASSERT_TRUE(first && child && game);
  // The append order sets the roles. The first camera gets index 0 and so becomes current, the
  // second becomes the blend target and the first one's child, and the third becomes the game
  // camera. Each deletion below then tests a different reference.
  ASSERT_EQ(cameraListAppend(first), 1);
  ASSERT_EQ(cameraListAppend(child), 1);
  ASSERT_EQ(cameraListAppend(game), 1);
  EXPECT_EQ(cameraListAppend(first), 0) << "listed once";
  ASSERT_EQ(cameraBlenderCreate(), 1);
  child->parent = first;
  cameraSetGameCamera(game);
  setPosition(game, {1, 2, 3});
  // The returned pointer is the camera's own worldPosition and not a copy, so it is valid only as
  // long as that camera lives.
  EXPECT_EQ(cameraGamePosition(), game->worldPosition);
  cameraBlenderState().target = child;
  cameraBlenderState().duration = 1.0f;

  delete first;
  EXPECT_EQ(cameraListCount(), 2);
  // The later entries move down to close the gap, so an index kept across a deletion may name
  // another camera. The blender does not take the new first camera as current; it is left with
  // none.
  EXPECT_EQ(cameraListAt(0), child);
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_EQ(cameraBlenderState().current, nullptr);
  cameraBlenderStep(0.5f); // no current camera: nothing to copy, no crash
  delete child;
  EXPECT_EQ(cameraBlenderState().target, nullptr);
  // Losing the target also ends the blend. A duration left above 0 would describe a blend towards
  // nothing.
  EXPECT_EQ(cameraBlenderState().duration, 0.0f);
  cameraListDeleteAll();
  EXPECT_EQ(cameraListCount(), 0);
  EXPECT_EQ(cameraGameCamera(), nullptr);
  const float* zero = cameraGamePosition();
  // Without a game camera the call returns the shared zero vector, so callers can read four floats
  // without testing for null.
  EXPECT_EQ(zero, worldZeroVector());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zero[i], 0.0f);
  cameraBlenderRelease();
  EXPECT_EQ(cameraBlenderOutput(), nullptr);
}

TEST_F(Cameras, TheListAndTheFlagStackRefuseBeyondTheirRoom) {
  for (int32_t i = 0; i < CAMERA_LIST_CAPACITY; ++i) ASSERT_EQ(cameraListAppend(new ClCamera()), 1);
  ClCamera* extra = new ClCamera();
  EXPECT_EQ(cameraListAppend(extra), 0);
  EXPECT_EQ(cameraListAppend(nullptr), 0);
  // A refused camera is not taken over by the list, so it still belongs to the caller and has to
  // be deleted here.
  delete extra;
  EXPECT_EQ(cameraListCount(), CAMERA_LIST_CAPACITY);
  cameraListDeleteAll();
  EXPECT_EQ(cameraListCount(), 0);

  // Drops the base entry that SetUp pushed, so the stack is truly empty for the next two checks.
  cameraDebugFlagReset();
  EXPECT_EQ(cameraDebugFlagTop(), 0) << "empty reads 0";
  EXPECT_EQ(cameraDebugFlagPop(), 0);
  // Entry i holds i + 1, so the top of the full stack equals its depth. If the refused push had
  // overwritten the top, it would read 99.
  for (int32_t i = 0; i < CAMERA_DEBUG_FLAG_STACK_DEPTH; ++i) ASSERT_EQ(cameraDebugFlagPush(i + 1), 1);
  EXPECT_EQ(cameraDebugFlagPush(99), 0);
  EXPECT_EQ(cameraDebugFlagTop(), CAMERA_DEBUG_FLAG_STACK_DEPTH);
}

TEST_F(Cameras, ConstructionDefaults) {
  ClCamera plain;
  ClCameraDebug debug;
  EXPECT_EQ(plain.settings.perspective.fovDegrees, 55.0f);
  EXPECT_EQ(debug.settings.perspective.fovDegrees, 60.0f);
  // The casts give both entries one type, which the braced list needs. The two classes differ only
  // in the field of view among the values checked here.
  for (const ClCamera* c : {static_cast<const ClCamera*>(&plain), static_cast<const ClCamera*>(&debug)}) {
    EXPECT_EQ(c->settings.perspective.nearZ, 0.5f);
    EXPECT_EQ(c->settings.perspective.farZ, 1000.0f);
    EXPECT_EQ(c->settings.perspective.aspect, -1.0f);
    EXPECT_EQ(c->settings.ortho.left, -100.0f);
    EXPECT_EQ(c->settings.ortho.bottom, 100.0f);
    EXPECT_EQ(c->settings.damping[3], 0.9f);
    EXPECT_EQ(c->settings.flag, 0);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(c->ownedBlock(), nullptr);
    expectMat3Near(c->worldRotation, kIdentity, 0.0f, "identity");
    EXPECT_EQ(c->scale[0], 1.0f);
    EXPECT_EQ(c->scale[3], 0.0f);
  }
}

// [SECTION] Debug flight

struct FlyCase {
  // Also becomes the test's name through the generator at the end of the table, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  int32_t control;
  float value;
  float boost;
  float fovBefore;
  int32_t flagTop;
  V move;          // expected displacement in camera axes (right, up, forward)
  float fovAfter;
};

// Deriving from Cameras brings in its SetUp and TearDown, so each row starts with reset stacks and
// a flag of 0.
class DebugFlight : public Cameras, public ::testing::WithParamInterface<FlyCase> {};

TEST_P(DebugFlight, MovesAlongItsAxesAndStepsTheFieldOfView) {
  const FlyCase& c = GetParam();
  std::mt19937 rng(7);
  ClCameraDebug camera;
  // A random orientation tells movement along the camera's axes from movement along the world's,
  // which would look the same for an unrotated camera.
  const Mat3 r = randomRotation(rng);
  camera.setWorldRotation(r);
  setPosition(&camera, {10, 20, 30});
  camera.settings.perspective.fovDegrees = c.fovBefore;
  cameraDebugFlagPush(c.flagTop);
  CameraFlyControls controls{};
  controls.values[c.control] = c.value;
  // Boost is a control of its own that scales movement: at 1 it turns 25 units into 75, at 0.1 it
  // has no effect. A movement control of 0.1 is likewise too small to move the camera.
  controls.values[CAMERA_FLY_BOOST] = c.boost;
  camera.updateFly(controls, 0.1f);
  const V right = col(r, 0), up = col(r, 1), back = col(r, 2);
  V expected{10, 20, 30};
  expected = add(expected, right, c.move.x);
  expected = add(expected, up, c.move.y);
  // The row gives forward as positive, but column 2 points back, hence the minus.
  expected = add(expected, back, -c.move.z);
  EXPECT_NEAR(camera.worldPosition[0], expected.x, 1e-3f);
  EXPECT_NEAR(camera.worldPosition[1], expected.y, 1e-3f);
  EXPECT_NEAR(camera.worldPosition[2], expected.z, 1e-3f);
  // The field of view moves in whole steps of 5, from 55 to 50 or from 165 to 170, and stays put
  // at 5 and at 170, so exact equality is fair.
  EXPECT_EQ(camera.settings.perspective.fovDegrees, c.fovAfter);
  expectMat3Near(camera.worldRotation, r, 1e-5f, "no turn");
}

// dt 0.1 s: 250 x value x 0.1 = 25 units per unit of control.
INSTANTIATE_TEST_SUITE_P(
    Cameras, DebugFlight,
    ::testing::Values(FlyCase{"forward", CAMERA_FLY_FORWARD, 1.0f, 0, 55, 0, {0, 0, 25}, 55},
                      FlyCase{"back_half", CAMERA_FLY_BACK, 0.5f, 0, 55, 0, {0, 0, -12.5f}, 55},
                      FlyCase{"right_boosted", CAMERA_FLY_RIGHT, 1.0f, 1.0f, 55, 0, {75, 0, 0}, 55},
                      FlyCase{"left", CAMERA_FLY_LEFT, 1.0f, 0, 55, 0, {-25, 0, 0}, 55},
                      FlyCase{"up", CAMERA_FLY_UP, 1.0f, 0, 55, 0, {0, 25, 0}, 55},
                      FlyCase{"down_boost_too_small", CAMERA_FLY_DOWN, 1.0f, 0.1f, 55, 0, {0, -25, 0}, 55},
                      FlyCase{"below_threshold", CAMERA_FLY_FORWARD, 0.1f, 0, 55, 0, {0, 0, 0}, 55},
                      FlyCase{"held_by_flag", CAMERA_FLY_FORWARD, 1.0f, 0, 55, 1, {0, 0, 0}, 55},
                      FlyCase{"fov_down", CAMERA_FLY_FOV_DOWN, 1.0f, 0, 55, 0, {0, 0, 0}, 50},
                      FlyCase{"fov_down_floor", CAMERA_FLY_FOV_DOWN, 1.0f, 0, 5, 0, {0, 0, 0}, 5},
                      FlyCase{"fov_up", CAMERA_FLY_FOV_UP, 1.0f, 0, 165, 0, {0, 0, 0}, 170},
                      FlyCase{"fov_up_ceiling", CAMERA_FLY_FOV_UP, 1.0f, 0, 170, 0, {0, 0, 0}, 170}),
    [](const ::testing::TestParamInfo<FlyCase>& row) { return row.param.name; });

TEST_F(Cameras, DebugCameraTurnsRightAndLooksUp) {
  ClCameraDebug camera; // identity: looking along -z, up +y
  CameraFlyControls controls{};
  controls.values[CAMERA_FLY_YAW] = 1.0f;
  // 0.6 rad/s for 1 s: the forward axis swings from -z towards +x.
  camera.updateFly(controls, 1.0f);
  const V back = col(camera.worldRotation, 2);
  // Forward is the negated back axis: after 0.6 rad it is (sin 0.6, 0, -cos 0.6), about (0.565, 0,
  // -0.825).
  EXPECT_NEAR(-back.x, std::sin(0.6f), 1e-5f);
  EXPECT_NEAR(-back.z, -std::cos(0.6f), 1e-5f);
  EXPECT_NEAR(back.y, 0.0f, 1e-6f);
  EXPECT_NEAR(col(camera.worldRotation, 1).y, 1.0f, 1e-6f) << "yaw keeps up";

  ClCameraDebug tilt;
  // Cleared so that the yaw from the first half does not turn the second camera as well.
  controls = CameraFlyControls{};
  controls.values[CAMERA_FLY_PITCH] = -1.0f; // looks down
  tilt.updateFly(controls, 0.5f);
  const V tiltBack = col(tilt.worldRotation, 2);
  EXPECT_NEAR(-tiltBack.y, -std::sin(0.3f), 1e-5f);
  EXPECT_NEAR(-tiltBack.z, -std::cos(0.3f), 1e-5f);
  // At 0.6 rad/s for 0.5 s the whole turn must be 0.3 rad. Any added roll or yaw would make the
  // total angle larger.
  EXPECT_NEAR(angleBetween(tilt.worldRotation, kIdentity), 0.3f, 1e-4f);
}

TEST_F(Cameras, AxisAngleRoundTripsThroughTheSharedReader) {
  std::mt19937 rng(53);
  std::normal_distribution<float> g(0.0f, 1.0f);
  // The range keeps clear of both ends: at angle 0 a rotation has no definite axis, and at pi an
  // axis and its opposite describe the same rotation, so the reader could rightly return either.
  std::uniform_real_distribution<float> a(0.01f, 3.0f);
  for (int round = 0; round < 100; ++round) {
    Vec3 axis{g(rng), g(rng), g(rng)};
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = {axis.x / len, axis.y / len, axis.z / len};
    const float angle = a(rng);
    Mat3 m;
    cameraRotationFromAxisAngle(axis, angle, &m);
    float gotAngle = 0;
    Vec3 gotAxis{};
    mat3ToAxisAngle(m, &gotAngle, &gotAxis);
    EXPECT_NEAR(gotAngle, angle, 1e-3f);
    EXPECT_NEAR(gotAxis.x, axis.x, 2e-3f);
    EXPECT_NEAR(gotAxis.y, axis.y, 2e-3f);
    EXPECT_NEAR(gotAxis.z, axis.z, 2e-3f);
    // Measures the angle from the trace, independently of the reader. The round trip alone would
    // still pass if builder and reader shared the same wrong scale.
    EXPECT_NEAR(angleBetween(m, kIdentity), angle, 1e-3f);
  }
}

} // namespace

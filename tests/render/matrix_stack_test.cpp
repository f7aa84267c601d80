// Matrix stacks: the orthographic and perspective projections, push products, and the
// guards (a full row, an empty row, a bad row).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/debug/assert.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"

namespace {

// M x (x, y, z, 1) for column vectors.
void apply(const Mat4& m, float x, float y, float z, float out[4]) {
  // The result keeps its w and is not divided by it. That suits the orthographic checks, where w
  // stays 1. out is cleared before the sum because callers pass uninitialised arrays.
  const float in[4] = {x, y, z, 1.0f};
  for (int r = 0; r < 4; ++r) {
    out[r] = 0;
    for (int c = 0; c < 4; ++c) out[r] += m.m[r][c] * in[c];
  }
}

// The offsets go in the fourth column because apply multiplies column vectors: in[3] is 1, so
// column 3 is added unscaled.
Mat4 translate(float x, float y, float z) {
  Mat4 m = matrixIdentity();
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

Mat4 scale(float s) {
  Mat4 m = matrixIdentity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

// The assert handler is a plain function pointer with no user data, so the count has to live in a
// global. SetUp clears it, and a test that counts in stages clears it again itself.
int g_asserts = 0;
void countAssert(const char*, const char*, int) { ++g_asserts; }

class MatrixStacks : public ::testing::Test {
protected:
  // The stacks outlive a single test, so each test begins from the reset state: the projection and
  // view rows empty, the world row holding one identity.
  void SetUp() override {
    matrixStacksReset();
    g_asserts = 0;
    m_previous = pmAssertSetHandler(countAssert);
  }
  void TearDown() override { pmAssertSetHandler(m_previous); }
  PmAssertHandler m_previous = nullptr;
};

TEST_F(MatrixStacks, OrthoMapsTheTargetCornersAndDepth) {
  renderPushOrtho(320, 224);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 1);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 1);
  const Mat4& p = *matrixCurrent(MATRIX_ROW_PROJECTION);
  struct Row {
    float x, y, z, cx, cy, cz;
  };
  // Expected values follow from cx = 2x/320 - 1, cy = 1 - 2y/224 and cz = (z + 4000)/8000. So y
  // grows downwards on the target, and z = 0 lands in the middle of the depth range at 0.5.
  const Row rows[] = {
      {0, 0, 0, -1, 1, 0.5f},       {320, 224, 0, 1, -1, 0.5f}, {160, 112, 0, 0, 0, 0.5f},
      {0, 224, -4000, -1, -1, 0.0f}, {320, 0, 4000, 1, 1, 1.0f},
  };
  for (const Row& r : rows) {
    float c[4];
    apply(p, r.x, r.y, r.z, c);
    EXPECT_NEAR(c[0], r.cx, 1e-6f) << r.x << "," << r.y;
    EXPECT_NEAR(c[1], r.cy, 1e-6f) << r.x << "," << r.y;
    EXPECT_NEAR(c[2], r.cz, 1e-6f) << r.z;
    EXPECT_EQ(c[3], 1.0f);
  }
  const Mat4& v = *matrixCurrent(MATRIX_ROW_VIEW);
  EXPECT_EQ(std::memcmp(&v, &matrixIdentity(), sizeof v), 0);
  // A second ortho is not multiplied with the first.
  renderPushOrtho(2, 2);
  float c[4];
  // Had the push stored a product, x = 2 would first become 2*2/320 - 1 = -0.9875 and then
  // -1.9875, not 1.
  apply(*matrixCurrent(MATRIX_ROW_PROJECTION), 2, 2, 0, c);
  EXPECT_NEAR(c[0], 1.0f, 1e-6f);
  EXPECT_NEAR(c[1], -1.0f, 1e-6f);
}

TEST_F(MatrixStacks, APushOnAHeldRowStoresTheProduct) {
  const Mat4 a = translate(10, 0, 0), b = scale(2);
  EXPECT_EQ(std::memcmp(matrixStackPush(MATRIX_ROW_VIEW, a), &a, sizeof a), 0) << "depth 0: as given";
  const Mat4* top = matrixStackPush(MATRIX_ROW_VIEW, b);
  float c[4];
  // The number tells the two orders apart: (1 + 10) * 2 is 22, while scaling first would give 1 *
  // 2 + 10 = 12.
  apply(*top, 1, 0, 0, c);
  // b x a: translate first, then scale.
  EXPECT_FLOAT_EQ(c[0], 22.0f);
  matrixStackPop(MATRIX_ROW_VIEW);
  apply(*matrixCurrent(MATRIX_ROW_VIEW), 1, 0, 0, c);
  EXPECT_FLOAT_EQ(c[0], 11.0f) << "the pop brings the first matrix back";
  matrixStackPop(MATRIX_ROW_VIEW);
  EXPECT_EQ(std::memcmp(matrixCurrent(MATRIX_ROW_VIEW), &matrixIdentity(), sizeof(Mat4)), 0);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_WORLD), 1) << "start-up pushed the world identity";
}

TEST_F(MatrixStacks, PerspectiveAtNinetyDegrees) {
  Mat4 m;
  // Depth runs from 0 at the near plane to 1 at the far plane after division by w, which is z
  // itself. At z = 1 the row gives 100/99 - 100/99 = 0; at z = 100 it gives 10000/99 - 100/99 =
  // 100, over w = 100.
  matrixPerspective(&m, MatrixPerspectiveParams{90.0f, 1.0f, 100.0f, {0, 0}, 1.0f});
  EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m.m[2][2], 100.0f / 99.0f);
  EXPECT_FLOAT_EQ(m.m[2][3], -100.0f / 99.0f);
  EXPECT_EQ(m.m[3][2], 1.0f);
  EXPECT_EQ(m.m[3][3], 0.0f);
  // A negative aspect takes the back buffer's (no target bound).
  renderGfxSet(GfxDeviceSet{}, 1920.0f, 1080.0f);
  matrixPerspective(&m, MatrixPerspectiveParams{90.0f, 1.0f, 100.0f, {0, 0}, -1.0f});
  EXPECT_NEAR(m.m[0][0], 1080.0f / 1920.0f, 1e-6f);
  // The back buffer size is global and TearDown restores only the assert handler, so it is put
  // back here.
  renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
}

TEST_F(MatrixStacks, TheGuardsHold) {
  const Mat4 t = translate(1, 0, 0);
  for (int i = 0; i < MATRIX_STACK_DEPTH; ++i) matrixStackPush(MATRIX_ROW_VIEW, t);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 16);
  const Mat4 before = *matrixCurrent(MATRIX_ROW_VIEW);
  EXPECT_EQ(g_asserts, 0);
  // A scale is pushed because it would visibly change the 16 accumulated translations if the full
  // row took it.
  matrixStackPush(MATRIX_ROW_VIEW, scale(3)); // the 17th
  EXPECT_EQ(g_asserts, pmAssertsEnabled ? 1 : 0);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 16);
  EXPECT_EQ(std::memcmp(matrixCurrent(MATRIX_ROW_VIEW), &before, sizeof before), 0);
  renderPushOrtho(4, 4); // the view row is full: its identity is refused too
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 16);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 1);

  g_asserts = 0;
  // One pop empties the row and the other 19 find nothing; unlike a full row, an empty one raises
  // no assert.
  for (int i = 0; i < 20; ++i) matrixStackPop(MATRIX_ROW_PROJECTION);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0) << "pops of an empty row do nothing";
  EXPECT_EQ(g_asserts, 0);

  // At depth 0 a set changes only the current matrix.
  const Mat4 s = scale(5);
  matrixStackSet(MATRIX_ROW_PROJECTION, s);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0);
  EXPECT_EQ(std::memcmp(matrixCurrent(MATRIX_ROW_PROJECTION), &s, sizeof s), 0);
  matrixStackPush(MATRIX_ROW_PROJECTION, t);
  matrixStackSet(MATRIX_ROW_PROJECTION, s);
  // Pushing the identity shows what the set left in the held row: the scale takes x = 1 to 5,
  // whereas the translation pushed before it would give 2.
  matrixStackPush(MATRIX_ROW_PROJECTION, matrixIdentity());
  float c[4];
  apply(*matrixCurrent(MATRIX_ROW_PROJECTION), 1, 0, 0, c);
  EXPECT_FLOAT_EQ(c[0], 5.0f) << "the set replaced the top";

  // Valid rows are 0 to 3, so -1 and 4 are the nearest bad ones. Each of the four calls asserts
  // once and returns null.
  for (int row : {-1, 4, 99}) {
    g_asserts = 0;
    EXPECT_EQ(matrixStackPush(row, t), nullptr);
    EXPECT_EQ(matrixStackSet(row, t), nullptr);
    EXPECT_EQ(matrixStackPop(row), nullptr);
    EXPECT_EQ(matrixCurrent(row), nullptr);
    EXPECT_EQ(g_asserts, pmAssertsEnabled ? 4 : 0) << row;
  }
  EXPECT_NE(matrixStackPush(3, t), nullptr) << "row 3 exists, though nothing pushes it";
}

} // namespace

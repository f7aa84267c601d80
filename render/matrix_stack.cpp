/*
 * Keeps a matrix stack per row and, beside it, a current matrix per row, all in g_stacks. Push,
 * set and pop change the stack and then bring the current matrix into line, so readers use
 * matrixCurrent without looking at the depth. The projection builders only fill a Mat4;
 * renderPushOrtho joins the two halves by pushing such a matrix together with an identity view,
 * and its caller has to pop both rows.
 */
#include "render/matrix_stack.h"

#include <cmath>

#include "foundation/debug/assert.h"
#include "render/render_gfx.h"

namespace {

constexpr Mat4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct MatrixStacks {
  Mat4 entries[MATRIX_ROWS][MATRIX_STACK_DEPTH];
  int32_t depth[MATRIX_ROWS];
  Mat4 current[MATRIX_ROWS];
};

// The current matrices start as the identity because a zeroed one would collapse every point for a
// reader that comes before the first push.
MatrixStacks g_stacks = [] {
  MatrixStacks s{};
  for (Mat4& m : s.current) m = kIdentity;
  return s;
}();

// The returned test still guards the array index in builds where the assert does nothing.
bool rowOk(int32_t row) {
  PM_ASSERT(row >= 0 && row < MATRIX_ROWS && "matrix row outside 0-3");
  return row >= 0 && row < MATRIX_ROWS;
}

// Stores m as the new top of the row without multiplying; false on a full row.
bool pushRaw(int32_t row, const Mat4& m) {
  int32_t& depth = g_stacks.depth[row];
  PM_ASSERT(depth < MATRIX_STACK_DEPTH && "matrix stack full: pushes and pops do not pair");
  if (depth >= MATRIX_STACK_DEPTH) return false;
  g_stacks.entries[row][depth] = m;
  ++depth;
  g_stacks.current[row] = m;
  return true;
}

} // namespace

const Mat4& matrixIdentity() { return kIdentity; }

void matrixStacksReset() {
  for (int32_t row = 0; row < MATRIX_ROWS; ++row) {
    g_stacks.depth[row] = 0;
    g_stacks.current[row] = kIdentity;
  }
  pushRaw(MATRIX_ROW_WORLD, kIdentity);
}

const Mat4* matrixStackPush(int32_t row, const Mat4& m) {
  if (!rowOk(row)) return nullptr;
  const int32_t depth = g_stacks.depth[row];
  if (depth > 0 && depth < MATRIX_STACK_DEPTH) {
    Mat4 product;
    // m is the left factor, so the older top acts on a vector first and m after it. A full row
    // skips this and is refused in pushRaw.
    mat4Multiply(m, g_stacks.entries[row][depth - 1], &product);
    pushRaw(row, product);
  } else {
    pushRaw(row, m);
  }
  return &g_stacks.current[row];
}

const Mat4* matrixStackSet(int32_t row, const Mat4& m) {
  if (!rowOk(row)) return nullptr;
  // At depth 0 there is no top to replace: only the current matrix changes.
  const int32_t depth = g_stacks.depth[row];
  if (depth > 0) g_stacks.entries[row][depth - 1] = m;
  g_stacks.current[row] = m;
  return &g_stacks.current[row];
}

const Mat4* matrixStackPop(int32_t row) {
  if (!rowOk(row)) return nullptr;
  int32_t& depth = g_stacks.depth[row];
  if (depth > 0) {
    --depth;
    // Each entry already holds its full product, so going back needs no inverse, only the entry
    // below.
    g_stacks.current[row] = depth > 0 ? g_stacks.entries[row][depth - 1] : kIdentity;
  }
  return &g_stacks.current[row];
}

const Mat4* matrixCurrent(int32_t row) { return rowOk(row) ? &g_stacks.current[row] : nullptr; }

int32_t matrixStackDepth(int32_t row) { return rowOk(row) ? g_stacks.depth[row] : -1; }

void matrixOrtho(Mat4* out, const MatrixOrthoParams& p) {
  if (!out) return;
  *out = Mat4{};
  // For a 1280 x 720 target, m00 = 2/1280 and m03 = -1 take x 0..1280 to -1..1, while m11 = -2/720
  // and m13 = 1 put y 0 at 1 and y 720 at -1.
  out->m[0][0] = 2.0f / (p.right - p.left);
  out->m[0][3] = (p.right + p.left) / (p.left - p.right);
  out->m[1][1] = 2.0f / (p.top - p.bottom);
  out->m[1][3] = (p.bottom + p.top) / (p.bottom - p.top);
  out->m[2][2] = 1.0f / (p.farZ - p.nearZ);
  out->m[2][3] = p.nearZ / (p.nearZ - p.farZ);
  out->m[3][3] = 1.0f;
}

void matrixPerspective(Mat4* out, const MatrixPerspectiveParams& p) {
  if (!out) return;
  float aspect = p.aspect;
  if (aspect < 0.0f) {
    float w = 0.0f, h = 0.0f;
    renderBoundTargetSize(&w, &h);
    aspect = h > 0.0f ? w / h : 1.0f;
  }
  // Half the angle in radians: 90 degrees gives pi/4, hence e = 1.
  const double half = static_cast<double>(p.fovDegrees) * M_PI / 360.0;
  const float e = static_cast<float>(std::cos(half) / std::sin(half));
  *out = Mat4{};
  out->m[0][0] = e / aspect;
  out->m[1][1] = e;
  out->m[2][2] = p.farZ / (p.farZ - p.nearZ);
  out->m[2][3] = -p.farZ * p.nearZ / (p.farZ - p.nearZ);
  out->m[3][2] = 1.0f;
}

void renderPushOrtho(float width, float height) {
  Mat4 ortho;
  matrixOrtho(&ortho, MatrixOrthoParams{0.0f, width, 0.0f, height, -4000.0f, 4000.0f});
  pushRaw(MATRIX_ROW_PROJECTION, ortho);
  pushRaw(MATRIX_ROW_VIEW, kIdentity);
}

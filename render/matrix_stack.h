// Matrix stacks: one small stack per kind of matrix, the top of each copied into a
// current matrix that the shader uploads read.
//  - Matrices are 16 f32 stored row after row, for column vectors: the translation sits in
//    the fourth column (m[0][3] is the x translation), and a product A x B applies B first.
//  - Rows: 0 projection, 1 view, 2 world (the identity pushed at start-up, never changed),
//    3 never pushed. Each holds 16 matrices.
//  - Guards: a push on a full row and a row outside 0-3 are refused (a debug-build assert:
//    the caller's pushes and pops do not pair); a pop of an empty row does nothing.
//  - Render thread, and the main thread while the render thread is idle. No locks.
#pragma once

#include <cstdint>

#include "foundation/math/matrix.h"

constexpr int32_t MATRIX_ROW_PROJECTION = 0;
constexpr int32_t MATRIX_ROW_VIEW = 1;
constexpr int32_t MATRIX_ROW_WORLD = 2;
constexpr int32_t MATRIX_ROWS = 4;
constexpr int32_t MATRIX_STACK_DEPTH = 16;

struct MatrixOrthoParams {
  float left, right, top, bottom, nearZ, farZ;
};

struct MatrixPerspectiveParams {
  float fovDegrees;
  float nearZ;
  float farZ;
  float unused[2];
  float aspect; // below 0: the bound target's width / height
};

const Mat4& matrixIdentity();

// Every depth 0 and every current matrix the identity; then the identity pushed on the
// world row (graphics start-up).
void matrixStacksReset();

// Pushes m, or m x (old top) when the row already holds a matrix; the result becomes the
// row's current matrix, which is returned. Refused (the current matrix unchanged, returned)
// on a full row; null for a bad row.
const Mat4* matrixStackPush(int32_t row, const Mat4& m);
// The top (entry depth - 1) becomes m, and so does the current matrix; at depth 0 only
// the current matrix is set. Returns it; null for a bad row.
const Mat4* matrixStackSet(int32_t row, const Mat4& m);
// Removes the top; the new top (or the identity once the row is empty) becomes current.
// A pop of an empty row does nothing. Returns the current matrix; null for a bad row.
const Mat4* matrixStackPop(int32_t row);
// The current matrix of the row, or null for a bad row.
const Mat4* matrixCurrent(int32_t row);
// Matrices held by the row (0-16), or -1 for a bad row.
int32_t matrixStackDepth(int32_t row);

// Pushes, without multiplying, the orthographic projection of a width x height target
// (origin top-left, y down, z -4000..4000 onto 0..1) and an identity view.
void renderPushOrtho(float width, float height);

void matrixOrtho(Mat4* out, const MatrixOrthoParams& p);
// e = cot(fov / 2); m00 = e / aspect, m11 = e, m22 = far / (far - near),
// m23 = -far near / (far - near), m32 = 1.
void matrixPerspective(Mat4* out, const MatrixPerspectiveParams& p);

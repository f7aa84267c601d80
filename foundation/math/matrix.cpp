/*
 * Computes products, transposes, inverses, axis-angle and basis matrices for row-vector transforms
 * in plain float arithmetic. The small helpers at the top carry the work: the vector functions
 * serve the 3x3 rotation code, while determinant and general inverse both go through the signed
 * cofactors. The fast inverse shares none of that and expands its terms by hand. No state is kept
 * between calls, so what matters to a caller is whether the output is written before the inputs
 * have been read.
 */
#include "foundation/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline float length3(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of length 0 is left as it is.
inline Vec3 normalised(const Vec3& v) {
  const float len = length3(v);
  return len != 0.0f ? Vec3{v.x / len, v.y / len, v.z / len} : v;
}

// |v x m - v|^2 with v a row vector through the rotation.
float axisError(const Mat3& m, const Vec3& v) {
  // A rotation leaves its own axis unmoved, so the sum is near 0 for a vector lying on the axis.
  const float rx = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] - v.x;
  const float ry = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] - v.y;
  const float rz = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] - v.z;
  return rx * rx + ry * ry + rz * rz;
}

// (d + 1) / 2 can fall a rounding step below 0 for a diagonal element of -1.
inline float halfRoot(float d) { return std::sqrt(std::max(0.0f, (d + 1.0f) * 0.5f)); }

inline float det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The minor of m without row r and column c.
float minor3(const Mat4& m, int r, int c) {
  // Exactly nine values fit because one row and one column are skipped, so r and c must be in
  // 0..3. For r = 0, c = 0 the first value is m[1][1].
  float v[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j)
      if (j != c) v[n++] = m.m[i][j];
  }
  return det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

inline float cofactor(const Mat4& m, int r, int c) {
  const float sign = ((r + c) & 1) ? -1.0f : 1.0f;
  return sign * minor3(m, r, c);
}

} // namespace

float mathPowf(float x, float y) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))); }

void mat3Multiply(const Mat3& a, const Mat3& b, Mat3* out) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    out->m[i][3] = 0.0f;
  }
}

void mat3MulTransposed(const Mat3& a, const Mat3& b, Mat3* out) {
  // The transpose is finished in a local before out is written, so out may be a. For a rotation
  // the transpose is the inverse, so the result applies b and then undoes a.
  Mat3 t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t.m[i][j] = a.m[j][i];
    t.m[i][3] = 0.0f;
  }
  mat3Multiply(b, t, out);
}

void mat3ToAxisAngle(const Mat3& m, float* angle, Vec3* axis) {
  // The trace of a rotation is 1 + 2 cos(angle): a quarter turn has trace 1, which gives c = 0.
  // Rounding can push c just past 1 or -1, where acos would return NaN, hence the clamp.
  const float c = std::clamp((m.m[0][0] + m.m[1][1] + m.m[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
  *angle = std::acos(c);
  // These differences equal the axis times 2 sin(angle). A quarter turn about z has m[0][1] = 1
  // and m[1][0] = -1, giving (0, 0, 2).
  Vec3 v{m.m[1][2] - m.m[2][1], m.m[2][0] - m.m[0][2], m.m[0][1] - m.m[1][0]};
  const float len = length3(v);
  // The sine vanishes both at no turn and at a half turn, so a tiny length gives no usable
  // direction; the angle then tells the two apart.
  if (len > 1e-6f) {
    *axis = {v.x / len, v.y / len, v.z / len};
    return;
  }
  if (*angle > 1.0f) {
    // A half turn: the axis is read from the diagonal up to the signs of y and z.
    v = {halfRoot(m.m[0][0]), halfRoot(m.m[1][1]), halfRoot(m.m[2][2])};
    if (axisError(m, v) >= 1e-6f) {
      v.z = -v.z;
      if (axisError(m, v) >= 1e-6f) v.y = -v.y;
    }
    *axis = v;
    return;
  }
  *axis = {1.0f, 0.0f, 0.0f};
}

void mat3BasisFromDirection(const Vec3& direction, Mat3* out) {
  Vec3 r = normalised(direction);
  if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f) r = {0.0f, 0.0f, 1.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
  if (std::fabs(dot(r, up)) > 0.99f) {
    up = {0.0f, 0.0f, 1.0f};
    if (std::fabs(dot(r, up)) > 0.99f) up = {1.0f, 0.0f, 0.0f};
  }
  // Since |dot| is at most 0.99, s is at least about 0.14 long and normalises well. Direction (1,
  // 0, 0) gives s = (0, 0, 1) and t = (0, 1, 0), so the rows form the identity.
  const Vec3 s = cross(r, up);
  const Vec3 t = cross(s, r);
  const Vec3 rows[3] = {r, normalised(t), normalised(s)};
  for (int i = 0; i < 3; ++i) {
    out->m[i][0] = rows[i].x;
    out->m[i][1] = rows[i].y;
    out->m[i][2] = rows[i].z;
    out->m[i][3] = 0.0f;
  }
}

void mat4Multiply(const Mat4& a, const Mat4& b, Mat4* out) {
  // The loop accumulates with +=, so out must start at zero; this would also wipe an input that
  // shared its storage.
  std::memset(out, 0, sizeof *out);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out->m[r][c] += a.m[r][k] * b.m[k][c];
}

void mat4Transpose(Mat4* m) {
  // Visits just the pairs above the diagonal; covering the full square would swap each pair back.
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m->m[r][c], m->m[c][r]);
}

float mat4Determinant(const Mat4& m) {
  float det = 0.0f;
  for (int c = 0; c < 4; ++c) det += m.m[0][c] * cofactor(m, 0, c);
  return det;
}

void mat4Inverse(const Mat4& m, Mat4* out) {
  // Runs before the determinant is taken, so an aliased m would already read as zeros.
  std::memset(out, 0, sizeof *out);
  const float inv = 1.0f / mat4Determinant(m);
  // The indices go to cofactor swapped, because the adjugate is the transpose of the cofactor
  // matrix.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = cofactor(m, c, r) * inv;
}

void mat4InverseFast(const Mat4& m, Mat4* out) {
  const float(&a)[4][4] = m.m;
  // 2x2 sub-determinants of rows 0-1 (s) and rows 2-3 (t).
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  // c0 to c5 take the same column pairs as s0 to s5: 01, 02, 03, 12, 13, 23.
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  // Each product joins a column pair from the upper rows with the remaining pair from the lower
  // rows, so the indices sum to 5. Scaling x by 2 gives s0 = 2, c5 = 1 and det = 2.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  const float inv = 1.0f / det;
  Mat4 result;
  float(&b)[4][4] = result.m;
  // Result columns 0 and 1 combine entries of rows 0-1 with the c terms; columns 2 and 3 combine
  // entries of rows 2-3 with the s terms.
  b[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  b[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  b[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  b[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
  b[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  b[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  b[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  b[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
  b[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  b[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  b[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  b[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
  b[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  b[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  b[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  b[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  *out = result; // built aside, so out may be m itself
}

// Single-precision matrix helpers.
//  - Row-major storage; vectors are rows multiplied from the left (p' = p x M), so a
//    4x4 matrix keeps its translation in row 3.
//  - A 3x3 rotation is three rows of four floats whose fourth element is 0.
//  - Neither inverse tests for a singular matrix: a zero determinant gives infinities or
//    NaNs.
//  - Results: written through `out`; no failure results (see the inverses above).
#pragma once

struct Vec3 {
  float x, y, z;
};

struct Mat3 {
  float m[3][4];
};

struct Mat4 {
  float m[4][4];
};

// x to the power y through the double-precision pow, rounded to float.
float mathPowf(float x, float y);

// out = a x b; fourth elements 0. out may not alias a or b.
void mat3Multiply(const Mat3& a, const Mat3& b, Mat3* out);
// out = b x transpose(a). out must not alias b.
void mat3MulTransposed(const Mat3& a, const Mat3& b, Mat3* out);
// The rotation angle (radians, 0..pi) and unit axis of rotation m.
void mat3ToAxisAngle(const Mat3& m, float* angle, Vec3* axis);
// An orthonormal basis whose row 0 is `direction` normalised ((0, 0, 1) for a zero
// direction); rows 1 and 2 are built from an up vector that is not near it.
void mat3BasisFromDirection(const Vec3& direction, Mat3* out);

// out = a x b. out must not alias a or b.
void mat4Multiply(const Mat4& a, const Mat4& b, Mat4* out);
void mat4Transpose(Mat4* m);
float mat4Determinant(const Mat4& m);
// The adjugate times 1 / determinant. out must not alias m.
void mat4Inverse(const Mat4& m, Mat4* out);
// The same inverse from shared 2x2 sub-determinants and one reciprocal; out may be &m.
void mat4InverseFast(const Mat4& m, Mat4* out);

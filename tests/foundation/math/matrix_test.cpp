// Matrix helpers: products in the row-vector convention, both inverses against each
// other and the identity, axis-angle extraction and direction bases.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <random>
#include <string>

#include "foundation/math/matrix.h"

namespace {

constexpr float kPi = 3.14159265358979f;

Mat4 identity4() {
  Mat4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Takes the nine values row by row. Each stored row has a fourth element, which is set to zero
// here.
Mat3 mat3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return Mat3{{{a, b, c, 0}, {d, e, f, 0}, {g, h, i, 0}}};
}

// A random matrix made well conditioned by a dominant diagonal.
Mat4 wellConditioned(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Mat4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = u(rng);
  // Moves each diagonal element to a magnitude between 4 and 6, while the other three in its row
  // add up to at most 3. Such a matrix always has an inverse, so no round can fail on a singular
  // one. The random sign lets determinants of either sign occur.
  for (int i = 0; i < 4; ++i) m.m[i][i] += (u(rng) < 0 ? -5.0f : 5.0f);
  return m;
}

// Compares the two inverses element by element, then multiplies the fast one from the right and
// the slow one from the left. Since they agree, this covers both sides for both of them.
TEST(Mat4, InversesAgreeAndGiveTheIdentity) {
  std::mt19937 rng(0xA7B1);
  for (int round = 0; round < 500; ++round) {
    const Mat4 m = wellConditioned(rng);
    Mat4 slow, fast, product;
    mat4Inverse(m, &slow);
    mat4InverseFast(m, &fast);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(slow.m[r][c], fast.m[r][c], 1e-4f) << round;
    mat4Multiply(m, fast, &product);
    const Mat4 id = identity4();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(product.m[r][c], id.m[r][c], 1e-4f) << round;
    mat4Multiply(slow, m, &product);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(product.m[r][c], id.m[r][c], 1e-4f) << round;
  }
}

// Two inverses that are known by hand: a diagonal matrix gives the reciprocals, and a pure
// translation gives the negated offsets. The second passes the same matrix as source and
// destination, so the function must not overwrite elements it still has to read.
TEST(Mat4, InverseOfDiagonalAndOfATranslation) {
  Mat4 d{};
  d.m[0][0] = 2, d.m[1][1] = 4, d.m[2][2] = 5, d.m[3][3] = 1;
  Mat4 inv;
  mat4Inverse(d, &inv);
  const float expected[4] = {0.5f, 0.25f, 0.2f, 1.0f};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(inv.m[r][c], r == c ? expected[r] : 0.0f);

  Mat4 t = identity4();
  t.m[3][0] = 3, t.m[3][1] = -2, t.m[3][2] = 7; // translation lives in row 3
  mat4InverseFast(t, &t);                       // in place
  EXPECT_FLOAT_EQ(t.m[3][0], -3.0f);
  EXPECT_FLOAT_EQ(t.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(t.m[3][2], -7.0f);
  EXPECT_FLOAT_EQ(t.m[0][0], 1.0f);
}

// A singular matrix is not reported by a return value; it shows only as infinity or NaN in the
// result, so a caller who may pass one has to test for that.
TEST(Mat4, SingularInverseIsNotFinite) {
  Mat4 m{};
  m.m[0][0] = 1; // rank 1
  Mat4 slow, fast;
  mat4Inverse(m, &slow);
  mat4InverseFast(m, &fast);
  EXPECT_FALSE(std::isfinite(slow.m[0][0]));
  EXPECT_FALSE(std::isfinite(fast.m[0][0]));
}

TEST(Mat4, ProductTransposeAndDeterminant) {
  Mat4 a{}, b{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a.m[r][c] = static_cast<float>(r * 4 + c);
      // Twice the identity plus a single 1 at row 0, column 3. That one element makes the order of
      // the factors visible: row 1 of a is 4, 5, 6, 7, so out[1][3] is 2 * 7 + 4 = 18.
      b.m[r][c] = static_cast<float>((r == c) ? 2 : 0) + (r == 0 && c == 3 ? 1.0f : 0.0f);
    }
  Mat4 out;
  mat4Multiply(a, b, &out);
  // Column 3 of the product picks up row 0 of a... scaled: out[r][3] = 2 a[r][3] + a[r][0].
  for (int r = 0; r < 4; ++r) {
    EXPECT_FLOAT_EQ(out.m[r][0], 2 * a.m[r][0]);
    EXPECT_FLOAT_EQ(out.m[r][3], 2 * a.m[r][3] + a.m[r][0]);
  }
  Mat4 t = a;
  mat4Transpose(&t);
  EXPECT_FLOAT_EQ(t.m[0][3], a.m[3][0]);
  EXPECT_FLOAT_EQ(t.m[2][1], a.m[1][2]);
  EXPECT_FLOAT_EQ(mat4Determinant(a), 0.0f) << "rows in arithmetic progression";
  // The last row holds only the 4, so the determinant is 4 times that of the upper left 3x3 block,
  // 2 * 3 * 1. The two off-diagonal ones add nothing.
  const Mat4 m{{{2, 0, 0, 1}, {0, 3, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 4}}};
  EXPECT_FLOAT_EQ(mat4Determinant(m), 24.0f - 0.0f - 0.0f);
  // The identity with two rows exchanged, which flips the sign of the determinant.
  const Mat4 swapped{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_FLOAT_EQ(mat4Determinant(swapped), -1.0f);
}

TEST(Mat3, ProductsAndTransposedProduct) {
  // As a row vector, (1, 0, 0) times this matrix is (0, 1, 0). Two quarter turns make the half
  // turn with diagonal -1, -1, 1.
  const Mat3 rz = mat3(0, 1, 0, -1, 0, 0, 0, 0, 1); // quarter turn about z
  Mat3 twice, back;
  mat3Multiply(rz, rz, &twice);
  EXPECT_FLOAT_EQ(twice.m[0][0], -1.0f);
  EXPECT_FLOAT_EQ(twice.m[1][1], -1.0f);
  EXPECT_FLOAT_EQ(twice.m[2][2], 1.0f);
  EXPECT_EQ(twice.m[0][3], 0.0f);
  mat3MulTransposed(rz, rz, &back); // rz x rz^T
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(back.m[r][c], r == c ? 1.0f : 0.0f);
  // Two different matrices are needed here, because a matrix times its own transpose cannot show
  // which argument is transposed. Element (0, 1) is 14 for b x a^T but would be 2 for a x b^T.
  const Mat3 a = mat3(1, 2, 3, 4, 5, 6, 7, 8, 10);
  const Mat3 b = mat3(2, 0, 1, 0, 1, 0, 1, 1, 1);
  Mat3 bat;
  mat3MulTransposed(a, b, &bat); // b x a^T: element (i, j) = row i of b . row j of a
  EXPECT_FLOAT_EQ(bat.m[0][1], 2 * 4 + 0 * 5 + 1 * 6);
  EXPECT_FLOAT_EQ(bat.m[2][0], 1 * 1 + 1 * 2 + 1 * 3);
}

struct AxisCase {
  const char* name;
  Mat3 m;
  float angle;
  Vec3 axis;
  bool axisSignFree; // a half turn's axis is found up to its sign
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class AxisAngle : public testing::TestWithParam<AxisCase> {};

TEST_P(AxisAngle, AngleAndAxis) {
  const AxisCase& c = GetParam();
  // Starts at a value no row expects, so an angle that is never written fails the check.
  float angle = -1;
  Vec3 axis{};
  mat3ToAxisAngle(c.m, &angle, &axis);
  EXPECT_NEAR(angle, c.angle, 1e-5f);
  ASSERT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
  // Half turns about an axis and about its opposite are the same matrix, so either answer is
  // right. A negative dot product with the expected axis means the opposite one was found, and the
  // sign flips it before comparing. For other angles the sign must match as it is.
  const float sign = (c.axisSignFree && axis.x * c.axis.x + axis.y * c.axis.y + axis.z * c.axis.z < 0) ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * axis.x, c.axis.x, 1e-4f);
  EXPECT_NEAR(sign * axis.y, c.axis.y, 1e-4f);
  EXPECT_NEAR(sign * axis.z, c.axis.z, 1e-4f);
}

// Sine and cosine of 0.5 radian, the angle expected in the last two rows of the table, followed by
// 1/sqrt2 for the diagonal axes.
const float kS = std::sin(0.5f), kC = std::cos(0.5f);
const float kH = std::sqrt(0.5f);

// A half turn's matrix is symmetric, so the differences of mirrored elements, which give the axis
// at other angles, are all zero and the axis must come from elsewhere. The identity has no axis of
// its own and is expected to give (1, 0, 0). In the rounded row -1.0000001 + 1 is slightly
// negative, and the square root of such a value is NaN.
INSTANTIATE_TEST_SUITE_P(
    Table, AxisAngle,
    testing::Values(AxisCase{"Identity", mat3(1, 0, 0, 0, 1, 0, 0, 0, 1), 0.0f, {1, 0, 0}, false},
                    AxisCase{"HalfTurnAboutY", mat3(-1, 0, 0, 0, 1, 0, 0, 0, -1), kPi, {0, 1, 0}, true},
                    AxisCase{"HalfTurnAboutX", mat3(1, 0, 0, 0, -1, 0, 0, 0, -1), kPi, {1, 0, 0}, true},
                    AxisCase{"HalfTurnAboutZ", mat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), kPi, {0, 0, 1}, true},
                    // About (1, -1, 0)/sqrt2: the y sign is found by the axis test.
                    AxisCase{"HalfTurnMixedSigns", mat3(0, -1, 0, -1, 0, 0, 0, 0, -1), kPi, {kH, -kH, 0}, true},
                    // About (1, 0, -1)/sqrt2: the z sign is found by the axis test.
                    AxisCase{"HalfTurnNegativeZ", mat3(0, 0, -1, 0, -1, 0, -1, 0, 0), kPi, {kH, 0, -kH}, true},
                    // A diagonal a rounding step below -1 once gave a NaN axis.
                    AxisCase{"HalfTurnRoundedBelowMinusOne", mat3(-1.0000001f, 0, 0, 0, 1, 0, 0, 0, -1.0000001f), kPi,
                             {0, 1, 0}, true},
                    AxisCase{"QuarterRadianAboutZ", mat3(kC, kS, 0, -kS, kC, 0, 0, 0, 1), 0.5f, {0, 0, 1}, false},
                    AxisCase{"QuarterRadianAboutX", mat3(1, 0, 0, 0, kC, kS, 0, -kS, kC), 0.5f, {1, 0, 0}, false}),
    [](const testing::TestParamInfo<AxisCase>& row) { return std::string(row.param.name); });

TEST(Mat3, BasisFromDirection) {
  Mat3 b;
  // The input has length 5, so the expected 1 also shows that the direction is normalised. Row 0
  // is the direction, row 1 is t and row 2 is s.
  mat3BasisFromDirection({0, 5, 0}, &b);
  EXPECT_FLOAT_EQ(b.m[0][1], 1.0f);
  EXPECT_FLOAT_EQ(b.m[0][0], 0.0f);
  // up switched to (0, 0, 1): s = r x up = (1, 0, 0), t = s x r = (0, 0, 1)
  EXPECT_FLOAT_EQ(b.m[1][2], 1.0f);
  EXPECT_FLOAT_EQ(b.m[2][0], 1.0f);

  // A zero vector cannot be normalised, so a fixed direction takes its place; s = (0, 0, 1) x (0,
  // 1, 0) = (-1, 0, 0) then fills row 2.
  mat3BasisFromDirection({0, 0, 0}, &b);
  EXPECT_FLOAT_EQ(b.m[0][2], 1.0f) << "a zero direction becomes (0, 0, 1)";
  EXPECT_FLOAT_EQ(b.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(b.m[2][0], -1.0f);

  std::mt19937 rng(12);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (int round = 0; round < 200; ++round) {
    const Vec3 d{u(rng), u(rng), u(rng)};
    mat3BasisFromDirection(d, &b);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(b.m[0][0], d.x / len, 1e-5f);
    for (int i = 0; i < 3; ++i) {
      // An exact comparison: the padding element of each row must be written as zero, not merely
      // come close.
      EXPECT_EQ(b.m[i][3], 0.0f);
      for (int j = 0; j < 3; ++j) {
        // The dot product of rows i and j must be 1 for a row with itself and 0 otherwise, which
        // shows that the rows have unit length and are perpendicular.
        const float dotij = b.m[i][0] * b.m[j][0] + b.m[i][1] * b.m[j][1] + b.m[i][2] * b.m[j][2];
        ASSERT_NEAR(dotij, i == j ? 1.0f : 0.0f, 1e-4f) << round;
      }
    }
  }
}

// The comparisons are exact, with no tolerance. The square root row expects the double result
// rounded once to float.
TEST(MathPowf, RoundsThePowerToFloat) {
  EXPECT_EQ(mathPowf(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(mathPowf(2.0f, 0.5f), static_cast<float>(std::sqrt(2.0)));
  EXPECT_EQ(mathPowf(10.0f, -1.0f), 0.1f);
  // 1.0f / 3.0f is not an integer, so a negative base gives NaN rather than the real cube root -2.
  // isnan is needed because NaN never compares equal.
  EXPECT_TRUE(std::isnan(mathPowf(-8.0f, 1.0f / 3.0f)));
}

} // namespace

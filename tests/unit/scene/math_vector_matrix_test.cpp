// Vector and matrix operations of the scene math: edge cases and checks against the
// definitions computed independently in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scn_math.h"

namespace {

// Every entry mixes the seed with its row and column, so a swapped index changes the value: with
// seed 0.5, row 1 column 0 is 1.2 while row 0 column 1 is -0.8. Column 3 is filled as well, so
// products carry a translation.
c_matrix SampleMatrix(float seed) {
    c_matrix m;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = seed + 0.7f * r - 1.3f * c + 0.11f * r * c;
    return m;
}

// The affine product written out as 4x4 matrices with the row (0, 0, 0, 1) appended.
void ReferenceProduct(const c_matrix& a, const c_matrix& b, double out[3][4]) {
    // Supplies the row that a 3x4 matrix only implies. With it the sum over k gives out[i][3] =
    // a[i][0]*b[0][3] + a[i][1]*b[1][3] + a[i][2]*b[2][3] + a[i][3], without a special case for
    // the last column.
    auto at = [](const c_matrix& m, int r, int c) -> double {
        if (r < 3) return m.m[r][c];
        return c == 3 ? 1.0 : 0.0;
    };
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) {
            // Summing in double keeps the rounding of the reference far below the tolerance given
            // for the float result.
            double sum = 0.0;
            for (int k = 0; k < 4; k++) sum += at(a, i, k) * at(b, k, j);
            out[i][j] = sum;
        }
}

// Uses EXPECT, not ASSERT, so one run reports each entry that differs, labelled with its row and
// column.
void ExpectMatrixNear(const c_matrix& m, const double ref[3][4], double tol) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(m.m[r][c], ref[r][c], tol) << r << "," << c;
}

TEST(MathVector, NormalizeZeroVectorFailsAndZeroes) {
    // The negative zero must still count as zero length. The 5s in the output show that a failing
    // call overwrites it and does not merely return null.
    c_vector v = {0.0f, -0.0f, 0.0f};
    c_vector out = {5.0f, 5.0f, 5.0f};
    EXPECT_EQ(vector_normalize(&v, &out), nullptr);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(MathVector, NormalizeInPlaceGivesUnitLength) {
    c_vector v = {3.0f, 0.0f, -4.0f};
    // Input and output are the same vector, and the call returns the output pointer. The length is
    // sqrt(9 + 16) = 5, so the components become 3/5 and -4/5.
    EXPECT_EQ(vector_normalize(&v, &v), &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
}

TEST(MathVector, CrossOfBasisVectorsAndBothArgumentOrders) {
    c_vector x = {1, 0, 0}, y = {0, 1, 0}, out;
    vector_cross(&x, &y, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 1.0f);
    // Output aliasing the first input, output-first order.
    c_vector a = {1, 2, 3}, b = {-2, 0.5f, 4};
    // The expected values are written as literals because the call overwrites its own input: (6.5,
    // -10, 4.5). If x were stored before y was computed, y would come out as 3 * -2 - 6.5 * 4 =
    // -32.
    vector_cross_into(&a, &a, &b);
    EXPECT_FLOAT_EQ(a.x, 2 * 4 - 3 * 0.5f);
    EXPECT_FLOAT_EQ(a.y, 3 * -2 - 1 * 4);
    EXPECT_FLOAT_EQ(a.z, 1 * 0.5f - 2 * -2);
}

TEST(MathVector, ScalarResultsAndBlends) {
    c_vector a = {1, 0, 0}, b = {1, 1, 0};
    // The second vector has length sqrt(2), so a plain dot product would give 1; only division by
    // the lengths gives 0.7071.
    EXPECT_NEAR(vector_cosine(&a, &b), std::sqrt(0.5), 1e-6);
    c_vector p = {1, 2, 3}, q = {4, 6, 3};
    EXPECT_FLOAT_EQ(vector_distance(&p, &q), 5.0f);
    c_vector out;
    // The two factors weight the two inputs in order: 2 * (1, 2, 3) - (4, 6, 3) = (-2, -2, 3).
    vector_combine(&p, &q, 2.0f, -1.0f, &out);
    EXPECT_FLOAT_EQ(out.x, -2.0f);
    EXPECT_FLOAT_EQ(out.y, -2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    vector_midpoint(&p, &q, &out);
    EXPECT_FLOAT_EQ(out.x, 2.5f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    // Moves a quarter of the way from the first point to the second: x = 1 + 0.25 * 3 and y = 2 +
    // 0.25 * 4.
    vector_lerp(&p, &q, 0.25f, &p);  // aliasing the first input
    EXPECT_FLOAT_EQ(p.x, 1.75f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    vector_swap_yz(&p);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // Here y and z differ, so the exchange is visible; the lerp result above has 3 in both.
    c_vector s = {1, 2, 3};
    vector_swap_yz(&s);
    EXPECT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 2.0f);
}

TEST(MathMatrix, MultiplyMatchesAffineDefinitionWithAnyAliasing) {
    const c_matrix a = SampleMatrix(0.5f), b = SampleMatrix(-1.25f);
    double ref[3][4];
    ReferenceProduct(a, b, ref);

    c_matrix separate;
    // The result with its own output matrix is checked against the reference first, and then
    // serves as the standard for the aliased calls.
    matrix_multiply(&a, &b, &separate);
    ExpectMatrixNear(separate, ref, 1e-4);

    c_matrix out_is_a = a;
    matrix_multiply(&out_is_a, &b, &out_is_a);
    c_matrix out_is_b = b;
    matrix_multiply(&a, &out_is_b, &out_is_b);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) {
            // Exact equality is wanted: aliasing may change where the result is written, but not
            // the inputs or the arithmetic.
            EXPECT_EQ(out_is_a.m[r][c], separate.m[r][c]);
            EXPECT_EQ(out_is_b.m[r][c], separate.m[r][c]);
        }

    // Squaring in place: both inputs and the output are one matrix.
    c_matrix sq = a;
    // An implementation that wrote entries straight into the output would read already changed
    // values through both operands here.
    matrix_multiply(&sq, &sq, &sq);
    ReferenceProduct(a, a, ref);
    ExpectMatrixNear(sq, ref, 1e-4);
}

TEST(MathMatrix, ProductAppliesRightOperandFirst) {
    c_vector t = {5, 0, 0};
    c_matrix translate, rotate, both;
    matrix_translation(&t, &translate);
    matrix_rotate_z(static_cast<float>(M_PI / 2), &rotate);
    // The product must mean translate, then rotate. The origin tells the two orders apart:
    // rotating it first would leave it in place, and the translation would then give (5, 0, 0).
    matrix_multiply(&rotate, &translate, &both);
    c_vector origin = {0, 0, 0}, img, step;
    matrix_transform(&both, &origin, &img);
    matrix_transform(&translate, &origin, &step);
    // Transforms the point in place, so the input has to be read completely before the output is
    // stored.
    matrix_transform(&rotate, &step, &step);
    EXPECT_NEAR(img.x, step.x, 1e-5);
    EXPECT_NEAR(img.y, step.y, 1e-5);
    EXPECT_NEAR(img.z, step.z, 1e-5);
    // rotate_z puts +sin in m[0][1]: (5, 0, 0) goes to (0, -5, 0).
    EXPECT_NEAR(img.x, 0.0, 1e-5);
    EXPECT_NEAR(img.y, -5.0, 1e-5);
}

TEST(MathMatrix, UnscaleSingularRowGivesIdentityAnd13) {
    for (int zero_row = 0; zero_row < 3; zero_row++) {
        c_matrix m = SampleMatrix(2.0f), out = SampleMatrix(9.0f);
        // Clears only the three linear entries. The translation entry of that row keeps a nonzero
        // value, which must not stop the row from counting as singular.
        for (int c = 0; c < 3; c++) m.m[zero_row][c] = 0.0f;
        // Each row is tried in turn, because a check that looked at only one of them would pass
        // for the others. The output starts with other values, so the identity compared below must
        // have been written by this call.
        EXPECT_EQ(matrix_unscale(&m, &out), 13) << zero_row;
        c_matrix id;
        matrix_identity(&id);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 4; c++) EXPECT_EQ(out.m[r][c], id.m[r][c]) << zero_row;
    }
}

TEST(MathMatrix, UnscaleOfScaledRotationInvertsIt) {
    // For an orthogonal matrix times a uniform scale s, dividing rows by s² and transposing
    // gives the inverse of the linear part.
    c_matrix rot, scale, m, un, prod;
    c_vector sv = {2.0f, 2.0f, 2.0f};
    matrix_rotate_x(0.4f, &rot);
    matrix_scale(&sv, &scale);
    // The rows of this product are rotation rows times 2, so their squared length is 4. Dividing
    // by 4 leaves half a rotation row, and the transpose of that times the matrix gives 1/2 * 2 =
    // 1 on the diagonal.
    matrix_multiply(&scale, &rot, &m);
    m.m[1][3] = 7.0f;
    // Must be an ASSERT: after a refusal the output is the identity, and the checks that follow
    // would say nothing about the unscaling.
    ASSERT_EQ(matrix_unscale(&m, &un), 0);
    // The translation column is carried over undivided; 7 divided by 4 would be 1.75.
    EXPECT_EQ(un.m[1][3], 7.0f);
    matrix_transpose(&un, &un);
    un.m[0][3] = un.m[1][3] = un.m[2][3] = 0.0f;
    m.m[1][3] = 0.0f;
    matrix_multiply(&un, &m, &prod);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(prod.m[r][c], r == c ? 1.0 : 0.0, 1e-6);
}

TEST(MathMatrix, NormalKeepsZeroRowAndNormalisesOthers) {
    c_matrix m;
    matrix_zero(&m);
    m.m[0][0] = 3.0f;
    m.m[0][1] = 4.0f;
    // The translation must stay out of the row length: 3 and 4 alone give 5 and so 0.6 and 0.8,
    // and the 9 itself is kept.
    m.m[0][3] = 9.0f;
    m.m[2][2] = -2.0f;
    // Row 1 has length zero and must stay zero instead of being divided by it. Row 2 has length 2,
    // and its sign survives as -1.
    matrix_normal(&m, &m);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.6f);
    EXPECT_FLOAT_EQ(m.m[0][1], 0.8f);
    EXPECT_EQ(m.m[0][3], 9.0f);
    for (int c = 0; c < 4; c++) EXPECT_EQ(m.m[1][c], 0.0f);
    EXPECT_FLOAT_EQ(m.m[2][2], -1.0f);
}

TEST(MathMatrix, TransposeTranslateByAndTransforms) {
    c_matrix m = SampleMatrix(1.0f), t;
    matrix_transpose(&m, &t);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) EXPECT_EQ(t.m[r][c], m.m[c][r]);
        // Only the 3x3 part is mirrored; the translation stays in its column, since a 3x4 matrix
        // has no fourth row to receive it.
        EXPECT_EQ(t.m[r][3], m.m[r][3]);
    }
    // M·T(v) maps p to M(p + v).
    c_vector v = {1.5f, -2.0f, 0.25f}, p = {0.5f, 1.0f, -3.0f}, pv, a, b;
    c_matrix mt;
    matrix_translate_by(&m, &v, &mt);
    matrix_transform(&mt, &p, &a);
    vector_combine(&p, &v, 1.0f, 1.0f, &pv);
    matrix_transform(&m, &pv, &b);
    // Compared with a tolerance because the two paths add the same terms in a different order and
    // round differently.
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
    // A direction ignores the translation.
    c_vector d;
    matrix_rotate(&mt, &p, &d);
    matrix_rotate(&m, &p, &a);
    // Exact equality holds because translating first changes only column 3 of the product, which a
    // direction does not use.
    EXPECT_EQ(d.x, a.x);
    EXPECT_EQ(d.z, a.z);
    const float xy[2] = {2.0f, -1.0f};
    // Treats the pair as (x, y, 0). The result's z is set to 0 and not computed from row 2, which
    // would give about 2.64 here.
    matrix_transform_2d(&m, xy, &a);
    EXPECT_FLOAT_EQ(a.x, m.m[0][0] * 2 - m.m[0][1] + m.m[0][3]);
    EXPECT_FLOAT_EQ(a.y, m.m[1][0] * 2 - m.m[1][1] + m.m[1][3]);
    EXPECT_EQ(a.z, 0.0f);
}

TEST(MathMatrix, RotationsMoveBasisVectorsByTheirSignLayout) {
    // Rotating by a quarter turn: where each basis vector lands, from the layout of the sines.
    struct Case {
        // A function pointer lets the three rotations share one loop; the table holds two basis
        // vectors for each, as the rotation axis itself does not move.
        c_matrix* (*rotate)(float, c_matrix*);
        c_vector in, expected;
    } cases[] = {
        {matrix_rotate_x, {0, 1, 0}, {0, 0, -1}}, {matrix_rotate_x, {0, 0, 1}, {0, 1, 0}},
        {matrix_rotate_y, {1, 0, 0}, {0, 0, 1}},  {matrix_rotate_y, {0, 0, 1}, {-1, 0, 0}},
        {matrix_rotate_z, {1, 0, 0}, {0, -1, 0}}, {matrix_rotate_z, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        c_matrix m;
        c_vector out;
        // The float nearest to a quarter turn does not have a cosine of exactly zero, hence the
        // tolerance in the comparisons below.
        c.rotate(static_cast<float>(M_PI / 2), &m);
        matrix_transform(&m, &c.in, &out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6);
        EXPECT_NEAR(out.z, c.expected.z, 1e-6);
    }
}

TEST(MathMatrix, SwapYzConjugatesByTheAxisExchange) {
    // Swapping the matrix must agree with swapping the point before and after: S·M·S.
    c_matrix m = SampleMatrix(0.3f), s = m;
    matrix_swap_yz(&s);
    c_vector p = {1.0f, -2.0f, 4.0f}, a, b = p;
    matrix_transform(&m, &p, &a);
    vector_swap_yz(&a);
    vector_swap_yz(&b);
    // The swapped matrix is applied to the swapped point: S·M·S·S·p = S·M·p, because swapping
    // twice cancels. That is the value computed the other way round in the first path.
    matrix_transform(&s, &b, &b);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

TEST(MathMatrix, ElementwiseAndConstructors) {
    c_matrix a = SampleMatrix(1.0f), b = SampleMatrix(-0.5f), sum, diff;
    // Addition and subtraction work on all twelve entries, so the translation column is summed
    // like the rest.
    matrix_add(&a, &b, &sum);
    matrix_sub(&sum, &b, &diff);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) {
            EXPECT_FLOAT_EQ(sum.m[r][c], a.m[r][c] + b.m[r][c]);
            EXPECT_FLOAT_EQ(diff.m[r][c], a.m[r][c]);
        }
    c_vector v = {2, 3, 4}, p = {1, 1, 1}, out;
    c_matrix m;
    matrix_scale(&v, &m);
    matrix_transform(&m, &p, &out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 3.0f);
    EXPECT_EQ(out.z, 4.0f);
    matrix_translation(&v, &m);
    matrix_transform(&m, &p, &out);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.z, 5.0f);
}

TEST(MathMatrix, PrintWritesThreeRows) {
    c_matrix m;
    matrix_identity(&m);
    m.m[2][3] = -1.5f;
    // Capturing has to start before the print, and reading the captured text ends it.
    testing::internal::CaptureStdout();
    matrix_print(&m);
    // The text is compared byte by byte. Each number fills ten characters, so the minus sign of
    // -1.500 takes the place of one space.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "xx:     1.000 xy:     0.000 xz:     0.000 xw:     0.000\n"
              "yx:     0.000 yy:     1.000 yz:     0.000 yw:     0.000\n"
              "zx:     0.000 zy:     0.000 zz:     1.000 zw:    -1.500\n");
}

}  // namespace

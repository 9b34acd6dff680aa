// Quaternion operations of the scene math: interpolation edge cases, the logarithms, inverse
// and conversions, checked against matrices and rotations computed independently.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scn_math.h"

namespace {

c_quat AxisAngle(float angle, float x, float y, float z) {
    c_quat aa = {angle, x, y, z}, q;
    quat_from_axis_angle(&aa, &q);
    return q;
}

void ExpectQuatNear(const c_quat& a, const c_quat& b, double tol) {
    EXPECT_NEAR(a.w, b.w, tol);
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Rodrigues' formula for rotating p by angle a (right-handed) about the unit axis k.
c_vector Rodrigues(const c_vector& k, double a, const c_vector& p) {
    double c = std::cos(a), s = std::sin(a), dot = k.x * p.x + k.y * p.y + k.z * p.z;
    double cx = k.y * p.z - k.z * p.y, cy = k.z * p.x - k.x * p.z, cz = k.x * p.y - k.y * p.x;
    return {static_cast<float>(p.x * c + cx * s + k.x * dot * (1 - c)),
            static_cast<float>(p.y * c + cy * s + k.y * dot * (1 - c)),
            static_cast<float>(p.z * c + cz * s + k.z * dot * (1 - c))};
}

TEST(MathQuat, ToMatrixOfAxisRotationIsTheTransposedAxisMatrix) {
    // The axis matrices carry +sin above the diagonal (x, z) or in row 2 (y), which is the
    // rotation by −a: a quaternion rotation by a matches matrix_rotate_*(−a).
    struct Case {
        c_matrix* (*rotate)(float, c_matrix*);
        float x, y, z;
    } cases[] = {
        {matrix_rotate_x, 1, 0, 0}, {matrix_rotate_y, 0, 1, 0}, {matrix_rotate_z, 0, 0, 1}};
    for (const Case& c : cases) {
        for (float angle : {0.3f, 1.2f, -2.5f}) {
            c_quat q = AxisAngle(angle, c.x, c.y, c.z);
            c_matrix from_quat, axis;
            quat_to_matrix(&q, &from_quat);
            c.rotate(-angle, &axis);
            for (int r = 0; r < 3; r++)
                for (int col = 0; col < 4; col++)
                    EXPECT_NEAR(from_quat.m[r][col], axis.m[r][col], 1e-6) << angle;
        }
    }
}

TEST(MathQuat, ToMatrixRotatesLikeRodrigues) {
    c_vector axis = {1.0f, 2.0f, -2.0f}, p = {0.5f, -1.0f, 3.0f};
    vector_normalize(&axis, &axis);
    const double angle = 0.9;
    c_quat q = AxisAngle(static_cast<float>(angle), axis.x, axis.y, axis.z);
    c_matrix m;
    quat_to_matrix(&q, &m);
    c_vector got, want = Rodrigues(axis, angle, p);
    matrix_transform(&m, &p, &got);
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

TEST(MathQuat, MultiplyComposesRotationsAndAliases) {
    c_quat a = AxisAngle(0.7f, 0, 1, 0), b = AxisAngle(-1.1f, 1, 0, 0), ab;
    quat_multiply(&a, &b, &ab);
    c_matrix ma, mb, mab, prod;
    quat_to_matrix(&a, &ma);
    quat_to_matrix(&b, &mb);
    quat_to_matrix(&ab, &mab);
    matrix_multiply(&ma, &mb, &prod);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(mab.m[r][c], prod.m[r][c], 1e-6);
    c_quat in_place = a;
    quat_multiply(&in_place, &b, &in_place);
    ExpectQuatNear(in_place, ab, 0.0);
    in_place = b;
    quat_multiply(&a, &in_place, &in_place);
    ExpectQuatNear(in_place, ab, 0.0);
}

TEST(MathQuat, SlerpBetweenQAndMinusQStaysAtQ) {
    c_quat q = AxisAngle(1.0f, 0.0f, 0.6f, 0.8f), neg;
    quat_scale(&q, -1.0f, &neg);
    for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        c_quat out;
        quat_slerp(&q, &neg, 0.0f, u, &out);
        ExpectQuatNear(out, q, 1e-6);
    }
}

TEST(MathQuat, SlerpTakesTheShortWayAndHitsTheMidAngle) {
    // Halfway between rotations of 0.2 and 1.0 about z is a rotation of 0.6, whichever sign the
    // second key carries.
    c_quat q0 = AxisAngle(0.2f, 0, 0, 1), q1 = AxisAngle(1.0f, 0, 0, 1),
           want = AxisAngle(0.6f, 0, 0, 1);
    c_quat out, neg;
    quat_slerp(&q0, &q1, 0.0f, 0.5f, &out);
    ExpectQuatNear(out, want, 1e-6);
    quat_scale(&q1, -1.0f, &neg);
    quat_slerp(&q0, &neg, 0.0f, 0.5f, &out);
    ExpectQuatNear(out, want, 1e-6);
    // Output aliasing the first input.
    quat_slerp(&q0, &q1, 0.0f, 0.5f, &q0);
    ExpectQuatNear(q0, want, 1e-6);
}

TEST(MathQuat, SlerpSpinAddsHalfTurnsAndFallsBackToLinearWhenClose) {
    // One spin over the angle θ between keys: φ = u(θ + π); at u = 0.5 from identity to a 0.4
    // rotation about x the half-angle is (0.2 + π)/2, i.e. the rotation angle 0.2 + π.
    c_quat q0, q1 = AxisAngle(0.4f, 1, 0, 0), out;
    quat_identity(&q0);
    quat_slerp_spin(&q0, &q1, 1.0f, 0.5f, &out);
    ExpectQuatNear(out, AxisAngle(0.2f + static_cast<float>(M_PI), 1, 0, 0), 1e-5);

    // Within 1e-6 of each other: plain (1 − u)·q0 + u·q1, with no sign correction.
    c_quat a = {1.0f, 0.0f, 0.0f, 0.0f}, b = {1.0f, 0.0004f, 0.0f, 0.0f};
    ASSERT_LT(1.0f - std::fabs(quat_dot(&a, &b)), 1e-6f);
    quat_slerp_spin(&a, &b, 3.0f, 0.25f, &out);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0001f);
    c_quat nb;
    quat_scale(&a, -1.0f, &nb);
    quat_slerp_spin(&a, &nb, 0.0f, 0.25f, &out);
    EXPECT_FLOAT_EQ(out.w, 0.75f - 0.25f);
}

TEST(MathQuat, LnAndExp) {
    // w = 0: the vector part is multiplied by 1.5707964, not divided by its length.
    c_quat q = {0.0f, 0.0f, 2.0f, 0.0f}, out;
    quat_ln(&q, &out);
    EXPECT_EQ(out.w, 0.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f * 1.5707964f);
    EXPECT_EQ(out.z, 0.0f);
    // A unit quaternion with w > 0: the vector part times atan(|v| / w).
    c_quat r = AxisAngle(1.0f, 1, 0, 0);
    quat_ln(&r, &out);
    EXPECT_NEAR(out.x, std::sin(0.5) * 0.5, 1e-6);
    // exp of a pure quaternion (0, θ·axis) is the rotation by 2θ.
    c_quat pure = {0.0f, 0.0f, 0.0f, 0.3f};
    quat_exp(&pure, &out);
    ExpectQuatNear(out, AxisAngle(0.6f, 0, 0, 1), 1e-6);
    quat_zero(&pure);
    quat_exp(&pure, &out);
    ExpectQuatNear(out, {1, 0, 0, 0}, 0.0);
}

TEST(MathQuat, LnDiffGivesHalfAngleBetweenKeys) {
    c_quat a = AxisAngle(0.3f, 0, 1, 0), b = AxisAngle(1.1f, 0, 1, 0), out;
    quat_ln_diff(&a, &b, &out);
    EXPECT_EQ(out.w, 0.0f);
    EXPECT_NEAR(out.x, 0.0, 1e-6);
    EXPECT_NEAR(out.y, 0.4, 1e-5);
    EXPECT_NEAR(out.z, 0.0, 1e-6);
    quat_ln_diff(&a, &a, &out);
    ExpectQuatNear(out, {0, 0, 0, 0}, 1e-6);
}

TEST(MathQuat, InverseAtLengthExactlyOneIsTheConjugate) {
    c_quat q = {0.5f, 0.5f, -0.5f, 0.5f}, out;
    ASSERT_EQ(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f);
    quat_inverse(&q, &out);
    EXPECT_EQ(out.w, 0.5f);
    EXPECT_EQ(out.x, -0.5f);
    EXPECT_EQ(out.y, 0.5f);
    EXPECT_EQ(out.z, -0.5f);
    // Otherwise divided by the squared length: q·inverse(q) is the identity.
    c_quat p = {2.0f, 1.0f, 0.0f, -1.0f}, inv, prod;
    quat_inverse(&p, &inv);
    EXPECT_FLOAT_EQ(inv.w, 2.0f / 6.0f);
    quat_multiply(&p, &inv, &prod);
    ExpectQuatNear(prod, {1, 0, 0, 0}, 1e-6);
}

TEST(MathQuat, AxisAngleRoundTripAndNoRotation) {
    c_quat q = AxisAngle(1.2f, 0.0f, 0.0f, 1.0f), aa;
    quat_scale(&q, 3.0f, &q);  // the conversion normalises first
    quat_to_axis_angle(&q, &aa);
    EXPECT_NEAR(aa.w, 1.2, 1e-6);
    EXPECT_NEAR(aa.z, 1.0, 1e-6);
    quat_identity(&q);
    quat_to_axis_angle(&q, &aa);
    EXPECT_EQ(aa.w, 0.0f);
    EXPECT_EQ(aa.x, 0.0f);
    EXPECT_EQ(aa.y, 0.0f);
    EXPECT_EQ(aa.z, 0.0f);
}

TEST(MathQuat, LengthsScalingAndConjugates) {
    c_quat q = {1.0f, 2.0f, 2.0f, 4.0f}, out;
    EXPECT_FLOAT_EQ(quat_length(&q), 5.0f);
    quat_rescale(&q, 10.0f, &out);
    EXPECT_FLOAT_EQ(quat_length(&out), 10.0f);
    EXPECT_FLOAT_EQ(out.w, 2.0f);
    c_quat zero;
    quat_zero(&zero);
    quat_rescale(&zero, 10.0f, &out);
    ExpectQuatNear(out, {1, 0, 0, 0}, 0.0);
    quat_normalize(&q, &out);
    EXPECT_FLOAT_EQ(quat_length(&out), 1.0f);
    quat_unit_conjugate(&q, &out);
    EXPECT_FLOAT_EQ(out.w, 0.2f);
    EXPECT_FLOAT_EQ(out.z, -0.8f);
    c_quat p = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(quat_dot(&q, &p), 2.0f);
    EXPECT_FLOAT_EQ(quat_cosine(&q, &p), 0.4f);
    quat_make(1, 2, 3, 4, &out);
    quat_swap_yz(&out);
    ExpectQuatNear(out, {1, 2, 4, 3}, 0.0);
    testing::internal::CaptureStdout();
    quat_print(&out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "w:     1.000 x:     2.000 y:     4.000 z:     3.000\n");
}

}  // namespace

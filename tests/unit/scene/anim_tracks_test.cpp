// Track preparation and evaluation of the keyframer: one-key tracks, frames before the first
// key, wrapping, the spline against hand-computed values, ease, hide and morph tracks, and
// rotations against known angles.
#include <cmath>
#include <memory>

#include "anim_fixture.h"

namespace {

using anim_test::IntTrack;
using anim_test::RotationTrack;
using anim_test::ValueTrack;

// Frees a track the test did not attach to a scene.
using TrackPtr = std::unique_ptr<t_track, void (*)(t_track*)>;
TrackPtr Own(t_track* t) { return TrackPtr(t, scn_free_track); }

float FloatAt(t_track* t, float frame) {
    float v = -999.0f;
    EXPECT_EQ(kf_eval_float(t, frame, &v), 0);
    return v;
}

c_vector VectorAt(t_track* t, float frame) {
    c_vector v = {-999, -999, -999};
    EXPECT_EQ(kf_eval_vector(t, frame, &v), 0);
    return v;
}

TEST(AnimTracks, OneKeyTrackGivesItsValueEverywhereAndIsNotPrepared) {
    auto t = Own(ValueTrack({{10, {3, 4, 5}, 0.5f}}));
    EXPECT_EQ(kf_prepare_spline(t.get()), 12);
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(t->keys->dd[c], 0.0f);
        EXPECT_EQ(t->keys->ds[c], 0.0f);
    }
    for (float f : {0.0f, 10.0f, 55.5f, 1000.0f}) {
        anim_test::ExpectVectorNear(VectorAt(t.get(), f), {3, 4, 5}, 0.0);
        c_vector color;
        ASSERT_EQ(kf_eval_color(t.get(), f, &color), 0);
        EXPECT_EQ(color.y, 4.0f);
    }
    auto r = Own(RotationTrack({{5, 1.0f, 0, 1, 0}}));
    EXPECT_EQ(kf_prepare_rotation(r.get()), 12);
    c_quat q;
    ASSERT_EQ(kf_eval_rotation(r.get(), 50, 0, &q), 0);
    EXPECT_FLOAT_EQ(q.w, std::cos(0.5f));
}

TEST(AnimTracks, ErrorsLeaveTheOutputAlone) {
    auto t = Own(ValueTrack({{0, {1}}, {10, {2}}}));
    float v = 7.0f;
    EXPECT_EQ(kf_eval_float(t.get(), -1.0f, &v), 6);
    EXPECT_EQ(kf_eval_float(nullptr, 1.0f, &v), 10);
    EXPECT_EQ(v, 7.0f);
    t_track empty = {};
    EXPECT_EQ(kf_eval_float(&empty, 1.0f, &v), 10);
    EXPECT_EQ(kf_prepare_spline(&empty), 10);
    EXPECT_EQ(kf_prepare_rotation(nullptr), 10);
}

TEST(AnimTracks, BeforeTheFirstKeyTheFirstValue) {
    auto t = Own(ValueTrack({{20, {5}}, {40, {9}}}));
    EXPECT_EQ(FloatAt(t.get(), 0), 5.0f);
    EXPECT_EQ(FloatAt(t.get(), 19.9f), 5.0f);
    auto hide = Own(IntTrack({{20, 1}, {40, 0}}));
    int32_t h = -1;
    ASSERT_EQ(kf_eval_hide(hide.get(), 5, &h), 0);
    EXPECT_EQ(h, 0);
}

TEST(AnimTracks, TwoLinearKeysInterpolateExactly) {
    auto t = Own(ValueTrack({{10, {2, -4, 100}}, {30, {12, 6, 0}}}));
    for (float f : {10.0f, 12.5f, 15.0f, 20.0f, 27.0f, 30.0f}) {
        float u = (f - 10) / 20;
        c_vector v = VectorAt(t.get(), f);
        EXPECT_NEAR(v.x, 2 + 10 * u, 2e-6) << f;
        EXPECT_NEAR(v.y, -4 + 10 * u, 2e-6) << f;
        EXPECT_NEAR(v.z, 100 - 100 * u, 2e-5) << f;
    }
}

TEST(AnimTracks, ThreeKeysOnALineStayOnItWithUnevenSpacing) {
    // Inner and end tangents must reproduce a straight line: value = f / 2 for any key spacing.
    auto t = Own(ValueTrack({{0, {0}}, {10, {5}}, {30, {15}}}));
    for (float f = 0; f <= 30; f += 2.5f) EXPECT_NEAR(FloatAt(t.get(), f), f / 2, 1e-5) << f;
    auto back = Own(ValueTrack({{0, {0}}, {20, {10}}, {30, {15}}}));
    for (float f = 0; f <= 30; f += 2.5f) EXPECT_NEAR(FloatAt(back.get(), f), f / 2, 1e-5) << f;
}

TEST(AnimTracks, TwoKeysOnOneFrameGiveTheLaterKey) {
    auto t = Own(ValueTrack({{0, {0}}, {10, {5}}, {10, {8}}, {20, {0}}}));
    t->current = t->keys->next;  // a search starting on the first of the two keys
    EXPECT_EQ(FloatAt(t.get(), 10), 8.0f);
    c_morph m;
    auto morph = Own(IntTrack({{0, 1}, {10, 2}, {10, 3}}));
    morph->current = morph->keys->next;
    ASSERT_EQ(kf_eval_morph(morph.get(), 10, &m), 0);
    EXPECT_EQ(m.to, 3);
    EXPECT_EQ(m.alpha, 1.0f);
}

TEST(AnimTracks, FullTensionGivesTheFlatHermiteCurve) {
    // Tension 1 zeroes every tangent: at u the value is P0 + (3u² − 2u³)(P1 − P0).
    auto t = Own(ValueTrack({{0, {0}, 1}, {8, {16}, 1}, {16, {0}, 1}}));
    struct {
        float frame, expected;
    } cases[] = {{2, 16 * (3 * 0.0625f - 2 * 0.015625f)}, {4, 8}, {8, 16}, {12, 8}};
    for (const auto& c : cases) EXPECT_NEAR(FloatAt(t.get(), c.frame), c.expected, 1e-5) << c.frame;
}

TEST(AnimTracks, KeyParametersShapeTheTangent) {
    // Inner key of 0 -> 10 -> 0 at frames 0, 10, 20: with continuity 0 and bias 0 the tangents
    // are 0; bias +1 takes the incoming slope (10) alone, bias −1 the outgoing (−10).
    struct {
        float bias, dd;
    } cases[] = {{0, 0}, {1, 10}, {-1, -10}};
    for (const auto& c : cases) {
        auto t = Own(ValueTrack({{0, {0}}, {10, {10}, 0, 0, c.bias}, {20, {0}}}));
        const t_key* mid = t->keys->next;
        EXPECT_NEAR(mid->dd[0], c.dd, 1e-6) << c.bias;
        EXPECT_NEAR(mid->ds[0], c.dd, 1e-6) << c.bias;
    }
}

TEST(AnimTracks, RepeatAndLoopWrapAt150Of100ButColourAndMorphDoNot) {
    for (int flags : {SCN_PLAY_REPEAT, SCN_PLAY_LOOP}) {
        auto t = Own(ValueTrack({{0, {0, 1, 2}}, {40, {10, 5, 0}}, {100, {0, 1, 2}}}, flags));
        c_vector at50 = VectorAt(t.get(), 50), at150 = VectorAt(t.get(), 150);
        anim_test::ExpectVectorNear(at150, at50, 0.0);
        EXPECT_NE(at50.x, 0.0f);
        auto hide = Own(IntTrack({{0, 1}, {40, 0}, {100, 1}}, flags));
        int32_t h = -1;
        ASSERT_EQ(kf_eval_hide(hide.get(), 150, &h), 0);
        EXPECT_EQ(h, 0);  // the key of frame 40 holds at 50
        auto rot = Own(RotationTrack({{0, 0, 0, 0, 1}, {100, 1.0f, 0, 0, 1}}, flags));
        c_quat q50, q150;
        kf_eval_rotation(rot.get(), 50, KF_SLERP, &q50);
        kf_eval_rotation(rot.get(), 150, KF_SLERP, &q150);
        EXPECT_FLOAT_EQ(q150.w, q50.w);
        EXPECT_FLOAT_EQ(q150.z, q50.z);

        auto color = Own(ValueTrack({{0, {0, 1, 2}}, {40, {10, 5, 0}}, {100, {3, 2, 1}}}, flags));
        c_vector c;
        ASSERT_EQ(kf_eval_color(color.get(), 150, &c), 0);
        anim_test::ExpectVectorNear(c, {3, 2, 1}, 0.0);
        auto morph = Own(IntTrack({{0, 7}, {40, 8}, {100, 9}}, flags));
        c_morph m;
        ASSERT_EQ(kf_eval_morph(morph.get(), 150, &m), 0);
        EXPECT_EQ(m.from, 8);
        EXPECT_EQ(m.to, 9);
        EXPECT_EQ(m.alpha, 1.0f);
    }
}

TEST(AnimTracks, LoopingTrackKeepsItsSlopeAcrossTheWrap) {
    // Keys at 0, 30, 60, 100 with the last value equal to the first: the slope leaving frame 0
    // must match the slope arriving at frame 100 (both are (P1 − P2) / 70 here).
    auto t = Own(ValueTrack({{0, {0}}, {30, {20}}, {60, {-10}}, {100, {0}}}, SCN_PLAY_LOOP));
    const float h = 0.05f;
    float leaving = (FloatAt(t.get(), h) - FloatAt(t.get(), 0)) / h;
    float arriving = (FloatAt(t.get(), 0) - FloatAt(t.get(), 100 - h)) / h;
    EXPECT_NEAR(leaving, 30.0f / 70.0f, 0.01);
    EXPECT_NEAR(arriving, 30.0f / 70.0f, 0.01);
    // Without looping the ends are free and the slopes differ.
    auto once = Own(ValueTrack({{0, {0}}, {30, {20}}, {60, {-10}}, {100, {0}}}));
    float free_leaving = (FloatAt(once.get(), h) - FloatAt(once.get(), 0)) / h;
    EXPECT_GT(std::fabs(free_leaving - leaving), 0.1);
}

TEST(AnimTracks, EaseScalesSumsOverOneAndKeepsZeroLinear) {
    // ease(u, 0.5, 0.5): 2u² up to the middle, 1 − 2(1 − u)² after it.
    struct {
        float from, to, u, expected;
    } cases[] = {
        {0, 0, 0.3f, 0.3f},
        {0.5f, 0.5f, 0.25f, 0.125f},
        {0.5f, 0.5f, 0.75f, 0.875f},
        {1, 1, 0.25f, 0.125f},              // sum 2 scaled to 0.5 + 0.5
        {3, 1, 0.5f, 0.5f * 0.5f / 0.75f},  // scaled to 0.75 + 0.25; k = 1
        {0.5f, 0, 1.0f, 1.0f},              // no ease-to: the ramp ends at exactly 1
        {0, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kf_ease(c.u, c.from, c.to), c.expected, 1e-6)
            << c.from << " " << c.to << " " << c.u;
}

TEST(AnimTracks, EaseAppliesToTheSegmentAndHitsTheNextKey) {
    // Ease-from 1 on the first key, none on the second: u = u² on the way (k = 1).
    auto t = Own(ValueTrack({{0, {0}, 0, 0, 0, 0, 1}, {10, {10}}}));
    EXPECT_NEAR(FloatAt(t.get(), 5), 10 * 0.25f, 1e-5);
    EXPECT_EQ(FloatAt(t.get(), 10), 10.0f);  // the search stops on the first key with u = 1
}

TEST(AnimTracks, HideTrackValuesAndTheKeyAtItsOwnFrame) {
    auto t = Own(IntTrack({{10, 1}, {20, 0}, {30, 1}}));
    struct {
        float frame;
        int32_t hidden;
    } cases[] = {{0, 0}, {10, 1}, {15, 1}, {25, 0}, {35, 1}};
    for (const auto& c : cases) {
        int32_t h = -1;
        ASSERT_EQ(kf_eval_hide(t.get(), c.frame, &h), 0);
        EXPECT_EQ(h, c.hidden) << c.frame;
    }
    // Exactly at a key the search stops at the preceding key when it starts before it.
    int32_t h = -1;
    t->current = t->keys;
    kf_eval_hide(t.get(), 20, &h);
    EXPECT_EQ(h, 1);
}

TEST(AnimTracks, MorphTrackBlendsBetweenKeyObjects) {
    auto t = Own(IntTrack({{10, 5}, {20, 6}}));
    struct {
        float frame;
        int32_t from, to;
        float alpha;
    } cases[] = {{0, 5, 5, 1}, {10, 5, 6, 0}, {15, 5, 6, 0.5f}, {25, 5, 6, 1}};
    for (const auto& c : cases) {
        c_morph m;
        ASSERT_EQ(kf_eval_morph(t.get(), c.frame, &m), 0);
        EXPECT_EQ(m.from, c.from) << c.frame;
        EXPECT_EQ(m.to, c.to) << c.frame;
        EXPECT_FLOAT_EQ(m.alpha, c.alpha) << c.frame;
    }
}

// Angle of the rotation q about +z, from where it takes the x axis.
float AngleAboutZ(const c_quat& q) {
    c_matrix m;
    c_vector x = {1, 0, 0}, out;
    quat_to_matrix(&q, &m);
    matrix_rotate(&m, &x, &out);
    return std::atan2(out.y, out.x);
}

TEST(AnimTracks, RotationAboutOneAxisAtKnownAngles) {
    // Two keys 0 and π/2 about z over frames 0..20: both modes turn at a constant rate.
    auto t = Own(RotationTrack({{0, 0, 0, 0, 1}, {20, static_cast<float>(M_PI / 2), 0, 0, 1}}));
    for (int flags : {0, static_cast<int>(KF_SLERP)}) {
        for (float f : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f}) {
            c_quat q;
            ASSERT_EQ(kf_eval_rotation(t.get(), f, flags, &q), 0);
            EXPECT_NEAR(AngleAboutZ(q), M_PI / 2 * f / 20, 1e-5) << f << " " << flags;
            EXPECT_NEAR(quat_length(&q), 1.0, 1e-6);
        }
    }
}

// Total signed turn about z over frames 0..end, unwrapped step by step.
double TravelAboutZ(t_track* t, int flags, float end) {
    double total = 0;
    c_quat q;
    kf_eval_rotation(t, 0, flags, &q);
    double prev = AngleAboutZ(q);
    for (float f = 0.1f; f <= end + 1e-3f; f += 0.1f) {
        kf_eval_rotation(t, f, flags, &q);
        double a = AngleAboutZ(q), step = a - prev;
        while (step > M_PI) step -= 2 * M_PI;
        while (step < -M_PI) step += 2 * M_PI;
        total += step;
        prev = a;
    }
    return total;
}

TEST(AnimTracks, RunningAnglesOverOneTurnSpinInSquadModeOnly) {
    // The second key turns 2.5π: squad adds the extra half-turns, slerp takes the short way.
    auto t = Own(RotationTrack({{0, 0, 0, 0, 1}, {10, static_cast<float>(2.5 * M_PI), 0, 0, 1}}));
    double squad = TravelAboutZ(t.get(), 0, 10), slerp = TravelAboutZ(t.get(), KF_SLERP, 10);
    EXPECT_GT(std::fabs(squad), 2 * M_PI);
    EXPECT_NEAR(std::fabs(slerp), M_PI / 2, 1e-3);
    // Both end on the key's rotation.
    c_quat end;
    kf_eval_rotation(t.get(), 10, 0, &end);
    EXPECT_NEAR(AngleAboutZ(end), M_PI / 2, 1e-5);
}

TEST(AnimTracks, SquadPassesThroughEveryKey) {
    auto t = Own(RotationTrack({{0, 0.3f, 1, 0, 0},
                                {10, 0.8f, 0, 1, 0},
                                {25, -0.5f, 0, 0, 1},
                                {40, 1.1f, 0.6f, 0.8f, 0}}));
    for (const t_key* k = t->keys; k != nullptr; k = k->next) {
        c_quat q;
        t->current = t->keys;
        ASSERT_EQ(kf_eval_rotation(t.get(), k->frame, 0, &q), 0);
        EXPECT_NEAR(std::fabs(quat_dot(&q, &k->quat)), 1.0, 1e-5) << k->frame;
    }
}

}  // namespace

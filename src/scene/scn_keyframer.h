// scn_keyframer: evaluation of the scene's animation tracks and the per-frame update behind
// scn_animate (scn_core.h). Tracks are Kochanek-Bartels splines with ease in and out; rotations
// are quaternion splines (squad) or, with KF_SLERP, spherical linear interpolation. The update
// evaluates every keyframer node, builds object, particle and camera matrices, applies the
// hierarchy and, with KF_TRANSFORM, transforms vertices and normals (with morphing).
// Needs scn_core (records, lists, flags, active scene and camera) and scn_math.
#pragma once

#include "scene/scn_core.h"

// Functions

// Track preparation, run once per track by the readers after its last key.
// Computes the tangents dd and ds of every key of a position, scale, colour, field-of-view or
// roll track (all four value floats). Returns 0, 10 for a track without keys or a null track,
// 12 for a track with one key (no key is changed).
int kf_prepare_spline(t_track* track);
// Computes the inner quadrangle points qa and qb of every key of a rotation track.
// Results as kf_prepare_spline.
int kf_prepare_rotation(t_track* track);

// Evaluations at `frame`. Each returns 0 and writes *out, or 6 for a negative frame, 10 for a
// null track or a track without keys (*out unchanged). The search moves the track's current
// key. Float, vector, rotation and hide tracks with repeat or loop flags wrap the frame into the
// track's length; colour and morph tracks never wrap.
int kf_eval_float(t_track* track, float frame, float* out);      // field of view, roll
int kf_eval_vector(t_track* track, float frame, c_vector* out);  // position, scale
int kf_eval_color(t_track* track, float frame, c_vector* out);
// `flags` are the option flags (KF_SLERP selects slerp over squad).
int kf_eval_rotation(t_track* track, float frame, int flags, c_quat* out);
int kf_eval_hide(t_track* track, float frame, int32_t* out);  // 1 hidden, 0 visible
// Before the first key, and on a one-key track, source and target are the key's object and
// alpha is 1.
int kf_eval_morph(t_track* track, float frame, c_morph* out);

// Ease of the segment parameter u in [0, 1] with the first key's ease-from and the second
// key's ease-to; sums over 1 are scaled to 1, zero sums leave u as it is.
float kf_ease(float u, float from, float to);

// Camera projection factors and world-to-camera matrix from position, target, fov and roll.
void kf_camera_update(c_camera* camera);

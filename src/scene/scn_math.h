// scn_math: 3-component vectors, 3-by-4 affine matrices and quaternions in single precision.
// Free functions on caller storage; none allocates and none checks for null pointers.
// Conventions: results go to the last argument, which may be one of the inputs (every
// function computes into a temporary first). Angles are radians. Points are column vectors:
// the image of p is m·p + t with t in column 3; A·B applies B first.
// Needs nothing but the C math library.
#pragma once

// Types

struct c_vector {
    float x, y, z;
};

// w is the scalar part. An axis-angle value is stored as angle (radians) in w, axis in x, y, z.
struct c_quat {
    float w, x, y, z;
};

// Row-major, m[r][c]; columns 0..2 hold the linear part, column 3 the translation.
struct c_matrix {
    float m[3][4];
};

// Vector operations

// out = v / |v|. A zero-length v gives (0, 0, 0) and returns nullptr; otherwise returns out.
c_vector* vector_normalize(const c_vector* v, c_vector* out);

// out = a × b; returns out. vector_cross_into is the same with the output first.
c_vector* vector_cross(const c_vector* a, const c_vector* b, c_vector* out);
c_vector* vector_cross_into(c_vector* out, const c_vector* a, const c_vector* b);

// a·b / (|a|·|b|). Not guarded: a zero vector gives NaN.
float vector_cosine(const c_vector* a, const c_vector* b);

// |a − b|.
float vector_distance(const c_vector* a, const c_vector* b);

// out = s·a + t·b; returns out.
c_vector* vector_combine(const c_vector* a, const c_vector* b, float s, float t, c_vector* out);

// out = (a + b)·0.5; returns out.
c_vector* vector_midpoint(const c_vector* a, const c_vector* b, c_vector* out);

// out = a + (b − a)·t; returns out.
c_vector* vector_lerp(const c_vector* a, const c_vector* b, float t, c_vector* out);

// Exchanges y and z in place (file axes to library axes); returns v.
c_vector* vector_swap_yz(c_vector* v);

// Matrix operations (each returns its output unless stated)

c_matrix* matrix_zero(c_matrix* out);
c_matrix* matrix_identity(c_matrix* out);
c_matrix* matrix_copy(const c_matrix* a, c_matrix* out);

// Element-wise over all twelve elements.
c_matrix* matrix_add(const c_matrix* a, const c_matrix* b, c_matrix* out);
c_matrix* matrix_sub(const c_matrix* a, const c_matrix* b, c_matrix* out);

// out = a·b as affine maps (b first); out may be a or b.
c_matrix* matrix_multiply(const c_matrix* a, const c_matrix* b, c_matrix* out);

// Transposes the linear part; the translation column is copied unchanged.
c_matrix* matrix_transpose(const c_matrix* a, c_matrix* out);

// Divides each row's linear part by that row's squared length, translation copied.
// Returns 0, or 13 (cannot inverse singular matrix) for a zero row, leaving the identity in out.
int matrix_unscale(const c_matrix* a, c_matrix* out);

// Divides each row's linear part by that row's length (a zero row stays as it is);
// translation copied. The result rotates normals.
c_matrix* matrix_normal(const c_matrix* a, c_matrix* out);

// out = m·T(v): linear part kept, translation m[i][3] + row i of the linear part · v.
c_matrix* matrix_translate_by(const c_matrix* m, const c_vector* v, c_matrix* out);

// Identity with translation v.
c_matrix* matrix_translation(const c_vector* v, c_matrix* out);

// Identity with the diagonal (v.x, v.y, v.z).
c_matrix* matrix_scale(const c_vector* v, c_matrix* out);

// Identity with a 2x2 block (cos a, sin a / −sin a, cos a) in the plane of the other two
// axes: x in rows and columns (1, 2), y in (2, 0), z in (0, 1). Read right-handed, each turns
// by −a (quat_to_matrix of a turn by a about the axis equals matrix_rotate_*(−a)).
c_matrix* matrix_rotate_x(float a, c_matrix* out);
c_matrix* matrix_rotate_y(float a, c_matrix* out);
c_matrix* matrix_rotate_z(float a, c_matrix* out);

// Point: out = m·p + t; returns out.
c_vector* matrix_transform(const c_matrix* m, const c_vector* p, c_vector* out);

// Direction: out = linear part · v; returns out.
c_vector* matrix_rotate(const c_matrix* m, const c_vector* v, c_vector* out);

// 2D point xy[0], xy[1] through rows 0 and 1 (columns 0, 1 and 3); out.z = 0. Returns out.
c_vector* matrix_transform_2d(const c_matrix* m, const float xy[2], c_vector* out);

// File axes to library axes: in each row exchange columns 1 and 2, then rows 1 and 2.
c_matrix* matrix_swap_yz(c_matrix* m);

// Prints the three rows to standard output.
void matrix_print(const c_matrix* m);

// Quaternion operations (each returns its output unless stated; inputs may alias the output)

c_quat* quat_make(float w, float x, float y, float z, c_quat* out);
c_quat* quat_identity(c_quat* out);
c_quat* quat_zero(c_quat* out);
c_quat* quat_copy(const c_quat* a, c_quat* out);

// From an axis-angle value (angle in w); the axis is used as given, not normalised.
c_quat* quat_from_axis_angle(const c_quat* axis_angle, c_quat* out);

// To an axis-angle value: angle 2·acos(w) of the normalised q; axis (0, 0, 0) when the
// rotation is (nearly) none.
c_quat* quat_to_axis_angle(const c_quat* q, c_quat* out);

// Exchanges y and z in place (file to library, quaternions and axis-angle values); returns q.
c_quat* quat_swap_yz(c_quat* q);

// Hamilton product a·b.
c_quat* quat_multiply(const c_quat* a, const c_quat* b, c_quat* out);

float quat_length(const c_quat* q);
float quat_dot(const c_quat* a, const c_quat* b);

// dot / (|a|·|b|). Not guarded: a zero quaternion gives NaN.
float quat_cosine(const c_quat* a, const c_quat* b);

// Each component times s.
c_quat* quat_scale(const c_quat* q, float s, c_quat* out);

// q scaled to length s; a zero q gives the identity.
c_quat* quat_rescale(const c_quat* q, float s, c_quat* out);

// q / |q|. Not guarded: a zero q gives NaN.
c_quat* quat_normalize(const c_quat* q, c_quat* out);

// Conjugate divided by the squared length (exactly the conjugate when that is 1.0).
c_quat* quat_inverse(const c_quat* q, c_quat* out);

// Conjugate of the normalised q.
c_quat* quat_unit_conjugate(const c_quat* q, c_quat* out);

// Exponential of a pure quaternion (w ignored).
c_quat* quat_exp(const c_quat* q, c_quat* out);

// Logarithm: (0, v·atan(|v| / w)), the angle 1.5707964 when w is 0; v is not divided by |v|.
c_quat* quat_ln(const c_quat* q, c_quat* out);

// Logarithm of inverse(a)·b, scaled by the angle between a and b.
c_quat* quat_ln_diff(const c_quat* a, const c_quat* b, c_quat* out);

// Shortest-path spherical interpolation from q0 (u = 0) to q1 (u = 1) with spin extra
// half-turns; linear blending when the two are within 1e-6.
c_quat* quat_slerp(const c_quat* q0, const c_quat* q1, float spin, float u, c_quat* out);

// As quat_slerp but along the signed angle (no short-path correction), for spinning keys.
c_quat* quat_slerp_spin(const c_quat* q0, const c_quat* q1, float spin, float u, c_quat* out);

// Rotation matrix of a unit quaternion, translation 0.
c_matrix* quat_to_matrix(const c_quat* q, c_matrix* out);

// Prints q to standard output.
void quat_print(const c_quat* q);

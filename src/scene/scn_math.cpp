// scn_math: vectors, affine matrices and quaternions for the scene readers, the keyframer and
// the renderer. Single precision throughout; every function computes into a temporary and
// copies, so outputs may alias inputs. Needs only <cmath> and <cstdio>.
#include "scene/scn_math.h"

#include <cmath>
#include <cstdio>

// Defines

// Closeness limit of the quaternion interpolation and conversion functions.
#define QUAT_EPSILON 1e-6f
// Angle used for atan of an infinite ratio (w or cosine exactly zero).
#define HALF_PI_F 1.5707964f
// One half-turn in radians, the amount each unit of spin adds to the angle in slerp_weights.
#define PI_F 3.141592653589793f

// Functions: vectors

c_vector* vector_normalize(const c_vector* v, c_vector* out) {
    // The components are squared in single precision, so a very small vector, with components
    // around 1e-23, sums to exactly 0 and is treated as zero length.
    float sum = v->x * v->x + v->y * v->y + v->z * v->z;
    float len = sqrtf(sum);
    if (len == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        // A null return marks the zero-length case, in which *out has already been set to zero, so
        // a caller that chains on the returned pointer must test it first.
        return nullptr;
    }
    float k = 1.0f / len;
    *out = {v->x * k, v->y * k, v->z * k};
    return out;
}

// Right-handed product: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping a and b negates
// the result.
c_vector* vector_cross(const c_vector* a, const c_vector* b, c_vector* out) {
    c_vector r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
    return out;
}

c_vector* vector_cross_into(c_vector* out, const c_vector* a, const c_vector* b) {
    return vector_cross(a, b, out);
}

// Both vectors must have nonzero length, because the dot product is divided by both lengths.
// Rounding can push the result slightly past 1 or -1, so limit it before passing it to acosf.
float vector_cosine(const c_vector* a, const c_vector* b) {
    float dot = a->x * b->x + a->y * b->y + a->z * b->z;
    float la = sqrtf(a->x * a->x + a->y * a->y + a->z * a->z);
    float lb = sqrtf(b->x * b->x + b->y * b->y + b->z * b->z);
    return dot / (la * lb);
}

float vector_distance(const c_vector* a, const c_vector* b) {
    float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

c_vector* vector_combine(const c_vector* a, const c_vector* b, float s, float t, c_vector* out) {
    c_vector r = {s * a->x + t * b->x, s * a->y + t * b->y, s * a->z + t * b->z};
    *out = r;
    return out;
}

c_vector* vector_midpoint(const c_vector* a, const c_vector* b, c_vector* out) {
    c_vector r = {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
    *out = r;
    return out;
}

// t is not limited to [0, 1]; values outside it extrapolate along the line. At t = 1 the result is
// a + (b - a), which rounding can make differ from b in the last digits.
c_vector* vector_lerp(const c_vector* a, const c_vector* b, float t, c_vector* out) {
    c_vector r = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
    *out = r;
    return out;
}

c_vector* vector_swap_yz(c_vector* v) {
    float y = v->y;
    v->y = v->z;
    v->z = y;
    return v;
}

// Functions: matrices

c_matrix* matrix_zero(c_matrix* out) {
    for (auto& row : out->m)
        for (float& e : row) e = 0.0f;
    return out;
}

c_matrix* matrix_identity(c_matrix* out) {
    matrix_zero(out);
    // Only the 3x3 diagonal is set; the translation in column 3 stays at the zeros written by
    // matrix_zero.
    for (int i = 0; i < 3; i++) out->m[i][i] = 1.0f;
    return out;
}

c_matrix* matrix_copy(const c_matrix* a, c_matrix* out) {
    *out = *a;
    return out;
}

c_matrix* matrix_add(const c_matrix* a, const c_matrix* b, c_matrix* out) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) out->m[r][c] = a->m[r][c] + b->m[r][c];
    return out;
}

c_matrix* matrix_sub(const c_matrix* a, const c_matrix* b, c_matrix* out) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) out->m[r][c] = a->m[r][c] - b->m[r][c];
    return out;
}

// Composes two affine transforms so that the result applies b first and then a. With a translating
// x by 1 and b scaling by 2, a point's x becomes 2x + 1.
c_matrix* matrix_multiply(const c_matrix* a, const c_matrix* b, c_matrix* out) {
    c_matrix r;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 3; k++) sum += a->m[i][k] * b->m[k][j];
            r.m[i][j] = sum;
        }
        // The matrices store three rows and imply a fourth of 0 0 0 1. The k loop stops before
        // that row, so its contribution, a's own translation, is added here.
        r.m[i][3] += a->m[i][3];
    }
    *out = r;
    return out;
}

// Only the 3x3 part is transposed and the translation is carried over as it is, so for a rotation
// with a nonzero translation the result is not the full inverse.
c_matrix* matrix_transpose(const c_matrix* a, c_matrix* out) {
    c_matrix r;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) r.m[i][j] = a->m[j][i];
        r.m[i][3] = a->m[i][3];
    }
    *out = r;
    return out;
}

// Divides each row by its squared length, so a row (2, 0, 0) becomes (0.5, 0, 0). When the rows
// are perpendicular to each other, the transpose of the resulting 3x3 part is the inverse of the
// original one. The translation is kept unchanged.
int matrix_unscale(const c_matrix* a, c_matrix* out) {
    c_matrix r;
    for (int i = 0; i < 3; i++) {
        float n = a->m[i][0] * a->m[i][0] + a->m[i][1] * a->m[i][1] + a->m[i][2] * a->m[i][2];
        // A zero row cannot be inverted; the whole output, translation included, becomes identity
        // and 13 is returned.
        if (n == 0.0f) {
            matrix_identity(out);
            return 13;
        }
        for (int j = 0; j < 3; j++) r.m[i][j] = a->m[i][j] / n;
        r.m[i][3] = a->m[i][3];
    }
    *out = r;
    return 0;
}

// Brings each row to length 1, where matrix_unscale would give it the reciprocal length: (2, 0, 0)
// becomes (1, 0, 0). This removes scaling applied along the rows.
c_matrix* matrix_normal(const c_matrix* a, c_matrix* out) {
    c_matrix r;
    for (int i = 0; i < 3; i++) {
        float len =
            sqrtf(a->m[i][0] * a->m[i][0] + a->m[i][1] * a->m[i][1] + a->m[i][2] * a->m[i][2]);
        // A zero row keeps the factor 1 and so stays zero instead of causing a division by zero.
        float k = len == 0.0f ? 1.0f : 1.0f / len;
        for (int j = 0; j < 3; j++) r.m[i][j] = a->m[i][j] * k;
        r.m[i][3] = a->m[i][3];
    }
    *out = r;
    return out;
}

// Moves by v in m's own space, the same as multiplying m by a translation matrix on the right. If
// m scales by 2, a v of (1, 0, 0) shifts the translation by 2.
c_matrix* matrix_translate_by(const c_matrix* m, const c_vector* v, c_matrix* out) {
    c_matrix r = *m;
    for (int i = 0; i < 3; i++)
        r.m[i][3] = m->m[i][3] + m->m[i][0] * v->x + m->m[i][1] * v->y + m->m[i][2] * v->z;
    *out = r;
    return out;
}

c_matrix* matrix_translation(const c_vector* v, c_matrix* out) {
    // The vector is copied first because matrix_identity overwrites out, which may share storage
    // with v.
    c_vector t = *v;
    matrix_identity(out);
    out->m[0][3] = t.x;
    out->m[1][3] = t.y;
    out->m[2][3] = t.z;
    return out;
}

c_matrix* matrix_scale(const c_vector* v, c_matrix* out) {
    // Copied before out is reset, for the same reason as in matrix_translation.
    c_vector s = *v;
    matrix_identity(out);
    out->m[0][0] = s.x;
    out->m[1][1] = s.y;
    out->m[2][2] = s.z;
    return out;
}

// Writes the 2x2 rotation block (cos, sin / −sin, cos) at rows and columns p, q of an identity.
static c_matrix* matrix_rotate_plane(float a, int p, int q, c_matrix* out) {
    // The angle is in radians. The order of p and q sets the direction: with p = 0 and q = 1, (1,
    // 0, 0) turns into (cos a, -sin a, 0), and exchanging p and q reverses the turn.
    float c = cosf(a), s = sinf(a);
    matrix_identity(out);
    out->m[p][p] = c;
    out->m[p][q] = s;
    out->m[q][p] = -s;
    out->m[q][q] = c;
    return out;
}

c_matrix* matrix_rotate_x(float a, c_matrix* out) { return matrix_rotate_plane(a, 1, 2, out); }

// About y the sine sits below the diagonal in row 2: plane (2, 0).
c_matrix* matrix_rotate_y(float a, c_matrix* out) { return matrix_rotate_plane(a, 2, 0, out); }

c_matrix* matrix_rotate_z(float a, c_matrix* out) { return matrix_rotate_plane(a, 0, 1, out); }

c_vector* matrix_transform(const c_matrix* m, const c_vector* p, c_vector* out) {
    c_vector r = {
        m->m[0][0] * p->x + m->m[0][1] * p->y + m->m[0][2] * p->z + m->m[0][3],
        m->m[1][0] * p->x + m->m[1][1] * p->y + m->m[1][2] * p->z + m->m[1][3],
        m->m[2][0] * p->x + m->m[2][1] * p->y + m->m[2][2] * p->z + m->m[2][3],
    };
    *out = r;
    return out;
}

// Applies the 3x3 part only and ignores the translation, as directions and normals need; points go
// through matrix_transform.
c_vector* matrix_rotate(const c_matrix* m, const c_vector* v, c_vector* out) {
    c_vector r = {
        m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z,
        m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z,
        m->m[2][0] * v->x + m->m[2][1] * v->y + m->m[2][2] * v->z,
    };
    *out = r;
    return out;
}

// Treats the input as a point with z = 0, so column 2 drops out. Row 2 is never read and the
// output z is always 0.
c_vector* matrix_transform_2d(const c_matrix* m, const float xy[2], c_vector* out) {
    float x = xy[0], y = xy[1];
    *out = {m->m[0][0] * x + m->m[0][1] * y + m->m[0][3],
            m->m[1][0] * x + m->m[1][1] * y + m->m[1][3], 0.0f};
    return out;
}

// Swapping columns 1 and 2 and then rows 1 and 2 re-expresses the same transform in axes with y
// and z exchanged. Both swaps are needed: the first converts the incoming coordinates, the second
// the outgoing ones.
c_matrix* matrix_swap_yz(c_matrix* m) {
    for (auto& row : m->m) {
        float t = row[1];
        row[1] = row[2];
        row[2] = t;
    }
    // Runs over all four columns, so the y and z translations are exchanged as well.
    for (int c = 0; c < 4; c++) {
        float t = m->m[1][c];
        m->m[1][c] = m->m[2][c];
        m->m[2][c] = t;
    }
    return m;
}

void matrix_print(const c_matrix* m) {
    static const char* const formats[3] = {
        "xx: %9.3f xy: %9.3f xz: %9.3f xw: %9.3f\n",
        "yx: %9.3f yy: %9.3f yz: %9.3f yw: %9.3f\n",
        "zx: %9.3f zy: %9.3f zz: %9.3f zw: %9.3f\n",
    };
    for (int r = 0; r < 3; r++) printf(formats[r], m->m[r][0], m->m[r][1], m->m[r][2], m->m[r][3]);
}

// Functions: quaternions

c_quat* quat_make(float w, float x, float y, float z, c_quat* out) {
    *out = {w, x, y, z};
    return out;
}

c_quat* quat_identity(c_quat* out) { return quat_make(1.0f, 0.0f, 0.0f, 0.0f, out); }

c_quat* quat_zero(c_quat* out) { return quat_make(0.0f, 0.0f, 0.0f, 0.0f, out); }

c_quat* quat_copy(const c_quat* a, c_quat* out) {
    *out = *a;
    return out;
}

// Takes the angle in radians in w and the axis in x, y, z. The axis must have length 1, as it is
// not normalized here; otherwise the result is not a unit quaternion.
c_quat* quat_from_axis_angle(const c_quat* axis_angle, c_quat* out) {
    float half = axis_angle->w * 0.5f;
    float s = sinf(half);
    return quat_make(cosf(half), s * axis_angle->x, s * axis_angle->y, s * axis_angle->z, out);
}

c_quat* quat_to_axis_angle(const c_quat* q, c_quat* out) {
    c_quat n;
    quat_normalize(q, &n);
    // With w equal to cos(angle / 2), acosf gives a half angle from 0 to pi, so the returned angle
    // runs from 0 to 2 pi. For (0.7071, 0, 0, 0.7071) the half angle is 0.7854, giving angle
    // 1.5708 about z.
    float half = acosf(n.w);
    float s = sinf(half);
    // Near zero or a full turn the sine vanishes and the axis is undefined, so a zero axis is
    // returned with the angle.
    if (fabsf(s) > QUAT_EPSILON) return quat_make(2.0f * half, n.x / s, n.y / s, n.z / s, out);
    return quat_make(2.0f * half, 0.0f, 0.0f, 0.0f, out);
}

c_quat* quat_swap_yz(c_quat* q) {
    float y = q->y;
    q->y = q->z;
    q->z = y;
    return q;
}

// The order matters: for unit quaternions the product rotates by b first and then by a, matching
// matrix_multiply on their quat_to_matrix results.
c_quat* quat_multiply(const c_quat* a, const c_quat* b, c_quat* out) {
    return quat_make(a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z,
                     a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
                     a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z,
                     a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x, out);
}

float quat_length(const c_quat* q) {
    return sqrtf(q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z);
}

float quat_dot(const c_quat* a, const c_quat* b) {
    return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}

float quat_cosine(const c_quat* a, const c_quat* b) {
    return quat_dot(a, b) / (quat_length(a) * quat_length(b));
}

c_quat* quat_scale(const c_quat* q, float s, c_quat* out) {
    return quat_make(q->w * s, q->x * s, q->y * s, q->z * s, out);
}

c_quat* quat_rescale(const c_quat* q, float s, c_quat* out) {
    float len = quat_length(q);
    // A zero quaternion has no direction to scale, so it becomes identity, whatever s is.
    if (len == 0.0f) return quat_identity(out);
    return quat_scale(q, s / len, out);
}

// Needs a nonzero quaternion; quat_rescale with s = 1 is the variant that handles zero length.
c_quat* quat_normalize(const c_quat* q, c_quat* out) {
    return quat_scale(q, 1.0f / quat_length(q), out);
}

c_quat* quat_inverse(const c_quat* q, c_quat* out) {
    float n = q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z;
    // The conjugate divided by the squared length is the inverse for any nonzero length: (2, 0, 0,
    // 0) has n = 4 and gives w = 0.5. Unit input skips the division.
    float k = n == 1.0f ? 1.0f : 1.0f / n;
    return quat_make(q->w * k, -q->x * k, -q->y * k, -q->z * k, out);
}

// Normalizes first, so the result always has length 1, unlike quat_inverse: (2, 0, 0, 0) gives w =
// 1 here.
c_quat* quat_unit_conjugate(const c_quat* q, c_quat* out) {
    c_quat n;
    quat_normalize(q, &n);
    return quat_make(n.w, -n.x, -n.y, -n.z, out);
}

// Treats x, y, z as axis times half angle and ignores the input w; the result has unit length up
// to rounding.
c_quat* quat_exp(const c_quat* q, c_quat* out) {
    float theta = sqrtf(q->x * q->x + q->y * q->y + q->z * q->z);
    // sin(theta) / theta tends to 1 as theta goes to 0, so 1 replaces the undefined quotient.
    float s = theta > 0.0f ? sinf(theta) / theta : 1.0f;
    return quat_make(cosf(theta), q->x * s, q->y * s, q->z * s, out);
}

c_quat* quat_ln(const c_quat* q, c_quat* out) {
    float len = sqrtf(q->x * q->x + q->y * q->y + q->z * q->z);
    float a = q->w != 0.0f ? atanf(len / q->w) : HALF_PI_F;
    return quat_make(0.0f, q->x * a, q->y * a, q->z * a, out);
}

// Logarithm of the rotation leading from a to b, as axis times half angle. From identity to
// (0.7071, 0, 0, 0.7071), len and k are both 0.7071, the arctangent is 0.7854 and the result is
// (0, 0, 0, 0.7854).
c_quat* quat_ln_diff(const c_quat* a, const c_quat* b, c_quat* out) {
    c_quat inv, d;
    quat_inverse(a, &inv);
    quat_multiply(&inv, b, &d);
    float len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    float k = quat_cosine(a, b);
    // A negative cosine makes the arctangent negative, which reverses the vector and so describes
    // the shorter way round.
    float g = k != 0.0f ? atanf(len / k) : HALF_PI_F;
    if (len != 0.0f) g /= len;
    return quat_make(0.0f, d.x * g, d.y * g, d.z * g, out);
}

// Blend weights of the spherical interpolation over the angle acos(d) with spin half-turns;
// linear weights when the two rotations are within the epsilon.
static void slerp_weights(float d, float spin, float u, float* k0, float* k1) {
    // Close to 1 or -1 the sine below would approach zero, so the linear weights take over and
    // spin has no effect. The test also keeps a d that rounding pushed past 1 away from acosf.
    if (1.0f - fabsf(d) >= QUAT_EPSILON) {
        float theta = acosf(d);
        // With spin 0, phi runs from 0 to theta, so the weights go from (1, 0) to (0, 1). With
        // spin 1 it ends at theta + pi and the weights at (0, -1), which is q1 negated and hence
        // the same rotation.
        float phi = u * (theta + spin * PI_F);
        float s = sinf(theta);
        *k0 = sinf(theta - phi) / s;
        *k1 = sinf(phi) / s;
    } else {
        *k0 = 1.0f - u;
        *k1 = u;
    }
}

// Plain weighted sum without renormalizing; unit length depends on the weights passed in.
static c_quat* quat_blend(const c_quat* q0, const c_quat* q1, float k0, float k1, c_quat* out) {
    return quat_make(k0 * q0->w + k1 * q1->w, k0 * q0->x + k1 * q1->x, k0 * q0->y + k1 * q1->y,
                     k0 * q0->z + k1 * q1->z, out);
}

// Takes the shorter arc. A quaternion and its negative are the same rotation, so for a negative
// dot product the weights are computed from its absolute value and q1's weight is negated. If q1
// is -q0, the result is q0 for every u.
c_quat* quat_slerp(const c_quat* q0, const c_quat* q1, float spin, float u, c_quat* out) {
    float d = quat_dot(q0, q1);
    float k0, k1;
    slerp_weights(fabsf(d), spin, u, &k0, &k1);
    if (d < 0.0f) k1 = -k1;
    return quat_blend(q0, q1, k0, k1, out);
}

c_quat* quat_slerp_spin(const c_quat* q0, const c_quat* q1, float spin, float u, c_quat* out) {
    float k0, k1;
    // The signed cosine is used without a flip, so a negative dot product leads along the longer
    // arc, and the signs of the keys decide the direction.
    slerp_weights(quat_dot(q0, q1), spin, u, &k0, &k1);
    return quat_blend(q0, q1, k0, k1, out);
}

// Expects a unit quaternion, since the diagonal is formed from 1 without dividing by the length.
// Every term is a product of two components, so q and -q give the same matrix. The translation is
// zero.
c_matrix* quat_to_matrix(const c_quat* q, c_matrix* out) {
    float w = q->w, x = q->x, y = q->y, z = q->z;
    c_matrix r = {{
        {1.0f - (2 * y * y + 2 * z * z), 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y, 0.0f},
        {2 * x * y + 2 * w * z, 1.0f - (2 * z * z + 2 * x * x), 2 * y * z - 2 * w * x, 0.0f},
        {2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1.0f - (2 * y * y + 2 * x * x), 0.0f},
    }};
    *out = r;
    return out;
}

void quat_print(const c_quat* q) {
    printf("w: %9.3f x: %9.3f y: %9.3f z: %9.3f\n", q->w, q->x, q->y, q->z);
}

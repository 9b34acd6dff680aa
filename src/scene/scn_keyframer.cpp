// scn_keyframer: Kochanek-Bartels track preparation and evaluation, and the update behind
// scn_animate: node pass, hierarchy pass, camera pass and the vertex transformation pass.
// Needs scn_core (records, the active scene and camera, the option flags) and scn_math.
#include "scene/scn_keyframer.h"

#include <cmath>
#include <cstddef>

#include "scene/scn_table.h"

// Defines

// Angle difference above which a rotation key counts as spinning (just under one full turn).
#define KF_FULL_TURN 6.283184307179586
// 1 / (2π), for the number of extra half-turns between two rotation keys.
#define KF_INV_TWO_PI 0.15915494309189535
#define KF_PI 3.141592653589793
// 1/180 as the float the field of view is converted with, and as a double for the roll.
#define KF_DEG_FOV 0.0055555556900799274
#define KF_DEG_ROLL 0.005555555555555555

// Types

// One step of the node pass: evaluates a node's tracks into its record.
struct node_handler {
    uint32_t type;
    void (*animate)(k_NODE* node, float frame, int flags);
};

// How a parent node moves the field of a child record in the hierarchy pass.
enum link_kind {
    LINK_TRANSFORM_POINT,  // the parent object's matrix applied to a point
    LINK_CHAIN_MATRIX,     // the parent object's matrix times the child's matrix
    LINK_ADD_POSITION,     // the parent camera's position added to a point
};

// One rule of the hierarchy pass: a parent node type, a child node type, what the parent does
// and the offset of the child record's field it does it to.
struct hierarchy_rule {
    uint32_t parent_type;
    uint32_t child_type;
    link_kind kind;
    size_t field;
};

// Functions: key search and the spline basis

// Frame of a repeating or looping track folded into the track's length.
static float wrap_frame(const t_track* track, float frame) {
    return track->flags != SCN_PLAY_ONCE ? fmodf(frame, track->frames) : frame;
}

// 6 for a negative frame, 10 for a missing or empty track, else 0.
static int check_track(const t_track* track, float frame) {
    if (frame < 0.0f) return SCN_ERR_FRAME;
    if (track == nullptr || track->keys == nullptr) return SCN_ERR_NULLPTR;
    return SCN_OK;
}

// The key whose segment holds `frame`, starting at the current key when the frame has not
// gone back past it; it becomes the current key.
static t_key* find_key(t_track* track, float frame) {
    t_key* key = track->current;
    if (key == nullptr || !(frame >= key->frame)) key = track->keys;
    while (key->next != nullptr && frame > key->next->frame) key = key->next;
    track->current = key;
    return key;
}

// True when `frame` lies inside the segment from `key` to its successor.
static bool in_segment(const t_key* key, float frame) {
    return key->next != nullptr && frame >= key->frame;
}

// Eased parameter of `frame` in the segment from `key` to its successor. Two keys on one
// frame (possible in a file) make an empty segment, reached only at that frame: it gives the
// later key (u = 1) instead of 0 / 0.
static float segment_parameter(const t_key* key, float frame) {
    const t_key* next = key->next;
    float length = next->frame - key->frame;
    float u = length != 0.0f ? (frame - key->frame) / length : 1.0f;
    return kf_ease(u, key->easefrom, next->easeto);
}

// Hermite blend of the first `count` value floats of the segment from `key` to its successor.
static void hermite(const t_key* key, float u, int count, float* out) {
    const t_key* next = key->next;
    float u2 = u * u, u3 = u2 * u;
    float h1 = 2 * u3 - 3 * u2 + 1, h2 = -2 * u3 + 3 * u2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
    for (int c = 0; c < count; c++)
        out[c] = h1 * key->val.f[c] + h2 * next->val.f[c] + h3 * key->ds[c] + h4 * next->dd[c];
}

float kf_ease(float u, float from, float to) {
    float sum = from + to;
    if (sum > 1.0f) {
        from = from / sum;
        to = to / sum;
    }
    if (sum == 0.0f) return u;
    float k = 1.0 / (2.0 - from - to);
    if (u < from) return k * u * u / from;
    // Without ease-to the ramp reaches 1 at u = 1 on its own; testing u >= 1 there would
    // divide zero by zero at the end of every segment.
    if (to > 0.0f && u >= 1.0f - to) {
        float v = 1.0f - u;
        return 1.0f - k * v * v / to;
    }
    return k * (2.0 * u - from);
}

// Spline value of `count` floats. `wrap` folds repeating tracks; `shortcut` answers the first
// key's value without a search on one-key tracks and before the first key.
static int eval_spline(t_track* track, float frame, bool wrap, bool shortcut, int count,
                       float* out) {
    int rc = check_track(track, frame);
    if (rc != SCN_OK) return rc;
    if (wrap) frame = wrap_frame(track, frame);
    const t_key* first = track->keys;
    const t_key* key = first;
    if (!shortcut || (first->next != nullptr && frame >= first->frame))
        key = find_key(track, frame);
    if (in_segment(key, frame)) {
        hermite(key, segment_parameter(key, frame), count, out);
    } else {
        for (int c = 0; c < count; c++) out[c] = key->val.f[c];
    }
    return SCN_OK;
}

int kf_eval_float(t_track* track, float frame, float* out) {
    return eval_spline(track, frame, true, true, 1, out);
}

int kf_eval_vector(t_track* track, float frame, c_vector* out) {
    float v[3];
    int rc = eval_spline(track, frame, true, true, 3, v);
    if (rc == SCN_OK) *out = {v[0], v[1], v[2]};
    return rc;
}

int kf_eval_color(t_track* track, float frame, c_vector* out) {
    float v[3];
    int rc = eval_spline(track, frame, false, false, 3, v);
    if (rc == SCN_OK) *out = {v[0], v[1], v[2]};
    return rc;
}

// Squad between `key` and its successor: two spinning slerps blended by 2u(1 − u).
static void squad(const t_key* key, float u, c_quat* out) {
    const t_key* next = key->next;
    double d = next->val.f[0] - key->val.f[0];
    double turns = d * KF_INV_TWO_PI;
    float spin = static_cast<float>(d > 0 ? floor(turns) : ceil(turns));
    c_quat s1, s2;
    quat_slerp_spin(&key->quat, &next->quat, spin, u, &s1);
    quat_slerp_spin(&key->qb, &next->qa, spin, u, &s2);
    quat_slerp_spin(&s1, &s2, 0.0f, 2.0 * u * (1 - u), out);
}

int kf_eval_rotation(t_track* track, float frame, int flags, c_quat* out) {
    int rc = check_track(track, frame);
    if (rc != SCN_OK) return rc;
    frame = wrap_frame(track, frame);
    const t_key* first = track->keys;
    bool use_slerp = (flags & KF_SLERP) != 0;
    if (!use_slerp && !(first->next != nullptr && frame >= first->frame)) {
        *out = first->quat;
        return SCN_OK;
    }
    const t_key* key = find_key(track, frame);
    if (!in_segment(key, frame)) {
        *out = key->quat;
    } else if (use_slerp) {
        quat_slerp(&key->quat, &key->next->quat, 0.0f, segment_parameter(key, frame), out);
    } else {
        squad(key, segment_parameter(key, frame), out);
    }
    return SCN_OK;
}

int kf_eval_hide(t_track* track, float frame, int32_t* out) {
    int rc = check_track(track, frame);
    if (rc != SCN_OK) return rc;
    frame = wrap_frame(track, frame);
    *out = frame < track->keys->frame ? 0 : find_key(track, frame)->val.i[0];
    return SCN_OK;
}

int kf_eval_morph(t_track* track, float frame, c_morph* out) {
    int rc = check_track(track, frame);
    if (rc != SCN_OK) return rc;
    const t_key* key = find_key(track, frame);
    if (in_segment(key, frame)) {
        *out = {key->val.i[0], key->next->val.i[0], segment_parameter(key, frame)};
    } else {
        const t_key* from = key->prev != nullptr ? key->prev : key;
        *out = {from->val.i[0], key->val.i[0], 1.0f};
    }
    return SCN_OK;
}

// Functions: track preparation

// Number of keys in the list (the list, not numkeys, is what the evaluation walks).
static int count_keys(const t_track* track) {
    int n = 0;
    for (const t_key* k = track->keys; k != nullptr; k = k->next) n++;
    return n;
}

static t_key* last_key(const t_track* track) {
    t_key* k = track->keys;
    while (k->next != nullptr) k = k->next;
    return k;
}

// Tangents of a key between neighbours with values pv, nv at frames tp, tn.
static void inner_tangents(t_key* k, const float* pv, float tp, const float* nv, float tn) {
    float h = 0.5f * (tn - tp);
    float a = (k->frame - tp) / h, b = (tn - k->frame) / h;
    float w = fabsf(k->cont);
    a = a + w - a * w;
    b = b + w - b * w;
    float m = 0.5f * (1 - k->tens) * (1 - k->cont);
    float q = 0.5f * (1 - k->tens) * (1 + k->cont);
    for (int c = 0; c < 4; c++) {
        float back = k->val.f[c] - pv[c], ahead = nv[c] - k->val.f[c];
        k->dd[c] = a * (m * (1 + k->bias) * back + q * (1 - k->bias) * ahead);
        k->ds[c] = b * (q * (1 + k->bias) * back + m * (1 - k->bias) * ahead);
    }
}

// End tangent of a track that does not loop: `end` is the first key (sign +1) or the last key
// (sign −1), `near` its neighbour and `far` the key after that; the differences are taken
// towards the inside of the track, so both ends share one formula.
static void end_tangent(const t_key* end, const t_key* near, const t_key* far, float sign,
                        float* tangent) {
    float ratio = (near->frame - end->frame) / (2.0 * (far->frame - end->frame));
    for (int c = 0; c < 4; c++) {
        float span = sign * (far->val.f[c] - end->val.f[c]);
        float step = sign * (near->val.f[c] - end->val.f[c]);
        float inner = (0.25 - ratio) * span + 0.5 * 3.0 * (step - 0.5 * span) + 0.5 * span;
        tangent[c] = (1 - end->tens) * inner;
    }
}

static void two_key_tangents(t_key* k0, t_key* k1) {
    for (int c = 0; c < 4; c++) {
        float delta = k1->val.f[c] - k0->val.f[c];
        k0->dd[c] = 0.0f;
        k0->ds[c] = delta * (1 - k0->tens);
        k1->ds[c] = 0.0f;
        k1->dd[c] = delta * (1 - k1->tens);
    }
}

int kf_prepare_spline(t_track* track) {
    if (track == nullptr || track->keys == nullptr) return SCN_ERR_NULLPTR;
    int n = count_keys(track);
    if (n < 2) return SCN_ERR_SPLINE;
    t_key* first = track->keys;
    t_key* last = last_key(track);
    if (n == 2) {
        two_key_tangents(first, last);
        return SCN_OK;
    }
    for (t_key* k = first->next; k != last; k = k->next)
        inner_tangents(k, k->prev->val.f, k->prev->frame, k->next->val.f, k->next->frame);
    if (track->flags == SCN_PLAY_LOOP) {
        const t_key* before_last = last->prev;
        const t_key* after_first = first->next;
        inner_tangents(first, before_last->val.f, before_last->frame - track->frames,
                       after_first->val.f, after_first->frame);
        inner_tangents(last, before_last->val.f, before_last->frame, after_first->val.f,
                       after_first->frame + track->frames);
    } else {
        for (int c = 0; c < 4; c++) first->dd[c] = last->ds[c] = 0.0f;
        end_tangent(first, first->next, first->next->next, 1.0f, first->ds);
        end_tangent(last, last->prev, last->prev->prev, -1.0f, last->dd);
    }
    return SCN_OK;
}

// Logarithm towards a neighbour key: the spinning form (0, axis of `axis_key`) when the
// running angles differ by more than a full turn, else the log-difference in the given order.
static void rotation_log(const t_key* k, const t_key* other, bool other_first,
                         const t_key* axis_key, c_quat* out) {
    if (fabs(static_cast<double>(other->val.f[0]) - k->val.f[0]) > KF_FULL_TURN) {
        c_quat axis = {0.0f, axis_key->val.f[1], axis_key->val.f[2], axis_key->val.f[3]};
        quat_ln(&axis, out);
        return;
    }
    c_quat r = other->quat;
    if (quat_dot(&r, &k->quat) < 0.0f) quat_unit_conjugate(&r, &r);
    if (other_first)
        quat_ln_diff(&r, &k->quat, out);
    else
        quat_ln_diff(&k->quat, &r, out);
}

// qa and qb of one rotation key from its neighbours (either may be missing, not both).
static void rotation_points(t_key* k) {
    const t_key *p = k->prev, *n = k->next;
    c_quat g1 = {0, 0, 0, 0}, g2 = g1;
    if (p != nullptr) rotation_log(k, p, true, k, &g1);
    if (n != nullptr) rotation_log(k, n, false, n, &g2);
    if (p == nullptr) g1 = g2;
    if (n == nullptr) g2 = g1;
    float fp = 1.0f, fn = 1.0f;
    if (p != nullptr && n != nullptr) {
        float h = 0.5f * (n->frame - p->frame);
        fp = (k->frame - p->frame) / h;
        fn = (n->frame - k->frame) / h;
        float w = fabsf(k->cont);
        fp = fp + w - fp * w;
        fn = fn + w - fn * w;
    }
    float tm = 0.5f * (1 - k->tens);
    float cm = 1 - k->cont, cp = 2.0 - cm;
    float bm = 1 - k->bias, bp = 2.0 - bm;
    float ksm = 1 - tm * cm * bp * fp, ksp = -tm * cp * bm * fp;
    float kdm = tm * cp * bp * fn, kdp = tm * cm * bm * fn - 1.0;
    const struct {
        float wm, wp;
        c_quat* out;
    } points[2] = {{kdm, kdp, &k->qa}, {ksm, ksp, &k->qb}};
    for (const auto& pt : points) {
        c_quat mix = {0.5f * (pt.wm * g1.w + pt.wp * g2.w), 0.5f * (pt.wm * g1.x + pt.wp * g2.x),
                      0.5f * (pt.wm * g1.y + pt.wp * g2.y), 0.5f * (pt.wm * g1.z + pt.wp * g2.z)};
        quat_exp(&mix, &mix);
        quat_multiply(&k->quat, &mix, pt.out);
    }
}

int kf_prepare_rotation(t_track* track) {
    if (track == nullptr || track->keys == nullptr) return SCN_ERR_NULLPTR;
    if (track->keys->next == nullptr) return SCN_ERR_SPLINE;
    for (t_key* k = track->keys; k != nullptr; k = k->next) rotation_points(k);
    return SCN_OK;
}

// Functions: camera

void kf_camera_update(c_camera* camera) {
    c_vector d;
    vector_combine(&camera->target, &camera->position, 1.0f, -1.0f, &d);
    float l = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l == 0.0f) l = 1.0f;
    float k = static_cast<float>(tan(camera->fov * 0.5 * KF_DEG_FOV * KF_PI));
    camera->persp_x = camera->width * 0.5f / k;
    camera->persp_y = camera->height * 0.5f / camera->aspect / k;
    float yaw = -atan2f(d.x, d.z);
    float pitch = asinf(d.y / l);
    float r = static_cast<float>(-camera->roll * KF_PI * KF_DEG_ROLL);
    float sy = sinf(yaw), cy = cosf(yaw), sp = sinf(pitch), cp = cosf(pitch);
    float sr = sinf(r), cr = cosf(r);
    c_matrix m = {{
        {sy * sp * sr + cy * cr, cp * sr, sy * cr - cy * sp * sr, 0.0f},
        {sy * sp * cr - cy * sr, cp * cr, -cy * sp * cr - sy * sr, 0.0f},
        {-sy * cp, sp, cy * cp, 0.0f},
    }};
    c_vector back = {-camera->position.x, -camera->position.y, -camera->position.z};
    matrix_translate_by(&m, &back, &camera->matrix);
}

// Functions: node pass

// Visibility from a hide track: hidden only when the track exists and gives 1.
static bool hidden_at(t_track* track, float frame) {
    int32_t value = 0;
    return kf_eval_hide(track, frame, &value) == SCN_OK && value == 1;
}

static void set_bit(int32_t* word, int32_t bit, bool on) {
    *word = on ? (*word | bit) : (*word & ~bit);
}

static void animate_camera(k_NODE* node, float frame, int) {
    c_camera* camera = static_cast<c_camera*>(node->record);
    const t_camera* tracks = static_cast<const t_camera*>(node->tracks);
    if (camera->manual != 0) return;
    kf_eval_vector(tracks->position, frame, &camera->position);
    kf_eval_float(tracks->fov, frame, &camera->fov);
    kf_eval_float(tracks->roll, frame, &camera->roll);
}

static void animate_camera_target(k_NODE* node, float frame, int) {
    c_camera* camera = static_cast<c_camera*>(node->record);
    const t_cameratgt* tracks = static_cast<const t_cameratgt*>(node->tracks);
    if (camera->manual == 0) kf_eval_vector(tracks->position, frame, &camera->target);
}

static void animate_light_common(c_light* light, t_track* position, t_track* color, t_track* hide,
                                 float frame) {
    kf_eval_vector(position, frame, &light->position);
    kf_eval_color(color, frame, &light->color);
    set_bit(&light->type, SCN_LIGHT_HIDDEN, hidden_at(hide, frame));
}

static void animate_light(k_NODE* node, float frame, int) {
    const t_light* tracks = static_cast<const t_light*>(node->tracks);
    animate_light_common(static_cast<c_light*>(node->record), tracks->position, tracks->color,
                         tracks->hide, frame);
}

static void animate_spotlight(k_NODE* node, float frame, int) {
    c_light* light = static_cast<c_light*>(node->record);
    const t_spotlight* tracks = static_cast<const t_spotlight*>(node->tracks);
    animate_light_common(light, tracks->position, tracks->color, tracks->hide, frame);
    kf_eval_float(tracks->roll, frame, &light->roll);
}

static void animate_light_target(k_NODE* node, float frame, int) {
    const t_lighttgt* tracks = static_cast<const t_lighttgt*>(node->tracks);
    kf_eval_vector(tracks->position, frame, &static_cast<c_light*>(node->record)->target);
}

// Rotation (with `translate` in column 3 when given) times the scale.
static void rotation_scale_matrix(const c_quat* rotation, const c_vector* scale,
                                  const c_vector* translate, c_matrix* out) {
    c_matrix r, s;
    quat_to_matrix(rotation, &r);
    if (translate != nullptr) {
        r.m[0][3] = translate->x;
        r.m[1][3] = translate->y;
        r.m[2][3] = translate->z;
    }
    matrix_scale(scale, &s);
    matrix_multiply(&r, &s, out);
}

// Translate, scale, rotation and the hidden bit (bit 0 of flags) of an object or a particle
// object from its track set.
template <typename Record, typename Tracks>
static void animate_placement(Record* record, const Tracks* tracks, float frame, int flags) {
    kf_eval_vector(tracks->position, frame, &record->translate);
    kf_eval_vector(tracks->scale, frame, &record->scale);
    kf_eval_rotation(tracks->rotation, frame, flags, &record->rotation);
    set_bit(&record->flags, SCN_OBJ_HIDDEN, hidden_at(tracks->hide, frame));
}

static void animate_object(k_NODE* node, float frame, int flags) {
    c_object* object = static_cast<c_object*>(node->record);
    const t_object* tracks = static_cast<const t_object*>(node->tracks);
    animate_placement(object, tracks, frame, flags);
    bool morphing = kf_eval_morph(tracks->morph, frame, &object->morph) == SCN_OK;
    set_bit(&object->flags, SCN_OBJ_MORPHING, morphing);
    rotation_scale_matrix(&object->rotation, &object->scale, &object->translate, &object->matrix);
}

static void animate_ambient(k_NODE* node, float frame, int) {
    const t_ambient* tracks = static_cast<const t_ambient*>(node->tracks);
    kf_eval_color(tracks->color, frame, &static_cast<c_ambient*>(node->record)->color);
}

static void animate_particleobj(k_NODE* node, float frame, int flags) {
    c_particleobj* emitter = static_cast<c_particleobj*>(node->record);
    const t_particleobj* tracks = static_cast<const t_particleobj*>(node->tracks);
    animate_placement(emitter, tracks, frame, flags);
    rotation_scale_matrix(&emitter->rotation, &emitter->scale, nullptr, &emitter->matrix);
    vector_combine(&emitter->origin, &emitter->translate, 1.0f, 1.0f, &emitter->world_position);
    matrix_transform(&emitter->matrix, &emitter->direction, &emitter->world_direction);
    if (emitter->instance == nullptr) return;
    if (emitter->instance_position != nullptr)
        *emitter->instance_position = emitter->world_position;
    if (emitter->instance_direction != nullptr)
        *emitter->instance_direction = emitter->world_direction;
}

static const node_handler node_handlers[] = {
    {SCN_TRACK_CAMERA, animate_camera},         {SCN_TRACK_CAMERATGT, animate_camera_target},
    {SCN_TRACK_LIGHT, animate_light},           {SCN_TRACK_SPOTLIGHT, animate_spotlight},
    {SCN_TRACK_LIGHTTGT, animate_light_target}, {SCN_TRACK_OBJECT, animate_object},
    {SCN_TRACK_AMBIENT, animate_ambient},       {SCN_TRACK_PARTICLEOBJ, animate_particleobj},
};

static void node_pass(c_scene* scene, int flags) {
    for (k_NODE* node = scene->keyframer; node != nullptr; node = node->next) {
        const node_handler* h = find_row(node_handlers, &node_handler::type, node->type);
        if (h != nullptr && node->tracks != nullptr) h->animate(node, scene->frame, flags);
    }
}

// Functions: hierarchy pass

static const hierarchy_rule hierarchy_rules[] = {
    {SCN_TRACK_OBJECT, SCN_TRACK_CAMERA, LINK_TRANSFORM_POINT, offsetof(c_camera, position)},
    {SCN_TRACK_OBJECT, SCN_TRACK_CAMERATGT, LINK_TRANSFORM_POINT, offsetof(c_camera, target)},
    {SCN_TRACK_OBJECT, SCN_TRACK_LIGHT, LINK_TRANSFORM_POINT, offsetof(c_light, position)},
    {SCN_TRACK_OBJECT, SCN_TRACK_SPOTLIGHT, LINK_TRANSFORM_POINT, offsetof(c_light, position)},
    {SCN_TRACK_OBJECT, SCN_TRACK_LIGHTTGT, LINK_TRANSFORM_POINT, offsetof(c_light, target)},
    {SCN_TRACK_OBJECT, SCN_TRACK_OBJECT, LINK_CHAIN_MATRIX, offsetof(c_object, matrix)},
    {SCN_TRACK_OBJECT, SCN_TRACK_PARTICLEOBJ, LINK_CHAIN_MATRIX, offsetof(c_particleobj, matrix)},
    // A light linked to a camera moves with the camera's position.
    {SCN_TRACK_CAMERA, SCN_TRACK_LIGHT, LINK_ADD_POSITION, offsetof(c_light, position)},
    {SCN_TRACK_CAMERA, SCN_TRACK_SPOTLIGHT, LINK_ADD_POSITION, offsetof(c_light, position)},
};

// The parent object's matrix (parents of points and matrices are objects).
static const c_matrix* parent_matrix(const k_NODE* parent) {
    return &static_cast<const c_object*>(parent->record)->matrix;
}

static void apply_link(const hierarchy_rule& rule, const k_NODE* parent, k_NODE* child) {
    char* field = static_cast<char*>(child->record) + rule.field;
    c_vector* point = reinterpret_cast<c_vector*>(field);
    switch (rule.kind) {
        case LINK_TRANSFORM_POINT:
            matrix_transform(parent_matrix(parent), point, point);
            break;
        case LINK_CHAIN_MATRIX: {
            c_matrix* m = reinterpret_cast<c_matrix*>(field);
            matrix_multiply(parent_matrix(parent), m, m);
            break;
        }
        case LINK_ADD_POSITION: {
            const c_vector* eye = &static_cast<const c_camera*>(parent->record)->position;
            vector_combine(point, eye, 1.0f, 1.0f, point);
            break;
        }
    }
}

static void hierarchy_pass(c_scene* scene) {
    for (k_NODE* node = scene->keyframer; node != nullptr; node = node->next)
        for (k_NODE* child = node->child; child != nullptr; child = child->brother)
            for (const hierarchy_rule& rule : hierarchy_rules)
                if (rule.parent_type == node->type && rule.child_type == child->type)
                    apply_link(rule, node, child);
}

static void camera_pass(c_scene* scene) {
    for (k_NODE* node = scene->keyframer; node != nullptr; node = node->next)
        if (node->type == SCN_TRACK_CAMERA) kf_camera_update(static_cast<c_camera*>(node->record));
}

// Functions: transformation pass

// The morph partner with record id `id`: an object with at least `numverts` vertices (and
// `numfaces` faces when `need_faces`), or none.
static const c_object* morph_partner(int32_t id, const c_object* object) {
    w_NODE* node = nullptr;
    scn_find_id(id, &node);
    if (node == nullptr || node->type != SCN_OBJECT) return nullptr;
    const c_object* partner = static_cast<const c_object*>(node->record);
    return partner->numverts >= object->numverts ? partner : nullptr;
}

static bool has_faces_for(const c_object* partner, const c_object* object) {
    return partner->numfaces >= object->numfaces;
}

// Vertex and face normals rotated by `n` (no morphing).
static void rotate_normals(c_object* object, const c_matrix* n) {
    for (int i = 0; i < object->numverts; i++)
        matrix_rotate(n, &object->vertices[i].norm, &object->vertices[i].pnorm);
    for (int j = 0; j < object->numfaces; j++)
        matrix_rotate(n, &object->faces[j].norm, &object->faces[j].pnorm);
}

// Normals interpolated between the morph partners, then rotated by `n`.
static void lerp_normals(c_object* object, const c_object* src, const c_object* dst, float alpha,
                         const c_matrix* n) {
    c_vector v;
    for (int i = 0; i < object->numverts; i++) {
        vector_lerp(&src->vertices[i].norm, &dst->vertices[i].norm, alpha, &v);
        matrix_rotate(n, &v, &object->vertices[i].pnorm);
    }
    for (int j = 0; j < object->numfaces; j++) {
        vector_lerp(&src->faces[j].norm, &dst->faces[j].norm, alpha, &v);
        matrix_rotate(n, &v, &object->faces[j].pnorm);
    }
}

// Normals recomputed from the transformed vertices: face normals from two edges, vertex
// normals as the normalised sum over the faces that use them.
static void recompute_normals(c_object* object) {
    c_vertex* verts = object->vertices;
    for (int i = 0; i < object->numverts; i++) verts[i].pnorm = {0.0f, 0.0f, 0.0f};
    for (int j = 0; j < object->numfaces; j++) {
        c_face* f = &object->faces[j];
        c_vector e1, e2;
        vector_combine(&verts[f->a].pvert, &verts[f->b].pvert, 1.0f, -1.0f, &e1);
        vector_combine(&verts[f->b].pvert, &verts[f->c].pvert, 1.0f, -1.0f, &e2);
        vector_cross(&e1, &e2, &f->pnorm);
        vector_normalize(&f->pnorm, &f->pnorm);
        const int32_t corners[3] = {f->a, f->b, f->c};
        for (int c = 0; c < 3; c++) {
            if (c > 0 && corners[c] == corners[0]) continue;
            if (c > 1 && corners[c] == corners[1]) continue;
            c_vector* sum = &verts[corners[c]].pnorm;
            vector_combine(sum, &f->pnorm, 1.0f, 1.0f, sum);
        }
    }
    for (int i = 0; i < object->numverts; i++) vector_normalize(&verts[i].pnorm, &verts[i].pnorm);
}

// Morphing object: vertices, box and normals between the two partners.
static void transform_morphing(c_object* object, const c_object* src, const c_object* dst,
                               const c_matrix* a, const c_matrix* n, int flags) {
    float alpha = object->morph.alpha;
    c_vector v;
    vector_lerp(&src->bbox_min, &dst->bbox_min, alpha, &v);
    matrix_transform(&object->matrix, &v, &object->world_bbox_min);
    vector_lerp(&src->bbox_max, &dst->bbox_max, alpha, &v);
    matrix_transform(&object->matrix, &v, &object->world_bbox_max);
    for (int i = 0; i < object->numverts; i++) {
        vector_lerp(&src->vertices[i].vert, &dst->vertices[i].vert, alpha, &v);
        matrix_transform(a, &v, &object->vertices[i].pvert);
    }
    if (!(flags & KF_CALCNORM)) return;
    bool faces_ok = has_faces_for(src, object) && has_faces_for(dst, object);
    if ((flags & KF_MORPHNORMLERP) && faces_ok)
        lerp_normals(object, src, dst, alpha, n);
    else if (flags & KF_MORPHNORMCALC)
        recompute_normals(object);
    else
        rotate_normals(object, n);
}

static void transform_plain(c_object* object, const c_matrix* a, const c_matrix* n, int flags) {
    matrix_transform(&object->matrix, &object->bbox_min, &object->world_bbox_min);
    matrix_transform(&object->matrix, &object->bbox_max, &object->world_bbox_max);
    for (int i = 0; i < object->numverts; i++)
        matrix_transform(a, &object->vertices[i].vert, &object->vertices[i].pvert);
    if (flags & KF_CALCNORM) rotate_normals(object, n);
}

static void transform_object(c_object* object, const c_camera* camera, int flags) {
    c_matrix a, n;
    if (camera != nullptr)
        matrix_multiply(&camera->matrix, &object->matrix, &a);
    else
        a = object->matrix;
    matrix_normal(&object->matrix, &n);
    if ((flags & KF_DOMORPH) && (object->flags & SCN_OBJ_MORPHING)) {
        const c_object* src = morph_partner(object->morph.from, object);
        const c_object* dst = morph_partner(object->morph.to, object);
        if (src != nullptr && dst != nullptr) {
            transform_morphing(object, src, dst, &a, &n, flags);
            return;
        }
    }
    transform_plain(object, &a, &n, flags);
}

static void transformation_pass(c_scene* scene, int flags) {
    c_camera* camera = nullptr;
    scn_current_camera(&camera);
    for (w_NODE* node = scene->world; node != nullptr; node = node->next)
        if (node->type == SCN_OBJECT)
            transform_object(static_cast<c_object*>(node->record), camera, flags);
}

// Functions: the entry points of scn_core

static c_scene* active_scene() {
    c_scene* scene = nullptr;
    scn_current_scene(&scene);
    return scene;
}

int scn_frame_range(float* start, float* end) {
    c_scene* scene = active_scene();
    if (scene == nullptr || scene->keyframer == nullptr) return SCN_ERR_NOTLOADED;
    if (scene->frame_end == scene->frame_start) return SCN_ERR_NOFRAMES;
    *start = scene->frame_start;
    *end = scene->frame_end;
    return SCN_OK;
}

int scn_goto_frame(float frame) {
    float start, end;
    int rc = scn_frame_range(&start, &end);
    if (rc != SCN_OK) return rc;
    if (frame < start || !(frame < end)) return SCN_ERR_FRAME;  // not a number is no frame
    active_scene()->frame = frame;
    return SCN_OK;
}

int scn_animate() {
    c_scene* scene = active_scene();
    if (scene == nullptr || scene->world == nullptr || scene->keyframer == nullptr)
        return SCN_ERR_NOTLOADED;
    int flags = scn_flags();
    node_pass(scene, flags);
    if (flags & KF_HIERARCHY) hierarchy_pass(scene);
    camera_pass(scene);
    if (flags & KF_TRANSFORM) transformation_pass(scene, flags);
    return SCN_OK;
}

// tes_writer: TES files from an in-memory description, chunk by chunk in the order the reader
// expects (vertex list before faces, face list before its index lists). Needs scn_math's types
// and scn_core's track kinds and material flags.

#include "scene/tes_writer.h"

#include <cstring>

#include "scene/scn_core.h"
#include "scene/scn_table.h"

// Types

// Chunk id of each track kind.
struct STrackChunk {
    // Compared with STesTrack::kind by write_track. A kind without a row here has no chunk id, so
    // its whole track is left out.
    int kind;
    uint16_t id;
};

// Flag chunk of each material flag bit.
struct SFlagChunk {
    uint8_t flag;
    // The chunk written for this bit has no payload; its presence alone carries the flag.
    uint16_t id;
};

// A material fraction and the container chunk that holds it as a percentage.
struct SPercentChunk {
    uint16_t id;
    // A pointer to member, so write_material can walk all the percentages in one loop and read
    // each as material.*percent.field.
    float STesMaterial::*field;
};

// Globals

static const STrackChunk g_track_chunks[] = {
    {KEY_POS, 0xB020},  {KEY_ROT, 0xB021},   {KEY_SCALE, 0xB022}, {KEY_FOV, 0xB023},
    {KEY_ROLL, 0xB024}, {KEY_COLOR, 0xB025}, {KEY_MORPH, 0xB026}, {KEY_HIDE, 0xB029},
};

static const SFlagChunk g_flag_chunks[] = {
    {SCN_MAT_TWOSIDED, 0xA081}, {SCN_MAT_ADDITIVE, 0xA083}, {SCN_MAT_WIREFRAME, 0xA085},
    {SCN_MAT_SOFT, 0xA08C},     {SCN_MAT_FACEMAP, 0xA088},  {SCN_MAT_FALLOFF_IN, 0xA08A},
};

static const SPercentChunk g_percent_chunks[] = {
    {0xA040, &STesMaterial::shininess},     {0xA041, &STesMaterial::shin_strength},
    {0xA050, &STesMaterial::transparency},  {0xA052, &STesMaterial::trans_falloff},
    {0xA053, &STesMaterial::refl_blur},     {0xA084, &STesMaterial::self_illum},
};

// Functions

void STesBytes::u8(uint8_t v) { data.push_back(v); }

// Shifts put the low byte first whatever the host's byte order: 0xB020 is stored as 20 B0.
void STesBytes::u16(uint16_t v) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
}

void STesBytes::u32(uint32_t v) {
    for (int i = 0; i < 4; i++) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern with memcpy, which avoids reading a float through an integer pointer.
// 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void STesBytes::f32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof(bits));
    u32(bits);
}

void STesBytes::vec(const c_vector& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
}

// (1, 2, 3) is stored as 1, 3, 2. The exchange is its own inverse, so a reader undoes it by
// exchanging again.
void STesBytes::swapped(const c_vector& v) {
    f32(v.x);
    f32(v.z);
    f32(v.y);
}

void STesBytes::str(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
}

void STesBytes::raw(const std::vector<uint8_t>& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
}

// Returns an offset and not a pointer, because the vector may move its storage while the chunk's
// contents are appended.
size_t STesBytes::begin_chunk(uint16_t id) {
    size_t offset = data.size();
    u16(id);
    u32(0);
    return offset;
}

// The length includes the six header bytes (two of id, four of length), so an empty chunk has
// length 6. The offset must come from begin_chunk on the same object, since bytes 2 to 5 after it
// are overwritten.
void STesBytes::end_chunk(size_t offset) {
    uint32_t length = static_cast<uint32_t>(data.size() - offset);
    for (int i = 0; i < 4; i++) data[offset + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// The chunk `id` around what `body` writes.
template <typename Body>
static void chunk(STesBytes& out, uint16_t id, Body body) {
    // Because nested calls finish inside body, the inner chunks already have their final size when
    // the outer length is patched.
    size_t offset = out.begin_chunk(id);
    body();
    out.end_chunk(offset);
}

static void write_colour(STesBytes& out, uint16_t container, const c_vector& colour) {
    // The three floats make an inner chunk of 6 + 12 = 18 bytes and a container of 24.
    chunk(out, container, [&] { chunk(out, 0x0010, [&] { out.vec(colour); }); });
}

// A fraction as a float percentage inside its container.
static void write_percent(STesBytes& out, uint16_t container, float fraction) {
    // 0.25 is stored as 25.0. The inner chunk is 10 bytes long and the container 16.
    chunk(out, container, [&] { chunk(out, 0x0031, [&] { out.f32(fraction * 100.0f); }); });
}

static void write_float_chunk(STesBytes& out, uint16_t id, float value) {
    chunk(out, id, [&] { out.f32(value); });
}

static void write_map(STesBytes& out, uint16_t container, const STesMap& map) {
    // Without a file name not even the container is written, so the map's other values are dropped
    // with it.
    if (map.file.empty()) return;
    chunk(out, container, [&] {
        chunk(out, 0x0031, [&] { out.f32(map.amount * 100.0f); });
        chunk(out, 0xA300, [&] { out.str(map.file); });
        chunk(out, 0xA351, [&] { out.u16(map.tiling); });
        write_float_chunk(out, 0xA354, map.u_scale);
        write_float_chunk(out, 0xA356, map.v_scale);
        write_float_chunk(out, 0xA358, map.u_offset);
        write_float_chunk(out, 0xA35A, map.v_offset);
        write_float_chunk(out, 0xA35C, map.angle);
        // This return leaves only the lambda; chunk still goes on to patch the container's length.
        if (!map.matrix) return;
        chunk(out, 0xA35E, [&] {
            for (int r = 0; r < 3; r++) {
                for (int k = 0; k < 3; k++) out.f32(map.matrix->m[r][k]);
            }
            // The translation follows the nine linear floats instead of ending each row, so the
            // file order differs from the memory order of c_matrix.
            for (int r = 0; r < 3; r++) out.f32(map.matrix->m[r][3]);
        });
    });
}

static void write_material(STesBytes& out, const STesMaterial& material) {
    chunk(out, 0xAFFF, [&] {
        chunk(out, 0xA000, [&] { out.str(material.name); });
        write_colour(out, 0xA010, material.ambient);
        write_colour(out, 0xA020, material.diffuse);
        write_colour(out, 0xA030, material.specular);
        for (const SPercentChunk& percent : g_percent_chunks) {
            write_percent(out, percent.id, material.*percent.field);
        }
        chunk(out, 0xA100, [&] { out.u32(material.shading); });
        for (const SFlagChunk& flag : g_flag_chunks) {
            // The empty body gives a chunk of just the six header bytes.
            if (material.flags & flag.flag) chunk(out, flag.id, [] {});
        }
        // The two values share one chunk, so a single non-zero value causes both to be written.
        if (material.offset_factor != 0.0f || material.offset_units != 0.0f) {
            chunk(out, 0xA090, [&] {
                out.f32(material.offset_factor);
                out.f32(material.offset_units);
            });
        }
        write_map(out, 0xA200, material.texture);
        write_map(out, 0xA230, material.bump);
        write_map(out, 0xA220, material.reflection);
        // Appended before the lambda ends, so the material chunk's length covers these bytes. They
        // must already be complete chunks with their own headers.
        out.raw(material.extra);
    });
}

static void write_vector_list(STesBytes& out, uint16_t id, const std::vector<c_vector>& list,
                              bool swap) {
    chunk(out, id, [&] {
        // The count has 16 bits while the loop writes each element, so a list must hold at most
        // 65535 entries to agree with its count.
        out.u16(static_cast<uint16_t>(list.size()));
        for (const c_vector& v : list) {
            if (swap) {
                out.swapped(v);
            } else {
                out.vec(v);
            }
        }
    });
}

static void write_index_list(STesBytes& out, uint16_t id,
                             const std::vector<std::vector<uint16_t>>& list) {
    chunk(out, id, [&] {
        out.u16(static_cast<uint16_t>(list.size()));
        for (const std::vector<uint16_t>& triple : list) {
            // Each entry takes exactly six bytes: missing indices become 0 and extra ones are
            // dropped, so {5, 9} is written as 5, 9, 0.
            for (size_t k = 0; k < 3; k++) out.u16(k < triple.size() ? triple[k] : 0);
        }
    });
}

static void write_faces(STesBytes& out, const STesMesh& mesh) {
    chunk(out, 0x4120, [&] {
        out.u16(static_cast<uint16_t>(mesh.faces.size()));
        for (const STesFace& face : mesh.faces) {
            out.u16(face.a);
            out.u16(face.b);
            out.u16(face.c);
            out.u16(face.flags);
        }
        // The material groups are nested in the face list chunk, right after the face records.
        // With two faces the first group starts 6 + 2 + 2 * 8 = 24 bytes into the chunk.
        for (const STesFaceMaterial& material : mesh.materials) {
            chunk(out, 0x4130, [&] {
                out.str(material.material);
                out.u16(static_cast<uint16_t>(material.faces.size()));
                for (uint16_t face : material.faces) out.u16(face);
            });
        }
    });
}

// An object block named `name` around the chunk `id` with what `body` writes.
template <typename Body>
static void write_object_block(STesBytes& out, const std::string& name, uint16_t id, Body body) {
    chunk(out, 0x4000, [&] {
        // The name is a bare string directly after the block's header; the inner chunk starts
        // after its terminating zero.
        out.str(name);
        chunk(out, id, body);
    });
}

static void write_mesh(STesBytes& out, const STesMesh& mesh) {
    write_object_block(out, mesh.name, 0x4100, [&] {
        write_vector_list(out, 0x4110, mesh.vertices, true);
        // Only positions have their axes exchanged; texture coordinates and colours go out as
        // given. A list that is set but empty still writes its chunk with count 0, while an unset
        // one writes nothing.
        if (mesh.uvw) write_vector_list(out, 0x4142, *mesh.uvw, false);
        if (mesh.cpv) write_vector_list(out, 0x4144, *mesh.cpv, false);
        write_faces(out, mesh);
        if (mesh.face_uvw) write_index_list(out, 0x4122, *mesh.face_uvw);
        if (mesh.face_cpv) write_index_list(out, 0x4124, *mesh.face_cpv);
        if (mesh.mesh_matrix) {
            chunk(out, 0x4160, [&] {
                for (size_t i = 0; i < 12; i++) {
                    // Twelve floats are written whatever the vector's size, padded with 0 or cut.
                    // No axes are exchanged, as the description already holds the file layout.
                    out.f32(i < mesh.mesh_matrix->size() ? (*mesh.mesh_matrix)[i] : 0.0f);
                }
            });
        }
        out.raw(mesh.extra);
    });
}

static void write_light(STesBytes& out, const STesLight& light) {
    write_object_block(out, light.name, 0x4600, [&] {
        out.swapped(light.position);
        // This colour chunk stands directly in the light chunk, without the container that
        // write_colour adds.
        chunk(out, 0x0010, [&] { out.vec(light.color); });
        if (light.spot) {
            chunk(out, 0x4610, [&] {
                out.swapped(light.spot->target);
                out.f32(light.spot->hotspot);
                out.f32(light.spot->falloff);
            });
        }
        write_float_chunk(out, 0x4659, light.inner_range);
        write_float_chunk(out, 0x465A, light.outer_range);
    });
}

static void write_camera(STesBytes& out, const STesCamera& camera) {
    // The payload is eight floats, 32 bytes, with no nested chunks, so the order of these four
    // calls is the format.
    write_object_block(out, camera.name, 0x4700, [&] {
        out.swapped(camera.position);
        out.swapped(camera.target);
        out.f32(camera.roll);
        out.f32(camera.lens);
    });
}

static void write_emitter(STesBytes& out, const STesEmitter& emitter) {
    write_object_block(out, emitter.name, 0x4800, [&] {
        out.swapped(emitter.direction);
        for (size_t i = 0; i < 32; i++) {
            // The name field has a fixed width of 32 bytes. Shorter names are padded with zeros,
            // longer ones are cut, and a name of exactly 32 bytes has no terminating zero.
            out.u8(i < emitter.system_name.size() ? static_cast<uint8_t>(emitter.system_name[i])
                                                  : 0);
        }
        out.u16(emitter.delay);
        for (uint32_t param : emitter.params) out.u32(param);
        for (uint8_t byte : emitter.rgba) out.u8(byte);
    });
}

static void write_key_value(STesBytes& out, int kind, const STesKey& key) {
    switch (kind) {
        case KEY_POS:
        case KEY_SCALE:
        case KEY_COLOR:
            // Colours take the same path as positions, so their second and third components are
            // exchanged too: (0.1, 0.2, 0.3) is stored as 0.1, 0.3, 0.2.
            out.swapped(c_vector{key.value[0], key.value[1], key.value[2]});
            break;
        case KEY_ROT:
            // The angle comes first and is untouched; only the axis has y and z exchanged.
            out.f32(key.value[0]);
            out.swapped(c_vector{key.value[1], key.value[2], key.value[3]});
            break;
        case KEY_MORPH:
            out.str(key.object);
            break;
        default:  // field of view, roll, hide
            out.f32(key.value[0]);
            break;
    }
}

static void write_key(STesBytes& out, int kind, const STesKey& key) {
    out.u32(static_cast<uint32_t>(key.frame));
    // The order of this array fixes both the bit number of each parameter and the order of the
    // floats after the mask.
    const float parameters[5] = {key.tens, key.cont, key.bias, key.easeto, key.easefrom};
    uint16_t spline = 0;
    for (int bit = 0; bit < 5; bit++) {
        // Only non-zero parameters are stored. Tension 0.5 and bias -1 set bits 0 and 2, so the
        // mask is 5 and two floats follow it.
        if (parameters[bit] != 0.0f) spline = static_cast<uint16_t>(spline | (1 << bit));
    }
    out.u16(spline);
    for (int bit = 0; bit < 5; bit++) {
        if (spline & (1 << bit)) out.f32(parameters[bit]);
    }
    write_key_value(out, kind, key);
}

static void write_track(STesBytes& out, const STesTrack& track) {
    const STrackChunk* kind = find_row(g_track_chunks, &STrackChunk::kind, track.kind);
    // Returning before the chunk begins leaves no empty chunk behind for an unknown kind.
    if (!kind) return;
    chunk(out, kind->id, [&] {
        out.u16(track.flags);
        // Eight zero bytes separate the flags from the key count, so the keys start 14 bytes into
        // the payload.
        for (int i = 0; i < 8; i++) out.u8(0);
        out.u32(static_cast<uint32_t>(track.keys.size()));
        // Keys are written in list order without sorting, so the caller must supply them in the
        // order the file should have.
        for (const STesKey& key : track.keys) write_key(out, track.kind, key);
    });
}

static void write_node(STesBytes& out, const STesNode& node) {
    chunk(out, node.tag, [&] {
        if (node.node_id) chunk(out, 0xB030, [&] { out.u16(*node.node_id); });
        chunk(out, 0xB010, [&] {
            out.str(node.name);
            out.u16(node.flags1);
            out.u16(node.flags2);
            // The cast turns the parent value -1 into 0xFFFF.
            out.u16(static_cast<uint16_t>(node.parent));
        });
        if (node.instance) chunk(out, 0xB011, [&] { out.str(*node.instance); });
        if (node.pivot) chunk(out, 0xB013, [&] { out.swapped(*node.pivot); });
        for (const STesTrack& track : node.tracks) write_track(out, track);
        out.raw(node.extra);
    });
}

static void write_keyframer(STesBytes& out, const STesScene& scene) {
    chunk(out, 0xB000, [&] {
        chunk(out, 0xB008, [&] {
            out.u32(scene.frame_start);
            out.u32(scene.frame_end);
        });
        for (const STesNode& node : scene.nodes) write_node(out, node);
    });
}

static void write_mesh_data(STesBytes& out, const STesScene& scene) {
    chunk(out, 0x3D3D, [&] {
        // The offset is the sum of the main header (6), the version chunk (10), the header of this
        // section (6) and this chunk's own header (6). Anything written earlier, or a change in
        // size there, would move the value.
        chunk(out, 0x3D3E, [&] { out.u32(scene.version); });  // its value sits at file offset 28
        for (const STesMaterial& material : scene.materials) write_material(out, material);
        if (scene.ambient) write_colour(out, 0x2100, *scene.ambient);
        for (const STesMesh& mesh : scene.meshes) write_mesh(out, mesh);
        for (const STesLight& light : scene.lights) write_light(out, light);
        for (const STesCamera& camera : scene.cameras) write_camera(out, camera);
        for (const STesEmitter& emitter : scene.emitters) write_emitter(out, emitter);
    });
}

std::vector<uint8_t> tes_write(const STesScene& scene) {
    STesBytes out;
    chunk(out, 0x4D4D, [&] {
        chunk(out, 0x0002, [&] { out.u32(3); });
        write_mesh_data(out, scene);
        if (scene.keyframer) write_keyframer(out, scene);
    });
    return out.data;
}

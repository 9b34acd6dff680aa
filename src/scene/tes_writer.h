// tes_writer: writes TES scene files from an in-memory description, for the data build and the
// tests. The description uses the scene library's axes (y up) and units: the writer exchanges
// y and z where the reader exchanges them back, so a written file loads into the described
// scene. Percentages are fractions 0..1; angles of rotation keys are radians, camera roll and
// light angles degrees. Also offers the chunk primitives, for files that no description gives
// (unknown or malformed chunks in tests). Needs scn_math's types and scn_core's constants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/scn_math.h"

// Types

// Chunk primitives: little-endian values appended to a byte vector, and chunks whose length is
// patched when they end.
struct STesBytes {
    std::vector<uint8_t> data;

    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f32(float v);
    void vec(const c_vector& v);       // three floats as given
    void swapped(const c_vector& v);   // library axes to file axes (x, z, y)
    void str(const std::string& s);    // bytes and the terminating zero
    void raw(const std::vector<uint8_t>& bytes);
    // Starts a chunk (id and a length placeholder); returns its offset for end_chunk.
    size_t begin_chunk(uint16_t id);
    // Sets the length of the chunk started at `offset` to reach the current end.
    void end_chunk(size_t offset);
};

struct STesMap {
    std::string file;  // no map is written when empty
    uint16_t tiling = 0;
    float amount = 1.0f;
    float u_scale = 1.0f, v_scale = 1.0f;
    float u_offset = 0.0f, v_offset = 0.0f;
    float angle = 0.0f;
    // Texture matrix rows 0..2 with the translation in column 3; written when set.
    std::optional<c_matrix> matrix;
};

struct STesMaterial {
    std::string name;
    c_vector ambient = {0, 0, 0}, diffuse = {0, 0, 0}, specular = {0, 0, 0};
    uint32_t shading = 0x100;
    uint8_t flags = 0;  // SCN_MAT_* bits, each written as its flag chunk
    float shininess = 0, shin_strength = 0, transparency = 0, trans_falloff = 0, refl_blur = 0,
          self_illum = 0;
    float offset_factor = 0, offset_units = 0;  // polygon offset, written when either is non-zero
    STesMap texture, bump, reflection;
    std::vector<uint8_t> extra;  // raw chunks appended inside the material chunk
};

struct STesFace {
    uint16_t a, b, c;
    uint16_t flags = 7;
};

struct STesFaceMaterial {
    std::string material;
    std::vector<uint16_t> faces;
};

struct STesMesh {
    std::string name;
    std::vector<c_vector> vertices;
    std::optional<std::vector<c_vector>> uvw;  // three components, written as given
    std::optional<std::vector<c_vector>> cpv;  // red, green, blue
    std::vector<STesFace> faces;
    std::optional<std::vector<std::vector<uint16_t>>> face_uvw;  // three indices per face
    std::optional<std::vector<std::vector<uint16_t>>> face_cpv;
    std::vector<STesFaceMaterial> materials;
    // Mesh matrix in file layout: nine floats row by row, then the origin (three floats).
    std::optional<std::vector<float>> mesh_matrix;
    std::vector<uint8_t> extra;  // raw chunks appended inside the triangle mesh chunk
};

struct STesCamera {
    std::string name;
    c_vector position = {0, 0, 0}, target = {0, 0, 1};
    float roll = 0;
    float lens = 50;  // millimetres; the reader turns it into the field of view
};

struct STesSpot {
    c_vector target = {0, 0, 0};
    float hotspot = 0, falloff = 0;
};

struct STesLight {
    std::string name;
    c_vector position = {0, 0, 0};
    c_vector color = {1, 1, 1};
    std::optional<STesSpot> spot;
    float inner_range = 0, outer_range = 0;
};

struct STesEmitter {
    std::string name;
    c_vector direction = {0, 0, 0};
    std::string system_name;  // at most 32 bytes
    uint16_t delay = 0;
    uint32_t params[4] = {0, 0, 0, 0};
    uint8_t rgba[4] = {0, 0, 0, 0};
};

struct STesKey {
    int32_t frame = 0;
    float tens = 0, cont = 0, bias = 0, easeto = 0, easefrom = 0;
    // Position, scale, colour: x, y, z. Field of view, roll, hide: value[0]. Rotation: the angle
    // turned since the previous key (radians) and the axis x, y, z.
    float value[4] = {0, 0, 0, 0};
    std::string object;  // morph keys: the target object's name
};

struct STesTrack {
    int kind = 1;        // KEY_* of scn_core.h
    uint16_t flags = 0;  // file flags: 0 once, 2 repeat, 3 loop
    std::vector<STesKey> keys;
};

struct STesNode {
    uint16_t tag = 0xB002;  // node tag chunk: 0xB001 ambient ... 0xB007 spotlight, 0xB00B emitter
    std::optional<uint16_t> node_id;  // node id chunk before the header
    std::string name;                 // record name, "$$$DUMMY" or "$AMBIENT$"
    uint16_t flags1 = 0, flags2 = 0;
    int16_t parent = -1;              // node id of the parent node, -1 none
    std::optional<std::string> instance;
    std::optional<c_vector> pivot;
    std::vector<STesTrack> tracks;
    std::vector<uint8_t> extra;  // raw chunks appended inside the node tag chunk
};

struct STesScene {
    uint8_t version = 3;  // mesh version; its low byte lands at file offset 28
    std::vector<STesMaterial> materials;
    std::optional<c_vector> ambient;
    std::vector<STesMesh> meshes;
    std::vector<STesLight> lights;
    std::vector<STesCamera> cameras;
    std::vector<STesEmitter> emitters;
    bool keyframer = true;  // writes the keyframer section
    uint32_t frame_start = 0, frame_end = 100;
    std::vector<STesNode> nodes;
};

// Functions

// The TES file of `scene`: the main chunk with the version chunks, the mesh data (materials,
// ambient, then one object block per mesh, light, camera and emitter, in that order) and the
// keyframer section. Records get ids in that order when read.
std::vector<uint8_t> tes_write(const STesScene& scene);

// hrtem: TEM morph data. A TEM file, named after the scene file with the extension "TEM",
// stores per-frame vertex positions of named mesh objects: key vertex sets, and for every frame
// either one set or an interpolation between two key frames. Loaded after the scene's motion,
// applied once per frame before scn_animate (so the transformation step sees the positions),
// released with the scene. Independent of the morph tracks of the keyframer.
// Needs scn_core (records, scn_find_name on the active scene), archive/binfile (sbinfile and
// binfilecache), the log and the allocator.
#pragma once

#include <cstdint>

#include "scene/scn_core.h"

class binfile;

// Types

// One frame of one morphed object. A new frame is all zero.
struct TEM_objectframe {
    int32_t frame;
    int16_t has_data;      // zero: the frame leaves the object unchanged
    int16_t interpolated;  // non-zero: blend between the key frames prev_key and next_key
    int32_t prev_key;
    int32_t next_key;
    c_vector* verts;  // the frame's set inside TEM_object::vertices, none unless it stores one
};

struct TEM_object {
    c_object* object;  // the object it moves
    int32_t numverts;
    int32_t numsets;
    c_vector* vertices;       // numverts × numsets positions
    TEM_objectframe* frames;  // last_frame − first_frame + 1 entries
};

struct TEM_scene {
    int32_t first_frame;
    int32_t last_frame;
    int32_t count;
    TEM_object* objects;  // count entries, none when count is below 1
};

// Functions

// Reads the TEM file belonging to the scene file `tes_name` (its extension replaced by "TEM")
// into scene->tem through a 65536-byte cache. `scene` must be the active scene. True on
// success; false when the file does not open or fails to read as tem_read says.
bool tem_load(const char* tes_name, c_scene* scene);

// Reads TEM data from `file` at its position into scene->tem. False, with nothing allocated
// and no message, for a short header or a wrong magic; false with a logged message and
// nothing allocated for a negative count or counts the file is too short to hold; false, with
// scene->tem freed and cleared and a message logged, for a short read, a name that names no
// record or a record that is no object, an object with fewer vertices than the entry moves,
// more stored sets than announced, or an interpolated frame whose key frames are out of range,
// equal, or store no positions.
bool tem_read(binfile* file, c_scene* scene);

// Writes the positions of frame record `index` (0 for the first frame) into every morphed
// object's vertices. Indices outside the stored frames and a scene without TEM data change
// nothing; frames without data leave the vertices as they are.
void tem_update(c_scene* scene, int index);

// Frees scene->tem, if any, and clears it.
void tem_release(c_scene* scene);

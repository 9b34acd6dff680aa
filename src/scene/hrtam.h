// hrtam: TAM animated materials. A TAM file, named after the scene file with the extension
// "TAM", holds for named materials one record per frame with a diffuse colour, a transparency
// and a texture matrix, each with a valid flag. The data is loaded after the scene's motion,
// applied once per frame before scn_animate and released with the scene.
// Needs scn_core (records, scn_find_name on the active scene), archive/binfile (sbinfile), the
// engine options (CFG_LGH_USEAMBIENT, CFG_MAT_USETRANSPARENCY, CFG_GLB_USEOPENGL) and the log.
// Colour tables and the ambient colour come from the scene preparation through TAM_services.
#pragma once

#include <cstdint>

#include "scene/scn_core.h"

class binfile;

// Types

// One frame of one animated material. A new frame is all zero with an identity matrix.
struct TAM_materialframe {
    int32_t frame;
    c_vector diffuse;
    int32_t diffuse_valid;
    float transparency;
    int32_t transparency_valid;
    c_matrix matrix;  // texture matrix: linear part transposed from the file, translation kept
    int32_t matrix_valid;
};

struct TAM_material {
    c_material* material;       // the material it animates
    TAM_materialframe* frames;  // last_frame − first_frame + 1 entries
};

struct TAM_scene {
    int32_t first_frame;
    int32_t last_frame;
    int32_t count;
    TAM_material* materials;  // count entries, none when count is 0
};

// What the TAM data needs from the scene preparation. Every member may be none: no ambient
// colour counts as (1, 1, 1), a missing table builder leaves the shade table beyond entry 0.
struct TAM_services {
    const c_vector* ambient;  // the scene ambient colour, read at load with CFG_LGH_USEAMBIENT
    void (*build_flat_table)(uint32_t table[64], const c_vector* diffuse);   // shading 0x103
    void (*build_scheme_table)(uint32_t table[64], const c_vector* colour);  // 0x104 to 0x106
};

// Functions

// Installs the services used by later loads and updates (copied); none removes them.
void tam_set_services(const TAM_services* services);

// Reads the TAM file belonging to the scene file `tes_name` (its extension replaced by "TAM")
// into scene->tam. `scene` must be the active scene. Returns true on success; false when the
// file does not open or fails to read as tam_read says.
bool tam_load(const char* tes_name, c_scene* scene);

// Reads TAM data from `file` at its position into scene->tam. False, with nothing allocated
// and no message, for a short header or a wrong magic; false with the read-error message logged
// and nothing allocated for a negative count, or materials with an empty or reversed frame
// range, or counts the file is too short to hold; false, with scene->tam freed and cleared and
// the messages logged, for a short read, a name that names no record or a record that is no
// material. Sets bit 0 of flags2 of every animated material.
bool tam_read(binfile* file, c_scene* scene);

// Applies frame record `index` (0 for the first frame) of every animated material: diffuse
// colour and shade table, transparency and blend kind (with CFG_MAT_USETRANSPARENCY), texture
// matrix. Indices outside the stored frames and a scene without TAM data change nothing.
void tam_update(c_scene* scene, int index);

// Frees scene->tam, if any, and clears it.
void tam_release(c_scene* scene);

// The name of a scene's companion file: `tes_name` with the extension of its last path
// component (from the last dot on) replaced by "." and `extension`, or with that appended when
// it has none. False when the result and its terminator do not fit in `capacity` bytes.
bool scene_companion_name(const char* tes_name, const char* extension, char* out, int capacity);

// Fuzz target for the TAM and TEM readers: the first input byte picks the reader (even: TAM,
// odd: TEM), the rest is the file. A small scene with the names "Ice" (material), "Flag" and
// "Rock" (meshes) is built once; every loaded file is applied at each stored frame and at a few
// indices outside them, then released. Nothing may crash or read outside a buffer.
#include <cstdint>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "scene/hrtam.h"
#include "scene/hrtem.h"
#include "scene/scn_core.h"

// Defines

// Frames applied per input at most, to keep each run short.
#define MAX_FRAMES_APPLIED 512

// Functions

static c_object* add_mesh(const char* name, int32_t id, int32_t numverts) {
    c_object* o = static_cast<c_object*>(DIAG_CALLOC(1, sizeof(c_object), "c_object"));
    o->name = scn_strcopy(name);
    o->id = id;
    o->parent = -1;
    o->numverts = numverts;
    o->vertices = static_cast<c_vertex*>(DIAG_CALLOC(numverts, sizeof(c_vertex), "vertlist"));
    scn_add_world(SCN_OBJECT, o);
    return o;
}

static c_scene* fuzz_scene() {
    static c_scene* scene = nullptr;
    if (scene) return scene;
    scn_startup(0);
    scn_new_scene(&scene);
    scn_use_scene(scene);
    c_material* m = static_cast<c_material*>(DIAG_CALLOC(1, sizeof(c_material), "c_material"));
    m->name = scn_strcopy("Ice");
    m->id = 1;
    m->shading = 0x103;
    scn_add_world(SCN_MATERIAL, m);
    add_mesh("Flag", 2, 4);
    add_mesh("Rock", 3, 2);
    return scene;
}

static void apply_frames(c_scene* scene, int32_t first, int32_t last, bool tam) {
    int64_t frames = static_cast<int64_t>(last) - first + 1;
    if (frames > MAX_FRAMES_APPLIED) frames = MAX_FRAMES_APPLIED;
    for (int index = -1; index <= frames; index++) {
        if (tam)
            tam_update(scene, index);
        else
            tem_update(scene, index);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > INT32_MAX) return 0;
    c_scene* scene = fuzz_scene();
    bool tam = (data[0] & 1) == 0;
    mbinfile file;
    file.OpenMemory(const_cast<uint8_t*>(data + 1), static_cast<int32_t>(size - 1), 0);
    if (tam && tam_read(&file, scene)) {
        apply_frames(scene, scene->tam->first_frame, scene->tam->last_frame, true);
        tam_release(scene);
    } else if (!tam && tem_read(&file, scene)) {
        apply_frames(scene, scene->tem->first_frame, scene->tem->last_frame, false);
        tem_release(scene);
    }
    return 0;
}

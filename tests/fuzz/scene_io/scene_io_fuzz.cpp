// scene_io_fuzz: feeds arbitrary bytes to the TES world and motion readers and, when both
// load, animates the scene at its first and a middle frame with every option that reads the
// loaded data (hierarchy, normals, morphing, transformation).
// Needs the scene library and the archive's memory file.

#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "scene/scn_core.h"

// Defines

#define ALL_FLAGS \
    (KF_HIERARCHY | KF_CALCNORM | KF_DOMORPH | KF_TRANSFORM | KF_MORPHNORMLERP)

// Functions

static void animate_at(float frame) {
    if (scn_goto_frame(frame) == SCN_OK) scn_animate();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    scn_startup(ALL_FLAGS | ((size & 1) ? KF_SLERP : 0));
    c_scene* scene = nullptr;
    scn_new_scene(&scene);
    mbinfile file;
    file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    if (scn_read_world(&file, scene, SCN_FILE_TES) == SCN_OK &&
        scn_read_motion(&file, scene, SCN_FILE_TES) == SCN_OK) {
        scn_use_scene(scene);
        animate_at(scene->frame_start);
        animate_at(0.5f * (scene->frame_start + scene->frame_end));
    }
    scn_release_motion(scene);
    scn_release_world(scene);
    scn_shutdown();
    DIAG_FREE(scene);
    return 0;
}

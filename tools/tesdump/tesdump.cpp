// tesdump: prints a TES scene as the scene library loads it, for anyone who builds scenes for
// the disk. Loads world and motion with the flags KF_HIERARCHY and KF_TRANSFORM, optionally
// animates one frame, and prints frame range, objects, cameras, lights, materials, particle
// emitters and the ambient light, as text or (--json) as one JSON object, in the library's axes.
// FILE is a path, or ARCHIVE:NAME for a member of a CFL archive.
// Exit codes: 0 printed, 1 the file cannot be opened or does not load ("error: " and the
// reason on standard error), 2 bad usage. Needs the scene and archive libraries.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "archive/binfile.h"
#include "archive/cfl.h"
#include "archive/cflfile.h"
#include "base/diagalloc.h"
#include "scene/scn_core.h"

// Defines

#define EXIT_OK 0
#define EXIT_FAILED 1
#define EXIT_USAGE 2
#define DISK_CACHE_SIZE 65536
// A field table and its length, for a list entry.
#define FIELDS(table) table, sizeof(table) / sizeof((table)[0])

// Types

struct SOptions {
    bool json = false;
    bool has_frame = false;
    float frame = 0.0f;
    const char* file = nullptr;
};

// Where the scene bytes come from: a disk file behind a cache, or an archive member.
struct SSource {
    sbinfile disk;
    binfilecache cache;
    CFLFile member;
    binfile* file = nullptr;
};

// Writes one kind of output: text lines or JSON members.
struct SPrinter {
    bool json;
    bool first_in_list = true;
    bool first_field = true;
};

// How one record field is printed.
enum EFieldKind {
    FIELD_STRING,  // char*, none printed as null
    FIELD_CHARS,   // a terminated char array inside the record
    FIELD_INT32,
    FIELD_UINT32,
    FIELD_UINT8,
    FIELD_FLOAT,
    FIELD_VECTOR,
    FIELD_MATRIX,
};

// One printed field: its key, its kind and its place in the record.
struct SField {
    const char* key;
    EFieldKind kind;
    size_t offset;
};

// One list of the output: the world records of one type with the fields printed for each.
struct SRecordList {
    uint32_t type;
    const char* list;    // the JSON member
    const char* record;  // the first word of a text line
    const SField* fields;
    size_t count;
};

// Globals

static const char g_usage[] =
    "usage: tesdump [--json] [--frame F] FILE\n"
    "FILE is a TES file, or ARCHIVE:NAME for a member of a CFL archive.\n"
    "Prints the scene after loading (or at frame F) in the scene library's axes.\n";

static const SField g_object_fields[] = {
    {"name", FIELD_STRING, offsetof(c_object, name)},
    {"id", FIELD_INT32, offsetof(c_object, id)},
    {"parent", FIELD_INT32, offsetof(c_object, parent)},
    {"flags", FIELD_INT32, offsetof(c_object, flags)},
    {"numverts", FIELD_INT32, offsetof(c_object, numverts)},
    {"numfaces", FIELD_INT32, offsetof(c_object, numfaces)},
    {"numuvw", FIELD_INT32, offsetof(c_object, numuvw)},
    {"numcpv", FIELD_INT32, offsetof(c_object, numcpv)},
    {"bbox_min", FIELD_VECTOR, offsetof(c_object, bbox_min)},
    {"bbox_max", FIELD_VECTOR, offsetof(c_object, bbox_max)},
    {"pivot", FIELD_VECTOR, offsetof(c_object, pivot)},
    {"translate", FIELD_VECTOR, offsetof(c_object, translate)},
    {"matrix", FIELD_MATRIX, offsetof(c_object, matrix)},
};

static const SField g_camera_fields[] = {
    {"name", FIELD_STRING, offsetof(c_camera, name)},
    {"id", FIELD_INT32, offsetof(c_camera, id)},
    {"position", FIELD_VECTOR, offsetof(c_camera, position)},
    {"target", FIELD_VECTOR, offsetof(c_camera, target)},
    {"fov", FIELD_FLOAT, offsetof(c_camera, fov)},
    {"roll", FIELD_FLOAT, offsetof(c_camera, roll)},
};

static const SField g_light_fields[] = {
    {"name", FIELD_STRING, offsetof(c_light, name)},
    {"id", FIELD_INT32, offsetof(c_light, id)},
    {"type", FIELD_INT32, offsetof(c_light, type)},
    {"position", FIELD_VECTOR, offsetof(c_light, position)},
    {"target", FIELD_VECTOR, offsetof(c_light, target)},
    {"color", FIELD_VECTOR, offsetof(c_light, color)},
    {"inner_range", FIELD_FLOAT, offsetof(c_light, inner_range)},
    {"outer_range", FIELD_FLOAT, offsetof(c_light, outer_range)},
};

static const SField g_material_fields[] = {
    {"name", FIELD_STRING, offsetof(c_material, name)},
    {"id", FIELD_INT32, offsetof(c_material, id)},
    {"shading", FIELD_UINT32, offsetof(c_material, shading)},
    {"flags", FIELD_UINT8, offsetof(c_material, flags)},
    {"texture", FIELD_STRING, offsetof(c_material, texture) + offsetof(c_map, file)},
};

static const SField g_particleobj_fields[] = {
    {"name", FIELD_STRING, offsetof(c_particleobj, name)},
    {"id", FIELD_INT32, offsetof(c_particleobj, id)},
    {"system_name", FIELD_CHARS, offsetof(c_particleobj, system_name)},
    {"world_position", FIELD_VECTOR, offsetof(c_particleobj, world_position)},
};

// The lists in output order; the ambient light follows them.
static const SRecordList g_lists[] = {
    {SCN_OBJECT, "objects", "object", FIELDS(g_object_fields)},
    {SCN_CAMERA, "cameras", "camera", FIELDS(g_camera_fields)},
    {SCN_LIGHT, "lights", "light", FIELDS(g_light_fields)},
    {SCN_MATERIAL, "materials", "material", FIELDS(g_material_fields)},
    {SCN_PARTICLEOBJ, "particleobjs", "particleobj", FIELDS(g_particleobj_fields)},
};

// Functions

static int fail(const char* message, const char* detail) {
    fprintf(stderr, "error: %s%s\n", message, detail);
    return EXIT_FAILED;
}

static int usage(const char* problem) {
    if (problem) fprintf(stderr, "tesdump: %s\n", problem);
    fputs(g_usage, problem ? stderr : stdout);
    return problem ? EXIT_USAGE : EXIT_OK;
}

// Returns -1 to go on, or the exit code.
static int parse_options(int argc, char** argv, SOptions* options) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0) return usage(nullptr);
        if (strcmp(arg, "--json") == 0) {
            options->json = true;
        } else if (strcmp(arg, "--frame") == 0) {
            if (++i >= argc) return usage("--frame needs a number");
            char* end;
            options->frame = strtof(argv[i], &end);
            if (end == argv[i] || *end) return usage("--frame needs a number");
            options->has_frame = true;
        } else if (arg[0] == '-' && arg[1]) {
            return usage("unknown option");
        } else if (options->file) {
            return usage("only one FILE");
        } else {
            options->file = arg;
        }
    }
    return options->file ? -1 : usage("FILE is missing");
}

static bool is_disk_file(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens a disk file, or else ARCHIVE:NAME; returns 0 or the exit code after reporting.
static int open_source(const char* spec, SSource* source) {
    if (is_disk_file(spec)) {
        if (!source->disk.OpenPath(spec, SBF_READ)) return fail("cannot open ", spec);
        source->cache.OpenCached(&source->disk, DISK_CACHE_SIZE);
        source->file = &source->cache;
        return EXIT_OK;
    }
    const char* colon = strchr(spec, ':');
    if (!colon) return fail("cannot open ", spec);
    std::string archive(spec, colon - spec);
    if (!programArchive.Open(archive.c_str(), 0)) {
        return fail("cannot open archive ", archive.c_str());
    }
    if (!source->member.Open(colon + 1)) return fail("no member ", colon + 1);
    source->file = source->member.GetFile();
    return EXIT_OK;
}

// Output helpers. In text mode a record is one line of "key=value" pairs; in JSON one object.

static void put_string(const SPrinter& p, const char* s) {
    if (!s) {
        fputs(p.json ? "null" : "-", stdout);
        return;
    }
    if (!p.json) {
        printf("\"%s\"", s);
        return;
    }
    putchar('"');
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(s); *c; c++) {
        if (*c == '"' || *c == '\\') {
            printf("\\%c", *c);
        } else if (*c < 0x20 || *c >= 0x7F) {
            printf("\\u%04x", *c);
        } else {
            putchar(*c);
        }
    }
    putchar('"');
}

static void put_float(const SPrinter& p, float v) {
    if (!std::isfinite(v)) {
        fputs(p.json ? "null" : "nan", stdout);
    } else {
        printf("%.9g", v);
    }
}

static void put_vector(const SPrinter& p, const c_vector& v) {
    fputs(p.json ? "[" : "(", stdout);
    put_float(p, v.x);
    fputs(", ", stdout);
    put_float(p, v.y);
    fputs(", ", stdout);
    put_float(p, v.z);
    fputs(p.json ? "]" : ")", stdout);
}

static void put_matrix(const SPrinter& p, const c_matrix& m) {
    fputs("[", stdout);
    for (int r = 0; r < 3; r++) {
        fputs(r ? ", [" : "[", stdout);
        for (int c = 0; c < 4; c++) {
            if (c) fputs(", ", stdout);
            put_float(p, m.m[r][c]);
        }
        fputs("]", stdout);
    }
    fputs("]", stdout);
}

// The key of the next field, after a separator from the one before.
static void field(SPrinter& p, const char* key) {
    if (p.json) {
        printf("%s\"%s\": ", p.first_field ? "" : ", ", key);
    } else {
        printf("%s%s=", p.first_field ? "" : " ", key);
    }
    p.first_field = false;
}

// One field of `record` as its table entry says.
static void put_field(SPrinter& p, const SField& f, const void* record) {
    const char* at = static_cast<const char*>(record) + f.offset;
    field(p, f.key);
    switch (f.kind) {
        case FIELD_STRING: put_string(p, *reinterpret_cast<char* const*>(at)); break;
        case FIELD_CHARS: put_string(p, at); break;
        case FIELD_INT32:
            printf("%d", static_cast<int>(*reinterpret_cast<const int32_t*>(at)));
            break;
        case FIELD_UINT32:
            printf("%u", static_cast<unsigned>(*reinterpret_cast<const uint32_t*>(at)));
            break;
        case FIELD_UINT8:
            printf("%u", static_cast<unsigned>(*reinterpret_cast<const uint8_t*>(at)));
            break;
        case FIELD_FLOAT: put_float(p, *reinterpret_cast<const float*>(at)); break;
        case FIELD_VECTOR: put_vector(p, *reinterpret_cast<const c_vector*>(at)); break;
        case FIELD_MATRIX: put_matrix(p, *reinterpret_cast<const c_matrix*>(at)); break;
    }
}

// One record: a text line of "key=value" pairs, or a JSON object in its list.
static void print_record(SPrinter& p, const SRecordList& list, const void* record) {
    if (p.json) {
        fputs(p.first_in_list ? "\n    {" : ",\n    {", stdout);
    } else {
        printf("%s ", list.record);
    }
    p.first_in_list = false;
    p.first_field = true;
    for (size_t i = 0; i < list.count; i++) put_field(p, list.fields[i], record);
    fputs(p.json ? "}" : "\n", stdout);
}

// Every world record of the list's type, in world order.
static void print_list(SPrinter& p, const c_scene* scene, const SRecordList& list) {
    if (p.json) printf("  \"%s\": [", list.list);
    p.first_in_list = true;
    for (const w_NODE* node = scene->world; node; node = node->next) {
        if (node->type == list.type) print_record(p, list, node->record);
    }
    if (p.json) printf("%s],\n", p.first_in_list ? "" : "\n  ");
}

// The first ambient light of the world (the one the world chunks define), or null.
static void print_ambient(const SPrinter& p, const c_scene* scene) {
    const c_ambient* ambient = nullptr;
    for (const w_NODE* node = scene->world; node && !ambient; node = node->next) {
        if (node->type == SCN_AMBIENT) ambient = static_cast<const c_ambient*>(node->record);
    }
    if (!p.json && !ambient) return;
    fputs(p.json ? "  \"ambient\": " : "ambient color=", stdout);
    if (ambient) {
        put_vector(p, ambient->color);
    } else {
        fputs("null", stdout);
    }
    putchar('\n');
}

static void print_scene(const c_scene* scene, bool json) {
    SPrinter p = {json};
    if (json) {
        printf("{\n  \"frame_start\": ");
        put_float(p, scene->frame_start);
        printf(",\n  \"frame_end\": ");
        put_float(p, scene->frame_end);
        printf(",\n");
    } else {
        printf("frames %g to %g\n", scene->frame_start, scene->frame_end);
    }
    for (const SRecordList& list : g_lists) print_list(p, scene, list);
    print_ambient(p, scene);
    if (json) printf("}\n");
}

// Loads world and motion and goes to the frame asked for; returns 0 or a result code.
static int load_scene(binfile* file, const SOptions& options, c_scene** scene) {
    scn_startup(KF_HIERARCHY | KF_TRANSFORM);
    int result = scn_new_scene(scene);
    if (result == SCN_OK) result = scn_read_world(file, *scene, SCN_FILE_TES);
    if (result == SCN_OK) result = scn_read_motion(file, *scene, SCN_FILE_TES);
    if (result == SCN_OK) result = scn_use_scene(*scene);
    if (result == SCN_OK && options.has_frame) {
        result = scn_goto_frame(options.frame);
        if (result == SCN_OK) result = scn_animate();
    }
    return result;
}

int main(int argc, char** argv) {
    SOptions options;
    int code = parse_options(argc, argv, &options);
    if (code >= 0) return code;
    SSource source;
    code = open_source(options.file, &source);
    if (code != EXIT_OK) return code;
    c_scene* scene = nullptr;
    int result = load_scene(source.file, options, &scene);
    if (result != SCN_OK) return fail(scn_error_text(result), "");
    print_scene(scene, options.json);
    scn_release_motion(scene);
    scn_release_world(scene);
    scn_shutdown();
    DIAG_FREE(scene);
    return EXIT_OK;
}

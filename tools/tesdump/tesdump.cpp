// tesdump: prints a TES scene as the scene library loads it, for anyone who builds scenes for
// the disk. Loads world and motion with the flags KF_HIERARCHY and KF_TRANSFORM, optionally
// animates one frame, and prints frame range, objects, cameras, lights, materials, particle
// emitters and the ambient light, as text or (--json) as one JSON object, in the library's axes.
// FILE is a path, or ARCHIVE:NAME for a member of a CFL archive.
// Exit codes: 0 printed, 1 the file cannot be opened or does not load ("error: " and the
// reason on standard error), 2 bad usage. Needs the scene and archive libraries.

#include <cmath>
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

// Globals

static const char g_usage[] =
    "usage: tesdump [--json] [--frame F] FILE\n"
    "FILE is a TES file, or ARCHIVE:NAME for a member of a CFL archive.\n"
    "Prints the scene after loading (or at frame F) in the scene library's axes.\n";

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

static void field(SPrinter& p, const char* key) {
    if (p.json) {
        printf("%s\"%s\": ", p.first_field ? "" : ", ", key);
    } else {
        printf("%s%s=", p.first_field ? "" : " ", key);
    }
    p.first_field = false;
}

static void field_string(SPrinter& p, const char* key, const char* value) {
    field(p, key);
    put_string(p, value);
}

static void field_int(SPrinter& p, const char* key, long long value) {
    field(p, key);
    printf("%lld", value);
}

static void field_float(SPrinter& p, const char* key, float value) {
    field(p, key);
    put_float(p, value);
}

static void field_vector(SPrinter& p, const char* key, const c_vector& value) {
    field(p, key);
    put_vector(p, value);
}

static void field_matrix(SPrinter& p, const char* key, const c_matrix& m) {
    field(p, key);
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

// Starts and ends one record of the list named `list`.
static void begin_record(SPrinter& p, const char* list) {
    if (p.json) {
        fputs(p.first_in_list ? "\n    {" : ",\n    {", stdout);
    } else {
        printf("%s ", list);
    }
    p.first_in_list = false;
    p.first_field = true;
}

static void end_record(const SPrinter& p) { fputs(p.json ? "}" : "\n", stdout); }

static void print_object(SPrinter& p, const c_object* o) {
    begin_record(p, "object");
    field_string(p, "name", o->name);
    field_int(p, "id", o->id);
    field_int(p, "parent", o->parent);
    field_int(p, "flags", o->flags);
    field_int(p, "numverts", o->numverts);
    field_int(p, "numfaces", o->numfaces);
    field_int(p, "numuvw", o->numuvw);
    field_int(p, "numcpv", o->numcpv);
    field_vector(p, "bbox_min", o->bbox_min);
    field_vector(p, "bbox_max", o->bbox_max);
    field_vector(p, "pivot", o->pivot);
    field_vector(p, "translate", o->translate);
    field_matrix(p, "matrix", o->matrix);
    end_record(p);
}

static void print_camera(SPrinter& p, const c_camera* c) {
    begin_record(p, "camera");
    field_string(p, "name", c->name);
    field_int(p, "id", c->id);
    field_vector(p, "position", c->position);
    field_vector(p, "target", c->target);
    field_float(p, "fov", c->fov);
    field_float(p, "roll", c->roll);
    end_record(p);
}

static void print_light(SPrinter& p, const c_light* l) {
    begin_record(p, "light");
    field_string(p, "name", l->name);
    field_int(p, "id", l->id);
    field_int(p, "type", l->type);
    field_vector(p, "position", l->position);
    field_vector(p, "target", l->target);
    field_vector(p, "color", l->color);
    field_float(p, "inner_range", l->inner_range);
    field_float(p, "outer_range", l->outer_range);
    end_record(p);
}

static void print_material(SPrinter& p, const c_material* m) {
    begin_record(p, "material");
    field_string(p, "name", m->name);
    field_int(p, "id", m->id);
    field_int(p, "shading", m->shading);
    field_int(p, "flags", m->flags);
    field_string(p, "texture", m->texture.file);
    end_record(p);
}

static void print_particleobj(SPrinter& p, const c_particleobj* e) {
    begin_record(p, "particleobj");
    field_string(p, "name", e->name);
    field_int(p, "id", e->id);
    field_string(p, "system_name", e->system_name);
    field_vector(p, "world_position", e->world_position);
    end_record(p);
}

// Prints every world record of `type` as the list `list`.
static void print_list(SPrinter& p, const c_scene* scene, uint32_t type, const char* list,
                       bool last) {
    if (p.json) printf("  \"%s\": [", list);
    p.first_in_list = true;
    for (const w_NODE* node = scene->world; node; node = node->next) {
        if (node->type != type) continue;
        switch (type) {
            case SCN_OBJECT: print_object(p, static_cast<const c_object*>(node->record)); break;
            case SCN_CAMERA: print_camera(p, static_cast<const c_camera*>(node->record)); break;
            case SCN_LIGHT: print_light(p, static_cast<const c_light*>(node->record)); break;
            case SCN_MATERIAL: print_material(p, static_cast<const c_material*>(node->record)); break;
            case SCN_PARTICLEOBJ:
                print_particleobj(p, static_cast<const c_particleobj*>(node->record));
                break;
            default: break;
        }
    }
    if (p.json) printf("%s]%s\n", p.first_in_list ? "" : "\n  ", last ? "" : ",");
}

static void print_ambient(SPrinter& p, const c_scene* scene) {
    const c_ambient* ambient = nullptr;
    for (const w_NODE* node = scene->world; node && !ambient; node = node->next) {
        if (node->type == SCN_AMBIENT) ambient = static_cast<const c_ambient*>(node->record);
    }
    if (p.json) {
        fputs("  \"ambient\": ", stdout);
        if (ambient) {
            put_vector(p, ambient->color);
        } else {
            fputs("null", stdout);
        }
        fputs(",\n", stdout);
    } else if (ambient) {
        fputs("ambient color=", stdout);
        put_vector(p, ambient->color);
        putchar('\n');
    }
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
    print_list(p, scene, SCN_OBJECT, "objects", false);
    print_list(p, scene, SCN_CAMERA, "cameras", false);
    print_list(p, scene, SCN_LIGHT, "lights", false);
    print_list(p, scene, SCN_MATERIAL, "materials", false);
    print_ambient(p, scene);
    print_list(p, scene, SCN_PARTICLEOBJ, "particleobjs", true);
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

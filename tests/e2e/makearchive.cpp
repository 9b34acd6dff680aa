// makearchive: writes the archive the end-to-end runs use: every member of a built korvex.dat,
// plus a small looping stand-in module for each tune row of the menu whose member that archive
// does not hold yet, so the disk can start while the data build is incomplete.
// Usage: e2e_makearchive SOURCE OUT [--drop NAME | --garbage-row N]... (SOURCE is korvex.dat;
// each dropped member is left out, to test the program without it; the tune of each garbage row
// is stored as bytes no module player reads, so the tune table holds it but it does not load).
// Exit 0 on success, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/cfl.h"
#include "base/diagalloc.h"
#include "music/cmenutext.h"

// A 4-channel ProTracker module: one looping 32-byte square sample, six orders of one pattern
// with a note on its first row, so every intro sync position (up to order 5, row 40) is reached.
static std::vector<uint8_t> StandInModule()
{
    std::vector<uint8_t> mod(20 + 31 * 30 + 2 + 128 + 4 + 1024 + 32, 0);
    memcpy(mod.data(), "e2e stand-in", 12);
    uint8_t* sample = mod.data() + 20;
    sample[23] = 16;  // length in words
    sample[25] = 64;  // volume
    sample[29] = 16;  // repeat length in words
    uint8_t* song = mod.data() + 20 + 31 * 30;
    song[0] = 6;      // orders
    song[1] = 127;
    memcpy(song + 2 + 128, "M.K.", 4);
    uint8_t* pattern = song + 2 + 128 + 4;
    pattern[0] = 0x01, pattern[1] = 0xAC, pattern[2] = 0x10;  // C-2, sample 1
    uint8_t* data = pattern + 1024;
    for (int i = 0; i < 32; ++i) data[i] = i < 16 ? 0x40 : 0xC0;
    return mod;
}

// The members to leave out and those to store as garbage, from the options after OUT.
struct Changes {
    std::vector<std::string> dropped;
    std::vector<std::string> garbage;
};

// Reads "--drop NAME" and "--garbage-row N" pairs; false on anything else.
static bool ReadChanges(int argc, char** argv, Changes* changes)
{
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        if (strcmp(argv[i], "--drop") == 0) {
            changes->dropped.push_back(argv[i + 1]);
            continue;
        }
        char* end = nullptr;
        long row = strtol(argv[i + 1], &end, 10);
        if (strcmp(argv[i], "--garbage-row") != 0 || *end || row < 0 || row >= MENU_ROWS) return false;
        const MenuRow* r = CMenuText::GetRow((int)row);
        if (r->type != MENUROW_TUNE) return false;
        changes->garbage.push_back(r->fileName);
    }
    return true;
}

static bool Holds(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

int main(int argc, char** argv)
{
    Changes changes;
    if (argc < 3 || !ReadChanges(argc, argv, &changes)) {
        fprintf(stderr, "usage: e2e_makearchive SOURCE OUT [--drop NAME | --garbage-row N]...\n");
        return 2;
    }
    CFL source;
    if (!source.Open(argv[1], 0)) {
        fprintf(stderr, "e2e_makearchive: cannot open '%s'\n", argv[1]);
        return 1;
    }
    CFLWriter* writer = CFLWriter::Create(argv[2]);
    if (!writer) {
        fprintf(stderr, "e2e_makearchive: cannot create '%s'\n", argv[2]);
        return 1;
    }
    bool ok = true;
    const std::vector<uint8_t> garbage(256, 0xEE);
    for (const CFLEntry* e = source.FirstEntry(); e && ok; e = e->next) {
        if (Holds(changes.dropped, e->name)) continue;
        if (Holds(changes.garbage, e->name)) {
            writer->AddMember(e->name, garbage.data(), (uint32_t)garbage.size(), CFL_ZLIB, &ok);
            continue;
        }
        uint32_t size = 0;
        uint8_t* data = source.Extract(e->name, &size);
        if (!data) ok = false;
        else writer->AddMember(e->name, data, size, e->identifier, &ok);
        DIAG_FREE(data);
    }
    std::vector<uint8_t> mod = StandInModule();
    for (int row = 0; row < MENU_ROWS && ok; ++row) {
        const MenuRow* r = CMenuText::GetRow(row);
        if (r->type != MENUROW_TUNE || source.Exists(r->fileName)) continue;
        const std::vector<uint8_t>& tune = Holds(changes.garbage, r->fileName) ? garbage : mod;
        printf("stand-in tune for '%s'\n", r->fileName);
        writer->AddMember(r->fileName, tune.data(), (uint32_t)tune.size(), CFL_ZLIB, &ok);
    }
    if (!ok || !writer->Finish(CFL_ZLIB)) {
        fprintf(stderr, "e2e_makearchive: cannot write '%s'\n", argv[2]);
        delete writer;
        return 1;
    }
    return 0;
}

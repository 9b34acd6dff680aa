// makearchive: writes the archive the end-to-end runs use: every member of a built korvex.dat,
// plus a small looping stand-in module for each tune row of the menu whose member that archive
// does not hold yet, so the disk can start while the data build is incomplete.
// Usage: e2e_makearchive SOURCE OUT [--drop NAME]... (SOURCE is korvex.dat; each dropped member
// is left out, to test the program without it). Exit 0 on success, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <cstdio>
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

int main(int argc, char** argv)
{
    std::vector<std::string> dropped;
    for (int i = 3; i + 1 < argc && strcmp(argv[i], "--drop") == 0; i += 2) dropped.push_back(argv[i + 1]);
    if (argc < 3 || argc != 3 + 2 * (int)dropped.size()) {
        fprintf(stderr, "usage: e2e_makearchive SOURCE OUT [--drop NAME]...\n");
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
    for (const CFLEntry* e = source.FirstEntry(); e && ok; e = e->next) {
        if (std::find(dropped.begin(), dropped.end(), e->name) != dropped.end()) continue;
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
        printf("stand-in tune for '%s'\n", r->fileName);
        writer->AddMember(r->fileName, mod.data(), (uint32_t)mod.size(), CFL_ZLIB, &ok);
    }
    if (!ok || !writer->Finish(CFL_ZLIB)) {
        fprintf(stderr, "e2e_makearchive: cannot write '%s'\n", argv[2]);
        delete writer;
        return 1;
    }
    return 0;
}

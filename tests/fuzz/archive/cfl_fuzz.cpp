// Fuzz target for the CFL reader: the input is opened as an archive stream, then every member
// is extracted and read through a memory binfile. Nothing may crash or read outside a buffer.
#include <cstdint>
#include <cstdio>

#include "archive/binfile.h"
#include "archive/cfl.h"
#include "base/diagalloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FILE* stream = fmemopen((void*)data, size, "rb");
    if (!stream) return 0;
    CFL archive;
    if (!archive.OpenStream(stream)) return 0;
    for (const CFLEntry* entry = archive.FirstEntry(); entry; entry = entry->next) {
        uint32_t length = 0;
        uint8_t* member = archive.Extract(entry->name, &length);
        if (member) {
            mbinfile file;
            file.OpenMemory(member, (int32_t)(length > INT32_MAX ? 0 : length), MBF_OWNED);
            while (!file.AtEnd()) file.ReadU32();
        }
        archive.GetCompressorDescription(entry->name);
        archive.GetPreprocessorDescription(entry->name);
        archive.GetPostprocessorDescription(entry->name);
    }
    return 0;
}

// cflfile: archive members of the program archive held in memory as binfiles, and the path
// helper GetFileName. Needs the program archive (cfl.h) and the diagnosing allocator.
#include "archive/cflfile.h"

#include <cstring>

#include "archive/cfl.h"
#include "base/diagalloc.h"

// Spare bytes behind every member buffer; never read or written through the file.
#define CFLFILE_SPARE 128
// Longest drive, directory, name or extension part GetFileName keeps.
#define PATH_PART_MAX 255

CFLFile::CFLFile() : m_buffer(nullptr), m_size(0), m_name(nullptr) {}

CFLFile::CFLFile(const char* name) : CFLFile()
{
    Open(name);
}

CFLFile::~CFLFile()
{
    Close();
}

bool CFLFile::Open(const char* name)
{
    Close();
    if (!programArchive.Exists(name)) return false;
    uint32_t size = programArchive.GetSize(name);
    if (size == 0 || size > (uint32_t)INT32_MAX - CFLFILE_SPARE) return false;
    m_buffer = (uint8_t*)DiagMalloc(size + CFLFILE_SPARE, "cflfile", 107, "CFLFile::m_buffer");
    if (programArchive.ExtractInto(name, m_buffer, size + CFLFILE_SPARE) != size) {
        Close();
        return false;
    }
    m_file.OpenMemory(m_buffer, (int32_t)size, 0);
    m_name = name;
    m_size = (int32_t)size;
    return true;
}

void CFLFile::Close()
{
    m_file.Close();
    DIAG_FREE(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
    m_name = nullptr;
}

// Length of `length` bytes cut to PATH_PART_MAX.
static size_t PartLength(size_t length)
{
    return length < PATH_PART_MAX ? length : PATH_PART_MAX;
}

bool GetFileName(size_t capacity, char* dest, const char* path)
{
    if (capacity == 0 || !dest || !path) return false;
    const char* start = path;
    if (((start[0] >= 'A' && start[0] <= 'Z') || (start[0] >= 'a' && start[0] <= 'z')) &&
        start[1] == ':')
        start += 2;
    for (const char* at = start; *at; ++at)
        if (*at == '\\' || *at == '/') start = at + 1;
    const char* dot = strrchr(start, '.');
    size_t total = strlen(start);
    size_t nameLength = dot ? (size_t)(dot - start) : total;
    size_t extensionLength = total - nameLength;

    char result[2 * PATH_PART_MAX + 1];
    size_t length = PartLength(nameLength);
    memcpy(result, start, length);
    memcpy(result + length, start + nameLength, PartLength(extensionLength));
    length += PartLength(extensionLength);
    if (length > capacity - 1) length = capacity - 1;
    memcpy(dest, result, length);
    dest[length] = 0;
    return true;
}

// cfl: the CFL archive reader and the program's archive object.
// Finds an archive by its head magic or its tail, decodes its directory through DecodeChain,
// merges the entries and extracts members by exact name. Every read is checked against the file
// length, so a damaged archive is refused or yields no data. Needs the codec (cflcodec.cpp) and
// the diagnosing allocator.
#include "archive/cfl.h"

#include <cstring>

#include "base/diagalloc.h"

#define CFL_HEAD_MAGIC "CFL3"
#define CFL_TAIL_MAGIC "3CFL"
#define CFL_MAGIC_SIZE 4
#define CFL_HEAD_SIZE 12
#define CFL_TAIL_SIZE 8
#define CFL_ENTRY_FIXED_SIZE 14

// ---- Globals -------------------------------------------------------------------------------------

CFL programArchive;

// ---- File access ---------------------------------------------------------------------------------

static uint32_t GetU32(const uint8_t* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// Length of the file behind `file`, or -1.
static int64_t FileLength(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    return (int64_t)ftello(file);
}

// Reads exactly `count` bytes at `position`, which must lie inside a file of `length` bytes.
static bool ReadAt(FILE* file, int64_t length, int64_t position, void* dest, uint32_t count)
{
    if (position < 0 || position > length || (int64_t)count > length - position) return false;
    if (fseeko(file, (off_t)position, SEEK_SET) != 0) return false;
    return fread(dest, 1, count, file) == count;
}

static bool IsMagicAt(FILE* file, int64_t length, int64_t position, const char* magic)
{
    char bytes[CFL_MAGIC_SIZE];
    return ReadAt(file, length, position, bytes, CFL_MAGIC_SIZE) &&
           memcmp(bytes, magic, CFL_MAGIC_SIZE) == 0;
}

// The archive base: the head magic at `start`, or the one the tail points at; -1 when neither.
static int64_t FindBase(FILE* file, int64_t length, int64_t start)
{
    if (IsMagicAt(file, length, start, CFL_HEAD_MAGIC)) return start;
    uint8_t tail[CFL_TAIL_SIZE];
    if (!ReadAt(file, length, length - CFL_TAIL_SIZE, tail, CFL_TAIL_SIZE) ||
        memcmp(tail + 4, CFL_TAIL_MAGIC, CFL_MAGIC_SIZE) != 0)
        return -1;
    int64_t base = length - (int64_t)GetU32(tail);
    return IsMagicAt(file, length, base, CFL_HEAD_MAGIC) ? base : -1;
}

// Reads a block (32-bit stored length, then the bytes) at `position`; false when it does not
// lie inside the file.
static bool ReadBlock(FILE* file, int64_t length, int64_t position, CFLBlock* block)
{
    uint8_t field[4];
    if (!ReadAt(file, length, position, field, sizeof field)) return false;
    uint32_t stored = GetU32(field);
    if ((int64_t)stored > length - (position + 4)) return false;
    block->data = (uint8_t*)DIAG_MALLOC(stored, "cfl block");
    block->length = stored;
    return ReadAt(file, length, position + 4, block->data, stored);
}

// ---- Directory -----------------------------------------------------------------------------------

static char* CopyString(const char* text, size_t length)
{
    char* copy = (char*)DIAG_MALLOC(length + 1, "cfl name");
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

static void FreeEntries(CFLEntry* entry)
{
    while (entry) {
        CFLEntry* next = entry->next;
        DIAG_FREE(entry->name);
        DIAG_FREE(entry);
        entry = next;
    }
}

// Parses `length` bytes of decoded directory into a list in directory order; false when an
// entry runs past the end.
static bool ParseDirectory(const uint8_t* directory, uint32_t length, CFLEntry** list)
{
    CFLEntry** tail = list;
    uint32_t at = 0;
    while (at < length) {
        if (length - at < CFL_ENTRY_FIXED_SIZE) return false;
        const uint8_t* record = directory + at;
        uint32_t nameLength = (uint32_t)record[12] | (uint32_t)record[13] << 8;
        if (length - at - CFL_ENTRY_FIXED_SIZE < nameLength) return false;
        CFLEntry* entry = (CFLEntry*)DIAG_CALLOC(1, sizeof(CFLEntry), "cfl entry");
        entry->size = GetU32(record);
        entry->offset = GetU32(record + 4);
        entry->identifier = GetU32(record + 8);
        entry->name = CopyString((const char*)record + CFL_ENTRY_FIXED_SIZE, nameLength);
        entry->hash = NameHash(entry->name, nameLength);
        *tail = entry;
        tail = &entry->next;
        at += CFL_ENTRY_FIXED_SIZE + nameLength;
    }
    return true;
}

// Reads and decodes the directory of the archive at `base`; null when it is damaged.
static uint8_t* ReadDirectory(FILE* file, int64_t length, int64_t base, uint32_t* directoryLength)
{
    uint8_t head[CFL_HEAD_SIZE - CFL_MAGIC_SIZE];
    if (!ReadAt(file, length, base + CFL_MAGIC_SIZE, head, sizeof head)) return nullptr;
    int64_t position = base + GetU32(head);
    uint32_t decodedLength = GetU32(head + 4);
    uint8_t field[4];
    CFLBlock block;
    if (decodedLength > INT32_MAX || !ReadAt(file, length, position, field, sizeof field) ||
        !ReadBlock(file, length, position + 4, &block))
        return nullptr;
    *directoryLength = decodedLength;
    return DecodeChain(&block, GetU32(field), decodedLength);
}

// ---- CFL -----------------------------------------------------------------------------------------

CFL::~CFL()
{
    FreeEntries(m_entries);
    while (m_sources) {
        CFLSource* next = m_sources->next;
        if (m_sources->stream) fclose(m_sources->stream);
        DIAG_FREE(m_sources->path);
        DIAG_FREE(m_sources);
        m_sources = next;
    }
    m_entries = nullptr;
}

CFL* CFL::CreateOpened(const char* path, int64_t base)
{
    CFL* archive = new CFL;
    if (archive->Open(path, base)) return archive;
    delete archive;
    return nullptr;
}

bool CFL::Open(const char* path, int64_t base)
{
    if (!path) return false;
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    int64_t length = FileLength(file);
    bool merged = false;
    if (length >= 0 && base >= 0) {
        int64_t found = FindBase(file, length, base);
        merged = found >= 0 && Merge(file, length, found, nullptr, path);
    }
    fclose(file);
    return merged;
}

bool CFL::OpenStream(FILE* stream)
{
    if (!stream) return false;
    int64_t start = (int64_t)ftello(stream);
    int64_t length = FileLength(stream);
    int64_t base = (start >= 0 && length >= 0) ? FindBase(stream, length, start) : -1;
    if (base >= 0 && Merge(stream, length, base, stream, nullptr)) return true;
    fclose(stream);
    return false;
}

bool CFL::Merge(FILE* file, int64_t length, int64_t base, FILE* ownedStream, const char* path)
{
    uint32_t directoryLength = 0;
    uint8_t* directory = ReadDirectory(file, length, base, &directoryLength);
    if (!directory) return false;
    CFLEntry* parsed = nullptr;
    bool valid = ParseDirectory(directory, directoryLength, &parsed);
    DIAG_FREE(directory);
    if (!valid) {
        FreeEntries(parsed);
        return false;
    }

    CFLSource* source = (CFLSource*)DIAG_CALLOC(1, sizeof(CFLSource), "cfl source");
    source->stream = ownedStream;
    source->path = path ? CopyString(path, strlen(path)) : nullptr;
    source->base = base;
    source->next = m_sources;
    m_sources = source;

    while (parsed) {
        CFLEntry* entry = parsed;
        parsed = parsed->next;
        entry->source = source;
        CFLEntry* known = (CFLEntry*)Find(entry->name);
        if (known) {
            // The known entry takes over the new one's values and keeps its list place.
            DIAG_FREE(known->name);
            CFLEntry* keep = known->next;
            *known = *entry;
            known->next = keep;
            DIAG_FREE(entry);
        } else {
            entry->next = m_entries;
            m_entries = entry;
        }
    }
    return true;
}

const CFLEntry* CFL::Find(const char* name) const
{
    if (!name) return nullptr;
    size_t length = strlen(name);
    uint32_t hash = NameHash(name, (uint32_t)length);
    for (const CFLEntry* entry = m_entries; entry; entry = entry->next)
        if (entry->hash == hash && strlen(entry->name) == length &&
            memcmp(entry->name, name, length) == 0)
            return entry;
    return nullptr;
}

uint8_t* CFL::Extract(const char* name, uint32_t* size)
{
    if (size) *size = 0;
    const CFLEntry* entry = Find(name);
    if (!entry) return nullptr;
    const CFLSource* source = entry->source;
    FILE* file = source->stream ? source->stream : fopen(source->path, "rb");
    if (!file) return nullptr;
    CFLBlock block;
    int64_t length = FileLength(file);
    bool read = length >= 0 && ReadBlock(file, length, source->base + entry->offset, &block);
    if (!source->stream) fclose(file);
    uint8_t* data = read ? DecodeChain(&block, entry->identifier, entry->size) : nullptr;
    if (data && size) *size = entry->size;
    return data;
}

uint32_t CFL::ExtractInto(const char* name, void* dest, uint32_t capacity)
{
    uint32_t size = 0;
    uint8_t* data = Extract(name, &size);
    if (!data) return 0;
    uint32_t count = size < capacity ? size : capacity;
    if (count) memcpy(dest, data, count);
    DIAG_FREE(data);
    return count;
}

uint32_t CFL::GetSize(const char* name)
{
    const CFLEntry* entry = Find(name);
    return entry ? entry->size : 0;
}

bool CFL::Exists(const char* name)
{
    return Find(name) != nullptr;
}

FILE* CFL::GetMemberStream(const char* name)
{
    const CFLEntry* entry = Find(name);
    if (!entry) return nullptr;
    const CFLSource* source = entry->source;
    FILE* file = source->stream ? source->stream : fopen(source->path, "rb");
    if (!file) return nullptr;
    if (fseeko(file, (off_t)(source->base + entry->offset + 4), SEEK_SET) == 0) return file;
    if (!source->stream) fclose(file);
    return nullptr;
}

int64_t CFL::GetMemberOffset(const char* name)
{
    const CFLEntry* entry = Find(name);
    return entry ? entry->source->base + entry->offset : 0;
}

// Description of the handler for one field of a member's identifier; null when unknown.
static const char* FieldDescription(const CFLEntry* entry, uint32_t mask)
{
    return entry ? GetHandlerDescription(entry->identifier & mask) : nullptr;
}

const char* CFL::GetCompressorDescription(const char* name)
{
    return FieldDescription(Find(name), CFL_COMPRESSOR_MASK);
}

const char* CFL::GetPreprocessorDescription(const char* name)
{
    return FieldDescription(Find(name), CFL_PREPROCESSOR_MASK);
}

const char* CFL::GetPostprocessorDescription(const char* name)
{
    return FieldDescription(Find(name), CFL_POSTPROCESSOR_MASK);
}

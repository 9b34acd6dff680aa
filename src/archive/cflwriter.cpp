// cflwriter: writes CFL archives: the head, member records through EncodeChain, the encoded
// directory (newest member first) and the tail. Used by the tools and the data build, never by
// the running program. Needs the codec and the diagnosing allocator.
#include <cstring>

#include "archive/cfl.h"
#include "base/diagalloc.h"

// Builds an archive front to back in one pass: Create writes a head with placeholder bytes,
// AddMember appends encoded records and notes each in a linked list, and Finish encodes that list
// as the directory, appends it and goes back to fill the head. The list and m_failed carry the
// state between calls: once a record write fails, neither members nor a directory are accepted. A
// successful Finish deletes the writer, so it must be the last call.
#define CFL_ENTRY_FIXED_SIZE 14
// The directory stores a name's length in two bytes, so this is the longest name it can describe.
#define CFL_MAX_NAME 0xFFFFu

// ---- Types ---------------------------------------------------------------------------------------

struct CFLWriter::Entry {
    // Owned copy, freed by the destructor.
    char* name;
    uint32_t nameLength;
    // Size before encoding; the stored length stands in front of the record's data instead.
    uint32_t size;
    // File position of the record's length field, not of its first data byte.
    uint32_t offset;
    uint32_t identifier;
    Entry* next;
};

// ---- Functions -----------------------------------------------------------------------------------

static void PutU32(uint8_t* at, uint32_t value)
{
    // Least significant byte first on every host: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(value >> (8 * i));
}

static bool WriteU32(FILE* file, uint32_t value)
{
    uint8_t bytes[4];
    PutU32(bytes, value);
    return fwrite(bytes, 1, 4, file) == 4;
}

static bool WriteBlock(FILE* file, const CFLBlock* block)
{
    return WriteU32(file, block->length) &&
           fwrite(block->data, 1, block->length, file) == block->length;
}

CFLWriter::CFLWriter(FILE* file) : m_file(file), m_entries(nullptr), m_failed(false) {}

CFLWriter* CFLWriter::Create(const char* path)
{
    FILE* file = path ? fopen(path, "wb") : nullptr;
    if (!file) return nullptr;
    // Only the first four bytes survive in a finished archive; the other eight hold the place of
    // the directory's position and length, which WriteDirectoryRecord fills in.
    if (fwrite("CFL3CFL3CFL3", 1, 12, file) != 12) {
        fclose(file);
        return nullptr;
    }
    return new CFLWriter(file);
}

CFLWriter::~CFLWriter()
{
    if (m_file) fclose(m_file);
    while (m_entries) {
        Entry* next = m_entries->next;
        DIAG_FREE(m_entries->name);
        DIAG_FREE(m_entries);
        m_entries = next;
    }
}

uint32_t CFLWriter::AddMember(const char* name, const void* data, uint32_t size,
                              uint32_t identifier, bool* ok)
{
    if (ok) *ok = false;
    size_t nameLength = name ? strlen(name) : 0;
    if (!m_file || m_failed) return 0;
    // Taken before the record is written, because the directory must point at its start.
    long position = ftell(m_file);
    if (!name || (!data && size) || nameLength > CFL_MAX_NAME || position < 0 ||
        (unsigned long)position > UINT32_MAX)
        return 0;
    // The identifier goes in by address, and the value it holds after the call is the one kept for
    // the directory.
    CFLBlock* block = EncodeChain(data, size, &identifier);
    if (!block) return 0;
    bool written = WriteBlock(m_file, block);
    uint32_t stored = block->length;
    delete block;
    if (!written) {
        // Later records would sit at wrong offsets: the archive can no longer be finished.
        m_failed = true;
        return 0;
    }
    Entry* entry = (Entry*)DIAG_MALLOC(sizeof(Entry), "cflwriter entry");
    entry->name = (char*)DIAG_MALLOC(nameLength + 1, "cflwriter name");
    memcpy(entry->name, name, nameLength + 1);
    entry->nameLength = (uint32_t)nameLength;
    entry->size = size;
    entry->offset = (uint32_t)position;
    entry->identifier = identifier;
    entry->next = m_entries;
    m_entries = entry;
    if (ok) *ok = true;
    return stored;
}

// Works in two passes, first adding up the entry sizes and then filling one block of that size,
// which the caller frees. An empty list still gives a non-null block with length 0, so null means
// only that the directory is too large.
uint8_t* CFLWriter::SerialiseDirectory(uint32_t* length) const
{
    // Summed in 64 bits so that the limit check below sees the true total.
    uint64_t total = 0;
    for (const Entry* entry = m_entries; entry; entry = entry->next)
        total += CFL_ENTRY_FIXED_SIZE + entry->nameLength;
    if (total > INT32_MAX) return nullptr;
    uint8_t* directory = (uint8_t*)DIAG_MALLOC((size_t)total, "cflwriter directory");
    uint8_t* at = directory;
    for (const Entry* entry = m_entries; entry; entry = entry->next) {
        // Entry layout: size at 0, offset at 4, identifier at 8, name length at 12, then the name
        // without its terminator. A five-character name makes an entry of 14 + 5 = 19 bytes.
        PutU32(at, entry->size);
        PutU32(at + 4, entry->offset);
        PutU32(at + 8, entry->identifier);
        at[12] = (uint8_t)entry->nameLength;
        at[13] = (uint8_t)(entry->nameLength >> 8);
        memcpy(at + CFL_ENTRY_FIXED_SIZE, entry->name, entry->nameLength);
        at += CFL_ENTRY_FIXED_SIZE + entry->nameLength;
    }
    *length = (uint32_t)total;
    return directory;
}

// The identifier is written in front of the block because no directory entry can hold it, as one
// does for a member.
bool CFLWriter::WriteDirectoryRecord(uint32_t identifier, const CFLBlock* block,
                                     uint32_t directoryPosition, uint32_t directoryLength)
{
    if (!WriteU32(m_file, identifier) || !WriteBlock(m_file, block)) return false;
    // The tail takes eight bytes, so end + 8 is the finished file's size: a record ending at 100
    // stores 108.
    long end = ftell(m_file);
    return end >= 0 && (unsigned long)end + 8 <= UINT32_MAX &&
           WriteU32(m_file, (uint32_t)end + 8) && fwrite("3CFL", 1, 4, m_file) == 4 &&
           fseek(m_file, 4, SEEK_SET) == 0 && WriteU32(m_file, directoryPosition) &&
           WriteU32(m_file, directoryLength);
}

bool CFLWriter::Finish(uint32_t identifier)
{
    if (!m_file) return false;
    long position = ftell(m_file);
    if (m_failed || position < 0 || (unsigned long)position > UINT32_MAX) return false;
    uint32_t length = 0;
    uint8_t* directory = SerialiseDirectory(&length);
    if (!directory) return false;
    CFLBlock* block = EncodeChain(directory, length, &identifier);
    DIAG_FREE(directory);
    // Nothing has been written up to here, so the writer stays usable after this return.
    if (!block) return false;
    bool written = WriteDirectoryRecord(identifier, block, (uint32_t)position, length);
    delete block;
    if (!written) {
        // Part of the directory may be on disk: the file can only be abandoned now.
        m_failed = true;
        return false;
    }
    int closed = fclose(m_file);
    // The stream is gone even when fclose fails, so the pointer is cleared to keep the destructor
    // from closing it again.
    m_file = nullptr;
    m_failed = closed != 0;
    if (m_failed) return false;
    delete this;
    return true;
}

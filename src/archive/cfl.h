// cfl: the CFL data archive: reader (CFL), writer (CFLWriter) and the member encodings.
// An archive holds member records, an encoded directory and an 8-byte tail; every member and the
// directory are stored through an encoding chain (preprocessor, compressor, postprocessor) whose
// stages are handler objects found by a 32-bit identifier in a registry. zlib does deflate and
// inflate. Buffers come from the diagnosing allocator (base/diagalloc.h) and are freed with
// DiagFree (DIAG_FREE). All integers in the file are little-endian. Nothing throws, nothing is
// printed; every read of archive bytes is bounds-checked, so damaged archives fail cleanly.
#pragma once

#include <cstdint>
#include <cstdio>

// Encoding identifier fields.
enum : uint32_t {
    CFL_COMPRESSOR_MASK = 0x0000FFFFu,    // 0 None, 1 ZLIB, 0xFFFF best
    CFL_PREPROCESSOR_MASK = 0x00FF0000u,  // 0 none, 0x10000 Delta8, 0x20000 Delta16, 0x30000 Delta32
    CFL_POSTPROCESSOR_MASK = 0xFF000000u, // no handler exists: any bit set fails
    CFL_NONE = 0x00000000u,
    CFL_ZLIB = 0x00000001u,
    CFL_BEST = 0x0000FFFFu,
    CFL_DELTA8 = 0x00010000u,
    CFL_DELTA16 = 0x00020000u,
    CFL_DELTA32 = 0x00030000u,
};

// A stored length and an owned buffer of that many bytes (DiagMalloc); the unit of member and
// directory records. Destroying it frees the buffer.
struct CFLBlock {
    uint32_t length = 0;
    uint8_t* data = nullptr;
    CFLBlock() = default;
    CFLBlock(const CFLBlock&) = delete;
    CFLBlock& operator=(const CFLBlock&) = delete;
    ~CFLBlock();
};

// ---- Handlers and the encoding chain -----------------------------------------------------------

// Decode's `expected` when the output length is not known beforehand.
constexpr int64_t CFL_ANY_LENGTH = -1;

// One encoding stage. Each handler is a static object that links itself into the registry at
// program start; handlers hold no state between calls.
class CFLRH_Base {
public:
    CFLRH_Base(uint32_t identifier, const char* name, const char* description);
    // Encodes `length` bytes of `in` (never changed) into a new buffer *out of *outLength bytes
    // (the caller frees it). False, with *out null and *outLength 0, on failure.
    virtual bool Encode(const uint8_t* in, uint32_t length, uint8_t** out, uint32_t* outLength) = 0;
    // Decodes as Encode in reverse. `expected` is the length the output must have, or
    // CFL_ANY_LENGTH; a handler fails, without allocating, when its output would differ.
    virtual bool Decode(const uint8_t* in, uint32_t length, int64_t expected, uint8_t** out,
                        uint32_t* outLength) = 0;
    // Takes one option value; no handler uses it.
    virtual void SetOption(int value);
    virtual ~CFLRH_Base();

    CFLRH_Base* next;
    const char* description;
    const char* name;
    uint32_t identifier;
};

// The first handler, in registry order, whose identifier equals `identifier`; null otherwise.
// Registry order from the head: ZLIB, None, Delta8, Delta32, Delta16.
CFLRH_Base* FindHandler(uint32_t identifier);
// "best" for 0xFFFF, the handler's name, or "Unknown".
const char* GetHandlerName(uint32_t identifier);
// "Finds the best compressor by testing them all" for 0xFFFF, the handler's description, or
// "Unknown".
const char* GetHandlerDescription(uint32_t identifier);
// Calls visit(identifier, description, name, context) for every handler in registry order.
void EnumerateHandlers(void (*visit)(uint32_t identifier, const char* description,
                                     const char* name, void* context),
                       void* context);

// Runs the stages preprocessor, compressor, postprocessor over `length` bytes of `data` (never
// changed). A compressor field of 0xFFFF ("best") tries every handler and keeps the shortest
// result (ties to the handler nearer the registry head), and *identifier comes back with the
// chosen compressor in the field. Returns a new block (delete it), or null when a field names no
// handler or a stage fails. The ZLIB stage stores the complete zlib stream, check value included.
CFLBlock* EncodeChain(const void* data, uint32_t length, uint32_t* identifier);

// Undoes the chain of `identifier` over `block` (which stays with the caller): postprocessor,
// compressor (a compressor field without a handler falls back to its low byte), preprocessor.
// Returns a new buffer of exactly `expectedSize` bytes (DiagFree it), or null when a field names
// no handler, a stage fails, or the decoded length would differ from `expectedSize`.
uint8_t* DecodeChain(const CFLBlock* block, uint32_t identifier, uint32_t expectedSize);

// The lookup hash of a member name: h = 0 (signed 32-bit); per byte b: h = (h >> 11, sign copied)
// + (h << 21, wrapping), then h ^= b. "" gives 0, "a" 0x61, "abc" 0x0C418463.
uint32_t NameHash(const char* name, uint32_t length);
uint32_t NameHash(const char* name);

// ---- Reader --------------------------------------------------------------------------------------

// One opened archive: the stream it was opened from (owned) or a copy of its path, and the
// position of its head magic.
struct CFLSource {
    FILE* stream;
    char* path;
    int64_t base;
    CFLSource* next;
};

// One known member name.
struct CFLEntry {
    char* name;
    uint32_t identifier;
    uint32_t size;
    uint32_t offset;
    uint32_t hash;
    CFLSource* source;
    CFLEntry* next;
};

// An archive reader holding the merged, decoded directories of every archive opened into it.
// Names are compared byte for byte (case matters, "\" and "/" differ). A member of a later
// archive replaces an earlier one of the same name. Single-threaded.
class CFL {
public:
    constexpr CFL() : m_sources(nullptr), m_entries(nullptr) {}
    CFL(const CFL&) = delete;
    CFL& operator=(const CFL&) = delete;
    // Closes every owned stream, frees every path, entry and name.
    ~CFL();

    // Heap form: a new CFL with the archive at `path` opened, or null (nothing kept) when Open
    // fails. Delete the result.
    static CFL* CreateOpened(const char* path, int64_t base);

    // Opens the archive at `path`: its head magic "CFL3" at `base`, or else found through the
    // tail ("3CFL" and the archive length) at the end of the file. Reads and decodes the
    // directory and merges it. The file is closed again; every extraction reopens it. False, and
    // nothing changed, when the file cannot be opened, carries no archive, or its directory is
    // damaged (outside the file, an entry running past its end, a bad encoding). Member records
    // are not read here: one that lies outside the file fails its extraction.
    bool Open(const char* path, int64_t base);
    // As Open, from `stream` at its current position (the head magic, or the tail). The CFL
    // takes the stream in every case: on success it keeps it and closes it when destroyed; on
    // failure it has closed it already.
    bool OpenStream(FILE* stream);

    // A new buffer (DiagFree it) with the decoded member and *size its decoded size. A member of
    // size 0 gives a non-null empty buffer. Null and *size 0 when the name is unknown, the archive
    // cannot be reopened, or the member is damaged (record outside the file, decoding fails or
    // yields another length). `size` may be null.
    uint8_t* Extract(const char* name, uint32_t* size);
    // Extracts and copies min(decoded size, capacity) bytes to dest; returns that count, 0 when
    // the name is unknown or extraction fails.
    uint32_t ExtractInto(const char* name, void* dest, uint32_t capacity);
    // Decoded size of the member, 0 when the name is unknown.
    uint32_t GetSize(const char* name);
    // True when a member of that name is known.
    bool Exists(const char* name);
    // The archive stream positioned at the member's first stored byte (record + 4). For an
    // archive opened by path a new stream is opened that the caller closes; for one opened from a
    // stream it is that shared stream (do not close it). Null when the name is unknown or the
    // file cannot be opened or positioned.
    FILE* GetMemberStream(const char* name);
    // Absolute file position of the member record (base + relative offset), 0 when unknown.
    int64_t GetMemberOffset(const char* name);
    // Description of the handler for the member's identifier bits 0-15, 16-23 and 24-31; null
    // when the name is unknown, "Unknown" when no handler has that identifier.
    const char* GetCompressorDescription(const char* name);
    const char* GetPreprocessorDescription(const char* name);
    const char* GetPostprocessorDescription(const char* name);

    // The entry list, newest first (read-only walk, e.g. for listing tools).
    const CFLEntry* FirstEntry() const { return m_entries; }

private:
    const CFLEntry* Find(const char* name) const;
    // Decodes the directory of the archive at `base` in `file` (of `length` bytes) and merges it
    // under a new source; false, and nothing changed, when the directory is damaged.
    bool Merge(FILE* file, int64_t length, int64_t base, FILE* ownedStream, const char* path);

    CFLSource* m_sources;
    CFLEntry* m_entries;
};

// The program's archive: empty from program start, opened once at start-up with "korvex.dat",
// read by every part (through CFLFile and the image loaders), destroyed at exit.
extern CFL programArchive;

// ---- Writer --------------------------------------------------------------------------------------

// Writes an archive file: members one after the other, then the directory and the tail.
class CFLWriter {
public:
    // A writer for a new file at `path` (created or truncated), with its first 12 bytes written
    // ("CFL3" three times; the head fields are filled by Finish); null when the file cannot be
    // created.
    static CFLWriter* Create(const char* path);
    // Abandons an unfinished archive: closes the file and frees the entries.
    ~CFLWriter();
    CFLWriter(const CFLWriter&) = delete;
    CFLWriter& operator=(const CFLWriter&) = delete;

    // Encodes `size` bytes of `data` with `identifier` ("best" is resolved and recorded) and
    // writes the member record. Returns the stored length; 0 on failure (unknown identifier
    // field, name longer than 65535 bytes, write error). `ok` (may be null) receives whether it
    // worked, which tells an empty member stored as 0 bytes from a failure.
    uint32_t AddMember(const char* name, const void* data, uint32_t size, uint32_t identifier,
                       bool* ok = nullptr);
    // Writes the directory (newest member first) encoded with `identifier`, the tail and the head
    // fields, closes the file and destroys the writer; true. False when the directory cannot be
    // built or encoded or the file cannot be written; the writer is then left as it was (delete
    // it to abandon the file).
    bool Finish(uint32_t identifier);

private:
    struct Entry;
    explicit CFLWriter(FILE* file);
    // The directory bytes, newest entry first; null when they would not fit 31 bits.
    uint8_t* SerialiseDirectory(uint32_t* length) const;
    // Writes identifier and block, the tail, then the head fields; false on a write error.
    bool WriteDirectoryRecord(uint32_t identifier, const CFLBlock* block,
                              uint32_t directoryPosition, uint32_t directoryLength);

    FILE* m_file;
    Entry* m_entries;
    bool m_failed;
};

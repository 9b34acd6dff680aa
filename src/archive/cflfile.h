// cflfile: a member of the program archive read whole into memory and offered as a binfile,
// plus GetFileName, which takes the file name out of a path. Needs the program archive
// (archive/cfl.h) and the diagnosing allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/binfile.h"

// One archive member in memory. Holds at most one member; GetBuffer pointers stay valid until
// Close, the next Open or destruction.
class CFLFile {
public:
    CFLFile();
    // Opens `name` (see Open); check IsOpen afterwards.
    explicit CFLFile(const char* name);
    // Closes.
    ~CFLFile();
    CFLFile(const CFLFile&) = delete;
    CFLFile& operator=(const CFLFile&) = delete;

    // Closes the current member, then extracts member `name` of the program archive into a new
    // buffer (128 spare bytes behind it) and opens a read-only, seekable binfile over it.
    // `name` is kept as a pointer, not copied. False, and closed, when the name is unknown, the
    // member is empty (or larger than 2 GiB), or extraction does not deliver exactly its size.
    // Prints nothing; callers report "\nCan't open cflfile '%s'!".
    bool Open(const char* name);
    // Closes the binfile and frees the buffer. Safe when closed.
    void Close();
    // True while a member is held.
    bool IsOpen() const { return m_buffer != nullptr; }
    // The member as a binfile (closed when no member is held).
    binfile* GetFile() { return &m_file; }
    // The member's bytes (null when closed) and their count (0 when closed).
    uint8_t* GetBuffer() const { return m_buffer; }
    int32_t GetSize() const { return m_size; }
    // The name passed to Open (null when closed).
    const char* GetName() const { return m_name; }

private:
    uint8_t* m_buffer;
    int32_t m_size;
    const char* m_name;
    mbinfile m_file;
};

// Writes the file name and extension of `path` (drive letter with ":", and directories up to
// the last "\" or "/", removed) into `dest` as a NUL-terminated string cut to capacity - 1
// bytes, and returns true. Each part (drive, directory, name, extension) is cut to 255 bytes.
// False, writing nothing, when capacity is 0 or dest or path is null.
bool GetFileName(size_t capacity, char* dest, const char* path);

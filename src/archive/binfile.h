// binfile: the byte-stream file objects every binary reader works through.
// `binfile` is the abstract stream (mode bits, position, size, little-endian integer reads and
// writes); `mbinfile` reads and writes a memory buffer (fixed or growing), `sbinfile` a disk file,
// and `binfilecache` puts a read/write cache in front of another binfile. Buffers come from the
// diagnosing allocator (base/diagalloc.h). Nothing throws; files are used from one thread.
#pragma once

#include <cstdint>

// Mode bits of a binfile; 0 means closed.
enum {
    BF_READ = 1,   // Read delivers bytes
    BF_WRITE = 2,  // Write stores bytes
    BF_SEEK = 4,   // Seek moves the position
    BF_GROW = 8,   // SetSize works and Write may extend the file
};

// Flags of mbinfile::OpenMemory.
enum {
    MBF_WRITABLE = 1,  // the buffer may be written (BF_WRITE)
    MBF_OWNED = 2,     // Close frees the buffer with DiagFree
};

// Abstract byte stream. Counts and positions are signed 32-bit; a negative count is taken as 0.
// The first six operations are what a concrete file overrides; everything else is built on them.
class binfile {
public:
    binfile();
    // Closes.
    virtual ~binfile();
    // Sets mode, position and size to 0. Safe on a closed file.
    virtual void Close();
    // Copies up to n bytes to dest from the position and advances it; returns the count read
    // (0 without BF_READ or at the end).
    virtual int32_t Read(void* dest, int32_t n);
    // Stores up to n bytes from src at the position and advances it; returns the count written
    // (0 without BF_WRITE).
    virtual int32_t Write(const void* src, int32_t n);
    // Moves to an absolute position clamped to 0..Size(); returns the new position (unchanged
    // without BF_SEEK).
    virtual int32_t Seek(int32_t position);
    // Changes the size (only with BF_GROW); returns the resulting size.
    virtual int32_t SetSize(int32_t size);

    // True when Read/Write moved exactly n bytes.
    bool ReadAll(void* dest, int32_t n);
    bool WriteAll(const void* src, int32_t n);
    // Seek(Tell() + delta) and Seek(Size() + delta).
    int32_t SeekRelative(int32_t delta);
    int32_t SeekFromEnd(int32_t delta);
    int32_t Tell() const { return m_position; }
    int32_t Size() const { return m_size; }
    bool AtEnd() const { return m_position == m_size; }
    // The mode bits (0 when closed).
    uint32_t Mode() const { return m_mode; }
    bool IsOpen() const { return m_mode != 0; }

    // Little-endian reads with one Read call each; bytes that do not arrive stay 0.
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    // Little-endian writes with one Write call each; return the file for chaining.
    binfile& WriteU8(uint8_t value);
    binfile& WriteU16(uint16_t value);
    binfile& WriteU32(uint32_t value);
    // As ReadU8 etc.; *ok (may be null) receives whether every byte arrived.
    uint8_t TryReadU8(bool* ok);
    uint16_t TryReadU16(bool* ok);
    uint32_t TryReadU32(bool* ok);
    // As WriteU8 etc.; true when every byte was written.
    bool TryWriteU8(uint8_t value);
    bool TryWriteU16(uint16_t value);
    bool TryWriteU32(uint32_t value);

protected:
    uint32_t m_mode;
    int32_t m_position;
    int32_t m_size;
};

// A binfile over a memory buffer: fixed (the caller's buffer, optionally writable and owned) or
// dynamic (the caller's buffer pointer and size variable, grown as writes pass the end).
class mbinfile : public binfile {
public:
    mbinfile();
    ~mbinfile() override;
    // Fixed form: closes first; mode BF_READ + BF_SEEK, plus BF_WRITE with MBF_WRITABLE;
    // position 0, size `size`. With MBF_OWNED, Close frees `buffer` (which must come from
    // DiagMalloc). A null buffer is taken as size 0. Returns true.
    bool OpenMemory(void* buffer, int32_t size, uint32_t flags);
    // Dynamic form: closes first; all four mode bits; data and size come from *buffer and *size
    // (the block, if any, must come from DiagMalloc); capacity = size; growing reallocates to the
    // needed size + growStep bytes, zeroes the new bytes and updates *buffer and *size. Close
    // trims the block to the size and leaves it to the caller. Returns true; false when either
    // pointer is null.
    bool OpenDynamic(void** buffer, int32_t* size, int32_t growStep);

    void Close() override;
    int32_t Read(void* dest, int32_t n) override;
    int32_t Write(const void* src, int32_t n) override;
    int32_t Seek(int32_t position) override;
    int32_t SetSize(int32_t size) override;

    // Bytes allocated behind the data pointer (the fixed form: its size).
    int32_t Capacity() const { return m_capacity; }
    // The data pointer (null when closed).
    uint8_t* Data() const { return m_data; }

private:
    uint8_t* m_data;
    int32_t* m_callerSize;
    void** m_callerBuffer;
    int32_t m_capacity;
    int32_t m_growStep;
    bool m_ownsBuffer;
};

// Open modes of sbinfile::OpenPath.
enum {
    SBF_READ = 0,       // existing file, read only
    SBF_READWRITE = 1,  // existing file, read and write
    SBF_CREATE = 2,     // read and write, created or truncated, owner read/write permissions
    SBF_EXCLUSIVE = 3,  // read and write, must not exist yet, owner read/write permissions
};

// A binfile over a disk file (an operating-system descriptor).
class sbinfile : public binfile {
public:
    sbinfile();
    ~sbinfile() override;
    // Closes first; opens `path` in one of the SBF_ modes (BF_READ + BF_SEEK for SBF_READ, all
    // four bits otherwise); position 0, size = file length. False, and closed, for another mode,
    // a null path or a failed open.
    bool OpenPath(const char* path, int mode);

    void Close() override;
    int32_t Read(void* dest, int32_t n) override;
    int32_t Write(const void* src, int32_t n) override;
    int32_t Seek(int32_t position) override;
    int32_t SetSize(int32_t size) override;

private:
    int m_fd;
};

// A read/write cache in front of another binfile, so that small reads and writes cost a copy
// instead of a call on the underlying file. Positions are positions of the underlying file.
class binfilecache : public binfile {
public:
    binfilecache();
    ~binfilecache() override;
    // Closes first; false when `file` is null or closed, or readable and writable but not
    // seekable, or cacheSize < 1. Otherwise allocates the cache, takes the file's mode bits, size
    // = file->Size(), cache start and position = file->Tell() (positions are those of the
    // underlying file); true. The cache does not own `file` and never closes it; it must outlive
    // the cache's Close.
    bool OpenCached(binfile* file, int32_t cacheSize);
    // Writes pending cached bytes to the underlying file and empties the cache.
    void Flush();

    // Flushes and frees the cache; the underlying file stays open.
    void Close() override;
    int32_t Read(void* dest, int32_t n) override;
    int32_t Write(const void* src, int32_t n) override;
    int32_t Seek(int32_t position) override;
    int32_t SetSize(int32_t size) override;

private:
    // Moves the underlying file to `position` unless it is known to be there.
    void MoveUnderlying(int32_t position);

    binfile* m_file;
    uint8_t* m_cache;
    int32_t m_capacity;
    int32_t m_cursor;
    int32_t m_valid;
    int32_t m_cacheStart;
    bool m_dirty;
    int32_t m_filePosition;
};

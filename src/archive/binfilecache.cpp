// binfilecache: a read/write cache in front of another binfile.
// The cache covers the file bytes from m_cacheStart on: m_valid of them are loaded (or written),
// and the position is m_cacheStart + m_cursor. Needs the diagnosing allocator for the cache.
#include "archive/binfile.h"

#include <cstring>

#include "base/diagalloc.h"

// Serves small reads and writes from one contiguous block of the underlying file. Reads load the
// block or extend it, writes mark it dirty, and Flush writes it back whole and leaves an empty
// cache behind its end. m_filePosition remembers where the underlying file stands, so seeks are
// issued only when needed; other code must therefore not move that file while the cache is open.
binfilecache::binfilecache()
    : m_file(nullptr), m_cache(nullptr), m_capacity(0), m_cursor(0), m_valid(0), m_cacheStart(0),
      m_dirty(false), m_filePosition(0)
{
}

binfilecache::~binfilecache()
{
    binfilecache::Close();
}

bool binfilecache::OpenCached(binfile* file, int32_t cacheSize)
{
    Close();
    if (!file || !file->IsOpen() || cacheSize < 1) return false;
    uint32_t mode = file->Mode();
    // Writing back a block that was loaded by reading means returning to its start, which a file
    // without seeking cannot do.
    if ((mode & BF_READ) && (mode & BF_WRITE) && !(mode & BF_SEEK)) return false;
    m_file = file;
    m_cache = (uint8_t*)DIAG_MALLOC((size_t)cacheSize, "binfilecache");
    m_capacity = cacheSize;
    m_mode = mode;
    m_size = file->Size();
    m_cacheStart = file->Tell();
    m_filePosition = m_cacheStart;
    m_cursor = 0;
    m_valid = 0;
    m_dirty = false;
    m_position = m_cacheStart;
    return true;
}

void binfilecache::MoveUnderlying(int32_t position)
{
    // Skipping the needless seek also lets a file without BF_SEEK work in sequence. The result is
    // stored because Seek may land elsewhere than asked.
    if (m_filePosition != position) m_filePosition = m_file->Seek(position);
}

void binfilecache::Flush()
{
    if (!m_cache) return;
    if (m_dirty) {
        // Loading the block left the file at its end, so the file must go back to the start before
        // the rewrite.
        MoveUnderlying(m_cacheStart);
        m_valid = m_file->Write(m_cache, m_valid);
        m_filePosition = m_cacheStart + m_valid;
        m_dirty = false;
    }
    // Read and Write arrive with the cursor at m_valid, so the new start equals the current
    // position; Seek sets its own start afterwards.
    m_cacheStart += m_valid;
    m_valid = 0;
    m_cursor = 0;
}

void binfilecache::Close()
{
    if (m_cache) {
        // Must run before m_file and the buffer are dropped, as pending bytes exist only in the
        // cache.
        Flush();
        DIAG_FREE(m_cache);
    }
    m_cache = nullptr;
    m_file = nullptr;
    m_capacity = 0;
    m_cursor = 0;
    m_valid = 0;
    m_cacheStart = 0;
    m_dirty = false;
    m_filePosition = 0;
    binfile::Close();
}

int32_t binfilecache::Read(void* dest, int32_t n)
{
    if (!(m_mode & BF_READ) || n <= 0) return 0;
    uint8_t* out = (uint8_t*)dest;
    int32_t k = m_valid - m_cursor;
    if (k > n) k = n;
    if (k > 0) {
        memcpy(out, m_cache + m_cursor, (size_t)k);
        m_cursor += k;
    }
    m_position = m_cacheStart + m_cursor;
    if (k == n) return k;

    int32_t remaining = n - k;
    int32_t delivered = 0;
    // With capacity 16, 10 valid bytes, the cursor at 8 and n = 5, 2 bytes come from the cache and
    // 3 remain; 6 free bytes exceed 3, so up to 6 are loaded behind the block.
    if (m_capacity - m_valid > remaining) {
        // Top up the cache behind its valid bytes.
        MoveUnderlying(m_cacheStart + m_valid);
        int32_t arrived = m_file->Read(m_cache + m_valid, m_capacity - m_valid);
        delivered = arrived < remaining ? arrived : remaining;
        memcpy(out + k, m_cache + m_cursor, (size_t)delivered);
        m_cursor += delivered;
        // Counts all bytes that arrived, not just those delivered, so the surplus serves the next
        // read.
        m_valid += arrived;
    } else {
        Flush();
        MoveUnderlying(m_cacheStart);
        if (remaining >= m_capacity) {
            // Large read: straight into the destination.
            delivered = m_file->Read(out + k, remaining);
            m_cacheStart += delivered;
        } else {
            m_valid = m_file->Read(m_cache, m_capacity);
            delivered = m_valid < remaining ? m_valid : remaining;
            memcpy(out + k, m_cache, (size_t)delivered);
            m_cursor = delivered;
        }
    }
    // Holds for each path above: the last underlying read ended at the end of the valid bytes, or
    // at the new start after a direct read.
    m_filePosition = m_cacheStart + m_valid;
    m_position = m_cacheStart + m_cursor;
    return k + delivered;
}

int32_t binfilecache::Write(const void* src, int32_t n)
{
    if (!(m_mode & BF_WRITE) || n <= 0) return 0;
    // A file that cannot grow takes only what fits: at position 96 of 100, a write of 10 becomes
    // 4.
    if (!(m_mode & BF_GROW) && n > m_size - m_position) n = m_size - m_position;
    if (n <= 0) return 0;
    const uint8_t* in = (const uint8_t*)src;
    int32_t k = m_capacity - m_cursor;
    if (k > n) k = n;
    if (k > 0) {
        memcpy(m_cache + m_cursor, in, (size_t)k);
        m_dirty = true;
        m_cursor += k;
        // Overwriting inside the block keeps the loaded bytes behind it: 10 valid, cursor 4 and 3
        // written leave the cursor at 7 and 10 still valid.
        if (m_valid < m_cursor) m_valid = m_cursor;
    }
    m_position = m_cacheStart + m_cursor;
    if (m_size < m_position) m_size = m_position;

    int32_t remaining = n - k;
    if (remaining > 0) {
        Flush();
        // The cache is empty now. A remainder that would fill it goes straight to the file; a
        // smaller one starts a new dirty block without loading anything.
        if (remaining >= m_capacity) {
            MoveUnderlying(m_cacheStart);
            int32_t written = m_file->Write(in + k, remaining);
            m_cacheStart += written;
            m_filePosition = m_cacheStart;
            remaining = written;
        } else {
            memcpy(m_cache, in + k, (size_t)remaining);
            m_valid = remaining;
            m_cursor = remaining;
            m_dirty = true;
        }
    }
    m_position = m_cacheStart + m_cursor;
    if (m_size < m_position) m_size = m_position;
    return k + remaining;
}

int32_t binfilecache::Seek(int32_t position)
{
    if (!(m_mode & BF_SEEK)) return m_position;
    int32_t p = position < 0 ? 0 : (position > m_size ? m_size : position);
    // The end of the block counts as inside, so appending there needs no flush: start 100 with 20
    // valid bytes keeps the cache for 100 to 120.
    if (p < m_cacheStart || p > m_cacheStart + m_valid) {
        Flush();
        m_cacheStart = p;
    } else {
        m_cursor = p - m_cacheStart;
    }
    m_position = p;
    return m_position;
}

int32_t binfilecache::SetSize(int32_t size)
{
    if (!(m_mode & BF_GROW)) return m_size;
    // Pending bytes must reach the file before its size changes; afterwards the position is taken
    // from the underlying file.
    Flush();
    m_size = m_file->SetSize(size);
    m_cacheStart = m_file->Tell();
    m_filePosition = m_cacheStart;
    m_position = m_cacheStart;
    return m_size;
}

// mbinfile: a binfile over a memory buffer, fixed or growing.
// Needs the diagnosing allocator for owned and grown buffers.
#include "archive/binfile.h"

#include <cstring>

#include "base/diagalloc.h"

// Serves reads and writes from one memory block in three forms: borrowed, owned, or dynamic, where
// the block belongs to the caller's pointer and can be replaced as it grows. The open calls choose
// the form through m_mode, m_ownsBuffer and m_callerBuffer, and Close settles it by freeing,
// handing back or just forgetting the block. Position stays within 0..m_size and m_size within
// m_capacity, which the copying code relies on.
mbinfile::mbinfile()
    : m_data(nullptr), m_callerSize(nullptr), m_callerBuffer(nullptr), m_capacity(0),
      m_growStep(0), m_ownsBuffer(false)
{
}

mbinfile::~mbinfile()
{
    mbinfile::Close();
}

// Without BF_GROW the size is fixed, so a write past the end is cut short.
bool mbinfile::OpenMemory(void* buffer, int32_t size, uint32_t flags)
{
    Close();
    m_data = (uint8_t*)buffer;
    m_size = (buffer && size > 0) ? size : 0;
    m_capacity = m_size;
    m_ownsBuffer = (flags & MBF_OWNED) != 0;
    m_mode = BF_READ | BF_SEEK | ((flags & MBF_WRITABLE) ? BF_WRITE : 0);
    m_position = 0;
    return true;
}

// The block must come from the diagnosing allocator, since growing and closing free it. Both
// caller pointers must stay valid until Close, which writes through them.
bool mbinfile::OpenDynamic(void** buffer, int32_t* size, int32_t growStep)
{
    Close();
    if (!buffer || !size) return false;
    m_callerBuffer = buffer;
    m_callerSize = size;
    m_data = (uint8_t*)*buffer;
    if (!m_data || *size < 0) *size = 0;
    m_size = *size;
    m_capacity = m_size;
    m_growStep = growStep > 0 ? growStep : 0;
    m_mode = BF_READ | BF_WRITE | BF_SEEK | BF_GROW;
    m_position = 0;
    return true;
}

// A block of exactly `size` bytes holding the first min(size, keep) bytes of `old` (freed).
static uint8_t* Reallocate(uint8_t* old, int32_t keep, int32_t size)
{
    uint8_t* block = (uint8_t*)DIAG_MALLOC((size_t)size, "mbinfile data");
    if (old && keep > 0) memcpy(block, old, (size_t)(keep < size ? keep : size));
    DIAG_FREE(old);
    return block;
}

void mbinfile::Close()
{
    if (m_callerBuffer) {
        // Trims the spare capacity, so the caller gets a block of exactly m_size bytes and owns it
        // from here on.
        m_data = Reallocate(m_data, m_size, m_size);
        *m_callerBuffer = m_data;
        *m_callerSize = m_size;
    } else if (m_ownsBuffer) {
        DIAG_FREE(m_data);
    }
    m_data = nullptr;
    m_callerBuffer = nullptr;
    m_callerSize = nullptr;
    m_capacity = 0;
    m_growStep = 0;
    m_ownsBuffer = false;
    binfile::Close();
}

int32_t mbinfile::Read(void* dest, int32_t n)
{
    if (!(m_mode & BF_READ) || n <= 0) return 0;
    // Compares by subtraction because position + n could overflow.
    if (n > m_size - m_position) n = m_size - m_position;
    if (n > 0) memcpy(dest, m_data + m_position, (size_t)n);
    m_position += n;
    return n;
}

int32_t mbinfile::Write(const void* src, int32_t n)
{
    if (!(m_mode & BF_WRITE) || n <= 0) return 0;
    if (m_size - m_position < n) {
        // Writing 10 bytes at position 95 of 100 asks for size 105. A growing buffer takes all 10;
        // a fixed one stays at 100 and takes 5.
        int64_t wanted = (int64_t)m_position + n;
        SetSize(wanted > INT32_MAX ? INT32_MAX : (int32_t)wanted);
        if (n > m_size - m_position) n = m_size - m_position;
    }
    if (n > 0) memcpy(m_data + m_position, src, (size_t)n);
    m_position += n;
    return n;
}

int32_t mbinfile::Seek(int32_t position)
{
    if (!(m_mode & BF_SEEK)) return m_position;
    m_position = position < 0 ? 0 : (position > m_size ? m_size : position);
    return m_position;
}

int32_t mbinfile::SetSize(int32_t size)
{
    if (!(m_mode & BF_GROW)) return m_size;
    if (size < 0) size = 0;
    if (size > m_capacity) {
        // The step is spare room that saves a reallocation on each small write: size 105 with step
        // 50 allocates 155.
        int64_t capacity = (int64_t)size + m_growStep;
        if (capacity > INT32_MAX) return m_size;
        m_data = Reallocate(m_data, m_size, (int32_t)capacity);
        // Fresh storage is uninitialised, so everything past the old contents is cleared.
        memset(m_data + m_size, 0, (size_t)(capacity - m_size));
        m_capacity = (int32_t)capacity;
        *m_callerBuffer = m_data;
    }
    m_size = size;
    *m_callerSize = size;
    // Shrinking may leave the position past the end, which would make the remaining length
    // negative in Read.
    if (m_position > m_size) m_position = m_size;
    return m_size;
}

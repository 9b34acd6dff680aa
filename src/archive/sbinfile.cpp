// sbinfile: a binfile over a disk file, through POSIX descriptors.
// Needs nothing beyond the C library.
#include "archive/binfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How each open mode opens the file and which mode bits it gives.
struct OpenModeRule {
    int flags;
    // Becomes m_mode, which the other methods test before touching the descriptor.
    uint32_t modeBits;
};

// OpenPath indexes this by its mode argument, so the row order is part of the interface: read
// only, update an existing file, create or empty, and create only if absent.
static const OpenModeRule kOpenModes[] = {
    {O_RDONLY, BF_READ | BF_SEEK},
    {O_RDWR, BF_READ | BF_WRITE | BF_SEEK | BF_GROW},
    {O_RDWR | O_CREAT | O_TRUNC, BF_READ | BF_WRITE | BF_SEEK | BF_GROW},
    {O_RDWR | O_CREAT | O_EXCL, BF_READ | BF_WRITE | BF_SEEK | BF_GROW},
};

// Minus one marks no open file, as 0 is a valid descriptor.
sbinfile::sbinfile() : m_fd(-1) {}

sbinfile::~sbinfile()
{
    sbinfile::Close();
}

bool sbinfile::OpenPath(const char* path, int mode)
{
    Close();
    if (!path || mode < 0 || mode >= (int)(sizeof kOpenModes / sizeof kOpenModes[0])) return false;
    // The permission bits matter only for the two modes that can create a file.
    int fd = open(path, kOpenModes[mode].flags | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    struct stat info;
    // Sizes and positions are 32-bit signed, so a larger file is refused.
    if (fstat(fd, &info) != 0 || info.st_size > INT32_MAX) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_mode = kOpenModes[mode].modeBits;
    m_position = 0;
    m_size = (int32_t)info.st_size;
    return true;
}

void sbinfile::Close()
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    binfile::Close();
}

int32_t sbinfile::Read(void* dest, int32_t n)
{
    if (!(m_mode & BF_READ) || n <= 0) return 0;
    int32_t total = 0;
    while (total < n) {
        // One read may return fewer bytes than asked, so the loop goes on until n bytes, end of
        // file or an error; what arrived before that still counts.
        ssize_t got = read(m_fd, (uint8_t*)dest + total, (size_t)(n - total));
        if (got <= 0) break;
        total += (int32_t)got;
    }
    m_position += total;
    return total;
}

int32_t sbinfile::Write(const void* src, int32_t n)
{
    if (!(m_mode & BF_WRITE) || n <= 0) return 0;
    if (!(m_mode & BF_GROW) && n > m_size - m_position) n = m_size - m_position;
    // Keeps the end position in range: at 2147483640 a request for 100 bytes is cut to 7.
    if ((int64_t)m_position + n > INT32_MAX) n = INT32_MAX - m_position;
    int32_t total = 0;
    while (total < n) {
        ssize_t put = write(m_fd, (const uint8_t*)src + total, (size_t)(n - total));
        if (put <= 0) break;
        total += (int32_t)put;
    }
    m_position += total;
    if (m_position > m_size) m_size = m_position;
    return total;
}

int32_t sbinfile::Seek(int32_t position)
{
    if (!(m_mode & BF_SEEK)) return m_position;
    int32_t target = position < 0 ? 0 : (position > m_size ? m_size : position);
    // m_position moves only once the descriptor has, because reads and writes use the descriptor's
    // own offset and the two must agree.
    if (target != m_position && lseek(m_fd, target, SEEK_SET) == (off_t)target) m_position = target;
    return m_position;
}

int32_t sbinfile::SetSize(int32_t size)
{
    if (!(m_mode & BF_GROW)) return m_size;
    struct stat info;
    // The size is read back from the file, so m_size changes only to a confirmed value.
    if (ftruncate(m_fd, size < 0 ? 0 : size) == 0 && fstat(m_fd, &info) == 0 &&
        info.st_size <= INT32_MAX)
        m_size = (int32_t)info.st_size;
    // ftruncate leaves the offset alone; without this seek, a write after shrinking would leave a
    // gap.
    if (m_position > m_size && lseek(m_fd, m_size, SEEK_SET) == (off_t)m_size) m_position = m_size;
    return m_size;
}

// binfile: the shared operations of every file object, built on the six virtual ones.
// Needs nothing but the declarations in binfile.h.
#include "archive/binfile.h"

#include <cstdint>

// Gives a stream its closed starting state, default operations that move no data, and helpers
// layered on the virtual calls. The exact-count helpers compare the returned count with the
// request, and the integer helpers go through two little-endian routines built on them. Because
// the stream is reached only through Read, Write and Seek, an override changes what the helpers
// do.
binfile::binfile() : m_mode(0), m_position(0), m_size(0) {}

binfile::~binfile()
{
    // Virtual dispatch no longer reaches a derived override here, so a derived class must release
    // its own resources in its own destructor.
    binfile::Close();
}

void binfile::Close()
{
    m_mode = 0;
    m_position = 0;
    m_size = 0;
}

int32_t binfile::Read(void*, int32_t)
{
    return 0;
}

int32_t binfile::Write(const void*, int32_t)
{
    return 0;
}

int32_t binfile::Seek(int32_t)
{
    return m_position;
}

int32_t binfile::SetSize(int32_t)
{
    return m_size;
}

bool binfile::ReadAll(void* dest, int32_t n)
{
    // A short read fails although the bytes that came are already in dest.
    return Read(dest, n) == n;
}

bool binfile::WriteAll(const void* src, int32_t n)
{
    return Write(src, n) == n;
}

int32_t binfile::SeekRelative(int32_t delta)
{
    // Summed in 64 bits so it cannot wrap: 2147483000 + 1000 is capped at 2147483647. Negative
    // results are left for Seek to clamp.
    return Seek((int32_t)((int64_t)m_position + delta > INT32_MAX ? INT32_MAX
                                                                  : (int64_t)m_position + delta));
}

int32_t binfile::SeekFromEnd(int32_t delta)
{
    return Seek((int32_t)((int64_t)m_size + delta > INT32_MAX ? INT32_MAX
                                                              : (int64_t)m_size + delta));
}

// Little-endian value of `count` bytes read in one call; missing bytes stay 0.
static uint32_t ReadLittle(binfile* file, int32_t count, bool* ok)
{
    // Zeroed because a short read leaves the tail untouched: if only hex 34 12 arrive, a four-byte
    // read gives 0x1234.
    uint8_t bytes[4] = {0, 0, 0, 0};
    bool all = file->ReadAll(bytes, count);
    if (ok) *ok = all;
    // The casts come before the shifts, since a promoted byte of 0x80 or more shifted by 24 would
    // reach the sign bit of an int.
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
}

static bool WriteLittle(binfile* file, uint32_t value, int32_t count)
{
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16),
                        (uint8_t)(value >> 24)};
    return file->WriteAll(bytes, count);
}

uint8_t binfile::ReadU8() { return (uint8_t)ReadLittle(this, 1, nullptr); }
uint16_t binfile::ReadU16() { return (uint16_t)ReadLittle(this, 2, nullptr); }
uint32_t binfile::ReadU32() { return ReadLittle(this, 4, nullptr); }

uint8_t binfile::TryReadU8(bool* ok) { return (uint8_t)ReadLittle(this, 1, ok); }
uint16_t binfile::TryReadU16(bool* ok) { return (uint16_t)ReadLittle(this, 2, ok); }
uint32_t binfile::TryReadU32(bool* ok) { return ReadLittle(this, 4, ok); }

binfile& binfile::WriteU8(uint8_t value) { WriteLittle(this, value, 1); return *this; }
binfile& binfile::WriteU16(uint16_t value) { WriteLittle(this, value, 2); return *this; }
binfile& binfile::WriteU32(uint32_t value) { WriteLittle(this, value, 4); return *this; }

bool binfile::TryWriteU8(uint8_t value) { return WriteLittle(this, value, 1); }
bool binfile::TryWriteU16(uint16_t value) { return WriteLittle(this, value, 2); }
bool binfile::TryWriteU32(uint32_t value) { return WriteLittle(this, value, 4); }

// diagnew: the program's global operator new and delete, routed through DiagNew so that an
// exhausted heap is reported and ends the process with exit code 1. Every form is replaced, so
// that storage from any form of new (libraries use the nothrow and aligned ones too) is released
// by the matching delete. Linked into the program and the tests that check it, not into the
// libraries.
#include <cstdlib>
#include <new>

#include "base/diagalloc.h"

// Aligned storage without the report, for the nothrow forms: null on failure.
static void* AlignedBlock(size_t size, std::align_val_t align)
{
    void* block = nullptr;
    size_t alignment = (size_t)align < sizeof(void*) ? sizeof(void*) : (size_t)align;
    return posix_memalign(&block, alignment, size ? size : 1) == 0 ? block : nullptr;
}

void* operator new(size_t size) { return DiagNew(size, "unknown", -1, "unknown"); }
void* operator new[](size_t size) { return DiagNew(size, "unknown", -1, "unknown"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t align)
{
    return DiagNewAligned(size, (size_t)align, "unknown", -1, "unknown");
}
void* operator new[](size_t size, std::align_val_t align)
{
    return DiagNewAligned(size, (size_t)align, "unknown", -1, "unknown");
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AlignedBlock(size, align);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AlignedBlock(size, align);
}

void operator delete(void* block) noexcept { DiagDelete(block); }
void operator delete[](void* block) noexcept { DiagDelete(block); }
void operator delete(void* block, size_t) noexcept { DiagDelete(block); }
void operator delete[](void* block, size_t) noexcept { DiagDelete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { DiagDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { DiagDelete(block); }
void operator delete(void* block, std::align_val_t) noexcept { DiagDelete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { DiagDelete(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { DiagDelete(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { DiagDelete(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    DiagDelete(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    DiagDelete(block);
}

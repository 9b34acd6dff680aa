// diagalloc: heap allocation with diagnostics; see diagalloc.h.
#include "base/diagalloc.h"

#include <cstdlib>
#include <new>

#include "base/log.h"

[[noreturn]] static void Exhausted(const char* kind, size_t size, const char* label,
                                   const char* module, int line)
{
    LogWarning("\n memory %s (%d bytes) error: \"%s\", file: %s, line: %d", kind, (int)size, label,
               module, line);
    exit(1);
}

void* DiagMalloc(size_t size, const char* module, int line, const char* label)
{
    void* block = malloc(size ? size : 1);
    if (!block) Exhausted("mallocation", size, label, module, line);
    return block;
}

void* DiagCalloc(size_t count, size_t elementSize, const char* module, int line, const char* label)
{
    void* block = (count && elementSize) ? calloc(count, elementSize) : calloc(1, 1);
    if (!block) Exhausted("callocation", elementSize, label, module, line);
    return block;
}

void DiagFree(void* block, const char*, int)
{
    free(block);
}

void* DiagNew(size_t size, const char* module, int line, const char* label)
{
    void* block = malloc(size ? size : 1);
    if (!block) Exhausted("new-allocation", size, label, module, line);
    return block;
}

void* DiagNewAligned(size_t size, size_t alignment, const char* module, int line, const char* label)
{
    void* block = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        Exhausted("new-allocation", size, label, module, line);
    return block;
}

void DiagDelete(void* block)
{
    free(block);
}

void InstallAllocationFailureHandler()
{
    // No handler: a failed request is not retried. The program's operator new takes its storage
    // from malloc, so the failure comes back to DiagNew as null at once and is reported there.
    std::set_new_handler(nullptr);
}

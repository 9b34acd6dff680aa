// diagalloc: heap allocation with diagnostics.
// Every block is requested with the caller's source module, line and a label. A request that
// cannot be met writes one line to LogWarning and ends the process with exit code 1, so callers
// never see a null result. Releases accept null.
#pragma once

#include <cstddef>

// Uninitialised block of `size` bytes. Never returns null.
void* DiagMalloc(size_t size, const char* module, int line, const char* label);

// Zeroed block of count x elementSize bytes. Never returns null.
void* DiagCalloc(size_t count, size_t elementSize, const char* module, int line, const char* label);

// Frees a block from DiagMalloc or DiagCalloc; null is ignored.
void DiagFree(void* block, const char* module, int line);

// Storage for an object, as the program's operator new with diagnostics. Never returns null.
void* DiagNew(size_t size, const char* module, int line, const char* label);

// Storage for an object aligned to `alignment` (a power of two), as DiagNew otherwise.
void* DiagNewAligned(size_t size, size_t alignment, const char* module, int line,
                     const char* label);

// Frees storage from DiagNew or DiagNewAligned; null is ignored.
void DiagDelete(void* block);

// Makes a failed system allocation come back as null at once (no retry, no exception), so the
// wrappers above can report it. Called once at start-up.
void InstallAllocationFailureHandler();

// Shorthands that pass the calling file and line.
#define DIAG_MALLOC(size, label) DiagMalloc((size), __FILE__, __LINE__, (label))
#define DIAG_CALLOC(count, size, label) DiagCalloc((count), (size), __FILE__, __LINE__, (label))
#define DIAG_FREE(block) DiagFree((block), __FILE__, __LINE__)

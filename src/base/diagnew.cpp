// diagnew: the program's global operator new and delete, routed through DiagNew so that an
// exhausted heap is reported and ends the process with exit code 1. Linked into the program and
// the tests that check it, not into the libraries.
#include <new>

#include "base/diagalloc.h"

void* operator new(size_t size) { return DiagNew(size, "unknown", -1, "unknown"); }
void* operator new[](size_t size) { return DiagNew(size, "unknown", -1, "unknown"); }
void operator delete(void* block) noexcept { DiagDelete(block); }
void operator delete[](void* block) noexcept { DiagDelete(block); }
void operator delete(void* block, size_t) noexcept { DiagDelete(block); }
void operator delete[](void* block, size_t) noexcept { DiagDelete(block); }

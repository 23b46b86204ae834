#include "print/PageHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace print {

void keepPageMemory() {
#if defined(__GLIBC__)
    // Blocks up to 32 MB (the largest the allocator takes here) come from the heap, not
    // from a mapping of their own that is unmapped when freed; free memory at the top of
    // the heap is kept up to 64 MB instead of being trimmed at every page's end. Only
    // memory in use stays resident, so the peak does not grow.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace print

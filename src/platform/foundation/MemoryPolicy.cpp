/*
 * Tunes glibc malloc process-wide.
 */
#include "platform/foundation/MemoryPolicy.h"

#include <malloc.h>

namespace tarvo {

void MemoryPolicy::keepFreedMemory() {
  // Also turns off glibc's own threshold adjustment.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 2);
}

void MemoryPolicy::releaseFreedMemory() {
  // Zero leaves no slack atop the heap.
  malloc_trim(0);
}

}  // namespace tarvo

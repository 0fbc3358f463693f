// How the process's allocator treats freed memory. Song saves, undo snapshots and
// Session encodes allocate and free half-megabyte buffers several times a minute;
// with the C library's defaults each one goes back to the kernel and the next
// allocation pays its page faults again, which on some machines costs more than
// the encoding itself. The app keeps freed memory (up to a bound) for reuse.
#pragma once

namespace tarvo {

class MemoryPolicy {
 public:
  // Keeps large blocks on the heap instead of mapping them one by one, and
  // returns freed memory to the kernel only past 64 MiB of free heap.
  static void keepFreedMemory();
};

}  // namespace tarvo

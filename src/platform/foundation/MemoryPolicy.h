// How the process's allocator treats freed memory. Song saves, undo snapshots and
// Session encodes allocate and free half-megabyte buffers several times a minute;
// with the C library's defaults each one goes back to the kernel and the next
// allocation pays its page faults again, which on some machines costs more than
// the encoding itself. The app keeps freed memory (up to a bound) for reuse.
// Each malloc arena keeps its own, and the C library gives threads arenas of
// their own (up to eight per core): with every worker that ever decoded a
// picture holding tens of megabytes, the peak grew with the thread count. The
// app's threads allocate little at once, so two arenas serve them all.
#pragma once

namespace tarvo {

class MemoryPolicy {
 public:
  // Keeps large blocks on the heap instead of mapping them one by one, and
  // returns freed memory to the kernel only past 64 MiB of free heap; at most
  // two arenas.
  static void keepFreedMemory();
  // Gives the freed memory kept for reuse back to the kernel, at once: for
  // the end of a phase whose memory the next one will not reuse soon (a song
  // left for the home page). It costs a few milliseconds per 10 MB, and the
  // next allocations their page faults.
  static void releaseFreedMemory();
};

}  // namespace tarvo

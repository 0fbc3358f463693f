/*
 * Multiplies statvfs's count of available blocks by the fragment size, widening both to 64 bits
 * first.
 */
#include "platform/foundation/FreeSpace.h"

#include <sys/statvfs.h>

namespace tarvo {

int64_t freeBytesOn(const std::string& path) {
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

}  // namespace tarvo

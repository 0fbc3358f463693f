// Bytes an unprivileged writer may still use on the volume holding a path.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

// -1 when the path cannot be asked (missing, no permission).
int64_t freeBytesOn(const std::string& path);

}  // namespace tarvo

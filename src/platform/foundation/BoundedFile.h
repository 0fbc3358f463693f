// Reading a file from a folder the user controls without trusting what is
// there: only a regular file (symbolic links followed) of at most the
// caller's cap is read, and opening never waits (a FIFO, a socket or a device
// is refused at once instead of blocking the app or being read without end).
// Every reader of songs, settings, kit samples and pictures goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

class BoundedFile {
 public:
  static constexpr size_t kMiB = size_t{1} << 20;

  // True when `path` is a regular file of at most maxBytes. Otherwise false,
  // `error` says why and errnoOut holds ENOENT (missing), EINVAL (not a
  // regular file), EFBIG (too large) or the system's error.
  static bool check(const std::string& path, size_t maxBytes, std::string* error = nullptr,
                    int* errnoOut = nullptr);
  // The whole file into `out` when check() would pass, reading at most
  // maxBytes even if the file grows meanwhile; `out` is empty on failure.
  static bool readAll(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                      std::string* error = nullptr, int* errnoOut = nullptr);
};

}  // namespace tarvo

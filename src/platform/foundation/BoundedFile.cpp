// BoundedFile: open without blocking, fstat, refuse, then read up to the cap.
#include "platform/foundation/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvo {
namespace {

bool fail(std::string* error, int* errnoOut, int code, const std::string& what) {
  if (error) *error = what;
  if (errnoOut) *errnoOut = code;
  return false;
}

// The refusal for a file whose status is `st`, or nothing (empty) when it may be read.
bool acceptable(const struct stat& st, const std::string& path, size_t maxBytes, std::string* error,
                int* errnoOut) {
  if (!S_ISREG(st.st_mode)) return fail(error, errnoOut, EINVAL, path + " is not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    return fail(error, errnoOut, EFBIG,
                path + " is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                    std::to_string(maxBytes) + ")");
  return true;
}

}  // namespace

bool BoundedFile::check(const std::string& path, size_t maxBytes, std::string* error, int* errnoOut) {
  if (errnoOut) *errnoOut = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return fail(error, errnoOut, errno, "cannot open " + path + ": " + std::strerror(errno));
  return acceptable(st, path, maxBytes, error, errnoOut);
}

bool BoundedFile::readAll(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                          std::string* error, int* errnoOut) {
  out.clear();
  // Looked at before it is opened: opening a FIFO, even without waiting,
  // would let a writer waiting on it go ahead. The open file is looked at
  // again below, in case another kind of file took the name meanwhile.
  if (!check(path, maxBytes, error, errnoOut)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(error, errnoOut, errno, "cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !acceptable(st, path, maxBytes, error, errnoOut)) {
    const int code = errno;
    ::close(fd);
    if (errnoOut && *errnoOut == 0) *errnoOut = code;
    if (error && error->empty()) *error = "cannot read " + path;
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      out.clear();
      return fail(error, errnoOut, code, "cannot read " + path + ": " + std::strerror(code));
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      out.clear();
      return fail(error, errnoOut, EFBIG, path + " grew past " + std::to_string(maxBytes) + " bytes");
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

}  // namespace tarvo

// Atomic file replacement: mkstemp in the same folder, write, fsync, rename,
// fsync the folder.
#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/FileIdentity.h"

namespace tarvo {
namespace {

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
std::function<bool(const std::string&)>& hook() {
  static std::function<bool(const std::string&)> h;
  return h;
}

bool failErrno(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

void AtomicFile::setBeforeRenameHookForTests(std::function<bool(const std::string&)> h) {
  std::lock_guard<std::mutex> lock(hookMutex());
  hook() = std::move(h);
}

bool AtomicFile::write(const std::string& path, const uint8_t* bytes, size_t size, std::string* error,
                       FileIdentity* written) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    if (error) *error = "no file name";
    return false;
  }
  std::string temp =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + name + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return failErrno(error, "cannot create " + temp);
  fchmod(fd, 0644);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failErrno(error, "cannot write " + temp);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) {
    failErrno(error, "cannot sync " + temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  // A rename keeps the file's inode, size and modification time.
  struct stat st {};
  if (written && fstat(fd, &st) == 0) *written = FileIdentity::of(st);
  if (::close(fd) != 0) {
    failErrno(error, "cannot close " + temp);
    ::unlink(temp.c_str());
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    errno = 0;
    if (hook() && !hook()(temp)) {
      if (errno == 0) {
        if (error) *error = "interrupted before rename";
        return false;
      }
      // A write that failed as the system would have failed it.
      failErrno(error, "cannot write " + temp);
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    failErrno(error, "cannot rename " + temp + " to " + path);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

bool AtomicFile::readAll(const std::string& path, std::vector<uint8_t>& out, std::string* error,
                         int* errnoOut) {
  return BoundedFile::readAll(path, kMaxReadBytes, out, error, errnoOut);
}

}  // namespace tarvo

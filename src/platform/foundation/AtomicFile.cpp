// Atomic file replacement: a new temporary beside the file the path leads to,
// write, fsync, rename, fsync the folder.
#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/LinkTarget.h"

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

constexpr size_t kRandomPart = 6;

// Six letters or digits, as mkstemp would choose.
std::string randomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[kRandomPart] = {};
  if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    static std::atomic<uint64_t> count{0};
    uint64_t v = (count++ + 1) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(getpid()) ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& b : raw) {
      b = static_cast<unsigned char>(v);
      v = (v >> 8) | (v << 56);
    }
  }
  std::string s;
  for (unsigned char b : raw) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

bool randomPart(const std::string& name, size_t from) {
  if (name.size() != from + kRandomPart) return false;
  for (size_t i = from; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// mkstemp with a mode of the caller's: `prefix` + six random characters,
// made new (never an existing name), the umask applied to `mode`.
int createTemporary(const std::string& prefix, mode_t mode, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = prefix + randomSuffix();
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The user namespace's extended attributes of `from` (a file manager's tags,
// comments, ratings) onto the open file: as far as the file systems keep them.
void keepUserAttributes(const std::string& from, int fd) {
  std::vector<char> names(4096);
  ssize_t n = ::listxattr(from.c_str(), names.data(), names.size());
  if (n < 0 && errno == ERANGE) {
    const ssize_t needed = ::listxattr(from.c_str(), nullptr, 0);
    if (needed <= 0) return;
    names.resize(static_cast<size_t>(needed));
    n = ::listxattr(from.c_str(), names.data(), names.size());
  }
  std::vector<char> value;
  for (ssize_t at = 0; at < n;) {
    const std::string name(names.data() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    if (name.rfind("user.", 0) != 0) continue;
    const ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size) + 1);
    const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) (void)::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(got), 0);
  }
}

// Gives the temporary the owner, group and mode of the file it replaces, as
// far as this process may: a group that cannot be kept takes the group's
// permissions with it, so that no other group gains a file that was not theirs.
void keepOwnerAndMode(int fd, const struct stat& old, mode_t mostOpen) {
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return;
  if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    fstat(fd, &mine);
  }
  mode_t mode = old.st_mode & 07777 & mostOpen;
  if (mine.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
  fchmod(fd, mode);
}

// Writes `bytes` over the existing file in place: from its start, cut to their
// size, synced. Only a regular file of this user's is written so: another
// user's file that happens to be writable (a world-writable one) would hand
// them what is written, secrets included. Its mode is capped first, as a
// replacement's would be.
bool writeInPlace(const std::string& target, const uint8_t* bytes, size_t size, std::string* error,
                  FileIdentity* written, mode_t mostOpen) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return failErrno(error, "cannot write " + target);
  struct stat st {};
  const bool own = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
  if (!own || ((st.st_mode & 07777 & ~mostOpen) != 0 && fchmod(fd, st.st_mode & 07777 & mostOpen) != 0)) {
    const int err = own ? errno : EACCES;
    ::close(fd);
    errno = err;
    return failErrno(error, own ? "cannot make " + target + " private"
                                : "cannot write " + target + ", another user's file");
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = failErrno(error, "cannot write " + target);
    else
      done += static_cast<size_t>(n);
  }
  if (ok && ftruncate(fd, static_cast<off_t>(size)) != 0) ok = failErrno(error, "cannot write " + target);
  if (ok && fsync(fd) != 0) ok = failErrno(error, "cannot sync " + target);
  if (ok && written && fstat(fd, &st) == 0) *written = FileIdentity::of(st);
  if (::close(fd) != 0 && ok) ok = failErrno(error, "cannot close " + target);
  return ok;
}

}  // namespace

bool AtomicFile::isTemporaryName(const std::string& entry, std::string* file) {
  const size_t marker = std::strlen(kTemporaryMarker);
  if (entry.size() <= 1 + marker + kRandomPart || entry[0] != '.') return false;
  const size_t marked = entry.size() - kRandomPart - marker;
  if (entry.compare(marked, marker, kTemporaryMarker) != 0 || !randomPart(entry, marked + marker))
    return false;
  if (file) *file = entry.substr(1, marked - 1);
  return true;
}

void AtomicFile::setBeforeRenameHookForTests(std::function<bool(const std::string&)> h) {
  std::lock_guard<std::mutex> lock(hookMutex());
  hook() = std::move(h);
}

bool AtomicFile::write(const std::string& path, const uint8_t* bytes, size_t size, std::string* error,
                       FileIdentity* written, mode_t mostOpen, unsigned how) {
  // Through a symbolic link, the file at its end is replaced; the link stays.
  std::string target;
  if (!LinkTarget::resolve(path, target, error, (how & kMakeLinkTarget) != 0)) return false;
  auto slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) {
    if (error) *error = "no file name";
    return false;
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A new file is made as open as the umask lets it be; a replacement stays
  // private while it is written and then takes the old file's mode.
  std::string temp;
  const int fd = createTemporary((slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                                     "." + name + kTemporaryMarker,
                                 (replacing ? 0600 : 0666) & mostOpen, temp);
  if (fd < 0) {
    const int err = errno;
    // A folder the user may not write (a read-only dotfiles folder) holding a file they may.
    if (replacing && (how & kInPlaceWhenNoTemporary) && (err == EACCES || err == EPERM || err == EROFS) &&
        ::access(target.c_str(), W_OK) == 0)
      return writeInPlace(target, bytes, size, error, written, mostOpen);
    errno = err;
    return failErrno(error, "cannot create a temporary file beside " + target);
  }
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
  if (replacing) {
    keepUserAttributes(target, fd);
    keepOwnerAndMode(fd, old, mostOpen);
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
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    failErrno(error, "cannot rename " + temp + " to " + target);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

/*
 * Copies, renames and syncs files, reporting a failure as text built from errno. The write and
 * rename calls go through the virtual writeSome() and renameFile(), so an object set with
 * setForTests() can make just those steps fail while copyAndSync() and renameOver() keep their own
 * checks and cleanup. Callers reach the operations through current().
 */
#include "importexport/files/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tarvo {

namespace {

std::atomic<FileOps*> gTestOps{nullptr};

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// Opens `path` with `flags` and syncs it to disk.
bool syncOpened(const std::string& path, int flags, std::string* error) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return fail(error, "open " + path);
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok || fail(error, "sync " + path);
}

}  // namespace

FileOps& FileOps::current() {
  static FileOps plain;
  FileOps* ops = gTestOps.load();
  return ops ? *ops : plain;
}

// Null brings the plain operations back. The object is not owned, so it must outlive its use.
void FileOps::setForTests(FileOps* ops) {
  gTestOps.store(ops);
}

ssize_t FileOps::writeSome(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}

int FileOps::renameFile(const char* from, const char* to) {
  return std::rename(from, to);
}

bool FileOps::copyAndSync(const std::string& from, const std::string& to, std::string* error,
                          unsigned long long maxBytes) {
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the S_ISREG check then
  // refuses it.
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return fail(error, "open " + from);
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(in);
    // fstat() may have succeeded here, so errno is set by hand; otherwise the message would end in
    // a leftover error.
    errno = EINVAL;
    return fail(error, "not a regular file of a fitting size: " + from);
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return fail(error, "create " + to);
  }
  char buf[64 * 1024];
  bool ok = true;
  std::string why;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = fail(&why, "read " + from);
      break;
    }
    if (n == 0) break;
    // A write may take fewer bytes than asked: of 65536 read, 40000 written leaves 25536 to send
    // from buf + 40000.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = writeSome(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno, so the failure is reported as a full disk.
        if (w == 0) errno = ENOSPC;
        ok = fail(&why, "write " + to);
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok && ::fsync(out) != 0) ok = fail(&why, "sync " + to);
  if (::close(out) != 0 && ok) ok = fail(&why, "close " + to);
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    if (error) *error = why;
  }
  return ok;
}

bool FileOps::renameOver(const std::string& from, const std::string& to, std::string* error) {
  if (renameFile(from.c_str(), to.c_str()) != 0) return fail(error, "rename " + from + " to " + to);
  const std::string folder = std::filesystem::path(to).parent_path().string();
  // The rename already stands, so a failed folder sync does not fail the call. A bare file name
  // has an empty parent, hence ".".
  syncFolder(folder.empty() ? "." : folder, nullptr);
  return true;
}

bool FileOps::syncFile(const std::string& path, std::string* error) {
  return syncOpened(path, O_RDONLY, error);
}

bool FileOps::syncFolder(const std::string& folder, std::string* error) {
  return syncOpened(folder, O_RDONLY | O_DIRECTORY, error);
}

}  // namespace tarvo

// Temporary file 0600 beside the target, fsync, rename, fsync of the folder.
#include "importexport/cloud/TokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/Log.h"

namespace {

// A write may take only part of the text, so the loop goes on from what is done. An interrupted
// call is repeated; a result of zero counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

constexpr size_t kMaxFileBytes = 64 << 10;

// Tightens the mode of the file itself, never of what a link leads to: the
// file is opened without following a link and changed through that descriptor.
void makePrivate(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging if the path is a pipe; the check for a regular file
  // follows on the descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // 077 picks the group's and others' bits: 0644 leaves 044 and is tightened, 0600 leaves nothing.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
    if (::fchmod(fd, 0600) == 0)
      TNOTICE("%s could be read by others (mode %o): only you may read it now", path.c_str(),
              st.st_mode & 0777);
    else
      TNOTICE("%s can be read by others (mode %o) and could not be made private", path.c_str(),
              st.st_mode & 0777);
  }
  ::close(fd);
}

}  // namespace

std::optional<TokenStore::Tokens> TokenStore::load() const {
  struct stat link {};
  if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    TNOTICE("The stored sign-in is not read: %s is a symbolic link", path_.c_str());
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  int error = 0;
  if (!tarvo::BoundedFile::readAll(path_, kMaxFileBytes, bytes, &why, &error)) {
    // A file that does not exist just means nobody has signed in yet, so it is not reported.
    if (error != ENOENT) TNOTICE("The stored sign-in is not read: %s", why.c_str());
    return std::nullopt;
  }
  makePrivate(path_);
  // With exceptions off, broken JSON yields a discarded value, which is no object and ends in the
  // next line.
  const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Tokens t;
  if (auto it = j.find("access_token"); it != j.end() && it->is_string())
    t.accessToken = it->get<std::string>();
  if (auto it = j.find("refresh_token"); it != j.end() && it->is_string())
    t.refreshToken = it->get<std::string>();
  if (t.accessToken.empty() && t.refreshToken.empty()) return std::nullopt;
  return t;
}

bool TokenStore::save(const Tokens& tokens) const {
  const std::string folder = folderOf(path_);
  if (!tarvo::AppPaths::makeFolders(folder)) return false;
  const std::string text =
      nlohmann::json{{"access_token", tokens.accessToken}, {"refresh_token", tokens.refreshToken}}.dump();
  // The temporary file sits in the target's folder because rename() replaces a file in one step
  // only within a file system.
  std::string temp = path_ + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  // close() stands first so that it runs even after a failure.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself last through a crash. Its outcome does not change
  // the result, as the new file is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool TokenStore::erase() const {
  // A missing file counts as erased, so signing out twice succeeds.
  return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
}

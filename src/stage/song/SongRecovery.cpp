// SongRecovery: see SongRecovery.h.
#include "stage/song/SongRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"

namespace fs = std::filesystem;

namespace {

// A regular file of this user: its modification time.
bool ownFile(const std::string& path, struct timespec* modified) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
  if (modified) *modified = st.st_mtim;
  return true;
}

bool newer(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

void removeFile(const std::string& path, const char* why) {
  std::error_code ec;
  fs::remove(path, ec);
  TLOG("removed %s: %s", path.c_str(), why);
}

// A folder of this user's that nobody else can enter (made 0700 when missing).
bool ownFolder(const std::string& path) {
  if (!tarvo::AppPaths::makeFolders(path)) return false;
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else can enter, else "".
std::string runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (!runtime || *runtime != '/' || lstat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return {};
  return runtime;
}

// This home's rescue folder in the runtime folder, named after the settings
// folder's path (hashed: FNV-1a, 64 bits); "" without a runtime folder.
std::string runtimeRescueFolder() {
  const std::string runtime = runtimeFolder();
  if (runtime.empty()) return {};
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : tarvo::AppPaths::config()) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "tarvo-rescued-%016llx", static_cast<unsigned long long>(hash));
  return runtime + "/" + name;
}

std::string privateFolderLink() {
  return tarvo::AppPaths::config() + "/" + SongRecovery::kPrivateFolderLink;
}

// What the settings folder's link names, "" without a link.
std::string linkTarget(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  return n > 0 && static_cast<size_t>(n) < sizeof target ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The private folder this home keeps the path of, when it still is one: a
// folder of this user's that nobody else can enter; else "".
std::string keptPrivateFolder() {
  const std::string folder = linkTarget(privateFolderLink());
  struct stat st {};
  if (folder.empty() || folder.front() != '/' || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return {};
  return folder;
}

// A new private folder in the system's temporary folder, its path kept by the
// settings folder's link; "" (and `error` says why) when either cannot be made.
std::string newPrivateFolder(std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tarvo-rescued-XXXXXX";
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a private folder at " + folder + ": " + std::strerror(errno);
    return {};
  }
  // The app's own link, naming a folder that is gone or no longer private, makes way.
  const std::string link = privateFolderLink();
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
  if (!tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()) || symlink(folder.c_str(), link.c_str()) != 0) {
    *error = "cannot keep the name of the private folder " + folder + " in " + link + ": " + std::strerror(errno);
    ::rmdir(folder.c_str());
    return {};
  }
  return folder;
}

}  // namespace

std::vector<std::string> SongRecovery::rescueFolders() {
  std::vector<std::string> folders = {tarvo::AppPaths::dataFolder() + "/rescued",
                                      tarvo::AppPaths::config() + "/rescued"};
  if (const std::string runtime = runtimeRescueFolder(); !runtime.empty()) folders.push_back(runtime);
  if (const std::string kept = keptPrivateFolder(); !kept.empty()) folders.push_back(kept);
  return folders;
}

std::string SongRecovery::rescue(const std::string& filename, const std::vector<uint8_t>& bytes,
                                 std::string* errors) {
  const std::vector<std::string> listed = rescueFolders();
  for (size_t i = 0; i < 3; ++i) {
    std::string error, folder;
    if (i < 2) {
      folder = listed[i];
    } else {
      // The private folder: in the runtime folder, else the one this home keeps, else a new one.
      folder = runtimeRescueFolder();
      if (folder.empty()) folder = keptPrivateFolder();
      if (folder.empty()) folder = newPrivateFolder(&error);
    }
    if (folder.empty()) {
      // `error` says why there is none.
    } else if (!ownFolder(folder)) {
      error = "cannot make a folder of its own at " + folder;
    } else if (tarvo::AtomicFile::write(folder + "/" + filename, bytes, &error)) {
      return folder + "/" + filename;
    }
    if (errors) *errors += (errors->empty() ? "" : "; ") + error;
  }
  return {};
}

std::vector<SongRecovery::Recovered> SongRecovery::sweep(const std::function<std::string()>& freshName) {
  std::vector<Recovered> recovered;
  const std::string songs = MSongManager::songsfolder();

  // Each song's newest temporary that reads; the others go.
  struct Candidate {
    std::string path;
    struct timespec modified;
  };
  std::map<std::string, Candidate> newest;
  for (const std::string& name : entries(songs)) {
    std::string song;
    const std::string path = songs + "/" + name;
    struct timespec modified {};
    const tarvo::AtomicFile::TemporaryName kind = tarvo::AtomicFile::temporaryName(name, &song);
    if (kind == tarvo::AtomicFile::TemporaryName::kNone || !ownFile(path, &modified)) continue;
    const auto read = MSongManager::readsong(path);
    if (!read || read->unread > 0) {
      // A name of the older style says nothing by itself: a file that is no
      // song is the user's (".notes.backup").
      if (kind == tarvo::AtomicFile::TemporaryName::kMarked) removeFile(path, "a temporary that is no whole song");
      continue;
    }
    struct timespec songModified {};
    if (ownFile(songs + "/" + song, &songModified) && !newer(modified, songModified)) {
      removeFile(path, "a temporary no newer than its song");
      continue;
    }
    auto it = newest.find(song);
    if (it != newest.end() && !newer(modified, it->second.modified)) {
      removeFile(path, "an older temporary of the same song");
      continue;
    }
    if (it != newest.end()) removeFile(it->second.path, "an older temporary of the same song");
    newest[song] = Candidate{path, modified};
  }
  for (const auto& [song, candidate] : newest) {
    const std::string fresh = freshName();
    std::error_code ec;
    fs::rename(candidate.path, songs + "/" + fresh, ec);
    if (ec) {
      TNOTICE("Could not bring back the unsaved edits of the song %s: %s", song.c_str(),
              ec.message().c_str());
      continue;
    }
    TNOTICE("The unsaved edits of the song %s are back as the new song %s", song.c_str(), fresh.c_str());
    recovered.push_back({fresh, candidate.path, false});
  }

  for (const std::string& folder : rescueFolders()) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    for (const std::string& name : entries(folder)) {
      const std::string path = folder + "/" + name;
      if (name[0] == '.' || !ownFile(path, nullptr)) continue;
      std::vector<uint8_t> bytes;
      const auto read = tarvo::AtomicFile::readAll(path, bytes) ? MSongManager::songfromdata(bytes) : nullptr;
      if (!read || read->unread > 0) {
        removeFile(path, "a rescued file that is no whole song");
        continue;
      }
      const std::string fresh = freshName();
      std::string error;
      if (!tarvo::AppPaths::makeFolders(songs) ||
          !tarvo::AtomicFile::write(songs + "/" + fresh, bytes, &error)) {
        TNOTICE("The song kept in %s when Tarvo last ended could not be brought back (%s): it stays there",
                path.c_str(), error.c_str());
        continue;
      }
      TNOTICE("The song kept in %s when Tarvo last ended is back as the new song %s", path.c_str(),
              fresh.c_str());
      removeFile(path, "brought back");
      recovered.push_back({fresh, path, true});
    }
    ::rmdir(folder.c_str());  // when empty
  }
  // The link to a private folder that is gone (emptied above, or cleared away with the system's temporaries).
  const std::string link = privateFolderLink(), kept = linkTarget(link);
  struct stat st {};
  if (!kept.empty() && lstat(kept.c_str(), &st) != 0 && errno == ENOENT) ::unlink(link.c_str());
  return recovered;
}

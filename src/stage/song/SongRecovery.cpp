// SongRecovery: see SongRecovery.h.
#include "stage/song/SongRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/foundation/OwnEntries.h"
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

void removeFile(const std::string& path, const char* why) {
  std::error_code ec;
  fs::remove(path, ec);
  TLOG("removed %s: %s", path.c_str(), why);
}

// A folder of this user's that nobody else can enter, not reached through a link.
bool privateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// The same, made (0700) when missing.
bool ownFolder(const std::string& path) {
  return tarvo::AppPaths::makeFolders(path) && privateFolder(path);
}

// The real path of `path`: that of its nearest existing folder, with the rest as it is.
std::string realPath(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string r = real;
    std::free(real);
    return r;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return path;
  return realPath(path.substr(0, slash)) + path.substr(slash);
}

// The beginning of this home's private folders' names: the rescue folder's
// name and the settings folder's real path, hashed (FNV-1a, 64 bits).
std::string privateFolderPrefix() {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : realPath(tarvo::AppPaths::config())) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "%s-%016llx-", SongRecovery::kRescueFolder,
                static_cast<unsigned long long>(hash));
  return name;
}

// Where private folders are made, in order: places a logout leaves.
std::vector<std::string> privateFolderPlaces() {
  return tarvo::AppPaths::sharedTemporaryPlaces();
}

// This home's private folders that exist: its own names in those places.
std::vector<std::string> privateFolders() {
  std::vector<std::string> found;
  const std::string prefix = privateFolderPrefix();
  for (const std::string& place : privateFolderPlaces())
    for (const std::string& name :
         tarvo::OwnEntries::in(place, tarvo::OwnEntries::Kind::kFolder, tarvo::OwnEntries::Folder::kShared))
      if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0 && privateFolder(place + "/" + name))
        found.push_back(place + "/" + name);
  return found;
}

// This home's private folder in `place`: the one there, else a new one; ""
// (and `error` says why) when none can be made.
std::string privateFolderIn(const std::string& place, std::string* error) {
  for (const std::string& folder : privateFolders())
    if (folder.compare(0, place.size() + 1, place + "/") == 0) return folder;
  std::string folder = place + "/" + privateFolderPrefix() + "XXXXXX";
  if (mkdtemp(folder.data())) return folder;
  *error = "cannot make a private folder in " + place + ": " + std::strerror(errno);
  return {};
}

// The folder that the settings folder's link names, when it is a private
// folder of this user's; else "".
std::string linkedPrivateFolder() {
  const std::string link = tarvo::AppPaths::config() + "/" + SongRecovery::kPrivateFolderLink;
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target || target[0] != '/') return {};
  const std::string folder(target, static_cast<size_t>(n));
  return privateFolder(folder) ? folder : std::string();
}

}  // namespace

std::vector<std::string> SongRecovery::rescueFolders() {
  std::vector<std::string> folders = {tarvo::AppPaths::dataFolder() + "/" + kRescueFolder,
                                      tarvo::AppPaths::config() + "/" + kRescueFolder};
  for (const std::string& folder : privateFolders()) folders.push_back(folder);
  const std::string linked = linkedPrivateFolder();
  if (!linked.empty() && std::find(folders.begin(), folders.end(), linked) == folders.end())
    folders.push_back(linked);
  return folders;
}

std::string SongRecovery::rescue(const std::string& filename, const std::vector<uint8_t>& bytes,
                                 std::string* errors) {
  const std::string name = kRescuedSongPrefix + filename;
  // The home's own rescue folders, then this home's private folder in each
  // shared place: a full disk that still makes a folder (no data block needed
  // on tmpfs, btrfs or XFS) refuses the song there, and the next place may be
  // another volume.
  std::vector<std::string> places = {tarvo::AppPaths::dataFolder(), tarvo::AppPaths::config()};
  const size_t homes = places.size();
  for (const std::string& place : privateFolderPlaces()) places.push_back(place);
  for (size_t i = 0; i < places.size(); ++i) {
    std::string error;
    const std::string folder =
        i < homes ? places[i] + "/" + kRescueFolder : privateFolderIn(places[i], &error);
    if (folder.empty()) {
      // `error` says why there is none.
    } else if (!ownFolder(folder)) {
      error = "cannot make a folder of its own at " + folder;
    } else if (tarvo::AtomicFile::write(folder + "/" + name, bytes, &error)) {
      return folder + "/" + name;
    } else if (i >= homes && tarvo::OwnEntries::isOwn(folder, tarvo::OwnEntries::Kind::kFolder)) {
      ::rmdir(folder.c_str());  // when empty: one this rescue made, or one a rescue emptied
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
  for (const std::string& name :
       tarvo::OwnEntries::in(songs, tarvo::OwnEntries::Kind::kFile, tarvo::OwnEntries::Folder::kTop)) {
    std::string song;
    const std::string path = songs + "/" + name;
    struct timespec modified {};
    if (!tarvo::AtomicFile::isTemporaryName(name, &song) || !ownFile(path, &modified)) continue;
    const auto read = MSongManager::readsong(path);
    if (!read || read->unread > 0) {
      removeFile(path, "a temporary that is no whole song");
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

  // The rescued songs: files of other names in a rescue folder are not the app's.
  for (const std::string& folder : rescueFolders()) {
    for (const std::string& name :
         tarvo::OwnEntries::in(folder, tarvo::OwnEntries::Kind::kFile, tarvo::OwnEntries::Folder::kBelow)) {
      if (name.rfind(kRescuedSongPrefix, 0) != 0) continue;
      const std::string path = folder + "/" + name;
      std::vector<uint8_t> bytes;
      const auto read = tarvo::AtomicFile::readAll(path, bytes) ? MSongManager::songfromdata(bytes) : nullptr;
      if (!read || read->unread > 0) {
        removeFile(path, "a rescued song that does not read whole");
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
    // A rescue folder of the app's own that is left empty goes.
    if (tarvo::OwnEntries::isOwn(folder, tarvo::OwnEntries::Kind::kFolder)) ::rmdir(folder.c_str());
  }
  return recovered;
}

// SongRecovery: see SongRecovery.h.
#include "stage/song/SongRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

}  // namespace

std::vector<std::string> SongRecovery::rescueFolders() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string system = tmp && *tmp == '/' ? tmp : "/tmp";
  return {tarvo::AppPaths::dataFolder() + "/rescued", tarvo::AppPaths::config() + "/rescued",
          system + "/tarvo-rescued-" + std::to_string(geteuid())};
}

std::string SongRecovery::rescue(const std::string& filename, const std::vector<uint8_t>& bytes,
                                 std::string* errors) {
  for (const std::string& folder : rescueFolders()) {
    std::string error;
    if (!ownFolder(folder)) {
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
  return recovered;
}

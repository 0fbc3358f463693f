// Sweep of earlier runs' temporary folders: see RecordingRecovery.h.
#include "importexport/recording/RecordingRecovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunFolderLock.h"

namespace fs = std::filesystem;

std::string RecordingRecovery::recoveredName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H-%M-%S", &local);
  return std::string("Recovered recording ") + date + ".wav";
}

std::string RecordingRecovery::recover(const std::string& sessionFile) {
  struct stat st {};
  if (lstat(sessionFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
  const std::string docs = tarvo::AppPaths::documents();
  if (!tarvo::AppPaths::makeFolders(docs)) return {};
  const std::string name = recoveredName(st.st_mtime);
  std::string target = docs + "/" + name;
  for (int n = 2; fs::exists(target); ++n)
    target = docs + "/" + name.substr(0, name.size() - 4) + " (" + std::to_string(n) + ").wav";
  std::error_code ec;
  fs::rename(sessionFile, target, ec);
  if (ec) {  // another volume: copy, and keep the folder if the copy fails
    fs::copy_file(sessionFile, target, ec);
    if (ec) {
      TLOG("Could not recover %s: %s", sessionFile.c_str(), ec.message().c_str());
      fs::remove(target, ec);
      return "-";
    }
  }
  TLOG("Recovered an earlier run's recording into %s", target.c_str());
  return target;
}

std::vector<std::string> RecordingRecovery::sweepEarlierRuns() {
  std::vector<std::string> recovered;
  const std::string own = tarvo::AppPaths::temporary();
  for (const std::string& folder :
       tarvo::RunFolderLock::unlockedFolders(tarvo::AppPaths::temporaryRoot(), own)) {
    const int lock = tarvo::RunFolderLock::tryLock(folder);
    if (lock < 0) continue;  // taken in between
    const std::string moved = recover(folder + "/session.wav");
    if (moved == "-") {
      tarvo::RunFolderLock::release(lock);
      continue;  // keeps the take for a later try
    }
    if (!moved.empty()) recovered.push_back(moved);
    std::error_code ec;
    fs::remove_all(folder, ec);
    tarvo::RunFolderLock::release(lock);
  }
  return recovered;
}

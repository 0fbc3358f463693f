// Run folders' takes: see RecordingRecovery.h.
#include "importexport/recording/RecordingRecovery.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audioengine/recording/LiveRecController.h"
#include "importexport/mail/MailHandover.h"
#include "importexport/recording/WaveHeaderRepair.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunFolderLock.h"

namespace fs = std::filesystem;

std::string RecordingRecovery::recoveredName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H-%M-%S", &local);
  return std::string("Recovered recording ") + date + ".wav";
}

std::string RecordingRecovery::recover(const std::string& folder) {
  if (!tarvo::OwnEntries::isOwn(folder, tarvo::OwnEntries::Kind::kFolder)) return {};
  const std::string mark = folder + "/" + LiveRecController::kTakeInProgressName;
  const std::string take = folder + "/" + LiveRecController::kTemporaryFileName;
  struct stat st {};
  if (lstat(mark.c_str(), &st) != 0) return {};
  if (lstat(take.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
  const std::string docs = tarvo::AppPaths::documents();
  if (!tarvo::AppPaths::makeFolders(docs)) return kNotMoved;
  // Its header may be a refresh behind the frames the killed run wrote.
  if (!WaveHeaderRepair::fitToFile(take)) TNOTICE("%s was cut short: it is recovered as it is", take.c_str());
  const std::string name = recoveredName(st.st_mtime);
  // Into the first name no entry has, whoever's: a rename that never replaces
  // (else, where the volume cannot say so, a link); "" when there is none.
  const auto placed = [&](const std::string& from) -> std::string {
    for (int n = 1; n < 1000; ++n) {
      const std::string target =
          docs + "/" + (n == 1 ? name : name.substr(0, name.size() - 4) + " (" + std::to_string(n) + ").wav");
      int got = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      if (got != 0 && (errno == EINVAL || errno == ENOSYS)) got = ::link(from.c_str(), target.c_str());
      if (got == 0) return target;
      if (errno != EEXIST) return {};
    }
    return {};
  };
  std::string target = placed(take);
  if (target.empty()) {
    // Another volume: a copy into a temporary of the app's own made beside
    // the targets, placed the same way; the folder keeps the take when it fails.
    std::string temp = docs + "/." + name + tarvo::OwnEntries::kTemporaryMark + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    std::error_code ec(errno, std::generic_category());
    if (fd >= 0) {
      ::fchmod(fd, st.st_mode & 0777);
      ::close(fd);
      ec.clear();
      fs::copy_file(take, temp, fs::copy_options::overwrite_existing, ec);
      if (!ec) target = placed(temp);
      if (!ec && target.empty()) ec.assign(errno, std::generic_category());
      ::unlink(temp.c_str());  // made above by mkostemp: the app's; a placed copy keeps its name
    }
    if (target.empty()) {
      TNOTICE("Could not recover %s: %s", take.c_str(), ec.message().c_str());
      return kNotMoved;
    }
  }
  tarvo::OwnEntries::remove(take);  // gone already when it was renamed
  tarvo::OwnEntries::remove(mark);
  TNOTICE("Recovered a recording into %s", target.c_str());
  return target;
}

std::vector<std::string> RecordingRecovery::sweepEarlierRuns() {
  std::vector<std::string> recovered;
  const std::string own = tarvo::AppPaths::temporary();
  for (const std::string& folder :
       tarvo::RunFolderLock::unlockedFolders(tarvo::AppPaths::temporaryRoot(), own)) {
    const int lock = tarvo::RunFolderLock::tryLock(folder);
    if (lock < 0) continue;  // taken in between
    const std::string moved = recover(folder);
    if (moved == kNotMoved) {
      tarvo::RunFolderLock::release(lock);
      continue;  // keeps the take for a later try
    }
    if (!moved.empty()) recovered.push_back(moved);
    tarvo::OwnEntries::remove(folder);
    tarvo::RunFolderLock::release(lock);
  }
  return recovered;
}

std::string RecordingRecovery::closeThisRun() {
  const std::string own = tarvo::AppPaths::temporary();
  if (own.empty()) return {};  // this run had no folder of its own
  const std::string moved = recover(own);
  if (moved == kNotMoved) return {};
  std::error_code ec;
  if (fs::is_empty(own + "/" + MailHandover::kFolderName, ec) || ec) tarvo::OwnEntries::remove(own);
  return moved;
}

std::string RecordingRecovery::keepInterruptedTake() {
  const std::string own = tarvo::AppPaths::temporary();
  if (own.empty()) return {};
  const std::string moved = recover(own);
  return moved == kNotMoved ? std::string() : moved;
}

// Backup exclusion through the "user.xdg.robots.backup" extended attribute.
#include "app/shell/BackupExclusion.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Log.h"

bool BackupExclusion::addSkipBackupAttributeToItemAtURL(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  struct stat st {};
  // A path that cannot be examined ends here, before any attempt to mark it, and errno supplies
  // the logged reason.
  if (::stat(path.c_str(), &st) != 0) {
    TLOG("Error excluding %s from backup %s", name.c_str(), std::strerror(errno));
    return false;
  }
  static const char kValue[] = "false";
  // The length leaves out the terminating zero, so 5 bytes are stored. Flags of 0 create or
  // replace the attribute, so marking a file twice succeeds.
  if (::setxattr(path.c_str(), "user.xdg.robots.backup", kValue, sizeof(kValue) - 1, 0) != 0) {
    TLOG("Error excluding %s from backup %s", name.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

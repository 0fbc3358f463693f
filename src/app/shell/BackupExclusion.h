// Marks a file as excluded from backups. The desktop has no system-wide
// backup flag; the extended attribute "user.xdg.robots.backup" = "false" is
// the freedesktop convention that backup tools honour. Only existing files
// can be marked.
#pragma once

#include <string>

class BackupExclusion {
 public:
  // True when the file exists and carries the mark afterwards. A file system
  // without user attributes answers false and the reason is logged
  // ("Error excluding <name> from backup <error>").
  static bool addSkipBackupAttributeToItemAtURL(const std::string& path);
};

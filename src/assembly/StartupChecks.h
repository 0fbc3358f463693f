// What a start checks before anything of the user's is read, in one place.
// It refuses the start (the process then ends with status 1) without a home
// folder of the user's own (see AppPaths::unusableReason), without the
// resources, or on a home folder another copy of Tarvo holds: it says why on
// the terminal and, unless headless, in a message box, since a start from a
// desktop menu has nobody reading the terminal. A start that can lock
// nothing, or finds a folder of its own it cannot use (one left by a run as
// root, say: the settings, the data, the songs or their pictures), goes on:
// the terminal says so at once, the window once it is up.
//
// It lives in the assembly, the one library that sees the folders, the
// message box, the window's alert texts and the stage's songs folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/HomeFolderLock.h"

class StartupChecks {
 public:
  explicit StartupChecks(bool headless);

  // False when the start was refused, and said so.
  bool passed() const { return passed_; }
  // What the window says once it is up, one alert each.
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  // These three: false when the start is refused (and said so).
  bool check();
  bool refuse(const std::string& terminal, const std::string& box);
  bool lockHomeFolder();
  void judgeFolders();

  bool headless_;
  // Held for as long as the checks live (main's whole run).
  std::unique_ptr<tarvo::HomeFolderLock> homeLock_;
  std::vector<std::string> notices_;
  bool passed_;
};

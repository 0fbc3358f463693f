// StartupChecks: see StartupChecks.h.
#include "assembly/StartupChecks.h"

#include <cstdio>

#include "app/shell/AppAlert.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/ui/StartupMessage.h"
#include "platform/ui/Strings.h"
#include "stage/song/MSongManager.h"

using tarvo::AppPaths;

StartupChecks::StartupChecks(bool headless) : headless_(headless), passed_(check()) {}

bool StartupChecks::check() {
  // Nothing is read or written before the folders are known to be the user's own.
  if (const std::string why = AppPaths::unusableReason(); !why.empty())
    return refuse("Tarvo cannot start: " + why + "\n", AppAlert::format("Launch - Cannot start", why));
  // Without its resources the app has no texts, pictures or sounds (it used to
  // crash building its first screen): it ends saying where it looked, in
  // English, since the translations are among what is missing.
  if (const std::string why = AppPaths::missingBundleReason(); !why.empty())
    return refuse("Tarvo cannot start: " + why + "\n", "Tarvo cannot start: " + why);
  if (!lockHomeFolder()) return false;
  judgeFolders();
  if (!homeLock_) notices_.push_back(AppAlert::format("Launch - Not locked", AppPaths::config()));
  return true;
}

// Says why on the terminal, and in a message box unless headless; false.
bool StartupChecks::refuse(const std::string& terminal, const std::string& box) {
  std::fputs(terminal.c_str(), stderr);
  if (!headless_) tarvo::StartupMessage::show("Tarvo", box);
  return false;
}

// Two copies on one home folder would each save their own stage over the other's.
bool StartupChecks::lockHomeFolder() {
  long holder = 0;
  std::string error;
  switch (tarvo::HomeFolderLock::take(AppPaths::config(), homeLock_, &holder, &error)) {
    case tarvo::HomeFolderLock::Outcome::Held: break;
    case tarvo::HomeFolderLock::Outcome::InUse: {
      const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
      return refuse("Tarvo is already running on this home folder" + who + ", whose settings are in " +
                        AppPaths::config() + ".\nThis copy ends without changing anything.\n",
                    tarvo::Strings::localized("Launch - Already running"));
    }
    case tarvo::HomeFolderLock::Outcome::Unlocked:
      TNOTICE("Could not lock the home folder, another copy of Tarvo may use it too: %s", error.c_str());
      break;
  }
  return true;
}

// A folder the app cannot use (one left by a run as root, say) loses what is
// kept there: said, not hidden. The songs folder unread shows an empty home page.
void StartupChecks::judgeFolders() {
  std::string why;
  const std::string unusable =
      AppPaths::unusableFolder({MSongManager::songsfolder(), MSongManager::screenshotsfolder()}, &why);
  if (unusable.empty()) return;
  TNOTICE("Cannot use the folder %s (%s): what Tarvo keeps there is neither read nor saved in this run",
          unusable.c_str(), why.c_str());
  notices_.push_back(
      AppAlert::format("Launch - Folder unusable", AppPaths::forDisplay(unusable) + " (" + why + ")"));
}

// The app's folders on the desktop.
//   Documents  $TARVO_HOME/Documents, else $XDG_DATA_HOME/tarvo/Documents (~/.local/share)
//   temporary  a private 0700 folder of the app's own made once per process,
//              locked while it runs (see RunFolderLock): inside the data
//              folder's "tmp", else in the first of the shared temporary
//              places that takes one; "" while none can be made (a full
//              disk), never a folder the app did not make
//   bundle     $TARVO_RESOURCES, else the "resources" folder beside the executable
//   config     $TARVO_HOME/config, else $XDG_CONFIG_HOME/tarvo (~/.config)
// "~" is $HOME, else (unset or empty: a service, cron, `env -i`) the home the
// password database gives the user; never a shared folder such as /tmp. An
// XDG_* value that is not an absolute path is ignored, as the XDG base
// directory rules say. Folders are resolved on first use.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo {

class AppPaths {
 public:
  static const std::string& documents();
  static const std::string& temporary();
  // `name` inside the temporary folder; "" while there is none, so that what
  // is written there fails as on a full disk instead of landing elsewhere.
  static std::string temporaryFile(const std::string& name);
  // `name` in a scratch folder given with its final slash (a part of the app
  // handed the temporary folder once); "" when there is no folder.
  static std::string scratchFile(const std::string& folderWithSlash, const std::string& name);
  // The system's shared temporary places where the app makes private folders
  // of its own when its data folder takes none, in the order they are tried:
  // $TMPDIR (an absolute path), /var/tmp, /tmp.
  static std::vector<std::string> sharedTemporaryPlaces();
  // The folder that holds every run's temporary folder: "tmp" beside Documents.
  static std::string temporaryRoot();
  static const std::string& bundle();
  static const std::string& config();
  // The folder that holds Documents and the temporary root.
  static std::string dataFolder();

  // The user's home folder (see above); "" when neither HOME nor the password database names one.
  static std::string home();
  // Tests: what the password database answers for the user ("": no home); nullopt asks it again.
  static void setAccountHomeForTests(std::optional<std::string> home);

  // Why the settings and data folders may not be used, "" when they may: there
  // is no home folder to put them in, or one of them, or a folder above it, is
  // another user's (owned by neither this user nor root), who could read what
  // is kept there or swap it for files of their own.
  static std::string unusableReason();

  // The first of the app's folders (settings, data, Documents and its ".data",
  // then `keptIn`: those where parts of the app keep their files) that it
  // cannot use, made first where missing: one it cannot make, enter, read or
  // write, or a folder above it that it cannot enter (a data folder left by a
  // run as root, say); "" when it may use them all. `why` says why.
  static std::string unusableFolder(const std::vector<std::string>& keptIn, std::string* why);

  // Why the app cannot start from its bundle ("" when it can): the folder
  // lacks the interface texts, as when the program was moved away from its
  // resources or TARVO_RESOURCES names another folder.
  static std::string missingBundleReason();

  // Path of a bundle resource "name.type", or "" when it is not there.
  static std::string bundlePath(const std::string& name, const std::string& type);

  // A path as a person reads it: one inside $HOME starts with "~".
  static std::string forDisplay(const std::string& path);

  // Creates the folder and its parents (0700 for new ones); true when it exists afterwards.
  static bool makeFolders(const std::string& path);

  // Forget the resolved folders so that the next call reads the environment again.
  static void resetForTests();
};

}  // namespace tarvo

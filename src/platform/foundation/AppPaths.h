// The app's folders on the desktop.
//   Documents  $TARVO_HOME/Documents, else $XDG_DATA_HOME/tarvo/Documents (~/.local/share)
//   temporary  a private 0700 folder made once per process, locked while it
//              runs, inside the data folder's "tmp" (see RunFolderLock)
//   bundle     $TARVO_RESOURCES, else the "resources" folder beside the executable
//   config     $TARVO_HOME/config, else $XDG_CONFIG_HOME/tarvo (~/.config)
// Folders are resolved on first use; tests point them elsewhere with setOverrides().
#pragma once

#include <string>

namespace tarvo {

class AppPaths {
 public:
  static const std::string& documents();
  static const std::string& temporary();
  // The folder that holds every run's temporary folder: "tmp" beside Documents.
  static std::string temporaryRoot();
  static const std::string& bundle();
  static const std::string& config();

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

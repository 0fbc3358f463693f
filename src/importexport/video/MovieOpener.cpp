// Movie files to the desktop's player: see MovieOpener.h.
#include "importexport/video/MovieOpener.h"

#include <filesystem>

#include "platform/foundation/Log.h"

namespace {
tarvo::URLOpener::Launcher& launcher() {
  static tarvo::URLOpener::Launcher l;
  return l;
}
}  // namespace

bool MovieOpener::open(const std::string& path) {
  std::error_code ec;
  // An absolute path never reads as an option of xdg-open.
  if (path.empty() || path[0] != '/' || !std::filesystem::is_regular_file(path, ec)) {
    TLOG("no movie to open at %s", path.c_str());
    return false;
  }
  const std::vector<std::string> argv = {"xdg-open", path};
  return launcher() ? launcher()(argv) : tarvo::URLOpener::spawn(argv);
}

void MovieOpener::setLauncher(tarvo::URLOpener::Launcher l) {
  launcher() = std::move(l);
}

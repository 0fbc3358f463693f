// SoundDeviceWatch: a listing of /dev/snd and the runtime folder's sockets.
#include "platform/audio/SoundDeviceWatch.h"

#include <cstdlib>
#include <filesystem>

namespace tarvo {

std::set<std::string> SoundDeviceWatch::present() {
  namespace fs = std::filesystem;
  std::set<std::string> found;
  std::error_code ec;
  // The error code keeps a missing /dev/snd from throwing: the loop just does not run.
  for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // ALSA names playback nodes like pcmC0D0p and capture nodes like pcmC0D0c, so the last letter
    // tells them apart.
    if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') found.insert(it->path().string());
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
    for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
      const std::string path = std::string(runtime) + socket;
      if (fs::exists(path, ec)) found.insert(path);
    }
  return found;
}

// The whole set is replaced at each look, so an output that was gone at one look counts as new
// when it returns at a later one.
bool SoundDeviceWatch::appeared() {
  std::set<std::string> now = present();
  bool added = false;
  for (const auto& p : now) added = added || !seen_.count(p);
  seen_ = std::move(now);
  return added;
}

}  // namespace tarvo

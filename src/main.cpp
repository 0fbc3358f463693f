// Tarvo's entry point. Until the app shell exists it reports what it is and the
// folders it uses, then exits.
#include <cstdio>

#include "audioengine/AudioEngine.h"
#include "platform/foundation/AppPaths.h"

int main() {
  using tarvo::AppPaths;
  std::printf("Tarvo %s\n", TARVO_VERSION);
  std::printf("Documents: %s\n", AppPaths::documents().c_str());
  std::printf("Config:    %s\n", AppPaths::config().c_str());
  std::printf("Bundle:    %s\n", AppPaths::bundle().c_str());
  std::printf("Temporary: %s\n", AppPaths::temporary().c_str());
  // Without a sound device the engine reports that it could not start and the app goes on.
  AudioEngine& engine = AudioEngine::instance();
  engine.initEngine();
  std::printf("Sound:     %s\n", engine.audioController()->running()
                                      ? "started"
                                      : ("could not start (" + engine.lastStartError() + ")").c_str());
  AudioEngine::resetForTests();
  return 0;
}

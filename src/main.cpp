// Tarvo's entry point. Until the app shell exists it reports what it is and the
// folders it uses, starts the sound engine with its sequencer, effects and
// recorders wired in, reports whether sound could start, and exits.
#include <cstdio>
#include <string>

#include "audioengine/AudioEngine.h"
#include "audioengine/EngineWiring.h"
#include "audioengine/Sequencer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/MemoryPolicy.h"

int main() {
  using tarvo::AppPaths;
  tarvo::MemoryPolicy::keepFreedMemory();
  std::printf("Tarvo %s\n", TARVO_VERSION);
  std::printf("Documents: %s\n", AppPaths::documents().c_str());
  std::printf("Config:    %s\n", AppPaths::config().c_str());
  std::printf("Bundle:    %s\n", AppPaths::bundle().c_str());
  std::printf("Temporary: %s\n", AppPaths::temporary().c_str());

  AudioEngine& engine = AudioEngine::instance();
  EngineWiring wiring(engine, Sequencer::instance());
  wiring.attach();
  // Without a sound device the engine reports that it could not start and the app goes on.
  engine.initEngine();
  const std::string sound =
      engine.audioController()->running() ? "started" : "could not start (" + engine.lastStartError() + ")";
  std::printf("Sound:     %s\n", sound.c_str());
  engine.stopEngine();
  wiring.detach();
  AudioEngine::resetForTests();
  return 0;
}

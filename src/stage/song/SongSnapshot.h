// SongSnapshot: what one save of the current song writes, taken on the main
// thread in a fraction of a frame: the song's settings, the dictionary of
// every object and rope, the knobs and sends, the Session frozen as its bytes,
// the sampler slots and the default scale current at that moment. Building
// its keyed archive reads nothing else, so it may run on another thread while
// the stage goes on changing, and gives the bytes a save on the main thread
// would have written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MScale;
class MSong;
class MStage;
class Session;

class SongSnapshot {
 public:
  // Main thread.
  static std::shared_ptr<const SongSnapshot> take(MStage& stage, const std::string& name,
                                                  const std::shared_ptr<Session>& session);
  // The song file's bytes. Any thread; one call at a time.
  std::vector<uint8_t> archive() const;
  const MSong& song() const { return *song_; }

 private:
  std::shared_ptr<MSong> song_;
  std::shared_ptr<const MScale> defaultscale_;
};

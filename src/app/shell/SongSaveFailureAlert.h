// Tells the user when the current song cannot be saved: the first
// "SONG_SAVE_FAILED" of a streak shows an alert, the following ones stay
// quiet until a save succeeds ("SONG_SAVED") and a later failure starts a new
// streak. The song manager keeps "save needed" and its autosave retries.
// Paths that create a song report their own failure and hold a Quiet while
// they save. Main thread only.
#pragma once

#include <vector>

#include "platform/foundation/ObserverToken.h"

class SongSaveFailureAlert {
 public:
  SongSaveFailureAlert();
  bool instreak() const { return streak_; }

  // While one exists, failures are neither shown nor counted in a streak.
  class Quiet {
   public:
    Quiet() { ++depth_; }
    ~Quiet() { --depth_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
  };

 private:
  void failed();
  static inline int depth_ = 0;
  bool streak_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

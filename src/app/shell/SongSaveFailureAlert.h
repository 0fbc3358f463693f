// Tells the user when the current song cannot be saved: the first
// "SONG_SAVE_FAILED" of a streak shows an alert, the following ones stay
// quiet until a save succeeds ("SONG_SAVED") and a later failure starts a new
// streak. The song manager keeps "save needed" and its autosave retries. The
// alert names the system's reason, as `cause` gives it.
// Paths that create a song report their own failure and hold a Quiet while
// they save. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"

class SongSaveFailureAlert {
 public:
  explicit SongSaveFailureAlert(std::function<std::string()> cause);
  // A localised message holding one "%s", filled with the system's reason.
  static std::string message(const std::string& key, const std::string& cause);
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
  std::function<std::string()> cause_;
  bool streak_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

// What the master volume needs of the engine: the main group's gain, the
// current Session's stored master volume, the engine record's save mark and a
// way to run a fade step later (main run loop in the app, by hand in tests).
#pragma once

#include <functional>

class MasterVolumeHost {
 public:
  virtual ~MasterVolumeHost() = default;
  virtual void setMainGroupVolume(float gain) = 0;
  // The current Session's master volume control value (0 without a Session).
  virtual float sessionMasterVolume() const = 0;
  virtual void setSessionMasterVolume(float v) = 0;
  // Marks the engine record for the next autosave.
  virtual void markRecordForSaving() = 0;
  virtual void performAfterDelay(double seconds, std::function<void()> fn) = 0;
};

// What the sound engine uses of the recorders (export and live recording). The
// recorders implement it; until they exist the defaults answer "idle".
#pragma once

class RecorderServices {
 public:
  virtual ~RecorderServices() = default;
  // The export recorder is recording, cancelling or ending.
  virtual bool exportIsBusy() const { return false; }
};

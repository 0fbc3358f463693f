// A playing recording as the value bar's playback role sees it: position and
// length in seconds, whether it plays, start and seek, and why it cannot be
// heard.
#pragma once

#include <string>

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual double currentTime() const = 0;
  virtual double duration() const = 0;
  virtual bool isPlaying() const = 0;
  virtual void play() = 0;
  virtual void setCurrentTime(double t) = 0;
  // Why it would play unheard (its sound device could not open); empty when it can be heard.
  virtual std::string deviceError() const { return {}; }
};

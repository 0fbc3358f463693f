// What the trim editor needs of its player: the source file's playback.
#pragma once

namespace tarvo {

class TrimPlayback {
 public:
  virtual ~TrimPlayback() = default;
  virtual bool playing() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual double currentTime() const = 0;
  virtual void setCurrentTime(double seconds) = 0;
};

}  // namespace tarvo

// Offline pull back end.
#include "platform/audio/OfflineAudioBackend.h"

#include <cstring>

#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/HostClock.h"

namespace tarvo {

// A reopen keeps framesRendered_, so host time carries on from the earlier pulls and does not
// start again at zero.
bool OfflineAudioBackend::open(AudioController& controller, std::string* error) {
  if (failOpen_) {
    if (error) *error = "no output device";
    return false;
  }
  controller_ = &controller;
  open_ = true;
  ++openCount_;
  return true;
}

void OfflineAudioBackend::close() {
  running_ = false;
  open_ = false;
}

// A closed back end answers "device not open" even when a failing start is also set, since open_
// picks the message.
bool OfflineAudioBackend::start(std::string* error) {
  if (!open_ || failStart_) {
    if (error) *error = open_ ? "start failed" : "device not open";
    return false;
  }
  running_ = true;
  return true;
}

void OfflineAudioBackend::pull(float* left, float* right, uint32_t frames) {
  if (!running_ || !controller_) {
    std::memset(left, 0, frames * sizeof(float));
    std::memset(right, 0, frames * sizeof(float));
    return;
  }
  // Taken before the count grows, so it is the time of the block's first frame: after one pull of
  // 512 frames, the next is stamped with frame 512. Converting the running total each time keeps
  // rounding errors from adding up.
  hostTime_ = HostClock::framesToNanos(framesRendered_);
  controller_->render(hostTime_, left, right, frames);
  framesRendered_ += frames;
}

void OfflineAudioBackend::pull(AudioBuffers& out) { pull(out.left(), out.right(), out.frames()); }

}  // namespace tarvo

// A group of channels and sub-groups, mixed together, passed through the group's
// filters (in the order added, each pulling from the one before), then scaled by
// the group's volume, pan and mute as it is added to its parent. Volume, pan and mute may be
// changed from any thread (atomics); the structure changes only through the
// AudioController, which publishes a new render plan.
// Pan is -1 (left) .. 1 (right); at 0 both sides keep full level, otherwise the far
// side is scaled down linearly (pan 0.5 keeps the right at 1 and the left at 0.5).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioNodes.h"

namespace tarvo {

class ChannelGroup {
 public:
  ChannelGroup();

  void setVolume(float v) { volume_.store(v, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }
  void setPan(float p) { pan_.store(p, std::memory_order_relaxed); }
  float pan() const { return pan_.load(std::memory_order_relaxed); }
  void setMuted(bool m) { muted_.store(m, std::memory_order_relaxed); }
  bool muted() const { return muted_.load(std::memory_order_relaxed); }

  // Gains of the left and right side from volume, pan and mute.
  void gains(float& left, float& right) const;

  size_t channelCount() const;
  size_t groupCount() const;
  size_t filterCount() const { return filters_.size(); }

 private:
  friend class AudioController;
  struct Child {
    std::shared_ptr<AudioChannel> channel;
    std::shared_ptr<ChannelGroup> group;
  };
  std::vector<Child> children_;
  std::vector<std::shared_ptr<GroupFilter>> filters_;
  ChannelGroup* parent_ = nullptr;
  AudioBuffers mix_;
  AudioBuffers scratch_;
  std::atomic<float> volume_{1.0f};
  std::atomic<float> pan_{0.0f};
  std::atomic<bool> muted_{false};
};

}  // namespace tarvo

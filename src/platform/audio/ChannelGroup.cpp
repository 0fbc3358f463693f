// Channel group parameters; its mixing is done by AudioController's render plan.
#include "platform/audio/ChannelGroup.h"

#include "platform/audio/AudioFormat.h"

namespace tarvo {

// Keeps a group's mixing parameters and child list, with both buffers sized once for the largest
// render block.
ChannelGroup::ChannelGroup() : mix_(kMaxRenderBlockFrames), scratch_(kMaxRenderBlockFrames) {}

void ChannelGroup::gains(float& left, float& right) const {
  if (muted()) {
    left = right = 0.0f;
    return;
  }
  const float v = volume();
  // Read once, so both sides use the same pan: volume 0.8 and pan -0.25 give left 0.8, right 0.6.
  const float p = pan();
  left = v * (p > 0.0f ? 1.0f - p : 1.0f);
  right = v * (p < 0.0f ? 1.0f + p : 1.0f);
}

size_t ChannelGroup::channelCount() const {
  size_t n = 0;
  for (const Child& c : children_) n += c.channel ? 1 : 0;
  return n;
}

size_t ChannelGroup::groupCount() const { return children_.size() - channelCount(); }

}  // namespace tarvo

// The node kinds of the audio graph, all called on the render thread:
//   AudioChannel    produces a block of audio (a "callback channel")
//   BlockFilter     processes the mixed main output in place
//   GroupFilter     sits between a group's children and its volume; it pulls the
//                   children's mix through an AudioSource, as many frames as it
//                   needs (a rate changer pulls more or fewer than it writes)
//   OutputReceiver  sees the final output of every block, read-only
//   TimingReceiver  is told once per device buffer its host time and frame count,
//                   before any of that buffer is rendered
// Implementations must not allocate, free, lock, log or touch files.
#pragma once

#include <cstdint>

namespace tarvo {

class AudioChannel {
 public:
  virtual ~AudioChannel() = default;
  // Writes all `frames` frames of both channels (their previous contents are undefined).
  virtual void render(uint64_t hostTime, float* left, float* right, uint32_t frames) = 0;
};

class BlockFilter {
 public:
  virtual ~BlockFilter() = default;
  virtual void filter(uint64_t hostTime, float* left, float* right, uint32_t frames) = 0;
};

// The unfiltered audio of a group, handed to its filter. Each pull renders the
// next `frames` frames of the group's children (any count; the source renders
// them in blocks of at most kMaxRenderBlockFrames).
class AudioSource {
 public:
  virtual void pull(float* left, float* right, uint32_t frames) = 0;

 protected:
  ~AudioSource() = default;
};

class GroupFilter {
 public:
  virtual ~GroupFilter() = default;
  // Writes all `frames` frames of both channels, pulling its input from `source`.
  virtual void filter(AudioSource& source, uint64_t hostTime, float* left, float* right, uint32_t frames) = 0;
};

class OutputReceiver {
 public:
  virtual ~OutputReceiver() = default;
  virtual void receive(uint64_t hostTime, const float* left, const float* right, uint32_t frames) = 0;
};

class TimingReceiver {
 public:
  virtual ~TimingReceiver() = default;
  virtual void timing(uint64_t hostTime, uint32_t frames) = 0;
};

}  // namespace tarvo

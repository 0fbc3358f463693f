// The audio graph and its driver, in the engine format (stereo, non-interleaved
// float, 44,100 Hz).
//
// The graph is a tree of channel groups under a root group (the main output).
// Children render in the order they were added; a group mixes its children and is
// added to its parent scaled by its volume, pan and mute. A group's filters sit
// between its children's mix and its volume: the last one added writes the
// group's output and pulls its input from the one before, the first pulls the
// children's mix (so a filter may consume more or fewer frames than it writes).
// After the tree, the block
// filters run over the main output in order, then the output receivers see it,
// then the frames a receiver asked to silence are cleared.
// Timing receivers are called once per device buffer before it is rendered.
// Buffers longer than kMaxRenderBlockFrames are rendered in blocks of at most that.
//
// Structure changes happen on the main thread: each one builds a new immutable
// render plan (a flat copy of the tree with raw node pointers) and publishes it with
// one atomic store; the old plan and removed nodes are retired to the deferred
// releaser, so the render thread never locks and never frees.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioNodes.h"
#include "platform/audio/ChannelGroup.h"
#include "platform/audio/DeferredReleaser.h"

namespace tarvo {

class AudioController {
 public:
  explicit AudioController(std::unique_ptr<AudioBackend> backend);
  ~AudioController();
  AudioController(const AudioController&) = delete;
  AudioController& operator=(const AudioController&) = delete;

  // --- structure (main thread) ---
  ChannelGroup& rootGroup() { return *root_; }
  // A new group appended to `parent` (the root group when null).
  std::shared_ptr<ChannelGroup> createGroup(ChannelGroup* parent = nullptr);
  void removeGroup(const std::shared_ptr<ChannelGroup>& group);
  void addChannel(ChannelGroup& group, std::shared_ptr<AudioChannel> channel);
  void removeChannel(ChannelGroup& group, const std::shared_ptr<AudioChannel>& channel);
  // Appends `filter` to the filters of `group`.
  void addGroupFilter(ChannelGroup& group, std::shared_ptr<GroupFilter> filter);
  void removeGroupFilter(ChannelGroup& group, const std::shared_ptr<GroupFilter>& filter);
  void addFilter(std::shared_ptr<BlockFilter> filter);
  void removeFilter(const std::shared_ptr<BlockFilter>& filter);
  void addOutputReceiver(std::shared_ptr<OutputReceiver> receiver);
  void removeOutputReceiver(const std::shared_ptr<OutputReceiver>& receiver);
  void addTimingReceiver(std::shared_ptr<TimingReceiver> receiver);
  void removeTimingReceiver(const std::shared_ptr<TimingReceiver>& receiver);

  // Volume of the main output.
  void setMasterOutputVolume(float v) { root_->setVolume(v); }
  float masterOutputVolume() const { return root_->volume(); }

  // Kept for the owner to read; the device back end asks for kDeviceBufferFrames.
  void setPreferredBufferDuration(double seconds) { preferredBufferDuration_ = seconds; }
  double preferredBufferDuration() const { return preferredBufferDuration_; }

  // --- running (main thread) ---
  bool open(std::string* error);  // claims the device
  void close();                   // stops and releases the device
  bool isOpen() const { return backend_->isOpen(); }
  bool start(std::string* error);  // opens first when needed
  void stop();
  bool running() const { return backend_->isRunning(); }
  AudioBackend& backend() { return *backend_; }
  const AudioBackend& backend() const { return *backend_; }
  // Closes the back end and takes `backend` in its place (the graph stays).
  void replaceBackend(std::unique_ptr<AudioBackend> backend);
  // Same, handing back the closed back end it replaced.
  std::unique_ptr<AudioBackend> exchangeBackend(std::unique_ptr<AudioBackend> backend);

  // Keeps `object` alive until no render cycle can still see it.
  void retire(std::shared_ptr<const void> object) { releaser_.retire(std::move(object)); }
  // Frees what retired objects no render cycle can see any more (call from the run loop).
  void collectGarbage() { releaser_.collect(); }
  const DeferredReleaser& releaser() const { return releaser_; }

  // --- render thread: called by the back end ---
  void render(uint64_t hostTime, float* left, float* right, uint32_t frames);
  // Render thread, from an output receiver: once every receiver has seen the
  // block, the output stage silences its first `frames` frames (the receivers
  // themselves only read the block).
  void silenceOutputBlock(uint32_t frames) { silenceFrames_ = std::max(silenceFrames_, frames); }

 private:
  struct Plan;
  class GroupSource;
  void publish();
  // Renders the group of node `index` into its mix buffer.
  void renderGroup(const Plan& plan, uint32_t index, uint64_t hostTime, uint32_t frames);
  // Renders the mix of that group's children into left/right (frames <= kMaxRenderBlockFrames).
  void mixChildren(const Plan& plan, uint32_t index, uint64_t hostTime, float* left, float* right,
                   uint32_t frames);

  std::unique_ptr<AudioBackend> backend_;
  std::shared_ptr<ChannelGroup> root_;
  std::vector<std::shared_ptr<BlockFilter>> filters_;
  std::vector<std::shared_ptr<OutputReceiver>> outputs_;
  std::vector<std::shared_ptr<TimingReceiver>> timings_;
  std::shared_ptr<const Plan> plan_;            // owned by the main thread
  std::atomic<const Plan*> livePlan_{nullptr};  // what the render thread reads
  DeferredReleaser releaser_;
  double preferredBufferDuration_ = 0.005;
  uint32_t silenceFrames_ = 0;  // render thread only
};

}  // namespace tarvo

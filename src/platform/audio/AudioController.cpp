// Audio graph: structure on the main thread, published as immutable render plans;
// rendering on the back end's thread (see header).
#include "platform/audio/AudioController.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/HostClock.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tarvo {

// A flat copy of the tree: node 0 is the root group; a group's children are the
// `count` nodes from `first`, in render order; its filters are the `filterCount`
// entries of groupFilters from `firstFilter`.
struct AudioController::Plan {
  struct Node {
    // A node has either a channel or a group set, the other stays null; the remaining fields
    // matter for groups only.
    AudioChannel* channel = nullptr;
    ChannelGroup* group = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t firstFilter = 0;
    uint32_t filterCount = 0;
  };
  std::vector<Node> nodes;
  std::vector<GroupFilter*> groupFilters;
  std::vector<BlockFilter*> filters;
  std::vector<OutputReceiver*> outputs;
  std::vector<TimingReceiver*> timings;
};

namespace {

// Sets flush-to-zero and denormals-are-zero for the scope of one render call.
class DenormalGuard {
 public:
  DenormalGuard() {
#if defined(__SSE__)
    saved_ = _mm_getcsr();
    // Bit 15 (0x8000) flushes denormal results to zero and bit 6 (0x0040) reads denormal inputs as
    // zero, so decaying tails do not slow the arithmetic down.
    _mm_setcsr(saved_ | 0x8040);
#endif
  }
  ~DenormalGuard() {
#if defined(__SSE__)
    // The thread belongs to the back end, so its own floating-point mode comes back on every way
    // out of render().
    _mm_setcsr(saved_);
#endif
  }

 private:
  unsigned saved_ = 0;
};

void addScaled(float* dst, const float* src, float gain, uint32_t n) {
  // A zero gain adds nothing and a gain of one needs no multiply; both skip work without changing
  // the sum.
  if (gain == 0.0f) return;
  if (gain == 1.0f) {
    for (uint32_t i = 0; i < n; ++i) dst[i] += src[i];
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] += src[i] * gain;
  }
}

template <class T>
void eraseOne(std::vector<std::shared_ptr<T>>& v, const std::shared_ptr<T>& item) {
  // Removes the first match only: an item added twice stays once, and an absent one leaves the
  // list as it was.
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}

}  // namespace

// What filter `level` of a group pulls from: the filter below it, or the
// children's mix for the first filter (level 0). Lives on the render thread's
// stack for one filter call; host time advances with the frames pulled.
class AudioController::GroupSource final : public AudioSource {
 public:
  GroupSource(AudioController& controller, const Plan& plan, uint32_t index, uint32_t level,
              uint64_t hostTime)
      : controller_(controller), plan_(plan), index_(index), level_(level), hostTime_(hostTime) {}

  // A filter may ask for any number of frames, in several calls; long requests are cut up because
  // mixChildren() takes at most kMaxRenderBlockFrames.
  void pull(float* left, float* right, uint32_t frames) override {
    while (frames > 0) {
      const uint32_t n = std::min(frames, kMaxRenderBlockFrames);
      // pulled_ counts across calls: after 441 frames at 44,100 Hz the next block is stamped about
      // 10 ms past hostTime_.
      const uint64_t t = hostTime_ + HostClock::framesToNanos(pulled_);
      if (level_ == 0) {
        controller_.mixChildren(plan_, index_, t, left, right, n);
      } else {
        const Plan::Node& node = plan_.nodes[index_];
        // Recursion walks down the filters. With three of them, renderGroup() calls filter 2 with
        // a level 2 source; pulling that runs filter 1 with a level 1 source, then filter 0 with
        // level 0, which pulls the children's mix.
        GroupSource below(controller_, plan_, index_, level_ - 1, t);
        plan_.groupFilters[node.firstFilter + level_ - 1]->filter(below, t, left, right, n);
      }
      pulled_ += n;
      left += n;
      right += n;
      frames -= n;
    }
  }

 private:
  AudioController& controller_;
  const Plan& plan_;
  uint32_t index_;
  uint32_t level_;
  uint64_t hostTime_;
  uint64_t pulled_ = 0;
};

AudioController::AudioController(std::unique_ptr<AudioBackend> backend)
    : backend_(std::move(backend)), root_(std::make_shared<ChannelGroup>()) {
  // Gives the render thread a valid plan, the root group alone, before any back end is opened.
  publish();
}

AudioController::~AudioController() {
  // Stopping the back end comes first, so that the plan and the retired objects go only after it
  // was told to stop calling render().
  close();
  livePlan_.store(nullptr);
  releaser_.releaseAll();
}

std::shared_ptr<ChannelGroup> AudioController::createGroup(ChannelGroup* parent) {
  ChannelGroup& p = parent ? *parent : *root_;
  auto group = std::make_shared<ChannelGroup>();
  group->parent_ = &p;
  p.children_.push_back({nullptr, group});
  publish();
  return group;
}

void AudioController::removeGroup(const std::shared_ptr<ChannelGroup>& group) {
  // The root group and a group already removed have no parent, so both are left alone here.
  if (!group || !group->parent_) return;
  auto& siblings = group->parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.group == group; });
  if (it == siblings.end()) return;
  siblings.erase(it);
  group->parent_ = nullptr;
  // The plan without the group must be live before the group is retired; the other way round, a
  // later render cycle could still reach it through the old plan's raw pointers.
  publish();
  retire(group);
}

void AudioController::addChannel(ChannelGroup& group, std::shared_ptr<AudioChannel> channel) {
  if (!channel) return;
  // Duplicates are not filtered out: a channel added twice is rendered and mixed twice, and
  // removeChannel() takes out one entry per call.
  group.children_.push_back({std::move(channel), nullptr});
  publish();
}

void AudioController::removeChannel(ChannelGroup& group, const std::shared_ptr<AudioChannel>& channel) {
  auto& c = group.children_;
  auto it = std::find_if(c.begin(), c.end(), [&](const auto& x) { return x.channel == channel; });
  if (it == c.end()) return;
  c.erase(it);
  publish();
  retire(channel);
}

void AudioController::addGroupFilter(ChannelGroup& group, std::shared_ptr<GroupFilter> filter) {
  if (!filter) return;
  group.filters_.push_back(std::move(filter));
  publish();
}

void AudioController::removeGroupFilter(ChannelGroup& group, const std::shared_ptr<GroupFilter>& filter) {
  auto it = std::find(group.filters_.begin(), group.filters_.end(), filter);
  if (it == group.filters_.end()) return;
  group.filters_.erase(it);
  publish();
  retire(filter);
}

void AudioController::addFilter(std::shared_ptr<BlockFilter> filter) {
  if (!filter) return;
  filters_.push_back(std::move(filter));
  publish();
}

void AudioController::removeFilter(const std::shared_ptr<BlockFilter>& filter) {
  eraseOne(filters_, filter);
  publish();
  retire(filter);
}

void AudioController::addOutputReceiver(std::shared_ptr<OutputReceiver> receiver) {
  if (!receiver) return;
  outputs_.push_back(std::move(receiver));
  publish();
}

void AudioController::removeOutputReceiver(const std::shared_ptr<OutputReceiver>& receiver) {
  eraseOne(outputs_, receiver);
  publish();
  retire(receiver);
}

void AudioController::addTimingReceiver(std::shared_ptr<TimingReceiver> receiver) {
  if (!receiver) return;
  timings_.push_back(std::move(receiver));
  publish();
}

void AudioController::removeTimingReceiver(const std::shared_ptr<TimingReceiver>& receiver) {
  eraseOne(timings_, receiver);
  publish();
  retire(receiver);
}

void AudioController::publish() {
  auto plan = std::make_shared<Plan>();
  // Breadth-first, so that each group's children sit next to each other.
  plan->nodes.push_back({nullptr, root_.get()});
  // The list grows while it is walked. A root holding channel A and group G, with B inside G,
  // gives root, A, G, B: the root gets first 1 and count 2, G gets first 3 and count 1.
  for (size_t i = 0; i < plan->nodes.size(); ++i) {
    // Copied out, and the node reached by index, because push_back below may move the nodes.
    ChannelGroup* g = plan->nodes[i].group;
    if (!g) continue;
    plan->nodes[i].first = static_cast<uint32_t>(plan->nodes.size());
    plan->nodes[i].count = static_cast<uint32_t>(g->children_.size());
    plan->nodes[i].firstFilter = static_cast<uint32_t>(plan->groupFilters.size());
    plan->nodes[i].filterCount = static_cast<uint32_t>(g->filters_.size());
    for (const auto& f : g->filters_) plan->groupFilters.push_back(f.get());
    for (const auto& c : g->children_) plan->nodes.push_back({c.channel.get(), c.group.get()});
  }
  for (const auto& f : filters_) plan->filters.push_back(f.get());
  for (const auto& o : outputs_) plan->outputs.push_back(o.get());
  for (const auto& t : timings_) plan->timings.push_back(t.get());

  // Kept in a local until the new plan is live: the render thread holds only a raw pointer, so the
  // old plan must outlast the store.
  std::shared_ptr<const Plan> old = std::move(plan_);
  plan_ = std::move(plan);
  livePlan_.store(plan_.get(), std::memory_order_seq_cst);
  retire(std::move(old));
}

bool AudioController::open(std::string* error) {
  if (backend_->isOpen()) return true;
  return backend_->open(*this, error);
}

void AudioController::close() {
  // Stop before close, as the back end's contract orders them; either step is skipped when it does
  // not apply, so calling this twice is harmless.
  if (backend_->isRunning()) backend_->stop();
  if (backend_->isOpen()) backend_->close();
  releaser_.collect();
}

void AudioController::replaceBackend(std::unique_ptr<AudioBackend> backend) {
  // Has to run while backend_ is still the old one. The new back end is neither opened nor started
  // here.
  close();
  backend_ = std::move(backend);
}

std::unique_ptr<AudioBackend> AudioController::exchangeBackend(std::unique_ptr<AudioBackend> backend) {
  close();
  // After the swap the parameter holds the old back end, which is handed to the caller.
  std::swap(backend_, backend);
  return backend;
}

bool AudioController::start(std::string* error) {
  if (!open(error)) return false;
  if (backend_->isRunning()) return true;
  return backend_->start(error);
}

void AudioController::stop() {
  if (backend_->isRunning()) backend_->stop();
  releaser_.collect();
}

void AudioController::renderGroup(const Plan& plan, uint32_t index, uint64_t hostTime, uint32_t frames) {
  const Plan::Node& node = plan.nodes[index];
  ChannelGroup* g = node.group;
  if (node.filterCount == 0) {
    mixChildren(plan, index, hostTime, g->mix_.left(), g->mix_.right(), frames);
    return;
  }
  // Starts at the filter added last, which writes the group's output; the source it gets leads to
  // the ones before it.
  const uint32_t last = node.filterCount - 1;
  GroupSource source(*this, plan, index, last, hostTime);
  plan.groupFilters[node.firstFilter + last]->filter(source, hostTime, g->mix_.left(), g->mix_.right(),
                                                     frames);
}

void AudioController::mixChildren(const Plan& plan, uint32_t index, uint64_t hostTime, float* mixL,
                                  float* mixR, uint32_t frames) {
  const Plan::Node& node = plan.nodes[index];
  ChannelGroup* g = node.group;
  // addScaled() only accumulates, so the mix starts from zero; a group without children therefore
  // yields silence.
  std::memset(mixL, 0, frames * sizeof(float));
  std::memset(mixR, 0, frames * sizeof(float));
  for (uint32_t c = node.first; c < node.first + node.count; ++c) {
    const Plan::Node& child = plan.nodes[c];
    if (child.channel) {
      // One scratch pair serves the group's channels in turn, since each is added to the mix
      // before the next renders.
      float* l = g->scratch_.left();
      float* r = g->scratch_.right();
      child.channel->render(hostTime, l, r, frames);
      addScaled(mixL, l, 1.0f, frames);
      addScaled(mixR, r, 1.0f, frames);
    } else if (child.group) {
      // Runs even when the gains turn out zero, so a muted group's channels and filters are still
      // called for every block.
      renderGroup(plan, c, hostTime, frames);
      float gl = 0, gr = 0;
      child.group->gains(gl, gr);
      addScaled(mixL, child.group->mix_.left(), gl, frames);
      addScaled(mixR, child.group->mix_.right(), gr, frames);
    }
  }
}

void AudioController::render(uint64_t hostTime, float* left, float* right, uint32_t frames) {
  DenormalGuard denormals;
  // Must come before the plan is loaded, so that the releaser knows of this cycle before it holds
  // raw pointers; each return path ends the cycle.
  releaser_.beginCycle();
  // Loaded once per call: a structure change made meanwhile is heard from the next buffer on.
  const Plan* plan = livePlan_.load(std::memory_order_seq_cst);
  if (!plan) {
    std::memset(left, 0, frames * sizeof(float));
    std::memset(right, 0, frames * sizeof(float));
    releaser_.endCycle();
    return;
  }
  for (TimingReceiver* t : plan->timings) t->timing(hostTime, frames);

  uint32_t done = 0;
  while (done < frames) {
    // If the limit were 512, a buffer of 1,200 frames would render as 512, 512 and 176, each with
    // its own start time.
    const uint32_t n = std::min(frames - done, kMaxRenderBlockFrames);
    const uint64_t t = hostTime + HostClock::framesToNanos(done);
    renderGroup(*plan, 0, t, n);
    float gl = 0, gr = 0;
    // The root has no parent to apply its gains, so the output stage does it, assigning rather
    // than adding: the caller's buffers need no clearing.
    root_->gains(gl, gr);
    float* l = left + done;
    float* r = right + done;
    const float* mixL = root_->mix_.left();
    const float* mixR = root_->mix_.right();
    for (uint32_t i = 0; i < n; ++i) {
      l[i] = mixL[i] * gl;
      r[i] = mixR[i] * gr;
    }
    for (BlockFilter* f : plan->filters) f->filter(t, l, r, n);
    for (OutputReceiver* o : plan->outputs) o->receive(t, l, r, n);
    if (silenceFrames_ != 0) {
      // A request longer than the block is cut to it and the rest dropped: 300 frames asked in a
      // block of 128 clear 128, and nothing carries over.
      const uint32_t quiet = std::min(silenceFrames_, n);
      std::memset(l, 0, quiet * sizeof(float));
      std::memset(r, 0, quiet * sizeof(float));
      silenceFrames_ = 0;
    }
    done += n;
  }
  releaser_.endCycle();
}

}  // namespace tarvo

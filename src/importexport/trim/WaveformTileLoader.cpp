#include "importexport/trim/WaveformTileLoader.h"

#include <atomic>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"

namespace tarvo {

// What the worker's tasks and the main loop's hand-overs share with the
// loader: the generation a task belongs to (bumped by every cancel, so stale
// tasks skip their decode and stale images are dropped) and the loader
// itself, cleared on the main thread when it goes.
struct WaveformTileLoader::Shared {
  std::atomic<uint64_t> generation{0};
  WaveformTileLoader* owner = nullptr;  // main thread only
};

WaveformTileLoader::WaveformTileLoader(int count, double scale, TilePath path, Show show)
    : count_(count),
      scale_(scale),
      path_(std::move(path)),
      show_(std::move(show)),
      shared_(std::make_shared<Shared>()),
      worker_(std::make_unique<DispatchQueue>("waveform tiles")) {
  shared_->owner = this;
}

WaveformTileLoader::~WaveformTileLoader() {
  shared_->owner = nullptr;
  shared_->generation.fetch_add(1);
  worker_.reset();  // the tasks still queued see the new generation and return at once
}

void WaveformTileLoader::cancel() {
  shared_->generation.fetch_add(1);
  cache_.clear();
  pending_.clear();
  shown_.clear();
}

void WaveformTileLoader::scrollTo(int first) {
  first_ = first;
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (inShownWindow(*it)) {
      ++it;
      continue;
    }
    const int i = *it;
    it = shown_.erase(it);
    show_(i, nullptr);
  }
  std::erase_if(cache_, [this](const auto& entry) { return !inDecodeWindow(entry.first); });
  for (int i = first - kShownBefore - kAhead; i <= first + kShownAfter + kAhead; ++i) {
    if (i < 0 || i >= count_) continue;
    const auto cached = cache_.find(i);
    if (cached == cache_.end()) {
      request(i);
    } else if (inShownWindow(i) && shown_.insert(i).second) {
      show_(i, cached->second);
    }
  }
}

void WaveformTileLoader::request(int i) {
  if (!pending_.insert(i).second) return;
  const uint64_t generation = shared_->generation.load();
  worker_->async([shared = shared_, generation, i, path = path_(i), scale = scale_] {
    if (shared->generation.load() != generation) return;
    std::shared_ptr<Image> image = Image::fromFile(path, scale);
    RunLoop::main().performOnMain([shared, generation, i, image = std::move(image)]() mutable {
      if (shared->owner && shared->generation.load() == generation)
        shared->owner->arrived(i, std::move(image));
    });
  });
}

void WaveformTileLoader::arrived(int i, std::shared_ptr<Image> image) {
  pending_.erase(i);
  // A tile not written yet fails to decode; the next scroll or update asks again.
  if (!image || !inDecodeWindow(i)) return;
  cache_[i] = image;
  if (inShownWindow(i) && shown_.insert(i).second) show_(i, std::move(image));
}

void WaveformTileLoader::waitIdle() {
  worker_->waitIdle();
}

}  // namespace tarvo

// Ring-fed audio file writer: see AsyncAudioFileWriter.h. The writer thread
// polls the ring every few milliseconds, so the render side never has to wake
// it (a wake-up would be a system call on the render thread).
#include "platform/audio/AsyncAudioFileWriter.h"

#include "platform/foundation/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tarvo {

namespace {
constexpr auto kPoll = std::chrono::milliseconds(5);
}

AsyncAudioFileWriter::AsyncAudioFileWriter() : ring_(std::make_unique<SpscRing<Block, kBlocks>>()) {}

AsyncAudioFileWriter::~AsyncAudioFileWriter() {
  finish();
}

bool AsyncAudioFileWriter::open(const std::string& path, AudioFileWriter::Type type, std::string* error) {
  if (thread_.joinable() || file_.isOpen()) {
    if (error) *error = "writer already open";
    return false;
  }
  if (!file_.open(path, type, error)) return false;
  stop_.store(false);
  thread_ = std::thread([this] { run(); });
  ThreadName::set(thread_, "audio-writer");
  return true;
}

int AsyncAudioFileWriter::append(const float* left, const float* right, uint32_t frames) {
  if (failed_.load(std::memory_order_acquire)) return kFailed;
  if (refused_.load(std::memory_order_relaxed)) return kOverflow;
  ++appends_;
  const uint64_t refuseFrom = refuseFrom_.load(std::memory_order_relaxed);
  if (refuseFrom != 0 && appends_ >= refuseFrom) {
    refused_.store(true, std::memory_order_relaxed);
    return kOverflow;
  }
  if (framesQueued_.load(std::memory_order_relaxed) + frames > frameLimit_) {
    refused_.store(true, std::memory_order_relaxed);
    return kFrameLimit;
  }
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = std::min(kBlockFrames - scratch_.frames, frames - done);
    std::memcpy(scratch_.left + scratch_.frames, left + done, n * sizeof(float));
    std::memcpy(scratch_.right + scratch_.frames, right + done, n * sizeof(float));
    scratch_.frames += n;
    done += n;
    if (scratch_.frames == kBlockFrames) {
      if (!ring_->push(scratch_)) {
        // The writer fell a whole ring behind: the file would have a gap.
        // What is queued is still written; this block is dropped.
        scratch_.frames = 0;
        refused_.store(true, std::memory_order_relaxed);
        return kOverflow;
      }
      scratch_.frames = 0;
    }
  }
  framesQueued_.fetch_add(frames, std::memory_order_relaxed);
  return 0;
}

bool AsyncAudioFileWriter::writeAvailable() {
  bool any = false;
  while (ring_->pop(readBuffer_)) {
    any = true;
    if (failed_.load(std::memory_order_relaxed)) continue;  // drop after a failure
    const bool ok = !failWrites_.load(std::memory_order_relaxed) &&
                    file_.append(readBuffer_.left, readBuffer_.right, readBuffer_.frames);
    if (!ok) {
      failed_.store(true, std::memory_order_release);
      continue;
    }
    framesWritten_.fetch_add(readBuffer_.frames, std::memory_order_relaxed);
    framesSinceRefresh_ += readBuffer_.frames;
    if (framesSinceRefresh_ >= kHeaderRefreshFrames && file_.updateHeader()) {
      framesSinceRefresh_ = 0;
      refreshedFrames_.store(framesWritten_.load(std::memory_order_relaxed), std::memory_order_release);
    }
  }
  return any;
}

void AsyncAudioFileWriter::run() {
  while (!stop_.load(std::memory_order_acquire)) {
    if (!writeAvailable()) std::this_thread::sleep_for(kPoll);
  }
  writeAvailable();
}

void AsyncAudioFileWriter::finish() {
  if (thread_.joinable()) {
    // The caller guarantees no append runs any more: queue the partial block.
    // The writer thread still drains, so a full ring frees up.
    while (scratch_.frames > 0 && !failed_.load() && !ring_->push(scratch_))
      std::this_thread::sleep_for(kPoll);
    scratch_.frames = 0;
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }
  if (file_.isOpen()) {
    file_.close();
    refreshedFrames_.store(framesWritten_.load(std::memory_order_relaxed), std::memory_order_release);
  }
}

}  // namespace tarvo

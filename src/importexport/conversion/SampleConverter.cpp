/*
 * Gives each request the next number of its track and converts it on a queue of its own while
 * holding that track's lock. The number is compared with the track's newest after the lock is
 * taken, again before the output is replaced, and once more before the report goes out. Counts and
 * the queue list belong to the main thread: start() raises them and the report task posted to the
 * main loop takes them down. The worker itself touches only its copy of the request and the shared
 * locks and counters.
 */
#include "importexport/conversion/SampleConverter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "importexport/files/FileOps.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"

namespace tarvo {

// Held through a shared pointer by the converter and by each task. The counters are atomic because
// start() raises them without the lock while a worker may be reading them.
struct SampleConverter::Shared {
  std::mutex trackLocks[kTracks];
  std::atomic<uint64_t> newest[kTracks] = {};
};

namespace {

// The worker's part of one request; true when it replaced the sample.
bool convertAndReplace(const ConversionRequest& r, const std::function<bool()>& stillNewest,
                       std::string* error) {
  FileOps& ops = FileOps::current();
  std::string input = r.source;
  std::string incoming;
  if (!r.incoming.empty()) {
    incoming = r.source + ".incoming";
    // The new file waits beside the source under a side name, so the old source is still in place
    // if the conversion fails.
    const bool brought = r.copyIncoming ? ops.copyAndSync(r.incoming, incoming, error)
                                        : ops.renameOver(r.incoming, incoming, error);
    if (!brought) return false;
    input = incoming;
  }
  auto dropIncoming = [&] {
    if (incoming.empty()) return;
    // A moved-in file goes back where it came from; a copy is removed.
    if (r.copyIncoming || !ops.renameOver(incoming, r.incoming, nullptr)) OwnEntries::remove(incoming);
  };
  const std::string part = r.output + ".part";
  if (!SampleConversion::writePart(input, part, r.window, error)) {
    dropIncoming();
    return false;
  }
  ops.step("sample written");
  // Converting takes time, and start() may have raised the counter meanwhile. The newer request is
  // then waiting for this track's lock and will do the replacing.
  if (!stillNewest()) {
    OwnEntries::remove(part);
    dropIncoming();
    if (error) *error = "overtaken";
    return false;
  }
  if (!ops.renameOver(part, r.output, error)) {
    OwnEntries::remove(part);
    dropIncoming();
    return false;
  }
  ops.step("sample replaced");
  // The sample is in place from here on, so later failures are only logged and the request still
  // counts as done.
  std::string why;
  if (!incoming.empty() && !ops.renameOver(incoming, r.source, &why)) {
    TLOG("The new source of track %d stays aside: %s", r.track, why.c_str());
    OwnEntries::remove(incoming);
  }
  if (r.window) {
    // The trimmed sample becomes the source, so that the next trim works on it.
    const std::string copy = r.source + ".part";
    if (!ops.copyAndSync(r.output, copy, &why) || !ops.renameOver(copy, r.source, &why)) {
      TLOG("The source of track %d keeps its untrimmed audio: %s", r.track, why.c_str());
      OwnEntries::remove(copy);
    }
  }
  return true;
}

}  // namespace

SampleConverter::SampleConverter(Done done)
    : shared_(std::make_shared<Shared>()), alive_(std::make_shared<bool>(true)), done_(std::move(done)) {}

// Waits for the workers, but their reports may still sit in the main loop. Those find alive_
// expired and return before touching the converter.
SampleConverter::~SampleConverter() {
  for (auto& q : queues_) q->waitIdle();
}

bool SampleConverter::running(int track) const {
  return track >= 0 && track < kTracks && runningPerTrack_[track] > 0;
}

void SampleConverter::start(ConversionRequest request) {
  const int track = std::clamp(request.track, 0, kTracks - 1);
  request.track = track;
  // Two quick requests for one track get 1 and 2; the first then finds 2 as the newest, ends as
  // "overtaken" and never reaches done_.
  const uint64_t generation = ++shared_->newest[track];
  auto queue = std::make_shared<DispatchQueue>(kQueueLabel);
  queues_.push_back(queue);
  ++running_;
  ++runningPerTrack_[track];
  // Must stay weak: a shared pointer in the task would keep the flag from ever expiring.
  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<Shared> shared = shared_;
  queue->async([this, request, generation, shared, alive, queue = std::weak_ptr<DispatchQueue>(queue)] {
    auto stillNewest = [&] { return shared->newest[request.track].load() == generation; };
    bool ok = false;
    std::string error;
    {
      std::lock_guard<std::mutex> lock(shared->trackLocks[request.track]);
      if (stillNewest()) {
        ok = convertAndReplace(request, stillNewest, &error);
      } else {
        error = "overtaken";
      }
    }
    if (!ok && error != "overtaken") TLOG("Conversion of track %d failed: %s", request.track, error.c_str());
    RunLoop::main().performOnMain([this, request, ok, error, generation, shared, alive, queue] {
      if (alive.expired()) return;
      // Counted down before the check for the newest request, since overtaken ones have ended too
      // and running() must return to zero.
      --running_;
      --runningPerTrack_[request.track];
      if (auto q = queue.lock()) {
        auto it = std::find(queues_.begin(), queues_.end(), q);
        // The queue ends after this report's task has returned on its thread.
        if (it != queues_.end()) {
          std::shared_ptr<DispatchQueue> keep = *it;
          queues_.erase(it);
          RunLoop::main().performOnMain([keep] {});
        }
      }
      // Only the newest request of the track reports.
      if (shared->newest[request.track].load() != generation) return;
      if (done_) done_(request, ok, error);
    });
  });
}

// Workers are drained first because they post the reports that the main loop then runs, and only
// those lower running_. The last pass gives the tasks that release finished queues a turn.
void SampleConverter::waitForTests() {
  while (running_ > 0) {
    std::vector<std::shared_ptr<DispatchQueue>> queues = queues_;
    for (auto& q : queues) q->waitIdle();
    RunLoop::main().runOnce(0);
  }
  RunLoop::main().runOnce(0);
}

}  // namespace tarvo

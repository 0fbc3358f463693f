// SongWriter: the song manager's background queue. Each save hands it a
// snapshot; on its own thread it builds the keyed archive and writes the file
// (temporary, fsync, rename), one save after the other in the order they were
// asked. A save asked while an earlier one for the same file still waits to
// start takes that one's place: the newer snapshot is what gets written.
// Each result comes back to the main thread through the main run loop (or
// wait()), in order, and is handed to the function given at construction.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/DispatchQueue.h"

class SongSnapshot;

class SongWriter {
 public:
  struct Result {
    std::string name, error;
    bool ok = false;
  };
  using Apply = std::function<void(const Result&)>;

  // Main thread. `apply` runs on the main thread, once per write.
  explicit SongWriter(Apply apply);
  // Waits for the writes under way; results not yet applied are dropped.
  ~SongWriter();
  SongWriter(const SongWriter&) = delete;
  SongWriter& operator=(const SongWriter&) = delete;

  void write(std::shared_ptr<const SongSnapshot> snapshot, const std::string& name, const std::string& path);
  // Waits until every write asked so far has ended and applies the results.
  void wait();
  // Writes asked whose results are not applied yet.
  size_t pending() const { return pending_; }

 private:
  struct Job {
    std::shared_ptr<const SongSnapshot> snapshot;
    std::string name, path;
  };
  void run(const std::shared_ptr<Job>& job);
  void applyresults();

  Apply apply_;
  size_t pending_ = 0;  // main thread only
  std::mutex mutex_;
  std::shared_ptr<Job> waiting_;  // queued, not started yet
  std::deque<Result> results_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  tarvo::DispatchQueue queue_{"song writer"};
};

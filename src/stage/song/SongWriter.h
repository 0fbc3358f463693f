// SongWriter: the song manager's background queue. Each save hands it a
// snapshot; on its own thread it builds the keyed archive and writes the file
// (temporary, fsync, rename), one save after the other in the order they were
// asked. A save asked while an earlier one for the same file still waits to
// start takes that one's place: the newer snapshot is what gets written.
// Each result comes back to the main thread through the main run loop (or
// wait()), in order, and is handed to the function given at construction.
//
// A file is written over only while it is still the one the song manager
// knows: the one it opened or last wrote (device, inode, size, modification
// time), or none at all for a new song's name. One that another program has
// renamed over, removed or changed meanwhile is left alone, and the result
// says so, with the snapshot, for the manager to save it elsewhere. Paths
// nobody said anything about are written without a check.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileIdentity.h"

class SongSnapshot;

class SongWriter {
 public:
  struct Result {
    std::string name, error;
    bool ok = false;
    // Not written: the file is no longer the one expected. `snapshot` is what was to be written.
    bool replaced = false;
    std::shared_ptr<const SongSnapshot> snapshot;
  };
  using Apply = std::function<void(const Result&)>;

  // Main thread. `apply` runs on the main thread, once per write.
  explicit SongWriter(Apply apply);
  // Waits for the writes under way; results not yet applied are dropped.
  ~SongWriter();
  SongWriter(const SongWriter&) = delete;
  SongWriter& operator=(const SongWriter&) = delete;

  void write(std::shared_ptr<const SongSnapshot> snapshot, const std::string& name, const std::string& path);
  // From now on (in the order of the writes asked), `path` is written only
  // while it holds `file`, or while it does not exist when `file` is none.
  void expect(const std::string& path, std::optional<tarvo::FileIdentity> file);
  // Waits until every write asked so far, and any its result asked in turn,
  // has ended, and applies the results.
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
  // Writer thread only: what each checked path is expected to hold.
  std::map<std::string, std::optional<tarvo::FileIdentity>> expected_;
  tarvo::DispatchQueue queue_{"song writer"};
};

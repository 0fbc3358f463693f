// SongWriter: jobs on a serial queue, results back through the main loop.
#include "stage/song/SongWriter.h"

#include <cerrno>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/RunLoop.h"
#include "stage/song/SongSnapshot.h"

// Moves each save through three steps: write queues a job on the main thread, run archives and
// writes it on the queue's thread, and applyresults hands the result over on the main thread. The
// mutex guards only what both threads touch: waiting_, its job's fields and results_. pending_
// stays on the main thread and expected_ on the queue's.
SongWriter::SongWriter(Apply apply) : apply_(std::move(apply)) {}

SongWriter::~SongWriter() {
  alive_.reset();
  queue_.waitIdle();
}

void SongWriter::write(std::shared_ptr<const SongSnapshot> snapshot, const std::string& name,
                       const std::string& path) {
  std::shared_ptr<Job> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the newest queued job can be replaced: saves of A, B, A make three jobs, because
    // waiting_ is B when the second A comes. A replaced snapshot adds nothing to pending_, since
    // its job still gives one result.
    if (waiting_ && waiting_->path == path) {
      waiting_->snapshot = std::move(snapshot);
      waiting_->name = name;
      return;
    }
    job = std::make_shared<Job>(Job{std::move(snapshot), name, path});
    waiting_ = job;
  }
  ++pending_;
  queue_.async([this, job] { run(job); });
}

void SongWriter::expect(const std::string& path, std::optional<tarvo::FileIdentity> file) {
  queue_.async([this, path, file] { expected_[path] = file; });
}

void SongWriter::run(const std::shared_ptr<Job>& job) {
  std::shared_ptr<const SongSnapshot> snapshot;
  Result r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the same lock that takes the snapshot, so write cannot put a newer one into a
    // job that has already started.
    if (waiting_ == job) waiting_.reset();
    snapshot = std::move(job->snapshot);
    r.name = job->name;
  }
  const std::vector<uint8_t> bytes = snapshot->archive();
  // Checked as late as can be, once the bytes are ready. A folder that cannot
  // be looked into says nothing of the file: the write itself then fails or not.
  const auto expected = expected_.find(job->path);
  int lookup = 0;
  const std::optional<tarvo::FileIdentity> now =
      expected != expected_.end() ? tarvo::FileIdentity::at(job->path, &lookup) : std::nullopt;
  if (expected != expected_.end() && (lookup == 0 || lookup == ENOENT) && now != expected->second) {
    r.replaced = true;
    r.error = expected->second ? "the file was replaced or removed by another program"
                               : "another file took the name";
    r.snapshot = std::move(snapshot);
  } else {
    tarvo::FileIdentity written;
    r.ok = tarvo::AtomicFile::write(job->path, bytes, &r.error, &written);
    // The write leaves a file with a new identity; without this update the next save would take it
    // for another program's.
    if (r.ok && expected != expected_.end()) expected->second = written;
  }
  snapshot.reset();  // freed here, not on the main thread
  {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(r));
  }
  std::weak_ptr<int> alive = alive_;
  tarvo::RunLoop::main().performOnMain([this, alive] {
    if (!alive.expired()) applyresults();
  });
}

void SongWriter::applyresults() {
  std::deque<Result> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done.swap(results_);
  }
  // The results were swapped out first, so apply_ runs without the lock and may itself call write,
  // which locks mutex_.
  for (const Result& r : done) {
    if (pending_ > 0) --pending_;
    apply_(r);
  }
}

void SongWriter::wait() {
  do {
    queue_.waitIdle();
    applyresults();
  } while (pending_ > 0);
}

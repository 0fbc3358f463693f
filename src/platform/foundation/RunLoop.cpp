// Main loop: timers, main-queue tasks, poll sources, fixed-step frames, and an
// injectable clock. See RunLoop.h for the order of one iteration.
//
// Waking: a producer pushes its task (lock-free), then, only if the loop has
// announced it is sleeping, takes the wake mutex to signal it. The loop sets
// `sleeping_` before its last look at the queue; both sides use sequentially
// consistent operations, so either the loop sees the task or the producer sees
// the loop asleep.
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/Log.h"

namespace tarvo {

namespace {

// Times within this distance count as equal, so that sums of decimal steps
// (ten advances of 0.1 s) reach the instants they should.
constexpr double kTimeSlack = 1e-9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Longest sleep of run() with nothing scheduled; producers wake it earlier.
constexpr double kIdleWait = 1.0;

double sanitizeDelay(double seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

}  // namespace

RunLoop::RunLoop() : epoch_(std::chrono::steady_clock::now()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop;
  return *loop;
}

double RunLoop::realNow() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

double RunLoop::now() const {
  if (manual_) return manualNow_;
  return inFrame_ ? frameNow_ : realNow();
}

void RunLoop::useManualClock(bool manual) {
  if (manual == manual_) return;
  if (manual) {
    manualNow_ = realNow();
    // Frames fall due on whole 1/60 steps from here, so tests see them at round times.
    frameOrigin_ = manualNow_;
    nextFrame_ = 1;
    lastFrame_ = 0;
    framesIdle_ = false;
  } else {
    // Carry on from the manual time so scheduled work keeps its place.
    epoch_ =
        std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(manualNow_));
  }
  manual_ = manual;
}

// ---- timers

RunLoop::TimerId RunLoop::scheduleTimer(double seconds, bool repeats, Task fn) {
  return addTimer(seconds, repeats, false, std::move(fn));
}

RunLoop::TimerId RunLoop::scheduleBackgroundTimer(double seconds, bool repeats, Task fn) {
  return addTimer(seconds, repeats, true, std::move(fn));
}

RunLoop::TimerId RunLoop::addTimer(double seconds, bool repeats, bool background, Task fn) {
  auto timer = std::make_shared<Timer>();
  timer->id = nextTimerId_++;
  timer->repeats = repeats;
  timer->background = background;
  timer->fn = std::move(fn);
  if (repeats) {
    double interval = std::isfinite(seconds) ? seconds : kMinRepeatInterval;
    timer->interval = std::max(interval, kMinRepeatInterval);
    timer->base = now();
    timer->fires = 1;
  } else {
    timer->base = now() + sanitizeDelay(seconds);
  }
  timers_[timer->id] = timer;
  return timer->id;
}

bool RunLoop::cancelTimer(TimerId id) {
  return timers_.erase(id) > 0;
}

bool RunLoop::isTimerScheduled(TimerId id) const {
  return timers_.count(id) > 0;
}

std::shared_ptr<RunLoop::Timer> RunLoop::earliestTimer() const {
  std::shared_ptr<Timer> best;
  for (const auto& [id, t] : timers_) {
    if (!best || t->due() < best->due()) best = t;  // map order: the older timer wins ties
  }
  return best;
}

void RunLoop::fireTimer(std::shared_ptr<Timer> timer) {
  if (timer->repeats) {
    ++timer->fires;
    if (!manual_) {
      // Late: skip the fires already missed, as a repeating timer does.
      const double t = now();
      if (timer->due() <= t) {
        timer->fires = static_cast<std::uint64_t>(std::floor((t - timer->base) / timer->interval)) + 1;
      }
    }
  } else {
    timers_.erase(timer->id);
  }
  // `timer` keeps the function alive even if the callback cancels it.
  if (timer->fn) timer->fn();
}

RunLoop::TimersRan RunLoop::runTimersDue() {
  // Only the timers due when this step starts; those scheduled by callbacks wait.
  const double t = now() + kTimeSlack;
  std::vector<std::shared_ptr<Timer>> due;
  for (const auto& [id, timer] : timers_) {
    if (timer->due() <= t) due.push_back(timer);
  }
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->due() < b->due(); });
  TimersRan ran;
  for (auto& timer : due) {
    auto it = timers_.find(timer->id);
    if (it == timers_.end() || it->second != timer || timer->due() > t) continue;
    fireTimer(timer);
    ran.any = true;
    if (!timer->background) ran.shown = true;
  }
  return ran;
}

// ---- frames

RunLoop::ObserverId RunLoop::addFrameObserver(FrameObserver fn, FrameDemand wants) {
  if (frameObservers_.empty()) {
    resyncFrames();
    framesIdle_ = false;
  }
  const ObserverId id = frameObservers_.add(std::move(fn));
  if (wants) demands_[id] = std::move(wants);
  workSinceFrame_ = true;
  return id;
}

bool RunLoop::removeFrameObserver(ObserverId id) {
  demands_.erase(id);
  return frameObservers_.remove(id);
}

bool RunLoop::framesWanted() const {
  if (frameObservers_.empty()) return false;
  if (manual_ || workSinceFrame_ || frameObservers_.size() > demands_.size()) return true;
  for (const auto& [id, wants] : demands_)
    if (wants()) return true;
  return false;
}

void RunLoop::resumeFrames() {
  if (!framesIdle_ || manual_) return;
  framesIdle_ = false;
  resyncFrames();
  // The catch-up frame stands on the grid step just passed, and its dt spans
  // every step since the last frame (none when that step had its frame).
  const std::uint64_t at = nextFrame_ - 1;
  if (at <= lastFrame_) {
    nextFrame_ = lastFrame_ + 1;
    return;
  }
  nextFrame_ = at;
  stepFrame(static_cast<double>(at - lastFrame_) * kFrameInterval);
}

void RunLoop::resyncFrames() {
  // The next frame is the first step of the grid strictly after now.
  const double elapsed = (now() - frameOrigin_) / kFrameInterval;
  nextFrame_ = elapsed < 0 ? 1 : static_cast<std::uint64_t>(std::floor(elapsed + 1e-6)) + 1;
}

double RunLoop::nextFrameDue() const {
  if (frameObservers_.empty() || framesIdle_) return kInfinity;
  return frameOrigin_ + static_cast<double>(nextFrame_) * kFrameInterval;
}

void RunLoop::stepFrame(double dt) {
  const double due = nextFrameDue();
  lastFrame_ = nextFrame_;
  ++nextFrame_;  // first, so a nested iteration does not run this frame again
  ++frameCount_;
  workSinceFrame_ = false;
  // While its observers run, the real clock reads the frame's own instant, as
  // the manual clock does: the frames a late loop catches up on keep their
  // 1/60 s spacing however quickly they run.
  const bool wasInFrame = inFrame_;
  const double outerNow = frameNow_;
  inFrame_ = true;
  frameNow_ = due;
  frameObservers_.call(dt);
  inFrame_ = wasInFrame;
  frameNow_ = outerNow;
}

bool RunLoop::runFramesDue() {
  if (framesIdle_) {
    if (!framesWanted()) return false;
    resumeFrames();
    return true;
  }
  bool ran = false;
  for (int steps = 0; nextFrameDue() <= now() + kTimeSlack; ++steps) {
    if (!framesWanted()) {
      framesIdle_ = true;  // no frames until something wants them
      break;
    }
    if (steps == kMaxCatchUpFrames) {
      resyncFrames();
      break;
    }
    stepFrame();
    ran = true;
  }
  return ran;
}

// ---- poll sources and tasks

RunLoop::ObserverId RunLoop::addPollSource(Task fn) {
  return pollSources_.add(std::move(fn));
}

bool RunLoop::removePollSource(ObserverId id) {
  return pollSources_.remove(id);
}

void RunLoop::performOnMain(Task fn) {
  if (!fn) return;
  // Counted before the push, so the count never trails what the loop can pop.
  posted_.fetch_add(1);
  tasks_.push(std::move(fn));
  wake();
}

bool RunLoop::runTasks() {
  // A task that queues another task does not keep this iteration going.
  std::uint64_t budget = posted_.load() - taken_;
  bool ran = false;
  Task task;
  while (budget > 0 && tasks_.pop(task)) {
    --budget;
    ++taken_;
    Task run = std::move(task);
    task = nullptr;
    run();
    ran = true;
  }
  return ran;
}

// ---- iterations

bool RunLoop::runIteration() {
  pollSources_.call();
  if (framesIdle_ && (tasks_.hasPending() || shownTimerDueNow())) resumeFrames();
  bool ran = runTasks();
  const TimersRan timers = runTimersDue();
  if (ran || timers.shown) workSinceFrame_ = true;
  ran = runFramesDue() || timers.any || ran;
  return ran;
}

bool RunLoop::shownTimerDueNow() const {
  const double t = now() + kTimeSlack;
  return std::any_of(timers_.begin(), timers_.end(), [t](const auto& entry) {
    return !entry.second->background && entry.second->due() <= t;
  });
}

double RunLoop::waitBudget(double maxWaitSeconds) const {
  double wait = sanitizeDelay(maxWaitSeconds);
  if (wait == 0 || tasks_.hasPending() || stopRequested_.load()) return 0;
  const double t = now();
  if (auto timer = earliestTimer()) wait = std::min(wait, timer->due() - t);
  wait = std::min(wait, nextFrameDue() - t);
  // Poll sources have no way to wake the loop: look at them every frame.
  if (!pollSources_.empty()) wait = std::min(wait, kFrameInterval);
  return std::max(wait, 0.0);
}

void RunLoop::waitForWork(double seconds) {
  if (seconds <= 0) {
    if (pump_) pump_(0);
    return;
  }
  sleeping_.store(true);
  if (tasks_.hasPending() || stopRequested_.load()) {
    sleeping_.store(false);
    if (pump_) pump_(0);
    return;
  }
  if (pump_) {
    pump_(seconds);
  } else {
    std::unique_lock lock(wakeMutex_);
    wakeCv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return wakeRequested_; });
    wakeRequested_ = false;
  }
  sleeping_.store(false);
}

void RunLoop::wake() {
  if (!sleeping_.load()) return;
  std::shared_ptr<Task> wakePump;
  {
    std::lock_guard lock(wakeMutex_);
    wakeRequested_ = true;
    wakePump = wakePump_;
  }
  wakeCv_.notify_one();
  if (wakePump && *wakePump) (*wakePump)();
}

void RunLoop::setEventPump(EventPump pump, Task wake) {
  pump_ = std::move(pump);
  std::lock_guard lock(wakeMutex_);
  wakePump_ = wake ? std::make_shared<Task>(std::move(wake)) : nullptr;
}

bool RunLoop::runOnce(double maxWaitSeconds) {
  if (manual_) {
    if (pump_) pump_(0);
  } else {
    waitForWork(waitBudget(maxWaitSeconds));
  }
  return runIteration();
}

void RunLoop::run() {
  do {
    runOnce(kIdleWait);
  } while (!stopRequested_.exchange(false));
}

void RunLoop::stop() {
  stopRequested_.store(true);
  wake();
}

void RunLoop::advance(double seconds) {
  if (!manual_) {
    TLOG("advance() needs the manual clock");
    return;
  }
  if (advancing_) {
    TLOG("advance() called from inside advance(); ignored");
    return;
  }
  advancing_ = true;
  const double target = manualNow_ + sanitizeDelay(seconds);
  for (;;) {
    pollSources_.call();
    runTasks();
    auto timer = earliestTimer();
    const double timerDue = timer ? timer->due() : kInfinity;
    const double frameDue = nextFrameDue();
    const double next = std::min(timerDue, frameDue);
    if (next > target + kTimeSlack) break;
    manualNow_ = std::max(manualNow_, next);
    if (timerDue <= frameDue) {
      fireTimer(timer);
    } else {
      stepFrame();
    }
  }
  manualNow_ = std::max(manualNow_, target);
  runIteration();
  advancing_ = false;
}

void RunLoop::resetForTests() {
  timers_.clear();
  frameObservers_.clear();
  demands_.clear();
  lastFrame_ = 0;
  workSinceFrame_ = true;
  framesIdle_ = false;
  pollSources_.clear();
  Task discard;
  while (tasks_.pop(discard)) ++taken_;
  discard = nullptr;
  pump_ = nullptr;
  {
    std::lock_guard lock(wakeMutex_);
    wakePump_ = nullptr;
    wakeRequested_ = false;
  }
  stopRequested_.store(false);
  manual_ = false;
  manualNow_ = 0;
  inFrame_ = false;
  advancing_ = false;
  epoch_ = std::chrono::steady_clock::now();
  frameOrigin_ = 0;
  nextFrame_ = 1;
  frameCount_ = 0;
}

}  // namespace tarvo

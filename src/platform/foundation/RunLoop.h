// The main loop: timers, main-queue tasks, poll sources and a 60 Hz frame
// callback, all run on the main thread.
//
// One iteration: poll sources (which drain the render thread's rings), then
// the tasks queued with performOnMain() up to that moment, then the timers due,
// then the frames due. Frames come from a fixed-step accumulator: every 1/60 s
// of clock time yields one frame whose callbacks get dt = 1/60; a loop that
// fell behind runs at most kMaxCatchUpFrames frames in one iteration and drops
// the rest, so a slow frame cannot snowball. While a frame's callbacks run,
// now() reads that frame's own instant on the 1/60 s grid.
//
// The clock is injectable: with useManualClock(true) time only moves in
// advance(), which runs everything due up to the new time in time order
// (each timer at its due time, each frame at its 1/60 step), so tests step
// time by hand. Nothing waits in manual mode.
//
// Idle frames (real clock only): a frame observer may say when it wants
// frames. When none wants one and no task, timer or input ran since the last
// frame, the loop steps no frames and sleeps until the next timer, task or
// input. Waking from such a pause, it first steps one catch-up frame whose dt
// covers the frame steps it skipped (so clocks driven by frames stay in step
// with the loop's), then does the work, then frames carry on on the 1/60 s
// grid while they are wanted. A background timer wakes the loop but not the
// frames: the catch-up frame comes after its work, and only when some
// observer wants it then. The manual clock steps every frame, as before.
//
// performOnMain() and stop() may be called from any thread except the render
// thread (performOnMain allocates); tasks travel through a lock-free queue.
// Everything else is for the main thread only.
//
// A windowing layer plugs its event pump in with setEventPump(): the loop then
// calls pump(maxWait) where it would otherwise sleep, and calls `wake` from
// other threads when a task arrives while the pump may be waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/CallbackList.h"
#include "platform/foundation/MpscQueue.h"

namespace tarvo {

class RunLoop {
 public:
  using TimerId = std::uint64_t;     // 0 is never a valid timer
  using ObserverId = std::uint64_t;  // frame observers and poll sources; 0 is never valid
  using Task = std::function<void()>;
  using FrameObserver = std::function<void(double dt)>;
  using EventPump = std::function<void(double maxWaitSeconds)>;
  // Answers whether its observer has something to do at the next frame.
  using FrameDemand = std::function<bool()>;

  static constexpr double kFrameInterval = 1.0 / 60.0;
  static constexpr int kMaxCatchUpFrames = 4;
  // Shortest interval of a repeating timer; smaller ones (zero, negative, NaN) are raised to it.
  static constexpr double kMinRepeatInterval = 0.0001;

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The main thread's loop. Never destroyed.
  static RunLoop& main();

  // Calls fn after `seconds` (and every `seconds` after that when repeating).
  // A repeating timer that falls behind skips the fires it missed.
  TimerId scheduleTimer(double seconds, bool repeats, Task fn);
  // False when the timer is not scheduled (already fired, cancelled, unknown).
  // May be called from the timer's own callback.
  bool cancelTimer(TimerId id);
  bool isTimerScheduled(TimerId id) const;
  TimerId performAfterDelay(double seconds, Task fn) { return scheduleTimer(seconds, false, std::move(fn)); }
  // A timer for work that nothing on screen shows (writing a record to a
  // file): its fires neither end a pause of the frames nor count as work for
  // the next frame, so an idle page stays idle. What one does change on screen
  // still gets its frame through the observers' demand (a window wants one
  // after any layer change), stepped after the work; work that must be shown
  // otherwise (a model drawn anew each frame) belongs on a normal timer.
  TimerId scheduleBackgroundTimer(double seconds, bool repeats, Task fn);

  // Any thread but the render thread: runs fn on the main thread in the next iteration.
  // Tasks posted from one thread run in the order posted.
  void performOnMain(Task fn);

  // Without a demand the observer wants every frame.
  ObserverId addFrameObserver(FrameObserver fn, FrameDemand wants = {});
  bool removeFrameObserver(ObserverId id);
  // Some observer wants the next frame, or work ran since the last one.
  bool framesWanted() const;
  // Frames are paused for want of demand (real clock only).
  bool framesIdle() const { return framesIdle_; }
  // Ends a pause of the frames with the catch-up frame (see above); an event
  // pump calls it before it hands input on. Nothing happens when not paused.
  void resumeFrames();
  ObserverId addPollSource(Task fn);
  bool removePollSource(ObserverId id);

  // `pump(maxWait)` handles window events, blocking at most maxWait seconds
  // (a pump that counts whole milliseconds rounds up: one that woke early would
  // be called again and again with the rest, spinning until the work is due).
  // `wake` (optional) must make a blocked pump return; it is called from other threads.
  void setEventPump(EventPump pump, Task wake = {});

  // Waits at most maxWaitSeconds for work to fall due (not at all in manual
  // mode), then runs one iteration. True when a task, timer or frame ran.
  bool runOnce(double maxWaitSeconds = 0);
  // Iterates until stop().
  void run();
  // Any thread: makes run() return after its current iteration.
  void stop();

  // Seconds on the loop's clock (starts near 0 at construction or reset).
  double now() const;
  void useManualClock(bool manual);
  bool manualClock() const { return manual_; }
  // Manual clock only: moves time forward by `seconds`, running everything due on the way.
  void advance(double seconds);

  // Frames stepped since construction or reset.
  std::uint64_t frameCount() const { return frameCount_; }

  // Drops timers, tasks, observers, poll sources and the pump; back to the real clock at 0.
  void resetForTests();

 private:
  struct Timer {
    TimerId id = 0;
    double base = 0;      // due time = base + fires * interval (no drift from summing)
    double interval = 0;  // 0 for one-shot timers
    std::uint64_t fires = 0;
    bool repeats = false;
    bool background = false;  // its work is not shown: no frame for it
    Task fn;
    double due() const { return base + static_cast<double>(fires) * interval; }
  };

  double realNow() const;
  std::shared_ptr<Timer> earliestTimer() const;
  double nextFrameDue() const;
  void resyncFrames();
  void fireTimer(std::shared_ptr<Timer> timer);
  void stepFrame(double dt = kFrameInterval);
  bool runTasks();
  bool runIteration();
  struct TimersRan {
    bool any = false;
    bool shown = false;  // a timer that is not a background timer ran
  };
  TimerId addTimer(double seconds, bool repeats, bool background, Task fn);
  TimersRan runTimersDue();
  bool shownTimerDueNow() const;
  bool runFramesDue();
  double waitBudget(double maxWaitSeconds) const;
  void waitForWork(double seconds);
  void wake();

  // Clock.
  std::chrono::steady_clock::time_point epoch_;
  bool manual_ = false;
  double manualNow_ = 0;
  bool inFrame_ = false;  // a frame's callbacks are running: now() reads frameNow_
  double frameNow_ = 0;
  bool advancing_ = false;

  // Timers, by id (creation order breaks ties between equal due times).
  std::map<TimerId, std::shared_ptr<Timer>> timers_;
  TimerId nextTimerId_ = 1;

  // Frames: frame k falls due at frameOrigin_ + k * kFrameInterval.
  CallbackList<double> frameObservers_;
  double frameOrigin_ = 0;
  std::uint64_t nextFrame_ = 1;
  std::uint64_t frameCount_ = 0;
  std::map<ObserverId, FrameDemand> demands_;  // observers that may decline frames
  std::uint64_t lastFrame_ = 0;                // grid index of the last frame stepped
  bool workSinceFrame_ = true;
  bool framesIdle_ = false;

  CallbackList<> pollSources_;

  // Main-queue tasks. `posted_ - taken_` bounds the tasks one iteration runs,
  // so that tasks queued while it runs wait for the next one.
  MpscQueue<Task> tasks_;
  std::atomic<std::uint64_t> posted_{0};
  std::uint64_t taken_ = 0;

  // Sleeping and waking.
  EventPump pump_;
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stopRequested_{false};
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool wakeRequested_ = false;      // guarded by wakeMutex_
  std::shared_ptr<Task> wakePump_;  // guarded by wakeMutex_
};

using TimerId = RunLoop::TimerId;

}  // namespace tarvo

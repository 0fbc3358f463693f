// Throughput of the main-queue hand-off and of the render-news ring, each as a
// ratio against a mutex-guarded deque doing the same work in the same run
// (counter "ratio": our time / reference time; below 1 is faster).
#include "BenchSmoke.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/foundation/SpscRing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Reference queue: what a straightforward locked queue costs.
template <class T>
class LockedQueue {
 public:
  void push(T v) {
    // The move into the deque happens under the lock, so any allocation the deque makes also
    // counts towards the reference time.
    std::lock_guard lock(m_);
    q_.push_back(std::move(v));
  }
  // Does not wait: an empty queue returns false at once and leaves out untouched, so callers poll.
  // The emptiness check and front() share one lock, as front() on an empty deque is undefined.
  bool pop(T& out) {
    std::lock_guard lock(m_);
    if (q_.empty()) return false;
    out = std::move(q_.front());
    q_.pop_front();
    return true;
  }

 private:
  std::mutex m_;
  std::deque<T> q_;
};

// Four worker threads post tasks, the main thread runs them.
void BM_MainQueueFromWorkers(benchmark::State& state) {
  // With the registered argument of 20,000 tasks a worker, each iteration passes 4 * 20,000 =
  // 80,000 tasks through either queue.
  constexpr int kThreads = 4;
  const int each = static_cast<int>(state.range(0));
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  loop.resetForTests();
  loop.useManualClock(true);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    // A plain int is enough because the tasks increment it on the thread that also tests it below;
    // the workers merely capture its address.
    int ran = 0;
    auto t0 = Clock::now();
    {
      std::vector<std::thread> workers;
      for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
          for (int i = 0; i < each; ++i) loop.performOnMain([&ran] { ++ran; });
        });
      }
      while (ran < kThreads * each) loop.runOnce();
      // Joining inside the timed span charges thread start and end to both sides alike. It must
      // also come before the captured locals go out of scope.
      for (auto& w : workers) w.join();
    }
    ours += secondsSince(t0);

    LockedQueue<std::function<void()>> locked;
    int lockedRan = 0;
    t0 = Clock::now();
    {
      std::vector<std::thread> workers;
      for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
          for (int i = 0; i < each; ++i) locked.push([&lockedRan] { ++lockedRan; });
        });
      }
      std::function<void()> task;
      while (lockedRan < kThreads * each) {
        // The task runs after pop has released the lock, so workers can go on pushing meanwhile.
        if (locked.pop(task)) task();
      }
      for (auto& w : workers) w.join();
    }
    reference += secondsSince(t0);
    benchmark::DoNotOptimize(ran + lockedRan);
  }
  // Both times are sums over all iterations: 40 ms against 80 ms in total would give 0.5.
  state.counters["ratio"] = ours / reference;
  loop.resetForTests();
}
BENCHMARK(BM_MainQueueFromWorkers)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(5));

struct News {
  uint64_t seq;
  float value;
};

// One producer thread (standing in for the render thread), one consumer.
void BM_RenderNewsRing(benchmark::State& state) {
  const uint64_t count = static_cast<uint64_t>(state.range(0));
  double ours = 0, reference = 0;
  for (auto _ : state) {
    // A fresh ring for each iteration, allocated before the clock starts.
    auto ring = std::make_unique<tarvo::SpscRing<News, 1024>>();
    uint64_t sum = 0;
    auto t0 = Clock::now();
    {
      std::thread producer([&] {
        // A full ring refuses the push, so the producer yields and retries the same item. Skipping
        // it would leave the consumer short of count, looping forever.
        for (uint64_t i = 0; i < count; ++i) {
          while (!ring->push(News{i, 1.0f})) std::this_thread::yield();
        }
      });
      News n{};
      for (uint64_t got = 0; got < count;) {
        if (ring->pop(n)) {
          sum += n.seq;
          ++got;
        }
      }
      producer.join();
    }
    ours += secondsSince(t0);

    LockedQueue<News> locked;
    t0 = Clock::now();
    {
      std::thread producer([&] {
        // The deque grows as needed, so this producer has no full queue to wait for.
        for (uint64_t i = 0; i < count; ++i) locked.push(News{i, 1.0f});
      });
      News n{};
      for (uint64_t got = 0; got < count;) {
        if (locked.pop(n)) {
          sum += n.seq;
          ++got;
        }
      }
      producer.join();
    }
    reference += secondsSince(t0);
    // Using the sum keeps the popped values from being optimised away. For 1,000,000 items each
    // side adds 499,999,500,000, well within 64 bits.
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_RenderNewsRing)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(5));

}  // namespace

BENCHMARK_MAIN();

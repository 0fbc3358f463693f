// Worker queues: serial order, sync, re-entrant sync, real concurrency,
// waitIdle, draining on destruction, a throwing task, and the workers' names.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadName.h"

namespace tarvo {
namespace {

// The system keeps 15 characters of a thread's name and refuses longer ones
// whole: a worker's name is the label's last part, cut to fit.
TEST(DispatchQueueTest, WorkersAreNamedAfterTheLabelsLastPart) {
  // The last part is what follows the final dot, and a trailing "Queue" is dropped, so
  // "mediaImportQueue" gives "mediaImport". Spaces stay, and the long label is cut after its 15th
  // character, "a label far lon".
  const struct {
    const char* label;
    const char* name;
  } cases[] = {
      {"org.tarvo.kq3.audioEngine", "audioEngine"},
      {"mediaImportQueue", "mediaImport"},
      {"song writer", "song writer"},
      {"a label far longer than fifteen", "a label far lon"},
  };
  for (const auto& c : cases) {
    for (bool concurrent : {false, true}) {
      DispatchQueue q(c.label, concurrent);
      std::string seen;
      // The name has to be read inside a task, since only there is the current thread the worker.
      q.sync([&] { seen = ThreadName::current(); });
      EXPECT_EQ(seen, c.name) << c.label;
    }
  }
}

TEST(DispatchQueueTest, SerialQueueRunsTasksOneAtATimeInOrder) {
  DispatchQueue q("serial");
  EXPECT_FALSE(q.concurrent());
  std::vector<int> order;
  // Counts the tasks between entry and exit. fetch_add returns the count before it, so anything
  // but 0 means another task was inside. The order vector and the flag are plain because a serial
  // queue never touches them from two tasks at once, and the test reads them after waitIdle.
  std::atomic<int> inside{0};
  bool overlapped = false;
  for (int i = 0; i < 1000; ++i) {
    q.async([&, i] {
      overlapped |= inside.fetch_add(1) != 0;
      order.push_back(i);
      inside.fetch_sub(1);
    });
  }
  q.waitIdle();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
}

TEST(DispatchQueueTest, SyncRunsOnTheQueueAndWaits) {
  for (bool concurrent : {false, true}) {
    DispatchQueue q("sync", concurrent);
    std::thread::id ranOn;
    int value = 0;
    q.sync([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
}

TEST(DispatchQueueTest, SyncFromATaskOfTheSameQueueDoesNotDeadlock) {
  for (bool concurrent : {false, true}) {
    DispatchQueue q("reentrant", concurrent);
    int steps = 0;
    // The outer task occupies the serial queue's worker, so an inner sync that queued its block
    // and waited would never return. Both increments must have happened by the time the outer sync
    // returns.
    q.sync([&] {
      q.sync([&] { ++steps; });
      q.waitIdle();  // ignored from inside the queue
      ++steps;
    });
    EXPECT_EQ(steps, 2);
  }
}

TEST(DispatchQueueTest, ConcurrentQueueRunsTasksAtTheSameTime) {
  DispatchQueue q("concurrent", true);
  EXPECT_TRUE(q.concurrent());
  // Each task waits for the other: this only finishes if both run at once.
  std::latch both(2);
  std::atomic<int> done{0};
  for (int i = 0; i < 2; ++i) {
    q.async([&] {
      both.arrive_and_wait();
      done.fetch_add(1);
    });
  }
  q.waitIdle();
  EXPECT_EQ(done.load(), 2);
}

TEST(DispatchQueueTest, WaitIdleWaitsForQueuedAndRunningTasks) {
  DispatchQueue q("idle", true);
  std::atomic<int> count{0};
  for (int i = 0; i < 500; ++i) {
    q.async([&] {
      // Giving up the processor before counting makes it likelier that tasks are still running
      // when waitIdle is called.
      std::this_thread::yield();
      count.fetch_add(1);
    });
  }
  q.waitIdle();
  EXPECT_EQ(count.load(), 500);
}

TEST(DispatchQueueTest, DestructorRunsEverythingQueued) {
  for (bool concurrent : {false, true}) {
    // Declared outside the inner scope so that it outlives the queue, whose destructor still runs
    // tasks that count into it.
    std::atomic<int> count{0};
    {
      DispatchQueue q("drain", concurrent);
      for (int i = 0; i < 200; ++i) {
        // The last task adds one more, perhaps once the destructor has begun, so 200 tasks and the
        // late one give 201.
        q.async([&q, &count, i] {
          count.fetch_add(1);
          if (i == 199) q.async([&count] { count.fetch_add(1); });  // queued while shutting down
        });
      }
    }
    EXPECT_EQ(count.load(), 201) << (concurrent ? "concurrent" : "serial");
  }
}

TEST(DispatchQueueTest, ThrowingTaskDoesNotStopTheQueue) {
  DispatchQueue q("throws");
  bool after = false;
  q.async([] { throw std::runtime_error("task failed"); });
  // A thrown int is no std::exception, and it must not reach the caller of sync, where it would
  // end the test.
  q.sync([] { throw 7; });
  q.async([&] { after = true; });
  q.waitIdle();
  EXPECT_TRUE(after);
}

TEST(DispatchQueueTest, GlobalQueueIsConcurrentAndShared) {
  DispatchQueue& g = DispatchQueue::global();
  EXPECT_EQ(&g, &DispatchQueue::global());
  EXPECT_TRUE(g.concurrent());
  std::atomic<int> count{0};
  for (int i = 0; i < 10; ++i) g.async([&] { count.fetch_add(1); });
  // The shared queue lives on after this test, so its tasks must finish before the local counter
  // they refer to goes away.
  g.waitIdle();
  EXPECT_EQ(count.load(), 10);
}

}  // namespace
}  // namespace tarvo

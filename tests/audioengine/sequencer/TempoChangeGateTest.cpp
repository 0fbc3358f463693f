// The tempo gate: a writer inside keeps other writers out without making the
// render side wait, and a reader only accepts a copy taken while no change
// was in progress or happened.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audioengine/sequencer/TempoChangeGate.h"

TEST(TempoChangeGate, AWriterInsideKeepsTheOthersOutAndReadersNotice) {
  TempoChangeGate gate;
  const uint64_t before = gate.readBegin();
  EXPECT_TRUE(gate.readValid(before));
  {
    std::lock_guard<TempoChangeGate> inside(gate);
    EXPECT_FALSE(gate.try_lock());
    EXPECT_FALSE(gate.readValid(gate.readBegin())) << "a change is in progress";
  }
  EXPECT_FALSE(gate.readValid(before)) << "a change happened since the copy began";
  EXPECT_TRUE(gate.readValid(gate.readBegin()));
  ASSERT_TRUE(gate.try_lock());
  gate.unlock();
}

TEST(TempoChangeGate, AcceptedCopiesAreWholeWhileAnotherThreadWrites) {
  TempoChangeGate gate;
  // The writer keeps b == 2 a; a reader must never accept a copy where it is not.
  std::atomic<int64_t> a{1}, b{2};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int64_t i = 2; i < 20000; ++i) {
      std::lock_guard<TempoChangeGate> inside(gate);
      a.store(i, std::memory_order_relaxed);
      b.store(2 * i, std::memory_order_relaxed);
    }
    done.store(true, std::memory_order_release);
  });
  int accepted = 0, torn = 0;
  while (!done.load(std::memory_order_acquire)) {
    const uint64_t v = gate.readBegin();
    const int64_t x = a.load(std::memory_order_relaxed);
    const int64_t y = b.load(std::memory_order_relaxed);
    if (!gate.readValid(v)) continue;
    ++accepted;
    if (y != 2 * x) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << accepted << " accepted copies";
}

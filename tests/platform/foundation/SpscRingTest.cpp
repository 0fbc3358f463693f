// Single-producer single-consumer ring: capacity, order, wrap-around, and a
// producer thread racing the consumer (torn or lost records would show).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/foundation/SpscRing.h"

namespace tarvo {
namespace {

// Checks the ring first on one thread, where push, pop, size and drain give predictable results,
// then with a producer thread against a consuming one. Values are consecutive numbers, so a lost,
// repeated or reordered element shows as a mismatch with the expected counter.
TEST(SpscRingTest, HoldsExactlyItsCapacityInOrder) {
  SpscRing<int, 3> ring;
  int out = -1;
  EXPECT_FALSE(ring.pop(out));
  EXPECT_TRUE(ring.push(1));
  EXPECT_TRUE(ring.push(2));
  EXPECT_TRUE(ring.push(3));
  EXPECT_FALSE(ring.push(4)) << "full ring must refuse";
  EXPECT_EQ(ring.size(), 3u);
  for (int expected : {1, 2, 3}) {
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out, expected);
  }
  EXPECT_FALSE(ring.pop(out));
  EXPECT_TRUE(ring.empty());
}

TEST(SpscRingTest, WrapsAroundManyTimes) {
  SpscRing<uint32_t, 5> ring;  // not a power of two on purpose
  uint32_t next = 0, expected = 0, out = 0;
  for (int round = 0; round < 1000; ++round) {
    const int burst = round % 6;  // 0..5: up to exactly full
    // Over the 1000 rounds 2496 values pass through five slots, so the positions wrap again and
    // again, at every fill level.
    for (int i = 0; i < burst; ++i) ASSERT_TRUE(ring.push(next++));
    ASSERT_EQ(ring.size(), static_cast<size_t>(burst));
    while (ring.pop(out)) ASSERT_EQ(out, expected++);
  }
  EXPECT_EQ(next, expected);
}

TEST(SpscRingTest, DrainHandsOverEverythingPresent) {
  SpscRing<int, 8> ring;
  for (int i = 0; i < 5; ++i) ring.push(i);
  int sum = 0;
  EXPECT_EQ(ring.drain([&](int v) { sum += v; }), 5u);
  EXPECT_EQ(sum, 10);
  // The callback fails the test if it is called at all: the first drain must leave nothing behind.
  EXPECT_EQ(ring.drain([&](int) { FAIL(); }), 0u);
}

struct Record {
  uint64_t seq;
  double half;
  uint64_t check;
};

TEST(SpscRingTest, ProducerThreadDeliversEveryRecordIntactAndInOrder) {
  constexpr uint64_t kCount = 200000;
  SpscRing<Record, 64> ring;
  std::thread producer([&] {
    for (uint64_t i = 0; i < kCount; ++i) {
      // All three fields follow from i, for 3 they are 3, 1.5 and ~3, so a record mixed from two
      // writes fails a check.
      const Record r{i, static_cast<double>(i) * 0.5, ~i};
      while (!ring.push(r)) std::this_thread::yield();
    }
  });
  uint64_t expected = 0;
  Record r{};
  while (expected < kCount) {
    if (!ring.pop(r)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(r.seq, expected);
    ASSERT_EQ(r.half, static_cast<double>(expected) * 0.5);
    ASSERT_EQ(r.check, ~expected);
    ++expected;
  }
  producer.join();
  // Nothing may be left over after the last expected record.
  EXPECT_FALSE(ring.pop(r));
}

}  // namespace
}  // namespace tarvo

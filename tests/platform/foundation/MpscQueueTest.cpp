// Many-producer single-consumer queue: per-producer order, nothing lost or
// duplicated while the consumer pops concurrently, cleanup of what is left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/MpscQueue.h"

namespace tarvo {
namespace {

// Runs strings, shared pointers and pairs through the queue: arrival order on one thread, release
// of whatever is left when the queue dies, then four producers against a consumer that pops while
// they push.
TEST(MpscQueueTest, FifoOnOneThread) {
  MpscQueue<std::string> q;
  std::string out;
  EXPECT_FALSE(q.hasPending());
  EXPECT_FALSE(q.pop(out));
  q.push("a");
  q.push("b");
  EXPECT_TRUE(q.hasPending());
  ASSERT_TRUE(q.pop(out));
  EXPECT_EQ(out, "a");
  q.push("c");
  ASSERT_TRUE(q.pop(out));
  EXPECT_EQ(out, "b");
  ASSERT_TRUE(q.pop(out));
  EXPECT_EQ(out, "c");
  EXPECT_FALSE(q.pop(out));
}

TEST(MpscQueueTest, DestroysWhatIsLeft) {
  auto tracked = std::make_shared<int>(1);
  {
    MpscQueue<std::shared_ptr<int>> q;
    for (int i = 0; i < 10; ++i) q.push(tracked);
    std::shared_ptr<int> out;
    // One of ten copies is taken out and nine stay queued. At the brace both out and q are gone,
    // so a count of 1 means the queue released its nine.
    q.pop(out);
  }
  EXPECT_EQ(tracked.use_count(), 1);
}

TEST(MpscQueueTest, ConcurrentProducersKeepTheirOwnOrder) {
  constexpr int kThreads = 4, kEach = 20000;
  MpscQueue<std::pair<int, int>> q;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&q, t] {
      for (int i = 0; i < kEach; ++i) q.push({t, i});
    });
  }
  std::vector<int> next(kThreads, 0);
  int received = 0;
  std::pair<int, int> item;
  while (received < kThreads * kEach) {
    if (!q.pop(item)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_GE(item.first, 0);
    ASSERT_LT(item.first, kThreads);
    // next[t] is the number due from producer t. Producers may interleave freely, but a gap,
    // repeat or swap within one of them fails here.
    ASSERT_EQ(item.second, next[item.first]) << "producer " << item.first;
    ++next[item.first];
    ++received;
  }
  for (auto& p : producers) p.join();
  EXPECT_FALSE(q.pop(item));
}

}  // namespace
}  // namespace tarvo

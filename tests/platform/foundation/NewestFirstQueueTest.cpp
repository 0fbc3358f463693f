// Requests newest first on a serial worker queue held by a task of the test's
// own, so that what waits there and in what order it runs does not depend on
// timing: the newest runs first, abandon() drops what waits and tells the
// running task to stop, and the end of each burst is announced once.
#include <gtest/gtest.h>

#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NewestFirstQueue.h"

namespace tarvo {
namespace {

struct NewestFirstQueueTest : ::testing::Test {
  DispatchQueue workers{"newestFirstTest"};
  int bursts = 0;
  NewestFirstQueue queue{workers, [this] { ++bursts; }};
  std::vector<std::string> ran;  // written by the one worker, read once it is idle

  // Holds the worker until the returned promise is kept.
  std::promise<void> hold() {
    std::promise<void> release;
    workers.async([go = release.get_future().share()] { go.wait(); });
    return release;
  }
  void ask(const std::string& name) {
    queue.async([this, name](std::stop_token) { ran.push_back(name); });
  }
};

TEST_F(NewestFirstQueueTest, TheNewestRequestRunsFirstAndEachBurstEndsOnce) {
  for (const std::vector<std::string>& burst :
       {std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{"d"}}) {
    ran.clear();
    std::promise<void> held = hold();
    for (const std::string& name : burst) ask(name);
    held.set_value();
    workers.waitIdle();
    EXPECT_EQ(ran, std::vector<std::string>(burst.rbegin(), burst.rend()));
  }
  EXPECT_EQ(bursts, 2);
}

TEST_F(NewestFirstQueueTest, AbandonDropsWhatWaitsAndStopsWhatRuns) {
  std::promise<void> started, release;
  bool stopped = false;
  queue.async([&, go = release.get_future().share()](std::stop_token stop) {
    started.set_value();
    go.wait();
    stopped = stop.stop_requested();
  });
  started.get_future().wait();
  ask("waiting");
  queue.abandon();
  ask("asked afterwards");
  release.set_value();
  workers.waitIdle();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(ran, std::vector<std::string>{"asked afterwards"});
}

}  // namespace
}  // namespace tarvo

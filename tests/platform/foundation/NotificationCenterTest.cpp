// Notification center: payloads, delivery order, observers changing during a
// post, token lifetime, and posts from worker threads delivered by the run loop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace tarvo {
namespace {

// Registers observers with the process-wide notification center, posts to them and checks what
// they recorded in the test's local variables. post() has run the observers by the time it
// returns, while postOnMain() leaves delivery to the main run loop, so nothing arrives until the
// loop turns. A registration lasts as long as the token addObserver() returned, which is why the
// tests keep tokens in named variables. Center and loop are shared between tests, so both are
// reset before and after each one.
class NotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main().resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
  }
  void TearDown() override {
    RunLoop::main().resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
  }
  NotificationCenter& center = NotificationCenter::defaultCenter();
};

struct Thing : Object {
  int value = 7;
};

TEST_F(NotificationCenterTest, CarriesEachKindOfObject) {
  Thing thing;
  auto shared = std::make_shared<Thing>();
  Value dict = Value::dictionary();
  dict.set("key", 3);
  // Positions matter: the checks at the end pick out 5, the unowned pointer, and 6, the shared
  // one, to see that the very same object comes back.
  const std::vector<Value> payloads = {Value(),
                                       Value(42),
                                       Value(0.25),
                                       Value("text"),
                                       dict,
                                       Value::unowned(&thing),
                                       Value(std::static_pointer_cast<Object>(shared))};
  std::vector<Notification> seen;
  auto token = center.addObserver("UPDATE_TEST", [&](const Notification& n) { seen.push_back(n); });
  for (const auto& p : payloads) center.post("UPDATE_TEST", p);
  ASSERT_EQ(seen.size(), payloads.size());
  for (size_t i = 0; i < payloads.size(); ++i) {
    EXPECT_EQ(seen[i].name, "UPDATE_TEST");
    EXPECT_EQ(seen[i].object, payloads[i]) << i;
  }
  EXPECT_EQ(seen[5].object.asObject().get(), &thing);
  EXPECT_EQ(seen[6].object.asObjectOf<Thing>(), shared);
}

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderToThatNameOnly) {
  std::vector<std::string> calls;
  auto a = center.addObserver("A", [&](const Notification&) { calls.push_back("a1"); });
  // Registered between two observers of A, so the post to A has to pass over it and still keep a1,
  // a2, a3 in order.
  auto b = center.addObserver("B", [&](const Notification&) { calls.push_back("b"); });
  auto a2 = center.addObserver("A", [&](const Notification&) { calls.push_back("a2"); });
  auto a3 = center.addObserver("A", [&](const Notification&) { calls.push_back("a3"); });
  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "a3"}));
  calls.clear();
  center.post("a");  // names are case-sensitive
  center.post("C");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, TokenEndsRegistration) {
  int calls = 0;
  auto count = [&](const Notification&) { ++calls; };
  {
    // The token dies at the closing brace, so the second post finds no observer and calls stays at
    // 1.
    auto scoped = center.addObserver("N", count);
    center.post("N");
  }
  center.post("N");
  EXPECT_EQ(calls, 1);

  auto token = center.addObserver("N", count);
  EXPECT_TRUE(token.active());
  token.reset();
  EXPECT_FALSE(token.active());
  token.reset();  // twice is harmless
  center.post("N");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(center.observerCount("N"), 0u);
}

TEST_F(NotificationCenterTest, MovedTokenKeepsRegistrationAndAssignmentEndsTheOld) {
  int first = 0, second = 0;
  ObserverToken kept;
  {
    auto t = center.addObserver("N", [&](const Notification&) { ++first; });
    // The registration passes to kept, so the end of t at the brace must not take it away.
    kept = std::move(t);
    EXPECT_FALSE(t.active());
  }
  center.post("N");
  EXPECT_EQ(first, 1);

  // The right side registers first, then the assignment drops the registration kept held. The next
  // post therefore raises second to 1 and leaves first at 1.
  kept = center.addObserver("N", [&](const Notification&) { ++second; });
  center.post("N");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  ObserverToken moved(std::move(kept));
  center.post("N");
  EXPECT_EQ(second, 2);
}

TEST_F(NotificationCenterTest, TokenMayOutliveItsCenter) {
  // Declared outside the block so that it still holds its registration when the center is
  // destroyed.
  ObserverToken token;
  {
    NotificationCenter local;
    token = local.addObserver("N", [](const Notification&) {});
  }
  token.reset();  // nothing left to unregister from; must not touch freed memory
  SUCCEED();
}

TEST_F(NotificationCenterTest, ResetForTestsLeavesTokensInert) {
  int calls = 0;
  auto token = center.addObserver("N", [&](const Notification&) { ++calls; });
  center.resetForTests();
  center.post("N");
  EXPECT_EQ(calls, 0);
  // Same name, registered after the reset: the stale token must not be taken for this one when it
  // is released below.
  auto fresh = center.addObserver("N", [&](const Notification&) { ++calls; });
  token.reset();  // an old token must not remove the new registration
  center.post("N");
  EXPECT_EQ(calls, 1);
}

// Observers that change the observer list while a post is under way.
struct ChangeCase {
  const char* what;
  // Labels expected from the post during which the change happens; secondPost holds those of the
  // next post, when the change has settled.
  std::vector<std::string> firstPost;
  std::vector<std::string> secondPost;
};

class ChangeDuringPost : public NotificationCenterTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeDuringPost, Delivers) {
  // Held as a string so that the comparisons in the observers compare text, not pointers.
  const std::string what = GetParam().what;
  std::vector<std::string> calls;
  std::map<std::string, ObserverToken> tokens;
  auto plain = [&](const std::string& label) {
    // The label is copied because the argument it refers to may be gone by the time the observer
    // runs.
    return [&calls, label](const Notification&) { calls.push_back(label); };
  };
  tokens["a"] = center.addObserver("N", [&](const Notification&) {
    calls.push_back("a");
    // c has not had its turn yet, so the post under way must skip it: the first post gives a, b.
    if (what == "remove later") tokens["c"].reset();
    if (what == "remove self" && tokens.count("a")) tokens["a"].reset();
    // d joins during the first post but is not called until the second. The check keeps the second
    // post, which runs this observer again, from replacing the registration.
    if (what == "add" && !tokens.count("d")) {
      tokens["d"] = center.addObserver("N", [&calls](const Notification&) { calls.push_back("d"); });
    }
    // Ends this observer's own registration along with those of b and c, so the first post stops
    // after a and the second reaches nobody.
    if (what == "remove all") tokens.clear();
  });
  tokens["b"] = center.addObserver("N", [&](const Notification&) {
    calls.push_back("b");
    // a has already run in this post, so only the second post lacks it.
    if (what == "remove earlier") tokens["a"].reset();
  });
  tokens["c"] = center.addObserver("N", plain("c"));
  center.post("N");
  EXPECT_EQ(calls, GetParam().firstPost) << what;
  calls.clear();
  center.post("N");
  EXPECT_EQ(calls, GetParam().secondPost) << what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeDuringPost,
                         ::testing::Values(ChangeCase{"nothing", {"a", "b", "c"}, {"a", "b", "c"}},
                                           ChangeCase{"remove later", {"a", "b"}, {"a", "b"}},
                                           ChangeCase{"remove self", {"a", "b", "c"}, {"b", "c"}},
                                           ChangeCase{"remove earlier", {"a", "b", "c"}, {"b", "c"}},
                                           ChangeCase{"add", {"a", "b", "c"}, {"a", "b", "c", "d"}},
                                           ChangeCase{"remove all", {"a"}, {}}));

TEST_F(NotificationCenterTest, ObserverDestroyingItsOwnTokenKeepsItsCapturesAlive) {
  auto payload = std::make_shared<std::string>("captured");
  std::string seen;
  ObserverToken token;
  token = center.addObserver("N", [&token, &seen, payload](const Notification&) {
    token.reset();    // destroys the registration's owner of this lambda...
    seen = *payload;  // ...but the lambda must still be usable until it returns
  });
  // Leaves the lambda's copy as the only owner of the string, so seen can get the text only if the
  // captures outlive the reset inside the observer.
  payload.reset();
  center.post("N");
  EXPECT_EQ(seen, "captured");
  EXPECT_EQ(center.observerCount("N"), 0u);
}

TEST_F(NotificationCenterTest, EmptyObserverIsHarmless) {
  int calls = 0;
  // Registered first, so the post has to get past it to reach the counting observer.
  auto empty = center.addObserver("N", nullptr);
  auto counting = center.addObserver("N", [&](const Notification&) { ++calls; });
  center.post("N");
  EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, NestedPostsDeliverDepthFirst) {
  std::vector<std::string> calls;
  auto outer = center.addObserver("OUTER", [&](const Notification&) {
    calls.push_back("outer");
    // This post runs its observers to the end before returning, which puts "inner" between the two
    // outer entries.
    center.post("INNER");
    calls.push_back("outer done");
  });
  auto inner = center.addObserver("INNER", [&](const Notification&) { calls.push_back("inner"); });
  center.post("OUTER");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer done"}));
}

TEST_F(NotificationCenterTest, PostOnMainFromThreadsIsDeliveredOnceEachInOrderByTheLoop) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  std::vector<std::vector<int64_t>> received(kThreads);
  const auto mainThread = std::this_thread::get_id();
  bool offMain = false;
  auto token = center.addObserver("UPDATE_FROM_WORKER", [&](const Notification& n) {
    // Accumulates, so a single delivery on another thread is enough to fail the check after the
    // loop has run.
    offMain |= std::this_thread::get_id() != mainThread;
    received.at(n.object.intFor("thread")).push_back(n.object.intFor("seq"));
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, this] {
      for (int i = 0; i < kPosts; ++i) {
        // Built anew for each post, so filling in the next one cannot alter a payload still
        // waiting.
        Value v = Value::dictionary();
        v.set("thread", t);
        v.set("seq", i);
        center.postOnMain("UPDATE_FROM_WORKER", v);
      }
    });
  }
  // With the workers finished and the loop not yet run, all 2000 posts are waiting and received
  // can be read without a lock.
  for (auto& th : threads) th.join();
  for (const auto& r : received) EXPECT_TRUE(r.empty()) << "delivered before the loop ran";

  // One turn has to deliver everything queued before it. Threads may interleave, but each one's
  // numbers must come out as 0 to 499.
  RunLoop::main().runOnce();
  EXPECT_FALSE(offMain);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(received[t].size(), static_cast<size_t>(kPosts)) << t;
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(received[t][i], i) << "thread " << t;
  }
  // A second turn has nothing left to deliver; a repeated delivery would push the total above 4 *
  // 500 = 2000.
  RunLoop::main().runOnce();
  size_t total = 0;
  for (const auto& r : received) total += r.size();
  EXPECT_EQ(total, static_cast<size_t>(kThreads * kPosts));
}

TEST_F(NotificationCenterTest, PostOnMainWhileTheLoopRuns) {
  int calls = 0;
  auto token = center.addObserver("STOP_LOOP", [&](const Notification& n) {
    // Adding the payload checks value and count together: one delivery gives 5, two would give 10.
    calls += static_cast<int>(n.object.asInt());
    RunLoop::main().stop();
  });
  // The post may land before or after run() starts. In both cases the loop must deliver it, since
  // only the observer's stop() lets run() return.
  std::thread poster([this] { center.postOnMain("STOP_LOOP", 5); });
  RunLoop::main().run();
  poster.join();
  EXPECT_EQ(calls, 5);
}

}  // namespace
}  // namespace tarvo

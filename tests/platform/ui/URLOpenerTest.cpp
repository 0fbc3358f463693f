// Link opening: which URLs are handed on, the exact argv the handler gets,
// starting real programs without a shell, and hearing on the main thread of
// those that end with an error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/URLOpener.h"

using namespace tarvo;

namespace {

struct FakeLauncher {
  std::vector<std::vector<std::string>> calls;
  bool result = true;
  URLOpener::Launcher fn() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return result;
    };
  }
};

class URLOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { URLOpener::shared().setLauncher(fake.fn()); }
  void TearDown() override { URLOpener::shared().setLauncher({}); }
  FakeLauncher fake;
};

TEST_F(URLOpenerTest, OpensOnlyWebAndMailLinks) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://example.org", true},
      {"https://example.org/a?b=c&d=e#f", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:someone@example.org", true},
      {"https://example.org/$(rm -rf ~)", false},  // a space
      {"https://example.org/`id`;x", true},        // no shell: harmless text
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"https://", false},
      {"mailto:", false},
      {"", false},
      {"https://example.org\n--version", false},
      {"https://example.org\t", false},
      {" https://example.org", false},
      {"httpx://example.org", false},
  };
  for (const auto& c : cases) {
    fake.calls.clear();
    EXPECT_EQ(URLOpener::shared().open(c.url), c.opened) << c.url;
    EXPECT_EQ(URLOpener::isAllowed(c.url), c.opened) << c.url;
    if (c.opened) {
      ASSERT_EQ(fake.calls.size(), 1u) << c.url;
      EXPECT_EQ(fake.calls[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(fake.calls.empty()) << c.url;
    }
  }
}

TEST_F(URLOpenerTest, LauncherFailureIsReported) {
  fake.result = false;
  EXPECT_FALSE(URLOpener::shared().open("https://example.org"));
  EXPECT_EQ(fake.calls.size(), 1u);
}

TEST(URLOpenerSpawn, StartsProgramsWithoutAShell) {
  EXPECT_TRUE(URLOpener::spawn({"true"}));
  // A shell would run this; as one argv entry it is just an odd program name.
  EXPECT_FALSE(URLOpener::spawn({"true; false"}));
  EXPECT_FALSE(URLOpener::spawn({"tarvo-no-such-program"}));
  EXPECT_FALSE(URLOpener::spawn({}));
}

// The end of a program is told on the main thread, once, and whether it
// ended with an error.
TEST(URLOpenerSpawn, AProgramsEndIsToldOnTheMainThread) {
  RunLoop::main().resetForTests();
  const std::thread::id main = std::this_thread::get_id();
  const std::pair<std::vector<std::string>, bool> programs[] = {
      {{"false"}, false},
      {{"sh", "-c", "echo to the trace; exit 3"}, false},
      {{"sh", "-c", "kill -9 $$"}, false},
      {{"true"}, true}};
  for (const auto& [argv, fine] : programs) {
    int told = 0;
    ASSERT_TRUE(URLOpener::spawn(argv, [&, fine = fine](bool succeeded) {
      EXPECT_EQ(std::this_thread::get_id(), main);
      EXPECT_EQ(succeeded, fine);
      ++told;
    }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (told == 0 && std::chrono::steady_clock::now() < end) {
      RunLoop::main().runOnce(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(told, 1) << argv.back();
  }
  RunLoop::main().resetForTests();
}

}  // namespace

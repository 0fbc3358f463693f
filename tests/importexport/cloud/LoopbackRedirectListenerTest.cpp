// The sign-in redirect listener with local connections that never finish a
// request: idle ones, and one that sends a byte every 90 ms. Every wait is
// bounded; no test asserts how fast the listener is.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "importexport/cloud/LoopbackRedirectListener.h"

namespace {

using namespace std::chrono_literals;
using Query = std::map<std::string, std::string>;

// A local connection that never completes its request line. A thread of its
// own trickles a byte every 90 ms when asked and notes when the listener
// closes the connection.
class LocalConnection {
 public:
  LocalConnection(int port, bool trickle) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);  // completes in the background
    thread_ = std::thread([this, trickle] { watch(trickle); });
  }
  ~LocalConnection() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // True once the listener has closed it; false after `bound`.
  bool closedWithin(std::chrono::seconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!closed_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    return closed_;
  }

 private:
  void watch(bool trickle) {
    const std::string start = "GET /?pad=";
    size_t sent = 0;
    while (!stop_ && !closed_) {
      if (trickle) {
        const char c = sent < start.size() ? start[sent] : 'a';
        const ssize_t n = ::send(fd_, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == 1) ++sent;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) closed_ = true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 90) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != ENOTCONN)) closed_ = true;
    }
  }

  int fd_ = -1;
  std::atomic<bool> stop_{false}, closed_{false};
  std::thread thread_;
};

// The browser's redirect; answers the status (-1: no answer within 10 s).
int browserReturns(int port, const std::string& query) {
  httplib::Client browser("127.0.0.1", port);
  browser.set_connection_timeout(10, 0);
  browser.set_read_timeout(10, 0);
  auto res = browser.Get(("/?" + query).c_str());
  return res ? res->status : -1;
}

TEST(LoopbackRedirectListenerTest, IdleAndSlowLocalConnectionsDoNotHoldTheRedirect) {
  std::promise<Query> received;
  std::future<Query> query = received.get_future();
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.start("STATE", [&received](const Query& q) { received.set_value(q); }));
  std::vector<std::unique_ptr<LocalConnection>> others;
  for (int i = 0; i < 6; ++i) others.push_back(std::make_unique<LocalConnection>(listener.port(), false));
  others.push_back(std::make_unique<LocalConnection>(listener.port(), true));
  EXPECT_EQ(browserReturns(listener.port(), "code=THE-CODE&state=STATE"), 200);
  ASSERT_EQ(query.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(query.get().at("code"), "THE-CODE");
  listener.stop();
}

TEST(LoopbackRedirectListenerTest, EachConnectionHasATotalDeadline) {
  std::promise<Query> received;
  std::future<Query> query = received.get_future();
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.start("STATE", [&received](const Query& q) { received.set_value(q); }));
  LocalConnection slow(listener.port(), true), idle(listener.port(), false);
  EXPECT_TRUE(slow.closedWithin(20s)) << "a byte every 90 ms does not keep it open";
  EXPECT_TRUE(idle.closedWithin(20s));
  EXPECT_EQ(browserReturns(listener.port(), "code=LATER&state=STATE"), 200);
  ASSERT_EQ(query.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(query.get().at("code"), "LATER");
  listener.stop();
}

// A connection made at once (the connect returns once the system has queued
// it for the listener), sending what the test says when it says so.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& text) const { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  void redirect(const std::string& query) const { send("GET /?" + query + " HTTP/1.1\r\nHost: x\r\n\r\n"); }
  // The status of the answer read within 10 s, or -1 when none came (the
  // connection was closed without one, or nothing arrived).
  int status() const {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (got.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, size_t(n));
    }
    if (got.compare(0, 9, "HTTP/1.1 ") != 0 || got.size() < 12) return -1;
    return std::atoi(got.substr(9, 3).c_str());
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

struct Received {
  std::mutex mutex;
  std::vector<std::string> codes;
  LoopbackRedirectListener::Handler handler() {
    return [this](const Query& q) {
      std::lock_guard<std::mutex> l(mutex);
      codes.push_back(q.count("code") ? q.at("code") : "");
    };
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> l(mutex);
    return codes;
  }
};

// The browser's second redirect (a reload, a second tab) and a connection
// still open when the listener stops each get a short page, never silence.
TEST(LoopbackRedirectListenerTest, LateRedirectsAndWaitingConnectionsGetAShortPage) {
  Received received;
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.start("STATE", received.handler()));
  EXPECT_EQ(browserReturns(listener.port(), "code=FIRST&state=STATE"), 200);
  EXPECT_EQ(browserReturns(listener.port(), "code=SECOND&state=STATE"), 410);
  RawConnection waiting(listener.port());
  ASSERT_TRUE(waiting.connected());
  listener.stop();
  EXPECT_EQ(waiting.status(), 410);
  EXPECT_EQ(received.all(), std::vector<std::string>{"FIRST"});
}

// Two redirects that arrive together: one is taken, the other is told it came
// late; neither is dropped.
TEST(LoopbackRedirectListenerTest, OfTwoRedirectsAtOnceOneIsTakenAndBothAreAnswered) {
  Received received;
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.start("STATE", received.handler()));
  RawConnection first(listener.port()), second(listener.port());
  ASSERT_TRUE(first.connected() && second.connected());
  first.redirect("code=ONE&state=STATE");
  second.redirect("code=TWO&state=STATE");
  const int a = first.status(), b = second.status();
  EXPECT_TRUE((a == 200 && b == 410) || (a == 410 && b == 200)) << a << " " << b;
  listener.stop();  // the handler has run
  const auto codes = received.all();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], a == 200 ? "ONE" : "TWO");
}

// The browser connects, then a flood of local connections that never send
// anything (more than the listener keeps open at once), then the browser
// sends its redirect: it is served all the same.
TEST(LoopbackRedirectListenerTest, AFloodOfLocalConnectionsNeverClosesTheBrowsers) {
  struct LongDeadline {
    LongDeadline() { LoopbackRedirectListener::setConnectionDeadlineForTests(60s); }
    ~LongDeadline() { LoopbackRedirectListener::setConnectionDeadlineForTests({}); }
  } longDeadline;
  Received received;
  LoopbackRedirectListener listener;
  ASSERT_TRUE(listener.start("STATE", received.handler()));
  RawConnection browser(listener.port());
  ASSERT_TRUE(browser.connected());
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int i = 0; i < 300; ++i) {
    flood.push_back(std::make_unique<RawConnection>(listener.port()));
    ASSERT_TRUE(flood.back()->connected()) << i;
  }
  browser.redirect("code=THE-CODE&state=STATE");
  EXPECT_EQ(browser.status(), 200);
  listener.stop();  // the handler has run
  EXPECT_EQ(received.all(), std::vector<std::string>{"THE-CODE"});
}

}  // namespace

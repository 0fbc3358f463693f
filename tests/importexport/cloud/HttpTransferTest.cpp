// One libcurl transfer: the addresses it may go to, and against a scripted
// server, how long it may take.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "importexport/cloud/CloudTestSupport.h"

namespace {

// The host is the one libcurl would connect to: user names and passwords
// before an "@" are not hosts, and a number may be the loopback address.
// Nothing is connected to here.
TEST(HttpTransferTest, OnlyHttpsOrLoopbackHttp) {
  for (const char* ok : {"https://api.example.com/x", "http://127.0.0.1:80/x", "http://localhost/x",
                         "http://[::1]:9/", "http://127.0.0.1", "http://127.0.0.1/@example.com/",
                         "http://127.0.0.1?next=http://example.com/", "http://2130706433/"})
    EXPECT_TRUE(HttpTransfer::allowedUrl(ok)) << ok;
  for (const char* no :
       {"http://example.com/", "http://127.0.0.1.evil.com/", "ftp://127.0.0.1/", "file:///etc/passwd",
        "https://", "http://localhostx/", "http://127.0.0.1:1@example.com/", "http://localhost@example.com/",
        "http://[::1]:9@example.com/", "http://127.0.0.1:80@example.com:80/x", "http://localhost:@evil.com/",
        "http://127.0.0.1\\@example.com/"})
    EXPECT_FALSE(HttpTransfer::allowedUrl(no)) << no;
}

// A byte every 100 ms keeps the transfer above the low-speed limit for as
// long as the server goes on: only the total deadline ends it.
TEST(HttpTransferTest, ATrickledAnswerEndsAtTheTransfersDeadline) {
  constexpr size_t kBytes = 200;  // 20 s of trickle
  ScriptedServer server;
  server.on("/slow", [](const RecordedRequest&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= kBytes) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return sink.write("x", 1);  // false once the client has gone
    });
  });
  HttpRequest r;
  r.url = server.base() + "/slow";
  r.get = true;
  r.deadlineSeconds = 1;
  const HttpResponse answer = HttpTransfer::perform(r);
  EXPECT_FALSE(answer.ok());
  EXPECT_TRUE(answer.transport);
  EXPECT_LT(answer.body.size(), kBytes);
}

// Sets the proxy variables of the environment for one test and puts back
// what was there before.
class ProxyEnvironment {
 public:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "ALL_PROXY",  "all_proxy",  "no_proxy",    "NO_PROXY"};
  ProxyEnvironment() {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A proxy on the loopback address that takes connections and never answers:
// it only tells whether anyone came.
class SilentProxy {
 public:
  SilentProxy() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentProxy() { ::close(fd_); }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Whether a connection is waiting (the client connects before it sends).
  bool reached() const {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return false;
    ::close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Plain http to the loopback address never goes through a proxy named in the
// environment, whatever its variable: the proxy would read the request,
// bearer token and all.
TEST(HttpTransferTest, LoopbackRequestsNeverGoThroughAProxy) {
  ScriptedServer server;
  server.json("/direct", R"({"ok":true})");
  const std::string port = server.base().substr(server.base().rfind(':'));
  for (const char* variable : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
    for (const std::string host : {"127.0.0.1", "localhost"}) {
      SCOPED_TRACE(std::string(variable) + " " + host);
      ProxyEnvironment env;
      SilentProxy proxy;
      env.set(variable, proxy.address());
      HttpRequest r;
      r.url = "http://" + host + port + "/direct";
      r.headers = {"Authorization: Bearer SECRET"};
      r.deadlineSeconds = 2;
      const HttpResponse answer = HttpTransfer::perform(r);
      EXPECT_TRUE(answer.ok());
      EXPECT_EQ(answer.body, R"({"ok":true})");
      EXPECT_FALSE(proxy.reached());
    }
  }
  EXPECT_EQ(server.requestsTo("/direct").size(), 6u);
}

// https to the services still goes the user's way, through their proxy
// (here one that never answers: the transfer fails at its deadline).
TEST(HttpTransferTest, HttpsStillFollowsTheUsersProxy) {
  ProxyEnvironment env;
  SilentProxy proxy;
  env.set("https_proxy", proxy.address());
  HttpRequest r;
  r.url = "https://api.example.com/2/files/list_folder";
  r.deadlineSeconds = 1;
  const HttpResponse answer = HttpTransfer::perform(r);
  EXPECT_FALSE(answer.ok());
  EXPECT_TRUE(proxy.reached());
}

}  // namespace

// The one-shot receiver of a browser sign-in's redirect: listens on
// 127.0.0.1 at a port the system picks, answers every request the browser
// makes with a short page, and reports the first one that carries the
// expected state with a code or an error. A request with another state is
// refused (400) and listening goes on. Stops after that one answer, on stop()
// or when destroyed. Connections are served side by side, each within a
// total deadline, so that idle or slow local ones never hold up the browser.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

class LoopbackRedirectListener {
 public:
  // The query parameters of the redirect; called once on the listener's thread.
  using Handler = std::function<void(const std::map<std::string, std::string>& query)>;

  LoopbackRedirectListener() = default;
  ~LoopbackRedirectListener();
  LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
  LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

  // False when no socket could be opened.
  bool start(const std::string& expectedState, Handler handler);
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string redirectUri() const;

  // How long a connection may take from accept to its whole request line;
  // zero puts back the normal deadline.
  static void setConnectionDeadlineForTests(std::chrono::milliseconds deadline);

  // "a=1&b=%20" -> {a:1, b:" "}
  static std::map<std::string, std::string> parseQuery(const std::string& query);

 private:
  struct Connection {
    int fd;
    std::string request;  // what came so far, up to the end of the request line
    std::chrono::steady_clock::time_point deadline;
  };

  void run();
  // Takes every waiting connection, closing the oldest ones beyond the cap.
  void acceptWaiting(std::vector<Connection>& open) const;
  // Reads what arrived; true when the connection is done with (answered or
  // gone). `ended` says that its answer ended the listening.
  bool readFrom(Connection& connection, bool& ended);
  // Answers a request; true when it ended the listening.
  bool answer(int client, const std::string& request);

  int socket_ = -1;
  int port_ = 0;
  std::string state_;
  Handler handler_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The receiver of a browser sign-in's redirect: listens on 127.0.0.1 at a
// port the system picks and reports the first request that carries the
// expected state with a code or an error. Every connection gets an answer: a
// short page for the redirect taken, for a wrong or late one (a reload, a
// second tab), for one still waiting when listening stops, and for one that
// outlives its deadline. Connections are served side by side in the order
// they came, each within a total deadline; a flood of other local
// connections never closes one already taken in (beyond a cap, new ones wait
// in the system's queue). Listens until stop() or destruction, which never
// wait on a peer.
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
  // Takes waiting connections while fewer than the cap are open.
  void acceptWaiting(std::vector<Connection>& open) const;
  // Reads what arrived; true when the connection is done with (answered or gone).
  bool readFrom(Connection& connection);
  // Answers a whole request line.
  void answer(int client, const std::string& request);
  // Answers every connection still open or queued with the page for a late
  // one, and closes them.
  void answerTheRest(std::vector<Connection>& open) const;

  int socket_ = -1;
  int wake_ = -1;  // an eventfd that stop() signals
  int port_ = 0;
  std::string state_;
  Handler handler_;
  bool taken_ = false;  // the listener thread's: the redirect was reported
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

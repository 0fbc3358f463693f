// A small HTTP/1.1 reader over non-blocking sockets and one poll loop: one
// request line per connection, headers ignored.
#include "importexport/cloud/LoopbackRedirectListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/ThreadName.h"

namespace {

// From accept to the answer, however the bytes trickle in.
constexpr std::chrono::milliseconds kConnectionDeadline{5000};
// Holds the plain count of milliseconds. It is read when connections are accepted, so a change
// does not touch those already open.
std::atomic<std::chrono::milliseconds::rep> connectionDeadline{kConnectionDeadline.count()};
// Connections open at once; beyond it new ones wait in the system's queue
// until one is done with.
constexpr size_t kMaxConnections = 256;
// Tested before each read of up to 1024 bytes, so a request can grow to 8191 + 1024 = 9215 bytes
// at most.
constexpr size_t kMaxRequestLine = 8192;
const char* const kLate = "This sign-in is already over. You can close this window.";

// "a%2Fb+c" becomes "a/b c". A percent sign without two hex digits after it, as in "%4" or "%zz",
// is kept as it stands.
std::string decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && tarvo::hexDigitValue(s[i + 1]) >= 0 &&
               tarvo::hexDigitValue(s[i + 2]) >= 0) {
      out += char(tarvo::hexDigitValue(s[i + 1]) * 16 + tarvo::hexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Sends the page but leaves the socket open; callers close it through closeAnswered(). The text
// goes into the HTML unescaped, so pass fixed wording and nothing taken from the request.
void reply(int client, int status, const std::string& text) {
  const std::string body = "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>";
  const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  const std::string all = head + body;
  // Never waits: a page that does not fit the socket's buffer at once is cut.
  size_t done = 0;
  while (done < all.size()) {
    // MSG_NOSIGNAL turns a write to a connection the browser has closed into an error instead of a
    // SIGPIPE that would end the process.
    const ssize_t w = ::send(client, all.data() + done, all.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w <= 0) break;
    done += size_t(w);
  }
}

// Closing with the request's headers unread would reset the connection and
// could lose the page: read what is already there first.
void closeAnswered(int client) {
  char buffer[1024];
  // At most 16 reads of 1024 bytes, so a client that keeps sending cannot hold up the loop.
  for (int i = 0; i < 16 && ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
  }
  ::close(client);
}

}  // namespace

// Zero or a negative value brings back the usual five seconds.
void LoopbackRedirectListener::setConnectionDeadlineForTests(std::chrono::milliseconds deadline) {
  connectionDeadline = deadline.count() > 0 ? deadline.count() : kConnectionDeadline.count();
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
  stop();
}

// Splits before decoding, so an encoded & or = stays inside its value. The first of two equal
// names wins: "code=a&code=b" gives a. A name without "=" gets an empty value, and "a=b=c" gives
// "b=c" for a.
std::map<std::string, std::string> LoopbackRedirectListener::parseQuery(const std::string& query) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (!pair.empty()) {
      if (eq == std::string::npos)
        out.emplace(decode(pair), "");
      else
        out.emplace(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

// Holds a usable port only after start() has succeeded, so build the sign-in address after that.
std::string LoopbackRedirectListener::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// Ends any earlier run first, so it can be called again for a new sign-in. Everything the thread
// reads is set before the thread starts.
bool LoopbackRedirectListener::start(const std::string& expectedState, Handler handler) {
  stop();
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname() below tells which one it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (socket_ < 0 || wake_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(socket_, SOMAXCONN) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (socket_ >= 0) ::close(socket_);
    if (wake_ >= 0) ::close(wake_);
    // Back to -1, so that a later stop() does not close these numbers again once they belong to
    // something else.
    socket_ = wake_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  state_ = expectedState;
  handler_ = std::move(handler);
  taken_ = false;
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  tarvo::ThreadName::set(thread_, "oauth-redirect");
  return true;
}

// The flag and the wake-up end the poll, and the descriptors are closed only after the join
// because the thread still uses them. Must not be called from the handler: that runs on this very
// thread, which cannot join itself. Calling it twice does no harm.
void LoopbackRedirectListener::stop() {
  stop_ = true;
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  if (wake_ >= 0) ::close(wake_);
  socket_ = wake_ = -1;
}

// Each round waits, reads the connections that are ready, drops the late ones and only then
// accepts new ones. Connections belong to this thread alone, so they need no lock.
void LoopbackRedirectListener::run() {
  std::vector<Connection> open;
  while (!stop_) {
    // Entry 0 is the wake-up, entry 1 the listening socket, and connection i is entry i + 2. When
    // the table is full the listening socket is polled for nothing.
    std::vector<pollfd> polled{{wake_, POLLIN, 0},
                               {socket_, short(open.size() < kMaxConnections ? POLLIN : 0), 0}};
    for (const Connection& c : open) polled.push_back({c.fd, POLLIN, 0});
    int timeout = -1;
    const auto now = std::chrono::steady_clock::now();
    for (const Connection& c : open) {
      // Rounded up, because 0.4 ms cut to 0 would make poll return at once, again and again. Each
      // pass can only lower the timeout: 3200 ms left on one connection and 1500 on the next give
      // 1500. With no connection it stays -1 and waits without limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
      timeout = int(std::clamp<long long>(left, 0, timeout < 0 ? 60000 : timeout));
    }
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
    if (stop_ || (polled[0].revents & POLLIN)) break;
    // In the order they came, so that of two redirects at once the first is taken.
    std::vector<bool> done(open.size(), false);
    for (size_t i = 0; i < open.size(); ++i)
      if (polled[i + 2].revents != 0) done[i] = readFrom(open[i]);
    const auto later = std::chrono::steady_clock::now();
    size_t kept = 0;
    for (size_t i = 0; i < open.size(); ++i) {
      if (done[i]) continue;
      // Looked at after reading, so a request that completed just in time is answered and not
      // timed out.
      if (later >= open[i].deadline) {
        reply(open[i].fd, 408, "Request timeout.");
        closeAnswered(open[i].fd);
        continue;
      }
      open[kept++] = std::move(open[i]);
    }
    open.resize(kept);
    // Last, because the entries of polled match the connections as they were before this round.
    if (polled[1].revents & POLLIN) acceptWaiting(open);
  }
  answerTheRest(open);
}

// Takes all that wait until the queue is empty or the table is full. An interrupted call or a
// client that gave up while queued does not end the loop.
void LoopbackRedirectListener::acceptWaiting(std::vector<Connection>& open) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(connectionDeadline.load());
  while (open.size() < kMaxConnections) {
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    open.push_back({client, {}, deadline});
  }
}

// Runs once the loop has ended. Clients still in the system's queue are answered as well, so that
// a browser shows a page instead of a failed connection.
void LoopbackRedirectListener::answerTheRest(std::vector<Connection>& open) const {
  for (const Connection& c : open) {
    reply(c.fd, 410, kLate);
    closeAnswered(c.fd);
  }
  open.clear();
  for (;;) {
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    reply(client, 410, kLate);
    closeAnswered(client);
  }
}

// Returns true when the connection is done with and closed, false when it has to wait for more
// bytes. What came so far stays in connection.request between calls.
bool LoopbackRedirectListener::readFrom(Connection& connection) {
  std::string& request = connection.request;
  char buffer[1024];
  while (request.find("\r\n") == std::string::npos && request.size() < kMaxRequestLine) {
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      request.append(buffer, size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;  // more to come
    } else {
      ::close(connection.fd);
      return true;  // closed or failed before a whole line: no one to answer
    }
  }
  // Reached with a whole line or with one past the size limit; answer() meets the latter with a
  // 400 when it finds no line end.
  answer(connection.fd, request);
  closeAnswered(connection.fd);
  return true;
}

// The checks run from form to content, and only an answer that passes them all uses up the
// sign-in. From "GET /?code=x&state=s HTTP/1.1" the target is "/?code=x&state=s", and what follows
// the "?" is parsed.
void LoopbackRedirectListener::answer(int client, const std::string& request) {
  const size_t lineEnd = request.find("\r\n");
  if (lineEnd == std::string::npos || request.compare(0, 4, "GET ") != 0) {
    reply(client, 400, "Bad request.");
    return;
  }
  const std::string line = request.substr(0, lineEnd);
  const size_t targetEnd = line.find(' ', 4);
  const std::string target =
      line.substr(4, targetEnd == std::string::npos ? std::string::npos : targetEnd - 4);
  const size_t q = target.find('?');
  const auto query = parseQuery(q == std::string::npos ? std::string() : target.substr(q + 1));
  // A browser may ask for other things, such as an icon; those get a 404 and the wait goes on. A
  // refusal arrives as "error" and counts as an answer.
  if (!query.count("code") && !query.count("error")) {
    reply(client, 404, "Not found.");
    return;
  }
  auto state = query.find("state");
  // The state ties the answer to the sign-in that start() was called for; one with another state
  // or none is turned away without ending the wait.
  if (state == query.end() || state->second != state_) {
    reply(client, 400, "This sign-in was not started by Tarvo.");
    return;
  }
  if (taken_) {
    reply(client, 410, kLate);
    return;
  }
  // Set before the handler runs, so it is called at most once per start(). The page is sent first,
  // so the browser does not wait for the handler.
  taken_ = true;
  reply(client, 200, "Tarvo has your answer. You can close this window.");
  if (handler_) handler_(query);
}

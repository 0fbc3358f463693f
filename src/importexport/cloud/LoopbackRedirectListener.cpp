// A small blocking HTTP/1.1 reader: one request line, headers ignored.
#include "importexport/cloud/LoopbackRedirectListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/foundation/HexDigit.h"

namespace {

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

void reply(int client, int status, const std::string& text) {
  const std::string body = "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>";
  const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                           "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  const std::string all = head + body;
  size_t done = 0;
  while (done < all.size()) {
    const ssize_t w = ::send(client, all.data() + done, all.size() - done, MSG_NOSIGNAL);
    if (w <= 0) break;
    done += size_t(w);
  }
}

}  // namespace

LoopbackRedirectListener::~LoopbackRedirectListener() {
  stop();
}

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

std::string LoopbackRedirectListener::redirectUri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool LoopbackRedirectListener::start(const std::string& expectedState, Handler handler) {
  stop();
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(socket_, 4) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(socket_);
    socket_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  state_ = expectedState;
  handler_ = std::move(handler);
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void LoopbackRedirectListener::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void LoopbackRedirectListener::run() {
  while (!stop_) {
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const bool done = serve(client);
    ::close(client);
    if (done) return;
  }
}

bool LoopbackRedirectListener::serve(int client) {
  // Read up to the end of the request line (8 KiB at most, 5 s at most).
  std::string request;
  char buffer[1024];
  for (int waits = 0;
       request.find("\r\n") == std::string::npos && request.size() < 8192 && waits < 50 && !stop_;) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) {
      ++waits;
      continue;
    }
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, size_t(n));
  }
  const size_t lineEnd = request.find("\r\n");
  if (lineEnd == std::string::npos || request.compare(0, 4, "GET ") != 0) {
    reply(client, 400, "Bad request.");
    return false;
  }
  const std::string line = request.substr(0, lineEnd);
  const size_t targetEnd = line.find(' ', 4);
  const std::string target =
      line.substr(4, targetEnd == std::string::npos ? std::string::npos : targetEnd - 4);
  const size_t q = target.find('?');
  const auto query = parseQuery(q == std::string::npos ? std::string() : target.substr(q + 1));
  const bool answer = query.count("code") || query.count("error");
  if (!answer) {
    reply(client, 404, "Not found.");
    return false;
  }
  auto state = query.find("state");
  if (state == query.end() || state->second != state_) {
    reply(client, 400, "This sign-in was not started by Tarvo.");
    return false;
  }
  reply(client, 200, "Tarvo has your answer. You can close this window.");
  if (handler_) handler_(query);
  return true;
}

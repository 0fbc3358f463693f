// A scripted HTTP server in the test process on 127.0.0.1 at a port the
// system picks (cpp-httplib): each test sets the answers per route and reads
// back what was asked. Gates hold a slow answer until the test opens them;
// every wait is bounded. Handlers may still run after a test's body has
// ended, until the server is destroyed: they take gates from the server
// (which outlive its threads) and capture other state by value.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedPart {
  std::string filename, content, type;
};

struct RecordedRequest {
  std::string method, path, body;
  std::multimap<std::string, std::string> headers;
  std::map<std::string, RecordedPart> parts;  // of a multipart/form-data body
  std::string header(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
  }
};

class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  // False when it stayed shut for 10 s.
  bool wait() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(10), [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class ScriptedServer {
 public:
  using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

  ScriptedServer() {
    server_.set_keep_alive_max_count(1);
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops listening and joins every handler before the gates go.
  ~ScriptedServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // A new shut gate, kept as long as the server.
  Gate& gate() {
    std::lock_guard<std::mutex> l(m_);
    gates_.push_back(std::make_unique<Gate>());
    return *gates_.back();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void on(const std::string& path, Handler h) {
    std::lock_guard<std::mutex> l(m_);
    routes_[path] = std::move(h);
  }
  // Answers `path` with the JSON text and status.
  void json(const std::string& path, const std::string& body, int status = 200) {
    on(path, [body, status](const RecordedRequest&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard<std::mutex> l(m_);
    return requests_;
  }
  std::vector<RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

 private:
  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r{req.method, req.path, req.body, {}, {}};
    for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
    for (const auto& [k, f] : req.files) r.parts[k] = {f.filename, f.content, f.content_type};
    Handler h;
    {
      std::lock_guard<std::mutex> l(m_);
      requests_.push_back(r);
      auto it = routes_.find(req.path);
      if (it != routes_.end()) h = it->second;
    }
    if (h)
      h(r, res);
    else
      res.status = 404;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  std::map<std::string, Handler> routes_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::unique_ptr<Gate>> gates_;
};

// SessionManager: the process-wide holder of the current Session (every reader,
// the render thread included, takes it from here), plus a dormant storage of
// Sessions as separate documents (local files under Documents/.data, and a
// cloud-container folder, see SessionCloudStorage).
//
// The render thread reads the current Session through a raw atomic pointer
// (currentSessionForRender). A replaced Session is kept alive until the render
// thread has completed two cycles after the swap (renderCycleCompleted), so a
// cycle that picked up the old pointer never sees it freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audioengine/Session.h"

class SessionManager {
 public:
  static SessionManager& instance();
  static void resetForTests();

  std::shared_ptr<Session> currentSession() const { return currentSession_; }
  void setCurrentSession(std::shared_ptr<Session> session);
  // Render thread: the current Session without touching reference counts.
  Session* currentSessionForRender() const { return renderSession_.load(std::memory_order_acquire); }
  // Render thread: called once at the end of every render cycle.
  void renderCycleCompleted() { renderEpoch_.fetch_add(1, std::memory_order_release); }
  // Main thread: whether a render thread reads the Session; while it does not,
  // replaced Sessions are freed at once.
  void setRenderRunning(bool running);
  // Main thread: frees replaced Sessions the render thread can no longer hold.
  void collectRetiredSessions();
  size_t retiredSessionCount() const { return retired_.size(); }

 private:
  SessionManager() = default;

  struct Retired {
    std::shared_ptr<Session> session;
    uint64_t epoch;
  };

  std::shared_ptr<Session> currentSession_;
  std::atomic<Session*> renderSession_{nullptr};
  std::atomic<uint64_t> renderEpoch_{0};
  bool renderRunning_ = false;
  std::vector<Retired> retired_;
};

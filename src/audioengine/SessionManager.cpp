// SessionManager: current Session holder with deferred release of replaced Sessions.
#include "audioengine/SessionManager.h"

namespace {
SessionManager* gInstance = nullptr;
}

SessionManager& SessionManager::instance() {
  if (!gInstance) gInstance = new SessionManager();
  return *gInstance;
}

void SessionManager::resetForTests() {
  delete gInstance;
  gInstance = nullptr;
}

void SessionManager::setCurrentSession(std::shared_ptr<Session> session) {
  if (session == currentSession_) return;
  // Publish first, retire second: the epoch stamped on the old Session has to count from the swap.
  renderSession_.store(session.get(), std::memory_order_release);
  // Moving from currentSession_ hands its reference to retired_, which now keeps the old Session
  // alive.
  if (currentSession_) retired_.push_back({std::move(currentSession_), renderEpoch_.load(std::memory_order_acquire)});
  currentSession_ = std::move(session);
  collectRetiredSessions();
}

void SessionManager::setRenderRunning(bool running) {
  renderRunning_ = running;
  collectRetiredSessions();
}

void SessionManager::collectRetiredSessions() {
  const uint64_t now = renderEpoch_.load(std::memory_order_acquire);
  // A Session retired at epoch 7 is dropped once the count reaches 9.
  std::erase_if(retired_, [&](const Retired& r) { return !renderRunning_ || now >= r.epoch + 2; });
}

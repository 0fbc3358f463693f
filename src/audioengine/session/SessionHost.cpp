// The process-wide SessionHost pointer.
#include "audioengine/session/SessionHost.h"

#include <atomic>

namespace {
// Publishes the host pointer with release and reads it with acquire, so readers see the host fully
// built.
std::atomic<SessionHost*> gHost{nullptr};
}

SessionHost* SessionHost::current() {
  return gHost.load(std::memory_order_acquire);
}

void SessionHost::setCurrent(SessionHost* host) {
  gHost.store(host, std::memory_order_release);
}

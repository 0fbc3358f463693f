// Inter-app listener thread: see IAAListenerThread.h.
#include "audioengine/interapp/IAAListenerThread.h"

#include <cerrno>
#include <system_error>

#include "platform/foundation/ThreadName.h"

IAAListenerThread::IAAListenerThread(std::function<void()> connectionChanged,
                                     std::function<void()> transportChanged)
    : connectionChanged_(std::move(connectionChanged)), transportChanged_(std::move(transportChanged)) {}

IAAListenerThread::~IAAListenerThread() {
  // The thread is joined first, because destroying a semaphore that a thread still waits on is
  // undefined.
  stop();
  if (semaphoreReady_) sem_destroy(&semaphore_);
}

long IAAListenerThread::start(const char** step) {
  if (thread_.joinable()) return 0;
  // The semaphore is made once and kept across stop() and a later start().
  if (!semaphoreReady_) {
    if (sem_init(&semaphore_, 0, 0) != 0) {
      *step = "creating the listener's semaphore";
      return errno;
    }
    semaphoreReady_ = true;
  }
  quit_ = false;
  try {
    thread_ = std::thread([this] { run(); });
    tarvo::ThreadName::set(thread_, "jack-listener");
  } catch (const std::system_error& e) {
    *step = "starting the listener thread";
    return e.code().value();
  }
  return 0;
}

void IAAListenerThread::stop() {
  if (!thread_.joinable()) return;
  // Set before the post, so the woken thread finds it and returns.
  quit_ = true;
  sem_post(&semaphore_);
  thread_.join();
}

void IAAListenerThread::wakeForConnection() {
  // The flag goes up before the post. Three wakes before the thread runs give one callback; the
  // two spare posts only cause empty passes.
  connectionPending_.store(true);
  if (semaphoreReady_) sem_post(&semaphore_);
}

void IAAListenerThread::wakeForTransport() {
  transportPending_.store(true);
  if (semaphoreReady_) sem_post(&semaphore_);
}

void IAAListenerThread::run() {
  while (true) {
    // A signal can interrupt the wait; it is then simply repeated.
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
    if (quit_.load()) return;
    // The flag is cleared before the callback runs, so a wake arriving during the callback leads
    // to another pass and is not lost.
    if (connectionPending_.exchange(false)) connectionChanged_();
    if (transportPending_.exchange(false)) transportChanged_();
  }
}

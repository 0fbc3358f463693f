// The inter-app controller's worker: the server's callbacks and the render
// thread only raise a flag and post a semaphore (both real-time safe); the
// worker then runs the connection check or the transport follow-up, the
// connection first when both are pending.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <functional>
#include <thread>

class IAAListenerThread {
 public:
  IAAListenerThread(std::function<void()> connectionChanged, std::function<void()> transportChanged);
  ~IAAListenerThread();
  IAAListenerThread(const IAAListenerThread&) = delete;
  IAAListenerThread& operator=(const IAAListenerThread&) = delete;

  // 0 when the worker runs, otherwise the error number of the step named in *step.
  long start(const char** step);
  void stop();
  bool running() const { return thread_.joinable(); }

  // Any thread, the render thread included.
  void wakeForConnection();
  void wakeForTransport();

 private:
  void run();

  std::function<void()> connectionChanged_, transportChanged_;
  sem_t semaphore_;
  bool semaphoreReady_ = false;
  std::atomic<bool> connectionPending_{false};
  std::atomic<bool> transportPending_{false};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

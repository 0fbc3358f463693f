// Publishes the engine's output to other programs (the JACK client is the
// endpoint) and follows a connected host: its connection, its transport start
// and stop, its tempo; keeps the host's callback record for the sequencer
// clock and offers the host's icon.
//
// Threads. The endpoint's callbacks only wake the listener thread (the render
// thread compares the host's rolling state once per buffer). The listener
// thread runs checkIsConnected and updateStatefromCallBack under one mutex and
// hands everything that touches the engine or the interface (playFromIAA,
// stopFromIAA, setBpm, background audio, notifications) to the main thread, in
// order. The render thread reads status, framesOffset and the callback record
// without a lock: the first two are atomics, the record is immutable and
// published by an atomic pointer, replaced records are retired until no
// render cycle can read them, and the record is cleared when the host leaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audioengine/interapp/HostCallbackInfo.h"
#include "audioengine/interapp/IAAListenerThread.h"
#include "platform/audio/InterAppEndpoint.h"
#include "platform/foundation/ObserverToken.h"

class InterAppEngineServices;

class IAAController : public tarvo::InterAppEndpointListener {
 public:
  // Made on the main thread (and initialised) at its first call.
  static IAAController& instance();
  // A controller made and initialised (the assembly owns the app's).
  static std::unique_ptr<IAAController> make();
  // Stops the listener and destroys the singleton; the next instance() makes a fresh one.
  static void resetForTests();
  ~IAAController() override;
  IAAController(const IAAController&) = delete;
  IAAController& operator=(const IAAController&) = delete;

  // Main thread; null detaches (what is queued for the main thread is then dropped).
  void setServices(InterAppEngineServices* services);

  void initEngine();
  // Publication, once, after the engine has started: `endpoint` is the back end
  // the engine renders through when other programs can connect to it, else null
  // and `failure` (the back end's status) is logged.
  void startEngine(tarvo::InterAppEndpoint* endpoint, int failure);
  void checkIsConnected();
  void updateStatefromCallBack();
  void getHostCallBackInfo();
  // Transport hooks of the engine (main thread).
  void play();
  void stop();
  // The host's icon as PNG bytes (empty: the host has none); nullopt when
  // nothing is published.
  std::optional<std::string> getHostImage();
  void goToHost();
  bool hasBeatSync();
  void willEnterForeground() { checkIsConnected(); }
  void didEnterBackground() {}

  bool isPublished() const { return published_.load(); }
  bool isConnected() const { return isConnected_.load(); }
  // 0 idle, 1 the host started and the clock has not aligned yet, 3 aligned.
  int64_t status() const { return status_.load(std::memory_order_relaxed); }
  // Host position when its transport was found playing, frames at 44,100 Hz.
  double framesOffset() const { return framesOffset_.load(std::memory_order_relaxed); }
  // Render thread (the sequencer clock).
  void setStatus(int64_t s) { status_.store(s, std::memory_order_relaxed); }
  void setFramesOffset(double f) { framesOffset_.store(f, std::memory_order_relaxed); }
  const HostCallbackInfo* callBackInfo() const { return liveRecord_.load(std::memory_order_acquire); }
  // Render thread: the host's tempo through the record's beat-and-tempo procedure.
  bool hostTempo(double* tempo) const;

  // A test makes the next listener set-up fail with this error number.
  void failListenerSetUpForTests(long error) { listenerFailureForTests_ = error; }

  // InterAppEndpointListener
  void endpointProcessCycle() override;
  void endpointConnectionsChanged() override;
  void endpointServerShutdown() override;
  void endpointClosed() override;

 private:
  IAAController();
  // Under mutex_.
  void checkIsConnectedLocked();
  void fetchRecordLocked();
  void setRecordLocked(std::shared_ptr<const HostCallbackInfo> record);
  void connectionChangedLocked(bool connected);
  // Queues `task` for the main thread, where it runs only while services are attached.
  void onMain(std::function<void(InterAppEngineServices&)> task);

  // Cleared when the controller goes: main-thread tasks queued before then do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex mutex_;
  InterAppEngineServices* services_ = nullptr;      // guarded by mutex_
  tarvo::InterAppEndpoint* endpoint_ = nullptr;     // guarded by mutex_
  std::shared_ptr<const HostCallbackInfo> record_;  // guarded by mutex_
  std::atomic<const HostCallbackInfo*> liveRecord_{nullptr};
  std::atomic<const tarvo::HostTransport*> processTransport_{nullptr};
  bool lastRolling_ = false;  // render thread
  std::atomic<bool> published_{false};
  std::atomic<bool> isConnected_{false};
  std::atomic<int64_t> status_{0};
  std::atomic<double> framesOffset_{0};
  long listenerFailureForTests_ = 0;
  tarvo::ObserverToken foregroundToken_;
  IAAListenerThread listener_;
};

// ServiceSlot<T>: where a process-wide service is found. The owner of the
// running app (its assembly) installs the service it made and owns, for as
// long as it lives; T::instance() then answers that one. Without an owner
// (unit tests, tools) the first call makes one that lives until dropped, as a
// classic singleton.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace tarvo {

template <class T>
class ServiceSlot {
 public:
  // The installed service, else the one made on first use by `make`
  // (a callable answering std::unique_ptr<T>).
  template <class Make>
  static T& get(Make&& make) {
    State& s = state();
    if (T* installed = s.installed.load(std::memory_order_acquire)) return *installed;
    // Lock-free once made: the render thread may ask too.
    if (T* made = s.madePointer.load(std::memory_order_acquire)) return *made;
    std::lock_guard<std::mutex> lock(s.making);
    if (!s.made) {
      s.made = make();
      s.madePointer.store(s.made.get(), std::memory_order_release);
    }
    return *s.made;
  }
  // The installed service, else the one made on first use, else null.
  static T* existing() {
    State& s = state();
    if (T* installed = s.installed.load(std::memory_order_acquire)) return installed;
    return s.madePointer.load(std::memory_order_acquire);
  }
  // Whether one was made on first use (and not dropped).
  static bool hasMade() { return state().madePointer.load(std::memory_order_acquire) != nullptr; }
  static void install(T* service) { state().installed.store(service, std::memory_order_release); }
  // Takes `service` out, if it is the one installed.
  static void uninstall(T* service) {
    T* expected = service;
    state().installed.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
  // Puts `service` where the one made on first use is kept (tests that make it themselves).
  static void setMade(std::unique_ptr<T> service) {
    State& s = state();
    std::unique_ptr<T> gone;
    {
      std::lock_guard<std::mutex> lock(s.making);
      gone = std::exchange(s.made, std::move(service));
      s.madePointer.store(s.made.get(), std::memory_order_release);
    }
  }
  // Drops the one made on first use (the next call makes a new one).
  static void dropMade() {
    State& s = state();
    std::unique_ptr<T> gone;
    {
      std::lock_guard<std::mutex> lock(s.making);
      s.madePointer.store(nullptr, std::memory_order_release);
      gone = std::move(s.made);
    }
  }

 private:
  struct State {
    std::atomic<T*> installed{nullptr};
    std::atomic<T*> madePointer{nullptr};
    std::mutex making;
    std::unique_ptr<T> made;
  };
  static State& state() {
    static State s;
    return s;
  }
};

// A member of the assembly that makes a service and installs it for as long
// as the member lives.
template <class T>
class InstalledService {
 public:
  explicit InstalledService(std::unique_ptr<T> service) : service_(std::move(service)) {
    ServiceSlot<T>::install(service_.get());
  }
  ~InstalledService() {
    ServiceSlot<T>::uninstall(service_.get());
    service_.reset();
  }
  InstalledService(const InstalledService&) = delete;
  InstalledService& operator=(const InstalledService&) = delete;
  T& operator*() const { return *service_; }
  T* operator->() const { return service_.get(); }

 private:
  std::unique_ptr<T> service_;
};

}  // namespace tarvo

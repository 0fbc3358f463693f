// The app's audio session on the desktop: the sound device of an AudioController.
//   activation                 = opening the device (may fail: no sound card)
//   deactivation               = stopping and closing it
//   device lost                = route change "no longer available", then interruption began
//   device (re)appeared        = route change "new path available", then interruption ended
//   audio system reset         = media services were reset
// The owner of the event loop reports device events with the methods below, on the
// main thread; observers are called synchronously on that thread, once per event.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvo {

class AudioController;

class AudioSession {
 public:
  enum class Interruption { Ended = 0, Began = 1 };
  enum RouteChangeReason {
    kRouteUnknown = 0,
    kRouteNewDeviceAvailable = 1,
    kRouteOldDeviceUnavailable = 2,
    kRouteCategoryChange = 3,
    kRouteOverride = 4,
    kRouteWakeFromSleep = 6,
    kRouteNoSuitableRoute = 7,
  };
  using ObserverId = int;

  void setController(AudioController* controller) { controller_ = controller; }
  AudioController* controller() const { return controller_; }

  // Opens (true) or closes (false) the device; false with a message when it cannot open.
  bool setActive(bool active, std::string* error);
  bool isActive() const;

  ObserverId addInterruptionObserver(std::function<void(Interruption)> fn);
  ObserverId addRouteChangeObserver(std::function<void(int reason)> fn);
  ObserverId addMediaServicesResetObserver(std::function<void()> fn);
  void removeObserver(ObserverId id);

  // Device events, main thread.
  void deviceRemoved();  // marks the device lost until deviceAdded()
  void deviceAdded();
  void mediaServicesWereReset();
  void routeChanged(int reason);
  bool deviceLost() const { return deviceLost_; }

 private:
  struct Observer {
    ObserverId id;
    std::function<void(Interruption)> interruption;
    std::function<void(int)> route;
    std::function<void()> reset;
  };
  void interruption(Interruption type);

  AudioController* controller_ = nullptr;
  std::vector<Observer> observers_;
  ObserverId nextId_ = 1;
  bool deviceLost_ = false;
};

}  // namespace tarvo

// What the inter-app controller needs of the sound engine. The controller
// reaches these from its listener thread only through performOnMain(); the
// others run on the main thread. InterAppEngineAdapter is the engine's side;
// tests use a fake.
#pragma once

#include <functional>
#include <memory>

class InterAppEngineServices {
 public:
  virtual ~InterAppEngineServices() = default;
  // Any thread: queues `task` for the main thread, tasks in the order queued.
  virtual void performOnMain(std::function<void()> task) = 0;
  // Main thread.
  virtual void playFromIAA() = 0;
  virtual void stopFromIAA() = 0;
  virtual void setBpm(float bpm) = 0;
  virtual bool getAudioBackgroundOn() = 0;
  // Stores the setting and posts "UPDATE_AUDIOBACKGROUND".
  virtual void setAudioBackgroundOn() = 0;
  virtual void checkStartStopEngine() = 0;
  // Keeps `object` alive until no render cycle can still read it.
  virtual void retire(std::shared_ptr<const void> object) = 0;
};

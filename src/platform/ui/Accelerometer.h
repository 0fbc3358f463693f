// The device's tilt, reported to one delegate as an acceleration in g with the
// phone axes (x right, y up in portrait; a device at rest reads -1 towards the
// ground). The first SDL accelerometer serves when the machine has one; without
// it the arrow keys tilt a virtual device while held: Left and Right turn the
// pull of gravity about the screen, Up and Down make it stronger or weaker.
// The keyboard's device starts upright with a pull of 0.32 g, the stage's own
// gravity. Main thread only.
#pragma once

#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"

struct _SDL_Sensor;

namespace tarvo {

class Accelerometer {
 public:
  using Delegate = std::function<void(Point acceleration)>;
  enum class Arrow { Left, Right, Up, Down };

  // With useSensor false (tests, headless) only the keys serve.
  explicit Accelerometer(bool useSensor);
  ~Accelerometer();
  Accelerometer(const Accelerometer&) = delete;
  Accelerometer& operator=(const Accelerometer&) = delete;

  bool hasSensor() const { return sensor_ != nullptr; }

  // Setting a delegate puts the keyboard's device back upright.
  void setDelegate(Delegate d);
  void clearDelegate() { delegate_ = nullptr; }
  bool hasDelegate() const { return static_cast<bool>(delegate_); }

  // -1 in the landscape orientation that turns the device's axes around (3), else +1:
  // the keys then act the same way on the screen in both orientations.
  void setOrientationSign(double s) { sign_ = s < 0 ? -1 : 1; }

  void setArrow(Arrow a, bool down);
  // One reading: the sensor's, or the keyboard device moved by dt while a key is held.
  void update(double dt);
  void attachToRunLoop(RunLoop& loop);
  void detachFromRunLoop();

  // The keyboard device: angle (radians, 0 upright, negative pulls left) and pull (g).
  double angle() const { return angle_; }
  double pull() const { return pull_; }

 private:
  _SDL_Sensor* sensor_ = nullptr;
  Delegate delegate_;
  double sign_ = 1;
  double angle_ = 0, pull_ = 0.32;
  bool held_[4] = {false, false, false, false};
  RunLoop* loop_ = nullptr;
  RunLoop::ObserverId observer_ = 0;
};

}  // namespace tarvo

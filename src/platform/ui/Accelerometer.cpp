// Accelerometer over SDL's sensor API, with the arrow-key stand-in.
// SDL reports m/s^2 pointing away from the ground; the app's convention is g
// towards it, hence the division by -9.80665. The keyboard device maps to
// a = pull * (cos angle, sin angle) (times the orientation sign), which the
// stage turns into a gravity of 25000 * pull * (sin angle, -cos angle).
#include "platform/ui/Accelerometer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"

namespace tarvo {

namespace {
constexpr double kTurnPerSecond = M_PI / 2;
constexpr double kPullPerSecond = 0.5;
}  // namespace

Accelerometer::Accelerometer(bool useSensor) {
  if (!useSensor) return;
  if (SDL_WasInit(SDL_INIT_SENSOR) == 0 && SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) {
    TLOG("SDL sensor init failed: %s", SDL_GetError());
    return;
  }
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    sensor_ = SDL_SensorOpen(i);
    if (sensor_) {
      TLOG("Accelerometer: %s", SDL_SensorGetDeviceName(i));
      break;
    }
  }
}

Accelerometer::~Accelerometer() {
  detachFromRunLoop();
  if (sensor_) SDL_SensorClose(sensor_);
}

void Accelerometer::setDelegate(Delegate d) {
  delegate_ = std::move(d);
  angle_ = 0;
  pull_ = 0.32;
}

void Accelerometer::setArrow(Arrow a, bool down) {
  held_[int(a)] = down;
}

void Accelerometer::update(double dt) {
  if (!delegate_) return;
  if (sensor_) {
    float v[3] = {0, 0, 0};
    SDL_SensorUpdate();
    if (SDL_SensorGetData(sensor_, v, 3) == 0)
      delegate_(Point{-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY});
    return;
  }
  const bool left = held_[int(Arrow::Left)], right = held_[int(Arrow::Right)];
  const bool up = held_[int(Arrow::Up)], down = held_[int(Arrow::Down)];
  if (!left && !right && !up && !down) return;
  if (left) angle_ -= kTurnPerSecond * dt;
  if (right) angle_ += kTurnPerSecond * dt;
  if (up) pull_ += kPullPerSecond * dt;
  if (down) pull_ -= kPullPerSecond * dt;
  angle_ = std::remainder(angle_, 2 * M_PI);
  pull_ = std::clamp(pull_, 0.0, 1.0);
  delegate_(Point{sign_ * pull_ * std::cos(angle_), sign_ * pull_ * std::sin(angle_)});
}

void Accelerometer::attachToRunLoop(RunLoop& loop) {
  detachFromRunLoop();
  loop_ = &loop;
  observer_ = loop.addFrameObserver(
      [this](double dt) { update(dt); },
      [this] { return delegate_ && (sensor_ || held_[0] || held_[1] || held_[2] || held_[3]); });
}

void Accelerometer::detachFromRunLoop() {
  if (loop_) loop_->removeFrameObserver(observer_);
  loop_ = nullptr;
  observer_ = 0;
}

}  // namespace tarvo

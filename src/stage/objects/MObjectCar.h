// MObjectCar: a small vehicle (shape code 25): a box body on three sprung
// wheels that rolls under gravity, takes knocks from the balls and can be
// dragged. It obeys the drive commands "CAR_LEFT", "CAR_RIGHT", "CAR_STOP" and
// "CAR_JUMP" (driving turns the wheels from a 0.05 s timer on the main run
// loop; jumps are at least 0.55 s apart). The car becomes the stage's camera
// object. Its size ratio is always 1.25, and its body is always dynamic.
#pragma once

#include <array>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stage/objects/MObject.h"
#include "stage/objects/MObjectCarWheel.h"

class MObjectCar : public MObject {
 public:
  static constexpr float kRatio = 1.25f;

  // centre in view points (y down); `ratio` is not used. nullptr for a non-finite centre.
  static std::shared_ptr<MObjectCar> make(MStage* stage, int type, cpVect center, float ratio);
  MObjectCar(MStage* stage, int type);
  ~MObjectCar() override;

  // Drive commands (observers of the four car notifications).
  void car_left();
  void car_right();
  void car_stop();
  void car_jump();
  // One drive tick: body level, wheels turning at -200 x direction rad/s.
  void move();
  // Half a second after a jump: level, wheels still, wheels back under the body.
  void afterjump();
  // Puts every wheel back at its rest place under the body (the car's angle aside).
  void bodyposupdate();
  void wheelsrender();

  void updaterender() override;
  void mouse_start(cpVect p) override;
  void mouse_update(cpVect p) override;
  void mouse_end() override;
  void leavespace() override;
  // A car can be neither resized nor made static.
  void shapetransformupdate(float) override {}
  void typeupdate(int newtype) override;

  MObjectCarWheel& wheel(int i) const { return *wheels_[i]; }
  bool driving() const { return movetimer_ != 0; }
  // The wheel's x offset under the body centre, for wheel 0, 1, 2.
  float wheeloffset(int i) const;

  float width = 0, height = 0, radius = 0;
  double jumptime = 0;
  int movedirection = 0;
  std::string imgname_body = "carbody.png";

 private:
  void build(cpVect center);
  void drive(int direction);
  void stopmovetimer();

  std::array<std::unique_ptr<MObjectCarWheel>, 3> wheels_;
  tarvo::RunLoop::TimerId movetimer_ = 0;
  tarvo::RunLoop::TimerId afterjumptimer_ = 0;
  std::array<tarvo::ObserverToken, 4> observers_;
};

// MObjectCar: body, wheels and joints; driving, jumping and dragging. Timers
// run on the main run loop and are cancelled when the car goes.
#include "stage/objects/MObjectCar.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "stage/StageNotifications.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {
// Builds a car from a box body and three jointed wheels, and drives it by setting the wheels' spin
// rather than pushing the body. Notifications call the drive commands; left and right start a
// repeating timer that calls move until car_stop, another drive command or destruction cancels it.
// A jump applies impulses and schedules afterjump once. Both afterjump and dragging use
// bodyposupdate to line the wheels up again, because setting the body's position does not move
// them.
void carVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt) {
  cpBodyUpdateVelocity(b, gravity, damping, dt);
  MObject::clampvelocity(b);
}
}  // namespace

std::shared_ptr<MObjectCar> MObjectCar::make(MStage* stage, int type, cpVect center, float /*ratio*/) {
  if (!stage || !std::isfinite(center.x) || !std::isfinite(center.y)) return nullptr;
  auto o = std::make_shared<MObjectCar>(stage, type == 1 ? 1 : 0);
  o->build(center);
  stage->setcameroobject(o);
  return o;
}

MObjectCar::MObjectCar(MStage* stage, int type) : MObject(stage, type, ObjectKind::Car) {}

// The timer and observer callbacks hold a raw this, so they are all cancelled before the members
// they use go away.
MObjectCar::~MObjectCar() {
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  if (afterjumptimer_) loop.cancelTimer(afterjumptimer_);
  for (auto& t : observers_) t.reset();
  stopmovetimer();
  // The joints hold the car body: the wheels go before the base frees it.
  for (auto& w : wheels_) w.reset();
}

// Gives -22.5, 0 and 22.5 for the three wheels: width 31.25 less radius 8.75. The outer wheels'
// rims then line up with the sides of the box.
float MObjectCar::wheeloffset(int i) const { return (i - 1) * (width - radius); }

void MObjectCar::build(cpVect center) {
  transform_ratio = kRatio;
  hasimgview = true;
  imgname = imgname_body;
  imgcenter = center;
  imgscale = kRatio;
  // width and height are half extents: the corners lie at plus and minus these values, so the box
  // is 62.5 by 50.
  width = 25 * kRatio;
  height = 20 * kRatio;
  radius = 7 * kRatio;
  const cpVect pos = cpv(center.x, MStage::kWorldHeight - center.y);
  cpSpace* space = stage_->space();

  const cpFloat mass = 3.5 * kRatio;
  const cpVect corners[4] = {cpv(-width, -height), cpv(-width, height), cpv(width, height), cpv(width, -height)};
  body = stage_->arena().newBody(mass, cpMomentForPoly(mass, 4, corners, cpvzero, 0));
  cpBodySetUserData(body, stage_);
  cpBodySetVelocityUpdateFunc(body, carVelocityFunc);
  cpBodySetPosition(body, pos);
  cpSpaceAddBody(space, body);
  shape = stage_->arena().newPoly(body, 4, corners, cpTransformIdentity, 0);
  cpShapeSetFriction(shape, 1);
  cpShapeSetElasticity(shape, 0.1);
  cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
  cpShapeSetCollisionType(shape, StageCollisionTypes::typeFor(ObjectKind::Car));
  cpShapeSetUserData(shape, this);
  cpSpaceAddShape(space, shape);

  for (int i = 0; i < 3; ++i) {
    const float d = wheeloffset(i);
    // The wheel starts 25 + 8.75 = 33.75 below the body centre, its top just touching the
    // underside of the box.
    wheels_[i] = std::make_unique<MObjectCarWheel>(stage_, this, cpv(pos.x + d, pos.y - (height + radius)), kRatio);
    // The groove runs from 12.5 to 33.75 below the body centre, so a wheel starts at its lower end
    // and can rise by 21.25. The spring is anchored level with the body centre.
    wheels_[i]->addjoint(body, cpv(d, -height / 2), cpv(d, -(height + radius)), cpv(d, 0));
  }
  wheelsrender();
  // Counts creation as a jump, so the first real jump is accepted only 0.55 s later.
  jumptime = stage_->now();

  auto& center_ = tarvo::NotificationCenter::defaultCenter();
  observers_[0] =
      center_.addObserver(StageNotifications::kCarLeft, [this](const tarvo::Notification&) { car_left(); });
  observers_[1] =
      center_.addObserver(StageNotifications::kCarRight, [this](const tarvo::Notification&) { car_right(); });
  observers_[2] =
      center_.addObserver(StageNotifications::kCarStop, [this](const tarvo::Notification&) { car_stop(); });
  observers_[3] =
      center_.addObserver(StageNotifications::kCarJump, [this](const tarvo::Notification&) { car_jump(); });
}

// ---------------------------------------------------------------------------
// Driving

void MObjectCar::stopmovetimer() {
  if (movetimer_) tarvo::RunLoop::main().cancelTimer(movetimer_);
  movetimer_ = 0;
}

void MObjectCar::drive(int direction) {
  // Cancels the earlier timer first, so that going from left to right leaves one timer running,
  // not two.
  stopmovetimer();
  movetimer_ = tarvo::RunLoop::main().scheduleTimer(0.05, true, [this] { move(); });
  movedirection = direction;
  // The first tick is run directly, so the car reacts at once instead of after 0.05 s.
  move();
}

void MObjectCar::car_left() { drive(-1); }
void MObjectCar::car_right() { drive(1); }

// Direction 1 gives -200 rad/s, which is clockwise with y up and rolls the car right; -1 gives 200
// and rolls it left. The spin is set again on each tick because contacts and damping change it in
// between.
void MObjectCar::move() {
  cpBodySetAngle(body, 0);
  const float w = -200.0f * static_cast<float>(movedirection);
  for (auto& wh : wheels_) cpBodySetAngularVelocity(wh->body(), w);
}

// Stops only the spin; the linear velocities of body and wheels are left alone.
void MObjectCar::car_stop() {
  stopmovetimer();
  for (auto& wh : wheels_) cpBodySetAngularVelocity(wh->body(), 0);
}

void MObjectCar::car_jump() {
  const double t = stage_->now();
  if (static_cast<float>(t - jumptime) < 0.55f) return;
  // The impulse is given in the body's own frame, so the body is levelled first to make it point
  // straight up. On the body's mass of 4.375 it adds about 1943 to the speed.
  cpBodySetAngle(body, 0);
  cpBodyApplyImpulseAtLocalPoint(body, cpv(0, 8500), cpvzero);
  for (auto& wh : wheels_) {
    cpBodyApplyImpulseAtLocalPoint(wh->body(), cpv(0, 8500), cpvzero);
    cpBodySetAngularVelocity(wh->body(), 0);
  }
  jumptime = t;
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  // Keeps at most one landing correction pending, counted from the latest jump.
  if (afterjumptimer_) loop.cancelTimer(afterjumptimer_);
  afterjumptimer_ = loop.performAfterDelay(0.5, [this] {
    // The timer has fired, so its id is cleared before anything could try to cancel it again.
    afterjumptimer_ = 0;
    afterjump();
  });
}

void MObjectCar::afterjump() {
  TLOG("afterjump");
  cpBodySetAngle(body, 0);
  for (auto& wh : wheels_) cpBodySetAngularVelocity(wh->body(), 0);
  bodyposupdate();
}

// Sets positions only; the wheels keep their velocities and angles.
void MObjectCar::bodyposupdate() {
  const cpVect p = cpBodyGetPosition(body);
  for (int i = 0; i < 3; ++i) {
    if (!wheels_[i]) continue;
    cpBodySetPosition(wheels_[i]->body(), cpv(p.x + wheeloffset(i), p.y - (height + radius)));
  }
}

// ---------------------------------------------------------------------------
// Drawing

void MObjectCar::wheelsrender() {
  for (auto& wh : wheels_) {
    if (!wh) continue;
    const cpVect p = cpBodyGetPosition(wh->body());
    wh->imgcenter = cpv(p.x, MStage::kWorldHeight - p.y);
    wh->imgscale = kRatio;
    // The sign is turned because physics angles grow counterclockwise with y up, while the view
    // has y down.
    wh->imgrotation = -static_cast<float>(cpBodyGetAngle(wh->body()));
  }
}

void MObjectCar::updaterender() {
  // The body moves whatever the object's type, so it is drawn every frame.
  rendered = false;
  MObject::updaterender();
  wheelsrender();
}

// Only the recorded type changes; the body and its shape are not rebuilt.
void MObjectCar::typeupdate(int newtype) { type = newtype == 1 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Dragging: the four bodies leave the space while held (their shapes, groove
// and spring stay); the car shape stops colliding with the normal layer.

void MObjectCar::mouse_start(cpVect p) {
  const cpVect P = cpv(p.x, MStage::kWorldHeight - p.y);
  // Remembers where the car was grabbed, so that it does not jump to centre itself on the pointer.
  touches_gap_ = cpvsub(P, cpBodyGetPosition(body));
  cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, kLayerDragged, kLayerDragged));
  cpSpace* space = stage_->space();
  // The step does not move bodies outside the space, so the held car stays where the pointer puts
  // it.
  if (cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
  for (auto& wh : wheels_)
    if (cpSpaceContainsBody(space, wh->body())) cpSpaceRemoveBody(space, wh->body());
  cpBodySetPosition(body, cpvsub(P, touches_gap_));
  bodyposupdate();
  // Chipmunk forbids reindexing while the space is locked during a step.
  if (!cpSpaceIsLocked(space) && cpSpaceContainsShape(space, shape)) cpSpaceReindexShape(space, shape);
  rendered = false;
  dragging = true;
}

void MObjectCar::mouse_update(cpVect p) {
  const cpVect n = cpvsub(cpv(p.x, MStage::kWorldHeight - p.y), touches_gap_);
  // A non-finite pointer position is ignored and the car stays at its last place.
  if (!std::isfinite(n.x) || !std::isfinite(n.y)) return;
  cpBodySetPosition(body, n);
  bodyposupdate();
  cpSpace* space = stage_->space();
  if (!cpSpaceIsLocked(space) && cpSpaceContainsShape(space, shape)) cpSpaceReindexShape(space, shape);
  rendered = false;
}

void MObjectCar::mouse_end() {
  // Clears the body's velocity, so that it does not carry on with the speed it had when grabbed.
  cpBodySetVelocity(body, cpvzero);
  cpSpace* space = stage_->space();
  if (!cpSpaceContainsBody(space, body)) cpSpaceAddBody(space, body);
  for (auto& wh : wheels_)
    if (!cpSpaceContainsBody(space, wh->body())) cpSpaceAddBody(space, wh->body());
  cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
  dragging = false;
}

// The wheels go first, which takes out the joints attached to the car body before the base class
// deals with that body.
void MObjectCar::leavespace() {
  for (auto& wh : wheels_)
    if (wh) wh->leavespace();
  MObject::leavespace();
}

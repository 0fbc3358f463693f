// MTouches: dispatch of the three touch phases over the gesture modes, and the
// gestures themselves. Every step that needs an object, a touch or a rope
// checks for it first and is skipped without one.
#include "stage/touch/MTouches.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audioengine/EngineNotifications.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"
#include "stage/world/StageProbe.h"

namespace {

// Shared by the handlers that were given no kinds of their own, so kinds_ is never null and is
// used without a check.
TouchObjectKinds gDefaultKinds;

// The kind of a tool or shape code (the code need not be a kind's: no tool is -1).
ObjectKind kindOf(int code) {
  return static_cast<ObjectKind>(code);
}

float distance(cpVect a, cpVect b) {
  return static_cast<float>(cpvdist(a, b));
}
// World y grows downward and physics y upward, so y is mirrored in the world height and x is kept.
// The same formula would turn a physics point back into a world point.
cpVect toPhysics(cpVect world) {
  return cpv(world.x, MStage::kWorldHeight - world.y);
}

// A physics point in a body's own frame.
cpVect localAnchor(cpBody* body, cpVect physicsPoint) {
  const cpVect p = cpBodyGetPosition(body);
  const double a = cpBodyGetAngle(body);
  // The offset from the body is turned back by the body's angle. For a body at (10, 10) turned by
  // 90 degrees, the physics point (10, 15) has the offset (0, 5) and becomes (5, 0) in the body's
  // frame.
  const double dx = physicsPoint.x - p.x, dy = physicsPoint.y - p.y;
  return cpv(dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a));
}

}  // namespace

MTouches::MTouches(MStage* stage)
    : stage_(stage), stagebook_(stage), book_(&stagebook_), kinds_(&gDefaultKinds), slide_(stage) {
  // Reads the stage's clock through now(), so the stage must already exist and be able to tell the
  // time when the handler is built.
  resettouches();
  swipe_threshold = 25.0f;
  line_threshold = 1.0f;
}

// Both timers call back into this object through a captured this, so neither may outlive it.
MTouches::~MTouches() {
  canceltap();
  cancellongtap();
}

// Null brings back the handler's own stage bookkeeping; book_ therefore always points at something
// and the gestures call it unchecked. A bookkeeping passed in must outlive its use here, since
// only the pointer is kept.
void MTouches::setBookkeeping(TouchesBookkeeping* b) {
  book_ = b ? b : &stagebook_;
}
void MTouches::setObjectKinds(TouchObjectKinds* k) {
  kinds_ = k ? k : &gDefaultKinds;
}

void MTouches::resettouches() {
  tap_touch.clear();
  tap_object.reset();
  tapnswipe_touch.clear();
  tap_zoomtouch.clear();
  tap_time = now();
  touchcount = 0;
  mode = kIdle;
  mousepan_ = false;
}

double MTouches::now() const {
  return stage_->now();
}

// One window position in three systems: screen for thresholds and throws, pinch for stage-view
// points, world for objects. The world point depends on the camera, so it has to be worked out
// again after a zoom or pan, while the other two do not follow the camera's movement.
MTouches::Points MTouches::pointsOf(tarvo::Point window) const {
  Points p;
  p.screen = cpv(window.x, window.y);
  const tarvo::Point s = MStage::shell().rootToStageView(window);
  p.pinch = cpv(s.x, s.y);
  p.world = stage_->stageViewToWorld(p.pinch);
  return p;
}

// Stores the newest window position in whichever finger the touch belongs to. Gestures with two
// fingers read both from there, although an event may bring the move of just one of them.
void MTouches::track(const tarvo::Touch* t) {
  for (Finger* f : {&tap_touch, &tap_zoomtouch, &tapnswipe_touch})
    if (f->is(t)) f->window = t->windowLocation;
}

tarvo::Point MTouches::gettouchpos() const {
  return tap_touch.set ? tap_touch.window : tarvo::Point(0, 0);
}

// ---------------------------------------------------------------------------
// Bookkeeping

void MTouches::save() {
  book_->saveneeded();
}
void MTouches::saveview() {
  book_->viewsaveneeded();
}
void MTouches::report(int action) {
  MStage::tutorial().checktouchesaction(action);
}
bool MTouches::allowed(int gesture) const {
  return MStage::tutorial().touchesactionenabled(gesture);
}

void MTouches::post(const char* name, const ObjectPtr& o) {
  tarvo::NotificationCenter::defaultCenter().post(
      name, o ? tarvo::Value(tarvo::Value::ObjectRef(o)) : tarvo::Value());
}

// Kinds that the table does not know or that have no toolbar post nothing. A source also makes its
// own track the current one, so that the pattern shown belongs to it.
void MTouches::postshow(const ObjectPtr& o) {
  const ObjectKindTable::Definition* kind = o ? ObjectKindTable::find(o->shape_type) : nullptr;
  if (!kind || !kind->hastoolbar) return;
  post(StageNotifications::kStagetoolsShapeShow, o);
  if (o->kind() == ObjectKind::Source) selectsourcetrack(o);
}

// Without a track index or a current session the selection stays as it was; the pattern update is
// posted in either case.
void MTouches::selectsourcetrack(const ObjectPtr& o) {
  if (auto track = kinds_->source_trackindex(*o))
    if (auto session = SessionManager::instance().currentSession()) session->selectTrack(*track);
  post(EngineNotifications::kUpdateCurrentPattern);
}

cpShape* MTouches::touches_shape(cpVect world, float) {
  return StageProbe::shapeat(*stage_, world, MStage::shell().screenratio());
}

MJoint* MTouches::touches_joint(cpVect world, float) {
  return StageProbe::jointat(*stage_, world);
}

MTouches::ObjectPtr MTouches::objectat(cpVect world) {
  return StageProbe::objectat(*stage_, world, MStage::shell().screenratio());
}

// Snaps a point with the stage's magnetism, or hands it back unchanged when magnetism is off or
// the stage is full screen. Lines and taps go through it when they are finished, not while a
// finger is still moving.
cpVect MTouches::magnetized(cpVect p) const {
  return stage_->magnetism && !MStage::shell().stagefullscreen() ? stage_->convertwithmagnetism(p) : p;
}

// ---------------------------------------------------------------------------
// Dispatch

void MTouches::touches_began(const tarvo::TouchSet& touches) {
  if (MStage::shell().currentpopup() != 0) return;
  if (touchcount < 0) touchcount = 0;
  for (const tarvo::Touch* t : touches) {
    if (!t) continue;
    // Counted before the dispatch, so the handlers below see a count that includes the new finger:
    // 2 means that this touch is the second one.
    ++touchcount;
    const Points p = pointsOf(t->windowLocation);
    switch (mode) {
      case kIdle: began_idle(t, p); break;
      case kPendingTap:
        // The tap timer has to go first, or it would place an object in the middle of the pinch.
        // When gesture 7 is not allowed, the second finger changes nothing and the tap stays
        // pending.
        if (touchcount == 2 && allowed(7)) {
          canceltap();
          tap_zoomtime = now();
          tap_zoomtouch.assign(t);
          pinch_start();
        }
        break;
      case kHolding: began_holding(t, p); break;
      case kZoom:
        if (touchcount == 3) speed_start();
        break;
      default: break;
    }
  }
}

void MTouches::touches_moved(const tarvo::TouchSet& touches) {
  for (const tarvo::Touch* t : touches) {
    if (!t) continue;
    track(t);
    const Points p = pointsOf(t->windowLocation);
    switch (mode) {
      case kPendingTap:
        if (!tap_touch.is(t)) break;
        if (stage_->eraser)
          erase_at(p.world);
        else if (kindOf(stage_->physic_shape_type) == ObjectKind::Line)
          line_start(p);
        break;
      // The first finger moves the held object and the second one resizes or adjusts it. A finger
      // known as neither has no effect here.
      case kHolding:
        if (tap_touch.is(t) && tap_object)
          drag(p);
        else if (tapnswipe_touch.is(t))
          swipe(p);
        break;
      // A move of any finger rebuilds the line, from the point of the press to the last known
      // position of the first finger.
      case kDrawLine:
        book_->touchesundo_doaddundo();
        line_rebuild(tap_localpoint, pointsOf(tap_touch).world);
        break;
      case kStretch:
        book_->touchesundo_doaddundo();
        line_rebuild(pointsOf(tap_touch).world, pointsOf(tapnswipe_touch).world);
        break;
      case kZoom:
        // Either finger: on a desktop the first one may stay put while the second moves.
        if (tap_touch.is(t) || tap_zoomtouch.is(t)) pinch_move();
        break;
      case kSpeed:
        if (tap_touch.is(t)) speed_move(p);
        break;
      default: break;
    }
  }
}

void MTouches::touches_ended(const tarvo::TouchSet& touches) {
  for (const tarvo::Touch* t : touches) {
    if (!t) continue;
    track(t);
    const Points p = pointsOf(t->windowLocation);
    switch (mode) {
      // A pinch that ended leaves one finger down and still assigned. Its lift arrives here and
      // must clear it, or the next touch would be paired with a finger that is gone.
      case kIdle:
        if (tap_touch.is(t))
          tap_touch.clear();
        else if (tap_zoomtouch.is(t))
          tap_zoomtouch.clear();
        break;
      case kPendingTap:
        if (touchcount == 2) {
          tap_touch.clear();
          mode = kIdle;
        } else if (tap_touch.is(t)) {
          pendingtap_end(p);
        }
        break;
      case kHolding:
        if (tap_touch.is(t))
          release(p);
        else
          otherfinger_end(p);
        break;
      case kDrawLine: line_finish(); break;
      case kStretch: stretch_finish(); break;
      case kZoom:
        if (tap_touch.is(t) || tap_zoomtouch.is(t)) pinch_end(t);
        break;
      case kSpeed: speed_end(); break;
      default: break;
    }
    // Taken off after the handler has run, so a handler for a lift still counts the lifting
    // finger: otherfinger_end sees 2 when the second of two fingers goes up.
    --touchcount;
  }
  // Touches that begin under an open popup are not counted, but their end still takes one off, so
  // the count can drop below zero and is brought back here.
  if (touchcount < 0) touchcount = 0;
}

// ---------------------------------------------------------------------------
// Placing, dragging, throwing, erasing

void MTouches::began_idle(const tarvo::Touch* t, const Points& p) {
  // With the eraser the press erases at once and then goes on as a pending tap, whose moves erase
  // further along the stroke. The undo is prepared before the first object can go.
  if (stage_->eraser) {
    book_->touchesundo_prepare();
    tap_erased = false;
    erase_at(p.world);
  }
  ObjectPtr o = objectat(p.world);
  if (o && !stage_->eraser) {
    grab(t, o, p);
    return;
  }
  if (touchcount == 2) {
    // One finger of an earlier pinch is still down: resume the pinch with it.
    if (tap_touch.set && !tap_zoomtouch.set)
      tap_zoomtouch.assign(t);
    else if (!tap_touch.set && tap_zoomtouch.set)
      tap_touch.assign(t);
    pinch_start();
  } else if (touchcount == 1) {
    pendingtap_start(t, p);
  }
}

void MTouches::erase_at(cpVect world) {
  if (ObjectPtr o = objectat(world)) {
    book_->touchesundo_doaddundo();
    // The event needs the object's dictionary, so it is recorded before the object leaves the
    // stage. Objects are looked for before ropes: where both lie under the finger, the object goes
    // and the rope test is not made.
    book_->addobjectevent(5, o->object2dict());
    stage_->removeobject(o);
    tap_erased = true;
    report(4);
    save();
  } else if (MJoint* j = touches_joint(world)) {
    book_->touchesundo_doaddundo();
    j->remove();
    stage_->jointremoved(j);
    save();
  }
}

// Takes an object in hand. One that is still being dragged is let go first, so that each
// mouse_start is closed by a mouse_end. The undo is prepared before mouse_start touches the
// object, and the speed measurement starts from the same time and point as the grab.
void MTouches::grab(const tarvo::Touch* t, const ObjectPtr& o, const Points& p) {
  if (o->dragging) o->mouse_end();
  book_->touchesundo_prepare();
  o->mouse_start(p.world);
  book_->touchesundo_doaddundo();
  tap_touch.assign(t);
  tap_object = o;
  tap_time = now();
  tap_localpoint = p.world;
  tap_globalpoint = p.screen;
  flick_.start(tap_time, p.screen);
  postshow(o);
  stage_->objectselectionview.updateframe();
  stage_->objectselectionview.updatedisplay();
  mode = kHolding;
  report(2);
}

// Waits to see what an empty-stage press becomes: a tap, a held new object, a line, an erasing
// stroke or a pinch. The timer is for placing tools only; if the finger is still down when it
// fires, touches_tap finds tap_touch set and puts the new object in the hand.
void MTouches::pendingtap_start(const tarvo::Touch* t, const Points& p) {
  book_->touchesundo_prepare();
  book_->touchesundo_doaddundo();
  tap_touch.assign(t);
  tap_object.reset();
  tap_time = now();
  tap_localpoint = p.world;
  tap_globalpoint = p.screen;
  mode = kPendingTap;
  if (kindOf(stage_->physic_shape_type) != ObjectKind::Line && !stage_->eraser) {
    canceltap();
    taptimer_ = tarvo::RunLoop::main().performAfterDelay(kTapWindow, [this] {
      // The timer has fired, so its number is forgotten before touches_tap runs and canceltap will
      // not try to cancel it later.
      taptimer_ = 0;
      touches_tap();
    });
  }
}

void MTouches::pendingtap_end(const Points& p) {
  // Cleared before touches_tap is called: an unset tap_touch is how that method knows the finger
  // has lifted and that the object is to be placed and not held.
  tap_touch.clear();
  mode = kIdle;
  // With the line tool a press that moved no further than the threshold ends here and makes
  // nothing.
  if (kindOf(stage_->physic_shape_type) == ObjectKind::Line || stage_->eraser) {
    if (stage_->eraser) {
      book_->touchesundo_finalize();
      // A stroke that took no object away is an erase all the same: whoever
      // waits for the screen to be clear looks again.
      if (!tap_erased) report(4);
    }
    return;
  }
  book_->touchesundo_finalize();
  canceltap();
  // The object lands where the finger lifted, not where it came down; the timer must be cancelled
  // before that, or it would place a second one.
  tap_localpoint = p.world;
  touches_tap();
}

// Moves a body directly. Chipmunk keeps the shape's bounds in a spatial index that does not notice
// such a move, so the shape is reindexed if it is in the space. That is not permitted while the
// space is locked in a step, and then only the position is set.
void MTouches::setbodyposition(MObject& o, cpVect world) {
  if (!o.body) return;
  cpBodySetPosition(o.body, toPhysics(world));
  if (o.shape && cpSpaceContainsShape(stage_->space(), o.shape) && !cpSpaceIsLocked(stage_->space()))
    cpSpaceReindexShape(stage_->space(), o.shape);
}

// Runs either from the timer, with the finger still down, or from pendingtap_end, after it has
// lifted. The timer can fire once the user has left the stage, hence the test of the current stage
// and page before anything is made.
void MTouches::touches_tap() {
  if (!MStage::shell().hascurrentstage() || MStage::shell().currentpage() != 1) return;
  const int tool = stage_->physic_shape_type;
  ObjectPtr single;
  if (kindOf(tool) == ObjectKind::FxPad) single = kinds_->getfxobject(*stage_, stage_->fxcurrenteffectindex);
  if (kindOf(tool) == ObjectKind::Scale) single = stage_->getscaleobject();
  if (single) {
    // One of a kind: moved to the tap instead of made twice.
    if (single->dragging) single->mouse_end();
    if (tap_touch.set) {
      const cpVect p = pointsOf(tap_touch).world;
      // The mode is set to kHolding, so the following moves of this finger reach drag() and its
      // lift reaches release(), just as after a grab.
      mode = kHolding;
      flick_.start(now(), pointsOf(tap_touch).screen);
      setbodyposition(*single, p);
      single->mouse_start(p);
      tap_object = single;
      post(StageNotifications::kStagetoolsShapeShow, single);
    } else {
      const cpVect p = magnetized(tap_localpoint);
      setbodyposition(*single, p);
      // With no finger left to hold it, the object goes through a grab and a release at once at
      // its new place.
      single->mouse_start(p);
      single->mouse_end();
      mode = kIdle;
    }
    stage_->objectselectionview.updatedisplay();
    stage_->objectselectionview.updateframe();
    return;
  }
  if (tap_touch.set) {
    const cpVect p = pointsOf(tap_touch).world;
    // A full stage gives no object. The mode becomes kHolding all the same, and the moves and the
    // lift that follow skip the missing object.
    ObjectPtr o = object_create(0, tool, p);
    mode = kHolding;
    flick_.start(now(), pointsOf(tap_touch).screen);
    if (o) {
      o->mouse_start(p);
      // Only balls are recorded at creation. Action 1 marks one that is created in the hand and
      // dragged on, action 0 below one that is dropped by a short tap.
      if (ObjectKindTable::isball(tool)) book_->addobjectevent(1, o->object2dict());
      tap_object = o;
      post(StageNotifications::kStagetoolsShapeShow, o);
      if (o->kind() == ObjectKind::Source) selectsourcetrack(o);
    }
  } else {
    const cpVect p = magnetized(tap_localpoint);
    ObjectPtr o = object_create(0, tool, p);
    if (o && ObjectKindTable::isball(tool)) book_->addobjectevent(0, o->object2dict());
    mode = kIdle;
    // A short tap is complete at this point. For an object made in the hand, release() makes this
    // report when the finger lifts.
    report(1);
  }
  save();
}

// Returns null when the stage is full, when the kind yields nothing or when the stage refuses the
// object, so callers must test the result. A planet must be registered before the gravity is
// worked out, because it contributes to it.
MTouches::ObjectPtr MTouches::object_create(int type, int shapetype, cpVect center) {
  if (stage_->objectsfull()) return nullptr;
  ObjectPtr o = kinds_->create(*stage_, type, shapetype, center);
  if (!o || !stage_->objectsadd(o)) return nullptr;
  if (kindOf(shapetype) == ObjectKind::Planet) {
    stage_->physic_planets_add(o);
    stage_->physic_gravity_update();
    stage_->physic_planet_updateobjects();
  }
  return o;
}

bool MTouches::onstage(const MObject& o) const {
  for (const auto& x : stage_->objects())
    if (x.get() == &o) return true;
  return false;
}

void MTouches::drag(const Points& p) {
  if (!onstage(*tap_object)) {
    // Taken off the stage under the finger (an undo, a sampler recall): let go.
    tap_object.reset();
    return;
  }
  book_->touchesundo_doaddundo();
  tap_object->mouse_update(p.world);
  // The move of one touch event at the pointer's recent speed, whatever the rate events come at.
  tap_movedtime = now();
  // The speed comes from the recent samples and not from the last step: 20 points travelled in 0.1
  // s make 20 / (0.1 * 60) = 3.33 points per event. The y is negated because screen y grows
  // downward and physics y upward; release() throws the object with the result.
  flick_.add(tap_movedtime, p.screen);
  const cpVect move = flick_.perEvent();
  tap_velocity = cpv(move.x, -move.y);
  tap_localpoint = p.world;
  tap_globalpoint = p.screen;
  book_->addobjectevent(3, tap_object->object2dict());
  save();
  if (stage_->paused) afterdrag_paused(*tap_object);
}

// Refreshes by hand what hangs on the moved object while the stage is paused: the selection frame,
// ropes with an end on its body, and LFOs attached to it. An LFO or a scale that was itself moved
// is refreshed too.
void MTouches::afterdrag_paused(MObject& o) {
  stage_->objectselectionview.updatecenter();
  for (const auto& j : stage_->joints()) {
    cpConstraint* c = j->joint();
    if (c && o.body && (cpConstraintGetBodyA(c) == o.body || cpConstraintGetBodyB(c) == o.body))
      j->updatelayer();
  }
  for (const auto& l : stage_->objects())
    if (l->kind() == ObjectKind::Lfo && kinds_->lfo_getobject(*l) == &o) l->updatelayer();
  if (o.kind() == ObjectKind::Lfo)
    o.updatelayer();
  else if (o.kind() == ObjectKind::Scale)
    stage_->scale_update();
}

void MTouches::reattachropes(MObject& o) {
  // Ropes made while the object was held (outside the space) join the space with it.
  cpSpace* space = stage_->space();
  // Chipmunk forbids adding constraints while the space is locked, and adding one that is already
  // in the space is an error, which is why the loop skips those.
  if (!o.body || cpSpaceIsLocked(space)) return;
  for (const auto& j : stage_->joints()) {
    cpConstraint* c = j->joint();
    if (!c || cpSpaceContainsConstraint(space, c)) continue;
    if (cpConstraintGetBodyA(c) == o.body || cpConstraintGetBodyB(c) == o.body)
      cpSpaceAddConstraint(space, c);
  }
}

// Ends a hold. The order matters: a resize by the second finger is applied first, then the snap,
// then mouse_end, and only after it the ropes and the throw, which need the object back in the
// space.
void MTouches::release(const Points& p) {
  ObjectPtr o = tap_object;
  if (o && !onstage(*o)) o.reset();  // gone meanwhile: nothing to put back into the space
  if (tapnswipe_touch.set) {
    tapnswipe_touch.clear();
    if (o) {
      o->imgviewtransformupdate();
      if (o->kind() != ObjectKind::Line) o->shapetransformupdate(stage_->physic_transform_ratio);
    }
  }
  if (o) {
    if (stage_->magnetism && !MStage::shell().stagefullscreen()) o->mouse_updatewithmagetism(p.world);
    o->mouse_end();
    reattachropes(*o);
  }
  book_->touchesundo_finalize();
  cpVect impulse = cpvzero;
  // A throw needs a move shortly before the lift. A finger that rests for kThrowWindow or longer
  // before letting go drops the object without an impulse, and a paused stage throws nothing.
  if (o && static_cast<float>(now() - tap_movedtime) < static_cast<float>(kThrowWindow) && !stage_->paused) {
    impulse = o->addbodyimpulse(tap_velocity);
    if (o->kind() == ObjectKind::Scale) {
      impulse = cpvmult(impulse, stage_->scaletimescale);
      o->updatevellimit();
    }
    tap_velocity = cpvzero;
  }
  if (o) {
    tarvo::Value d = o->object2dict();
    // Both impulse values go into the event even when there was no throw, as zeros, so a
    // dictionary is needed whatever object2dict returned.
    if (!d.isDictionary()) d = tarvo::Value::dictionary();
    d.set("impulse.x", tarvo::Value(static_cast<double>(static_cast<float>(impulse.x))));
    d.set("impulse.y", tarvo::Value(static_cast<double>(static_cast<float>(impulse.y))));
    book_->addobjectevent(4, d);
  }
  report(3);
  tap_touch.clear();
  tap_object.reset();
  mode = kIdle;
  report(1);
}

// Zero stands for no timer, which makes a repeated call harmless; the same holds for the
// long-press timer below.
void MTouches::canceltap() {
  if (taptimer_) tarvo::RunLoop::main().cancelTimer(taptimer_);
  taptimer_ = 0;
}

void MTouches::cancellongtap() {
  if (longtaptimer_) tarvo::RunLoop::main().cancelTimer(longtaptimer_);
  longtaptimer_ = 0;
}

// ---------------------------------------------------------------------------
// Lines, ropes and the multi-finger edits

void MTouches::began_holding(const tarvo::Touch* t, const Points& p) {
  // The tests run from the most specific to the most general: a second finger on the held line
  // stretches it, one that comes right after the grab makes a pinch, and a later one is kept for a
  // swipe, a tap or a link.
  if (touchcount == 2 && tap_object && tap_object->kind() == ObjectKind::Line) {
    ObjectPtr hit = objectat(p.world);
    if (hit && hit->ID == tap_object->ID) {
      stretch_start(t);
      return;
    }
  }
  if (static_cast<float>(now() - tap_time) < static_cast<float>(kTapWindow)) {
    if (!allowed(7)) return;
    // A second finger right after the grab: a pinch, the object stays where it is.
    if (tap_object) tap_object->mouse_end();
    // If the object was selected only a moment ago, by this same grab, its toolbar is hidden
    // again, since the touch turned out to be a pinch.
    if (static_cast<float>(now() - stage_->objectselectiontime) < static_cast<float>(kTapWindow))
      post(StageNotifications::kStagetoolsShapeHide);
    tap_velocity = cpvzero;
    tap_object.reset();
    tap_zoomtouch.assign(t);
    tap_zoomtime = now();
    pinch_start();
    return;
  }
  if (!allowed(1)) return;
  if (!tapnswipe_touch.set) {
    tapnswipe_touch.assign(t);
    tapnswipe_globalpoint = p.screen;
    tapnswipe_swiped = false;
  } else {
    // A further finger while the second is assigned starts the long press anew. A swipe past the
    // threshold or the lift of a finger other than the first cancels it.
    cancellongtap();
    longtaptimer_ = tarvo::RunLoop::main().performAfterDelay(kLongPress, [this] {
      longtaptimer_ = 0;
      touches_tapnswipe_longtap();
    });
  }
}

void MTouches::line_start(const Points& p) {
  // Measured in screen points, so the zoom does not change how far the finger has to go. On a
  // return the mode stays kPendingTap and the next move tries again.
  if (distance(tap_globalpoint, p.screen) <= line_threshold || stage_->objectsfull()) return;
  book_->touchesundo_doaddundo();
  mode = kDrawLine;
  auto line = MObjectLine::make(stage_, tap_localpoint, p.world, 1);
  stage_->objectsadd(line);
  save();
  tap_object = line;
}

// A line is replaced by a new one for every move and not reshaped. The old one leaves the stage
// first, so the number of objects does not grow while the finger draws.
void MTouches::line_rebuild(cpVect from, cpVect to) {
  if (tap_object) stage_->removeobject(tap_object);
  tap_object.reset();
  auto line = MObjectLine::make(stage_, from, to, 1);
  stage_->objectsadd(line);
  tap_object = line;
  save();
}

void MTouches::line_finish() {
  book_->touchesundo_finalize();
  if (tap_object) stage_->removeobject(tap_object);
  tap_object.reset();
  // The preview followed the bare finger positions; the final line is made afresh with both ends
  // snapped. The first finger's position has to be read before tap_touch is cleared.
  const cpVect from = magnetized(tap_localpoint);
  const cpVect to = magnetized(pointsOf(tap_touch).world);
  stage_->objectsadd(MObjectLine::make(stage_, from, to, 1, true));
  tap_touch.clear();
  mode = kIdle;
  save();
  report(0);
}

// tap_object is used without a check: began_holding has already made sure that a line is held.
// From here on the first finger carries the line's start and this touch its end.
void MTouches::stretch_start(const tarvo::Touch* t) {
  tap_object->mouse_end();
  book_->touchesundo_prepare();
  mode = kStretch;
  tapnswipe_touch.assign(t);
  tapnswipe_swiped = false;
}

void MTouches::stretch_finish() {
  book_->touchesundo_finalize();
  if (tap_object) stage_->removeobject(tap_object);
  tap_object.reset();
  const cpVect from = magnetized(pointsOf(tap_touch).world);
  const cpVect to = magnetized(pointsOf(tapnswipe_touch).world);
  stage_->objectsadd(MObjectLine::make(stage_, from, to, 1, true));
  // The lift of either finger ends the stretch, so both are let go. The finger that stays down is
  // then unknown, and its lift in kIdle only lowers the count.
  tap_touch.clear();
  tapnswipe_touch.clear();
  mode = kIdle;
  save();
}

void MTouches::swipe(const Points& p) {
  const cpVect g = p.screen;
  // Until the finger has gone past the threshold it may still be a tap. On crossing it, the origin
  // moves to the present point, so the distance covered so far does not make the value jump.
  if (!tapnswipe_swiped) {
    if (distance(tapnswipe_globalpoint, g) > swipe_threshold) {
      tapnswipe_globalpoint = g;
      tapnswipe_distance = distance(tap_globalpoint, g);
      tapnswipe_swiped = true;
      cancellongtap();
    }
    return;
  }
  ObjectPtr o = tap_object;
  if (!o) return;
  // The sign compares the distance to the holding point with that of the previous event: moving
  // away adds, moving closer subtracts. The amount d is measured from where the swipe began.
  const float s = distance(tap_globalpoint, g) < tapnswipe_distance ? -1.0f : 1.0f;
  const float d = distance(tapnswipe_globalpoint, g);
  if (touchcount == 3 && o->kind() == ObjectKind::Source) {
    // The count is kept as a float so that small steps add up: 10 with a 45 point swipe outward
    // becomes 10.1, and the source is given the rounded 10. It stays between 1 and 30.
    float c = stage_->physic_sourcecollcountbeforedie + s * d / 450.0f;
    if (c > 30)
      c = 30;
    else if (c < 1)
      c = 1;
    stage_->physic_sourcecollcountbeforedie = c;
    kinds_->source_setcollcountbeforedie(*o, static_cast<int>(std::lround(c)));
    tapnswipe_distance = distance(tap_globalpoint, g);
    post(StageNotifications::kStagetoolsShaperepeateradvancedUpdate, o);
    save();
  } else if (touchcount == 2) {
    // 50 points outward add 50 / 500 = 0.1, so a ratio of 2.0 goes to 2.1, within 1.5 to 10. Only
    // the picture is updated during the swipe; the collision shape follows once, when a finger
    // lifts.
    float r = s * d / 500.0f + o->transform_ratio;
    if (r > 10)
      r = 10;
    else if (r < 1.5f)
      r = 1.5f;
    stage_->physic_transform_ratio = r;
    o->imgviewtransformupdate();
    o->imgupdate();
    stage_->objectselectionview.updateframe();
    book_->addobjectevent(7, o->object2dict());
    tapnswipe_distance = distance(tap_globalpoint, g);
    post(StageNotifications::kStagetoolsBasicshapeUpdate, o);
    save();
  }
}

void MTouches::otherfinger_end(const Points& p) {
  cancellongtap();
  ObjectPtr hit = objectat(p.world);
  // The held object under its own second finger is no partner for a link.
  if (hit && hit == tap_object) hit.reset();
  // The count still includes the lifting finger, so 2 means one finger holds an object while the
  // other tapped a different one. A finger that has swiped links nothing.
  if (touchcount == 2 && hit && !tapnswipe_swiped) {
    if (tap_object) link(tap_object, hit, p.world);
    tapnswipe_touch.clear();
    return;
  }
  if (!tapnswipe_touch.set) return;
  if (tapnswipe_swiped) {
    if (tap_object && tap_object->kind() != ObjectKind::Line) {
      tap_object->imgviewtransformupdate();
      tap_object->shapetransformupdate(stage_->physic_transform_ratio);
    }
  } else {
    fingertap(p);
  }
  tapnswipe_touch.clear();
}

// A tap by another finger while an object is held. With two fingers down it steps a ball or a
// source to the next basic shape; with three it aims a source. Lines and the remaining kinds are
// left as they are.
void MTouches::fingertap(const Points& p) {
  ObjectPtr o = tap_object;
  if (!o) return;
  if (touchcount == 2 && o->kind() != ObjectKind::Line) {
    if (o->kind() == ObjectKind::Source) {
      book_->touchesundo_finalize();
      const int n = MObject::getnextbasicshape(kinds_->source_shapetype(*o));
      kinds_->source_setshapetype(*o, n);
      stage_->physic_source_shape_type = n;
      o->imgsize = 0;
      o->imgupdate();
      post(StageNotifications::kStagetoolsShapesUpdate);
      post(StageNotifications::kStagetoolsBasicshapeUpdate, o);
      save();
    } else if (o->isball()) {
      book_->touchesundo_finalize();
      const int n = MObject::getnextbasicshape(o->shape_type);
      o->shapeshapetypeupdate(n);
      // The tool takes over the new shape as well, so the next tap on the empty stage places the
      // same one.
      stage_->physic_shape_type = n;
      o->imgsize = 0;
      o->imgupdate();
      book_->addobjectevent(8, o->object2dict());
      post(StageNotifications::kStagetoolsShapesUpdate);
      post(StageNotifications::kStagetoolsBasicshapeUpdate, o);
      save();
    }
  } else if (touchcount == 3 && o->kind() == ObjectKind::Source) {
    book_->touchesundo_finalize();
    const cpVect A = pointsOf(tap_touch).screen, E = p.screen;
    // The direction runs from the lifted finger to the holding one, with y turned upward; the two
    // 768 cancel out. Holding at (500, 300) and lifting at (400, 400) gives atan2(100, 100), 45
    // degrees. The strength is their distance as a share of the screen width, 141.4 / 1024 = 0.138
    // on a 1024 point wide screen.
    const float angle = static_cast<float>(std::atan2((768 - A.y) - (768 - E.y), A.x - E.x));
    const double width = MStage::shell().realscreensize().width;
    const float ratio = width > 0 ? static_cast<float>(cpvdist(A, E) / width) : 0.0f;
    kinds_->source_setimpulse(*o, angle, ratio);
    post(StageNotifications::kStagetoolsShaperepeateradvancedUpdate, o);
    save();
    report(10);
  }
}

// Joins the held object to the tapped one. LFOs are tested before switchers, so an LFO with a
// switcher is an LFO attachment; what is left becomes a rope. Who is LFO or switcher depends on
// the kinds, not on which object is held.
void MTouches::link(const ObjectPtr& held, const ObjectPtr& other, cpVect otherWorld) {
  const ObjectKind h = held->kind(), x = other->kind();
  if (h == ObjectKind::Lfo || x == ObjectKind::Lfo) {
    if ((h == ObjectKind::Lfo && x == ObjectKind::Lfo) || h == ObjectKind::Line || x == ObjectKind::Line)
      return;
    book_->touchesundo_finalize();
    const ObjectPtr& lfo = h == ObjectKind::Lfo ? held : other;
    const ObjectPtr& target = h == ObjectKind::Lfo ? other : held;
    kinds_->lfo_attach(*lfo, target);
    if (stage_->paused) lfo->updatelayer();
    save();
    return;
  }
  if (h == ObjectKind::Switcher || x == ObjectKind::Switcher) {
    if (h == ObjectKind::Switcher && x == ObjectKind::Switcher) return;
    book_->touchesundo_finalize();
    const ObjectPtr& sw = h == ObjectKind::Switcher ? held : other;
    kinds_->switcher_attach(*sw, h == ObjectKind::Switcher ? other : held);
    save();
    return;
  }
  bool finalized = false;
  // This works for the held object only: holding a static line and tapping a static object ends at
  // the test below, as two static ends get no rope.
  if (h != ObjectKind::Planet && h != ObjectKind::Line && held->type == 1 && other->type == 1 &&
      x == ObjectKind::Line) {
    // A static object tied to a static line is freed to hang from it.
    book_->touchesundo_finalize();
    finalized = true;
    held->typeupdate(0);
    held->imgsize = 0;
    held->imgupdate();
    post(StageNotifications::kStagetoolsBasicshapeUpdate, held);
    save();
  }
  if (held->type == 1 && other->type == 1) return;
  // The undo step may already have been closed when the held object was freed, and it must be
  // closed once only.
  if (!finalized) book_->touchesundo_finalize();
  if (!held->body || !other->body || stage_->jointsfull()) return;
  // The anchors are the points under the two fingers, stored in each body's own frame so that they
  // turn with the body. tap_localpoint is the held finger's last world position, kept up to date
  // by drag().
  const cpVect a1 = localAnchor(held->body, toPhysics(tap_localpoint));
  const cpVect a2 = localAnchor(other->body, toPhysics(otherWorld));
  const bool wheels = h == ObjectKind::Wheel && x == ObjectKind::Wheel;
  auto rope = MJoint::make(stage_, wheels ? 1 : 0, held->body, other->body, a1, a2);
  if (!rope) return;
  if (!wheels) report(9);
  stage_->jointsadd(rope);
  tarvo::Value d = rope->joint2dict();
  if (!d.isDictionary()) d = tarvo::Value::dictionary();
  // The two ids tell which objects the recorded rope connects, in the same order as the bodies
  // given to make().
  d.set("objectIDA", tarvo::Value(static_cast<int64_t>(held->ID)));
  d.set("objectIDB", tarvo::Value(static_cast<int64_t>(other->ID)));
  book_->addobjectevent(6, d);
  save();
}

void MTouches::touches_tapnswipe_longtap() {
  longtaptimer_ = 0;
  if (!tapnswipe_touch.set) return;
  // Switches the held object between static (type 1) and movable. It takes three fingers at the
  // moment the timer fires; with fewer, only the second finger is forgotten. Planets keep their
  // type.
  if (touchcount == 3 && tap_object) {
    ObjectPtr o = tap_object;
    if (o->kind() == ObjectKind::Line) {
      auto* line = dynamic_cast<MObjectLine*>(o.get());
      if (line) {
        book_->touchesundo_finalize();
        const int newtype = line->type != 1 ? 1 : 0;
        auto flipped = MObjectLine::make(stage_, line->from, line->to, newtype, true);
        // The old line goes first, so that a full stage has room for the new one.
        o->mouse_end();
        stage_->removeobject(o);
        stage_->objectsadd(flipped);
        tap_object = flipped;
        // The new line takes the old one's place in the hand, so the mouse_end in release() finds
        // it held.
        if (flipped) flipped->mouse_start(pointsOf(tap_touch).world);
        save();
      }
    } else if (o->kind() != ObjectKind::Planet) {
      book_->touchesundo_finalize();
      if (o->type != 1) {
        // An object that becomes static loses its ropes, and they go before its type changes.
        // Freeing an object removes none.
        stage_->removejointsforobject(*o);
        o->typeupdate(1);
      } else {
        o->typeupdate(0);
      }
      o->imgsize = 0;
      o->imgupdate();
      book_->addobjectevent(9, o->object2dict());
      post(StageNotifications::kStagetoolsBasicshapeUpdate, o);
      save();
    }
  }
  // With the finger forgotten, its lift among three touches is not taken for a tap or for the end
  // of a swipe as well. Static shapes may have changed, and Chipmunk finds that out only through a
  // reindex.
  tapnswipe_touch.clear();
  if (!cpSpaceIsLocked(stage_->space())) cpSpaceReindexStatic(stage_->space());
}

// ---------------------------------------------------------------------------
// Zoom, pan and speed

cpVect MTouches::touches_smooth_move(cpVect p) {
  // Each call goes a quarter of the way to the target: from 100 toward 200 it gives 125, then
  // 143.75. pinch_move seeds the last point before the first use, so no value from an earlier
  // pinch leaks in.
  tap_zoom_movesmoothlastpoint = cpv(0.25 * p.x + 0.75 * tap_zoom_movesmoothlastpoint.x,
                                     0.25 * p.y + 0.75 * tap_zoom_movesmoothlastpoint.y);
  return tap_zoom_movesmoothlastpoint;
}

float MTouches::touches_smooth_zoom(float z) {
  tap_zoom_zoomsmoothlastvalue = static_cast<float>(static_cast<double>(0.25f * z) +
                                                    0.75 * static_cast<double>(tap_zoom_zoomsmoothlastvalue));
  return tap_zoom_zoomsmoothlastvalue;
}

// Sets the view centre so that the world point anchor_ appears at viewposition_. With anchor (612,
// 384), position (300, 200) and zoom 0.5 the centre is (300 - 100 * 0.5, 200) = (250, 200). For an
// anchor of (512, 384) it is viewposition_ itself.
void MTouches::applycamera() {
  const double z = stage_->zoom_ratio;
  stage_->physic_view_center =
      cpv(viewposition_.x - (anchor_.x - 512) * z, viewposition_.y - (anchor_.y - 384) * z);
}

void MTouches::pinch_start() {
  // Both fingers are needed; without them nothing starts.
  if (!tap_touch.set || !tap_zoomtouch.set) return;
  // A slide back from the limits may still be running; it is ended before the view centre is read,
  // so that the pinch starts from a settled camera.
  slide_.finish();
  const cpVect A = pointsOf(tap_touch).pinch, B = pointsOf(tap_zoomtouch).pinch;
  tap_zoominitdistance = distance(A, B);
  tap_zoominitratio = stage_->zoom_ratio;
  // The anchor is moved to the fingers with the first move only, so two fingers that come down and
  // lift without moving leave the camera alone.
  tap_zoomupdateanchor = true;
  anchor_ = cpv(512, 384);
  viewposition_ = stage_->physic_view_center;
  mode = kZoom;
}

void MTouches::pinch_move() {
  const cpVect A = pointsOf(tap_touch).pinch, B = pointsOf(tap_zoomtouch).pinch;
  const double dx = A.x - B.x, dy = A.y - B.y;
  const cpVect M = cpv(A.x - static_cast<float>(0.5 * dx), A.y - static_cast<float>(0.5 * dy));
  if (tap_zoomupdateanchor) {
    const cpVect P = pointsOf(tap_touch).world, Q = pointsOf(tap_zoomtouch).world;
    const cpVect Wm =
        cpv(P.x - static_cast<float>(0.5 * (P.x - Q.x)), P.y - static_cast<float>(0.5 * (P.y - Q.y)));
    // The picture stays put but now scales about the fingers.
    anchor_ = Wm;
    viewposition_ = M;
    tap_zoom_movesmoothlastpoint = M;
    tap_zoom_zoomsmoothlastvalue = stage_->zoom_ratio;
  }
  const float d = distance(A, B) - tap_zoominitdistance;
  // Maps zoom 0.035 to 0 and zoom 1 to 1, which makes the change fade out toward either end. At
  // zoom 0.5 z is 0.482: closing the fingers by 100 points aims at -100 * 0.482 / 150 = -0.321,
  // opening them by 100 at 100 * 0.518 / 1000 = +0.052, both added to the zoom at the start of the
  // pinch.
  const float z = (stage_->zoom_ratio - 0.035f) / 0.965f;
  const float change = d < 0 ? d * z / 150.0f : d * (1 - z) / 1000.0f;
  stage_->zoom_ratio = touches_smooth_zoom(tap_zoominitratio + change);
  tap_zoomupdateanchor = false;
  stage_->zoomupdate();
  applycamera();
  stage_->updategrid();
  // When an object serves as the camera, the pinch zooms but does not pan. On the first move
  // viewposition_ has just been set to M, so the pan starts with the second.
  if (stage_->cameraobjectisnil() && (viewposition_.x != M.x || viewposition_.y != M.y)) {
    viewposition_ = touches_smooth_move(M);
    applycamera();
  }
  camera_refresh();
}

void MTouches::camera_refresh() {
  // On a paused stage the layers are brought up to date here: wheels are left out, the layer
  // itself is redone only if the zoom differs from the last one, and ropes outside the space are
  // skipped. The loop over the objects below runs in both cases.
  if (stage_->paused) {
    static const cpCollisionType wheel = StageCollisionTypes::typeFor(ObjectKind::Wheel);
    for (cpShape* s : stage_->physic_get_shapes()) {
      // Shapes without an object (the stage bounds) have no picture.
      auto* o = static_cast<MObject*>(cpShapeGetUserData(s));
      if (!o || cpShapeGetCollisionType(s) == wheel) continue;
      if (stage_->zoom_ratiolast != stage_->zoom_ratio) o->updatelayer();
      o->updaterender();
    }
    for (const auto& j : stage_->joints())
      if (j->joint() && cpSpaceContainsConstraint(stage_->space(), j->joint())) j->updatelayer();
  }
  for (const auto& o : stage_->objects()) o->imgupdate();
  stage_->objectselectionview.updateframe();
  saveview();
}

void MTouches::pinch_end(const tarvo::Touch* t) {
  book_->setTouchesundo_add(false);
  book_->touchesundo_finalize();
  camera_limit();
  // The other finger stays assigned, so that began_idle can resume the pinch when a second finger
  // comes down again.
  if (tap_touch.is(t))
    tap_touch.clear();
  else
    tap_zoomtouch.clear();
  mode = kIdle;
  if (tap_zoominitratio > stage_->zoom_ratio)
    report(6);
  else if (tap_zoominitratio < stage_->zoom_ratio)
    report(7);
  report(5);
  saveview();
}

void MTouches::camera_limit() {
  // Back to a centred anchor; nothing moves on screen.
  const cpVect V = stage_->physic_view_center;
  anchor_ = cpv(512, 384);
  viewposition_ = V;
  const tarvo::Size screen = MStage::shell().screensize();
  const double W = screen.width, H = screen.height;
  const float zoom = stage_->zoom_ratio;
  // At zoom 0.5 the limit is 10000 across and, on a 1024 x 768 screen, 7500 down. A centre at x =
  // 10500 goes back to 10000, one at -9500 to 1024 - 10000 = -8976. The comparison with half the
  // screen picks the side that can be too far out.
  const float limX = zoom * 20000.0f;
  const float limY = static_cast<float>(H / W * 20000.0) * zoom;
  cpVect c = V;
  if (V.x > limX && V.x > W / 2)
    c.x = limX;
  else if (V.x < W / 2 && W - V.x > limX)
    c.x = W - limX;
  if (V.y > limY && V.y > H / 2)
    c.y = limY;
  else if (V.y < H / 2 && H - V.y > limY)
    c.y = H - limY;
  if (c.x != V.x || c.y != V.y) {
    stage_->objectselectionview.updatecenter();
    slide_.start(V, c);
  }
}

bool MTouches::mouse_pan_start(tarvo::Point window, bool emptyonly) {
  if (MStage::shell().currentpopup() != 0 || mode != kIdle || mousepan_) return false;
  const Points p = pointsOf(window);
  if ((emptyonly && objectat(p.world)) || !allowed(7)) return false;
  slide_.finish();
  anchor_ = cpv(512, 384);
  viewposition_ = stage_->physic_view_center;
  mousepan_from_ = p.pinch;
  mousepan_view_ = viewposition_;
  mousepan_ = true;
  // The pan borrows the pinch's mode although no finger is assigned, so a touch that begins
  // meanwhile neither grabs an object nor starts a tap.
  mode = kZoom;
  return true;
}

void MTouches::mouse_pan_move(tarvo::Point window) {
  // The car, as the camera, keeps it.
  if (!mousepan_ || mode != kZoom || !stage_->cameraobjectisnil()) return;
  // The whole travel since the start is added to the starting view, not step by step, so no
  // rounding builds up and returning the pointer restores the view.
  viewposition_ = cpvadd(mousepan_view_, cpvsub(pointsOf(window).pinch, mousepan_from_));
  applycamera();
  camera_refresh();
}

void MTouches::mouse_pan_end() {
  if (!mousepan_) return;
  mousepan_ = false;
  if (mode != kZoom) return;  // the handler was reset meanwhile
  camera_limit();
  mode = kIdle;
  report(5);
  saveview();
}

void MTouches::mouse_zoom(tarvo::Point window, double factor) {
  // Written as a negated test so that a factor that is not a number is turned away together with
  // zero and negative ones.
  if (MStage::shell().currentpopup() != 0 || mode != kIdle || !(factor > 0) || !allowed(7)) return;
  const float before = stage_->zoom_ratio;
  // The limits stop a zoom that reaches them; a song saved beyond them only comes back toward them.
  const float scaled = static_cast<float>(before * factor);
  // If the zoom is already above the ceiling, the limit is the present zoom: enlarging gives the
  // same value and returns below, while reducing works as usual. The floor is handled the same way
  // in the other direction.
  const float after = factor > 1 ? std::min(scaled, std::max(before, kZoomCeiling))
                                 : std::max(scaled, std::min(before, kZoomFloor));
  if (after == before) return;
  slide_.finish();
  // Scaled about the world point under the pointer, which stays under it.
  const Points p = pointsOf(window);
  anchor_ = p.world;
  viewposition_ = p.pinch;
  // The zoom may change only after the pointer's world point has been read, as that point is
  // worked out with the old camera. applycamera then needs the new ratio.
  stage_->zoom_ratio = after;
  stage_->zoomupdate();
  applycamera();
  stage_->updategrid();
  camera_refresh();
  camera_limit();
  report(after < before ? 6 : 7);
  report(5);
}

void MTouches::speed_start() {
  // The third finger must follow within kTapWindow of the time the pinch's second finger was
  // noted; a later one leaves the zoom running.
  if (!allowed(8) || static_cast<float>(now() - tap_zoomtime) >= static_cast<float>(kTapWindow)) return;
  book_->touchesundo_prepare();
  book_->touchesundo_doaddundo();
  swipe_init_speedratio = stage_->physic_speed_ratio;
  swipe_previouspoint = tap_globalpoint;
  mode = kSpeed;
}

void MTouches::speed_move(const Points& p) {
  book_->touchesundo_doaddundo();
  // The offset is taken from the first finger's press point and not from the last event: from 0.5,
  // a finger 150 points to the right gives 0.5 + 150 / 600 = 0.75. The result is held between 0.01
  // and 1.
  stage_->physic_speed_ratio =
      swipe_init_speedratio + static_cast<float>(p.screen.x - swipe_previouspoint.x) / 600.0f;
  if (stage_->physic_speed_ratio > 1.0f)
    stage_->physic_speed_ratio = 1.0f;
  else if (stage_->physic_speed_ratio < 0.01f)
    stage_->physic_speed_ratio = 0.01f;
  save();
}

void MTouches::speed_end() {
  book_->touchesundo_finalize();
  tap_touch.clear();
  // 12 stands for a speed lower than at the start; an unchanged speed is reported as 11, like a
  // higher one. The lift of any finger ends the gesture.
  report(swipe_init_speedratio > stage_->physic_speed_ratio ? 12 : 11);
  mode = kIdle;
}

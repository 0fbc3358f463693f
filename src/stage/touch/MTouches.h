// MTouches: the stage's touch handler. Receives the touch sets of the stage
// page (began, moved, ended; a cancelled touch ends) and runs one gesture at a
// time through a small state machine (`mode`):
//   0 idle, 1 pending tap, 2 holding an object, 4 drawing a line,
//   12 pinch zoom and pan, 13 speed swipe, 14 stretching a held line.
// One finger places (a tap, or a hold of 0.15 s), grabs, drags and throws
// objects, erases, and draws lines; a second finger on a held object stretches
// a line, links objects (rope, LFO, switcher), resizes by swiping or changes a
// ball's shape by tapping; a third one changes a source's life count or
// impulse, or after 1 s toggles static and dynamic; two fingers on the stage
// pinch and pan, and a third one at once swipes the simulation speed.
//
// Touches are known by their id and last location, so a touch that ended
// elsewhere is never dereferenced. Points: screen = root view (the window),
// pinch = the view holding the stage, world = the stage's world view (y down).
// Timers (0.15 s tap, 1.0 s long press) and the slide-back run on the main
// run loop's clock; times are read from the stage's clock. Main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Touch.h"
#include "stage/touch/FlickSpeed.h"
#include "stage/touch/StageTouchServices.h"
#include "stage/touch/TouchObjectKinds.h"
#include "stage/touch/TouchesBookkeeping.h"
#include "stage/world/StageCameraSlide.h"

class MJoint;
class MObject;
class MStage;

class MTouches : public StageTouchServices {
 public:
  using ObjectPtr = std::shared_ptr<MObject>;

  // Gesture states.
  enum Mode {
    kIdle = 0,
    kPendingTap = 1,
    kHolding = 2,
    kDrawLine = 4,
    kZoom = 12,
    kSpeed = 13,
    kStretch = 14
  };
  static constexpr double kTapWindow = 0.15;
  static constexpr double kLongPress = 1.0;
  static constexpr double kThrowWindow = 0.1;

  // A finger the handler tracks: its id and where it was last seen (window points).
  struct Finger {
    bool set = false;
    long id = 0;
    tarvo::Point window;
    bool is(const tarvo::Touch* t) const { return set && t && t->id == id; }
    void assign(const tarvo::Touch* t) { set = true, id = t->id, window = t->windowLocation; }
    void clear() { set = false; }
  };

  explicit MTouches(MStage* stage);
  ~MTouches() override;
  MTouches(const MTouches&) = delete;
  MTouches& operator=(const MTouches&) = delete;

  // Not owned; null restores the defaults (the stage's undo manager, song
  // save mark and timeline; the stage's object classes).
  void setBookkeeping(TouchesBookkeeping* b);
  void setObjectKinds(TouchObjectKinds* k);
  TouchObjectKinds& kinds() const { return *kinds_; }

  // StageTouchServices.
  void resettouches() override;
  bool checkiftapobject(const MObject& o) const override { return tap_object.get() == &o; }

  void touches_began(const tarvo::TouchSet& touches);
  void touches_moved(const tarvo::TouchSet& touches);
  void touches_ended(const tarvo::TouchSet& touches);

  // Hit tests at a world point (the factor has no effect).
  cpShape* touches_shape(cpVect world, float radiusfactor = 1);
  MJoint* touches_joint(cpVect world, float radiusfactor = 1);

  void touches_tap();
  ObjectPtr object_create(int type, int shapetype, cpVect center);
  void touches_tapnswipe_longtap();
  cpVect touches_smooth_move(cpVect p);
  float touches_smooth_zoom(float z);

  // The desktop pointer's camera gestures, in window points. A drag pans the
  // stage by the pointer's travel; a zoom step (the wheel, a touchpad's
  // pinch) scales it by `factor` about the pointer, within kZoomFloor and
  // kZoomCeiling. Each is allowed, reported and slid back into reach as a
  // pinch is, and leaves no undo step. A drag asked to begin on empty stage
  // refuses an object under the pointer. Both need the handler idle.
  static constexpr float kZoomFloor = 0.035f, kZoomCeiling = 1.0f;
  bool mouse_pan_start(tarvo::Point window, bool emptyonly);
  void mouse_pan_move(tarvo::Point window);
  void mouse_pan_end();
  bool mouse_panning() const { return mousepan_; }
  void mouse_zoom(tarvo::Point window, double factor);
  // Screen point of the first finger, (0, 0) without one.
  tarvo::Point gettouchpos() const;
  int getMode() const { return mode; }
  void setMode(int m) { mode = m; }

  bool tapScheduled() const { return taptimer_ != 0; }
  bool longtapScheduled() const { return longtaptimer_ != 0; }
  const StageCameraSlide& slide() const { return slide_; }

  // --- fields ---
  int mode = 0;
  int touchcount = 0;
  Finger tap_touch;
  ObjectPtr tap_object;
  double tap_time = 0;
  double tap_movedtime = 0;
  cpVect tap_localpoint = cpvzero;
  cpVect tap_globalpoint = cpvzero;
  cpVect tap_velocity = cpvzero;
  Finger tap_zoomtouch;
  double tap_zoomtime = 0;
  float tap_zoominitratio = 1;
  float tap_zoominitdistance = 0;
  bool tap_zoomupdateanchor = true;
  cpVect tap_zoom_movesmoothlastpoint = cpvzero;
  float tap_zoom_zoomsmoothlastvalue = 1;
  cpVect swipe_previouspoint = cpvzero;
  float swipe_init_speedratio = 1;
  Finger tapnswipe_touch;
  cpVect tapnswipe_globalpoint = cpvzero;
  float tapnswipe_distance = 0;
  bool tapnswipe_swiped = false;
  bool tap_erased = false;  // the eraser stroke under way took an object away
  float swipe_threshold = 25.0f;
  float line_threshold = 1.0f;

 private:
  struct Points {
    cpVect world, screen, pinch;
  };
  Points pointsOf(tarvo::Point window) const;
  Points pointsOf(const Finger& f) const { return pointsOf(f.window); }
  void track(const tarvo::Touch* t);
  double now() const;

  // Bookkeeping.
  void save();
  void saveview();  // only the view moved
  void report(int action);
  bool allowed(int gesture) const;
  void post(const char* name, const ObjectPtr& o = nullptr);
  void postshow(const ObjectPtr& o);
  void selectsourcetrack(const ObjectPtr& o);

  // One-finger gestures.
  void began_idle(const tarvo::Touch* t, const Points& p);
  void began_holding(const tarvo::Touch* t, const Points& p);
  void erase_at(cpVect world);
  void grab(const tarvo::Touch* t, const ObjectPtr& o, const Points& p);
  void pendingtap_start(const tarvo::Touch* t, const Points& p);
  void pendingtap_end(const Points& p);
  void drag(const Points& p);
  void release(const Points& p);
  void afterdrag_paused(MObject& o);
  void setbodyposition(MObject& o, cpVect world);
  void reattachropes(MObject& o);
  ObjectPtr objectat(cpVect world);
  bool onstage(const MObject& o) const;
  cpVect magnetized(cpVect p) const;

  // Lines, ropes, multi-finger edits.
  void line_start(const Points& p);
  void line_rebuild(cpVect from, cpVect to);
  void line_finish();
  void stretch_start(const tarvo::Touch* t);
  void stretch_finish();
  void swipe(const Points& p);
  void otherfinger_end(const Points& p);
  void fingertap(const Points& p);
  void link(const ObjectPtr& held, const ObjectPtr& other, cpVect otherWorld);
  void cancellongtap();
  void canceltap();

  // Zoom, pan, speed.
  void pinch_start();
  void pinch_move();
  void pinch_end(const tarvo::Touch* t);
  void speed_start();
  void speed_move(const Points& p);
  void speed_end();
  void applycamera();
  // After the camera moved: the paused stage's pictures, object images, the
  // selection frame, the save mark.
  void camera_refresh();
  // A camera pushed out of reach slides back (the end of a pinch).
  void camera_limit();

  MStage* stage_;  // not owned; owns this handler
  TouchesBookkeeping stagebook_;
  TouchesBookkeeping* book_;
  TouchObjectKinds* kinds_;
  tarvo::RunLoop::TimerId taptimer_ = 0, longtaptimer_ = 0;
  StageCameraSlide slide_;
  // The world view's anchor (a world point) and the stage-view point it sits
  // at; the camera centre follows from them and the zoom.
  cpVect anchor_ = cpv(512, 384);
  cpVect viewposition_ = cpv(512, 384);
  // The held object's recent moves, for the throw.
  FlickSpeed flick_{kThrowWindow};
  // A pointer drag that pans: where it began and the camera then.
  bool mousepan_ = false;
  cpVect mousepan_from_ = cpvzero, mousepan_view_ = cpvzero;
};

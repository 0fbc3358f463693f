// MStage: world creation, the frame loop, population and planets, selection,
// the scale object, mixer knobs, the collision table and the note path, the grid
// layout and magnetism.
//
// Positions map to note zones and octave bands with k = round(x) + 19456 taken
// as a floor modulo, so positions far left of the world still give indices
// inside 0..1023 and 0..3071.
#include "stage/world/MStage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/recording/OfflineStageClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/render/StageFrameRecorder.h"
#include "stage/song/MSampler.h"
#include "stage/song/MUndoManager.h"
#include "stage/touch/MTouches.h"
#include "stage/world/ChipmunkChatter.h"
#include "stage/world/StageCollisionTypes.h"

extern "C" {  // the hasty-space header has no C++ guard
#include <chipmunk/cpHastySpace.h>
}

namespace {

// Runs a stage from frame to frame: it owns the Chipmunk space, the objects and ropes in it, and
// the grid. A frame observer, or the offline clock during a render, leads to physic_loop_step(),
// which updates the scale, moves self-driven objects, steps the space, applies contacts and then
// redraws. Collision callbacks only record into contacts_, and physic_contacts_apply() turns the
// records into sounds, countdowns and removals once the space may change again. objects_, index_
// and the cached frameobjects_ must agree, so code that changes objects_ also updates index_ and
// bumps the FrameFieldChanges counter.
StageShellServices gDefaultShell;
TutorialServices gDefaultTutorial;
StageTouchServices gDefaultTouches;
// Shared by the stages of the process. They start on the defaults and setters turn nullptr back
// into them, so the accessors can dereference without a test. The recorder alone may be null and
// is tested at each step.
StageShellServices* gShell = &gDefaultShell;
TutorialServices* gTutorial = &gDefaultTutorial;
StageFrameRecorder* gFrameRecorder = nullptr;

// In knob order: volume factor, pitch, length, pan and status, as playsound() and shapecollision()
// read them. A status of 3 silences the family.
constexpr MStage::Knobs kDefaultKnobs = {0.7f, 0.5f, 1.0f, 0.5f, 0.0f};

// C++ % keeps the sign of the dividend, so a negative remainder is lifted by m: -1 with m 1024
// gives 1023.
int64_t floorMod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// World x 0 gives 19456, which is 0 modulo 1024 and 1024 modulo 3072, so x from 0 to 1023 falls in
// the middle one of three octave bands. x = -1 gives 1023 in both. A NaN or infinite x has no
// usable llround result and counts as index 0.
int64_t positionIndex(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int64_t>(std::llround(x + 19456.0));
}

void post(const std::string& name, const std::shared_ptr<MObject>& o = nullptr) {
  tarvo::NotificationCenter::defaultCenter().post(name, o ? tarvo::Value(tarvo::Value::ObjectRef(o)) : tarvo::Value());
}

MObject* objectOf(cpShape* s) { return static_cast<MObject*>(cpShapeGetUserData(s)); }

// Asked on every contact: looked up by name once.
cpCollisionType stageBoundsType() {
  static const cpCollisionType type = StageCollisionTypes::typeFor("stageremovebounds");
  return type;
}

// data is the userData that initcollisionshandlers() puts in the handler. Returning false makes
// Chipmunk drop the contact for this step: no bounce, and no post-solve call either.
cpBool ballPreSolve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
  return static_cast<MStage*>(data)->physic_coll_circles_shapes(arb);
}
cpBool blackholePreSolve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
  return static_cast<MStage*>(data)->physic_blackhole_presolve(arb);
}
// Only recorded here: the stage acts on it once the step has returned.
void ballPostSolve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
  // Post-solve comes in every step two shapes touch; the first-contact test makes a resting object
  // sound and count once, not sixty times a second.
  if (cpArbiterIsFirstContact(arb)) static_cast<MStage*>(data)->contacts().recordfirstcontact(arb);
}
void blackholePostSolve(cpArbiter*, cpSpace*, cpDataPointer) {}

}  // namespace

void MStage::setShellServices(StageShellServices* s) { gShell = s ? s : &gDefaultShell; }
void MStage::setTutorialServices(TutorialServices* s) { gTutorial = s ? s : &gDefaultTutorial; }
StageShellServices& MStage::shell() { return *gShell; }
TutorialServices& MStage::tutorial() { return *gTutorial; }
void MStage::setFrameRecorder(StageFrameRecorder* r) { gFrameRecorder = r; }

MStage::MStage(int mode_) : mode(mode_), objectselectionview(this), touches_(&gDefaultTouches) {
  // One clock for everything: the run loop's, which moves frame by frame, so
  // the steps a late frame catches up on each keep their own instant.
  clock_ = [] { return tarvo::RunLoop::main().now(); };
  objectshadow = objecthighlight = showgrid = (mode != 1);
  currentskin = int(tarvo::UserDefaults::standard().integerForKey(StageSettingsKeys::kCurrentSkin));
  dorasterize = useshapelayer = true;
  // Comes after the defaults above so that it overrides them. showgrid must be settled before the
  // grid lines are made below, since no lines are made later in this constructor.
  if (shell().lightrender()) objectshadow = objecthighlight = showgrid = dorasterize = useshapelayer = false;
  const std::string model = shell().model();
  if (model == "iPad 3" || model == "iPad 2" || model == "iPad Mini") useshapelayer = dorasterize = false;
  if (shell().plateform() == 1) dorasterize = false;
  // now() calls clock_, so the clock has to be set first. Filling with the present time means a
  // note in the first 0.035 s is dropped by the guard in playsound().
  soundscolltime_.fill(now());
  touchhandler_ = std::make_unique<MTouches>(this);
  touches_ = touchhandler_.get();

  tarvo::ChipmunkChatter::install();
  // A hasty space has to be stepped with cpHastySpaceStep and freed with cpHastySpaceFree. It must
  // exist before addbounds() and initcollisionshandlers(), which both use it.
  physic_space_ = cpHastySpaceNew();
  cpSpaceSetGravity(physic_space_, physic_init_gravity);
  cpSpaceSetDamping(physic_space_, 1);
  addbounds();
  initcollisionshandlers();
  attachDisplayLink();

  // The first 200 lines are vertical and the next 200 horizontal. updategrid() relies on this
  // split by index.
  if ((mode == 0 || mode == 2) && showgrid) {
    for (int i = 0; i < 200; ++i) gridlines_.push_back(std::make_unique<MGridLine>(this, 0));
    for (int i = 0; i < 200; ++i) {
      gridlines_.push_back(std::make_unique<MGridLine>(this, 1));
      gridlines_.back()->setalpha(0.05f);
    }
  }
  objectselectionview.hidden = tutorial().active();
  objectselectionview.updateimage();
  mixerinit();
  undomanager_ = std::make_unique<MUndoManager>(this);
  sampler_ = std::make_unique<MSampler>(this);

  // Two like layers, each covering the world: one shows the picture, the other holds the former
  // picture while updatebackground() fades it out.
  for (auto* l : {&bgimgview_, &bgfadeimgview_}) {
    *l = tarvo::Layer::create();
    (*l)->setBounds(tarvo::Rect(0, 0, kWorldWidth, kWorldHeight));
    (*l)->setPosition(tarvo::Point(kWorldWidth / 2, kWorldHeight / 2));
  }
  tarvo::Animator::shared().performWithoutAnimation([this] { bgfadeimgview_->setOpacity(0); });
}

// The order matters. touches_ leaves the handler before the handler is freed, so a question asked
// during the rest of the teardown still finds an object. Objects and the frame observer go while
// the space exists. Freeing a space does not free its shapes, so the boundary segments are taken
// out and freed by hand first.
MStage::~MStage() {
  touches_ = &gDefaultTouches;
  touchhandler_.reset();
  releaseprepare();
  selection_object_.reset();
  camera_object_.reset();
  for (cpShape* s : bounds_) {
    if (cpSpaceContainsShape(physic_space_, s)) cpSpaceRemoveShape(physic_space_, s);
    cpShapeFree(s);
  }
  cpHastySpaceFree(physic_space_);
  physic_space_ = nullptr;
}

// May run more than once: the observer id and the clock flag are cleared as they are let go, so a
// second call, such as the destructor's, does not release them twice.
void MStage::releaseprepare() {
  bgimgview_->setContents(nullptr);
  removeallobjects();
  if (displaylink_) {
    tarvo::RunLoop::main().removeFrameObserver(displaylink_);
    displaylink_ = 0;
  }
  if (renderedsteps_) {
    OfflineStageClock::shared().leave(this);
    renderedsteps_ = false;
  }
}

void MStage::addbounds() {
  cpBody* sb = cpSpaceGetStaticBody(physic_space_);
  // The box runs from (-21024, -15768) to (23072, 17304), centred on (1024, 768).
  const double x0 = -21024, y0 = -15768, x1 = x0 + 44096, y1 = y0 + 33072;
  const cpVect c[4] = {cpv(x0, y0), cpv(x1, y0), cpv(x1, y1), cpv(x0, y1)};
  for (int i = 0; i < 4; ++i) {
    // Joins each corner to the next; at i = 3 the modulo leads back to corner 0 and closes the
    // box. The segments have no user data, which is how callbacks see a null object for them.
    cpShape* s = cpSegmentShapeNew(sb, c[i], c[(i + 1) % 4], 10);
    cpShapeSetElasticity(s, 1);
    cpShapeSetFriction(s, 0);
    cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, MObject::kLayerNormal, MObject::kLayerNormal));
    cpShapeSetCollisionType(s, StageCollisionTypes::typeFor("stageremovebounds"));
    cpSpaceAddShape(physic_space_, s);
    bounds_.push_back(s);
  }
}

// ---------------------------------------------------------------------------
// Loop and transport

void MStage::attachDisplayLink() {
  // An id of 0 means no observer, so a repeated call does not attach a second one and double the
  // speed.
  if (mode == 2 || displaylink_) return;
  // Physics steps while the stage plays; a paused stage lets the frames rest.
  displaylink_ =
      tarvo::RunLoop::main().addFrameObserver([this](double) { physic_loop_update(); }, [this] { return !paused; });
  // The home page's stage plays no sound: a render leaves it to the display.
  if (mode == 0) {
    OfflineStageClock::shared().join(this);
    renderedsteps_ = true;
  }
}

// Takes a step whatever paused says, unlike physic_loop_update().
void MStage::renderedStep() {
  physic_loop_step();
}

void MStage::renderEnded() {
  // The rendered time ran ahead of the loop's: the guard starts afresh.
  soundscolltime_.fill(now());
}

// During a render the steps run faster or slower than real time, so the retrigger guard must
// measure rendered time. Otherwise notes well apart in the recording could look too close
// together.
double MStage::now() const {
  const OfflineStageClock& rendered = OfflineStageClock::shared();
  return renderedsteps_ && rendered.driving() ? rendered.now() : clock_();
}

void MStage::physic_loop_update() {
  // While the offline clock drives, display frames must not step too, or the world would move
  // twice.
  if (!paused && !(renderedsteps_ && OfflineStageClock::shared().driving())) physic_loop_step();
}

namespace {

// Whether the frame loops could have anything to do for the object: a superset
// of what they check, so skipping the others changes nothing.
bool needsframework(const MObject& o) {
  // A drawn still object (type 1, rendered, no reindex due) is left out unless it follows a path,
  // spins or is one of the three kinds named. A kind that gains work in either frame loop has to
  // be added here, or it will stand still once drawn.
  const ObjectKind k = o.kind();
  return !(o.type == 1 && o.rendered && !o.reindexshapeneeded) || o.autopath_state != 0 || o.angvel > 0 ||
         k == ObjectKind::Car || k == ObjectKind::Switcher || k == ObjectKind::Lfo;
}

// Runs `work` for each listed object index; once a call changes the objects or
// what decides the list, the rest of the pass looks at every object as it is now.
template <class Work>
void passframeobjects(const std::vector<size_t>& listed, uint64_t listedat,
                      const std::vector<MStage::ObjectPtr>& objects, const Work& work) {
  // Starting at the end makes the second loop do nothing unless the list goes stale. With 8
  // objects and {2, 5} listed, a change during work(2) sets from to 3, and objects 3 to 7 are then
  // visited, listed or not. The size is read afresh each turn because work can add or remove
  // objects.
  size_t from = objects.size();
  for (size_t i : listed) {
    work(i);
    if (listedat != tarvo::FrameFieldChanges::count()) {
      from = i + 1;
      break;
    }
  }
  for (size_t i = from; i < objects.size(); ++i) work(i);
}

}  // namespace

void MStage::refreshframeobjects() {
  // The list holds indexes into objects_, so it is worthless after an insertion or removal. The
  // counter tells of such changes and spares the rebuild in quiet frames.
  if (frameobjectsat_ == tarvo::FrameFieldChanges::count()) return;
  frameobjects_.clear();
  for (size_t i = 0; i < objects_.size(); ++i)
    if (needsframework(*objects_[i])) frameobjects_.push_back(i);
  frameobjectsat_ = tarvo::FrameFieldChanges::count();
}

// The scale comes first so that notes of this step use the scale under the scale object's present
// position. Contacts wait until the step returns, because Chipmunk locks the space during it and
// shapes cannot be removed then. Drawing comes last and shows the positions after the removals.
void MStage::physic_loop_step() {
  scale_update();
  auto stepobject = [this](size_t i) {
    MObject* o = objects_[i].get();
    if (o->kind() == ObjectKind::Lfo) {
      const ObjectPtr lfo = objects_[i];  // held while it steps
      lfo->step();
      if (mode == 0 && lfo->autopath_state != 0) lfo->autopath_step();
    } else if (mode == 0 && o->autopath_state != 0) {
      o->autopath_step();
    }
  };
  refreshframeobjects();
  passframeobjects(frameobjects_, frameobjectsat_, objects_, stepobject);
  for (const auto& j : joints_) j->parkifunsolvable(physic_space_);
  // At the reset ratio of 0.8 this is about 0.0133 s. A zero, negative or non-finite ratio skips
  // the physics, while the rest of the step still runs.
  const double dt = physic_speed_ratio * (1.0 / 60.0);
  if (dt > 0 && std::isfinite(dt)) cpHastySpaceStep(physic_space_, dt);
  physic_contacts_apply();
  physic_loop_updaterender();
  objectselectionview.updatecenter();
  if (gFrameRecorder) gFrameRecorder->recording_addframe();
}

void MStage::physic_loop_updaterender() {
  const bool zoomchanged = zoom_ratiolast != zoom_ratio;
  auto renderobject = [this, zoomchanged](size_t i) {
    MObject& o = *objects_[i];
    // Set again after each step because contacts change a body's spin; this way the next step
    // starts at the full angvel.
    if (o.angvel > 0 && ObjectKindTable::of(o.kind()).spins && o.body)
      cpBodySetAngularVelocity(o.body, o.angvel);
    if (zoomchanged) o.updatelayer();
    // A drawn still object has nothing to update (a car redraws every frame).
    const bool drawnstill = o.type == 1 && o.rendered && !o.reindexshapeneeded && o.kind() != ObjectKind::Car;
    if (!drawnstill) o.updaterender();
    if (o.kind() == ObjectKind::Switcher) o.updatelayer();
  };
  if (zoomchanged) {
    // A zoom change relayers every object.
    for (size_t i = 0; i < objects_.size(); ++i) renderobject(i);
  } else {
    refreshframeobjects();
    passframeobjects(frameobjects_, frameobjectsat_, objects_, renderobject);
  }
  // Remembered after the objects are done. Without it each later frame would count as a zoom
  // change and relayer the whole stage.
  zoom_ratiolast = zoom_ratio;
  for (const auto& j : joints_) j->updatelayer();
}

// The engine's playPause() serves both play() and pause(), so the early return matters: a second
// play() would otherwise reach the engine as another switch.
void MStage::play() {
  if (!paused) return;
  paused = false;
  if (mode == 0) {
    AudioEngine::instance().playPause();
    post(EngineNotifications::kStagetoolsPlaypauseUpdate);
    for (const auto& o : objects_)
      if (o->kind() == ObjectKind::BlackHole) o->resumeanimation();
  }
}

void MStage::pause() {
  if (paused) return;
  paused = true;
  if (mode == 0) {
    AudioEngine::instance().playPause();
    post(EngineNotifications::kStagetoolsPlaypauseUpdate);
    for (const auto& o : objects_)
      if (o->kind() == ObjectKind::BlackHole) o->pauseanimation();
  }
}

void MStage::playFromMidi() {
  if (!paused) return;
  paused = false;
  if (mode == 0) {
    AudioEngine::instance().playFromMidi();
    post(EngineNotifications::kStagetoolsPlaypauseUpdate);
  }
}

void MStage::pauseFromMidi() {
  if (paused) return;
  paused = true;
  if (mode == 0) {
    AudioEngine::instance().stopFromMidi();
    post(EngineNotifications::kStagetoolsPlaypauseUpdate);
  }
}

void MStage::updatebackground() {
  if (mode == 1) return;
  backgroundupdated_ = true;
  tarvo::Animator& animator = tarvo::Animator::shared();
  if (currentskin != 0) {
    bgimgview_->setContents(nullptr);
    animator.performWithoutAnimation([this] { bgimgview_->setBackgroundColor(tarvo::Color::black()); });
    return;
  }
  // The old picture moves to the fade layer at full opacity before the new one is set beneath it,
  // so nothing jumps when the fade starts.
  bgfadeimgview_->setContents(bgimgview_->contents());
  animator.performWithoutAnimation([this] { bgfadeimgview_->setOpacity(1); });
  MKitManager& km = MKitManager::instance();
  // A negative backgroundset follows the kit set in use, which is put back to 0 if it lies past
  // the last set. With no sets at all, index 0 fails the range test below, the name stays empty
  // and the picture is cleared.
  int index = backgroundset;
  if (index < 0) {
    if (km.setkitindex() >= km.getsetscount()) km.setSetkitindex(0);
    index = km.setkitindex();
  } else if (index >= km.getsetscount()) {
    index = 0;  // as the set in use goes back to the first
  }
  std::string name;
  if (index >= 0 && index < km.getsetscount()) name = km.kitssets()[index].stringFor("bgfilename");
  bgimgview_->setContents(name.empty() ? nullptr : shell().getbackgroundimg(name + ".jpg"));
  // A fade replaced by a newer one completes unfinished: the newer fade's picture stays.
  std::weak_ptr<tarvo::Layer> fade = bgfadeimgview_;
  animator.animate(
      tarvo::AnimationOptions{0.25, 0.2, tarvo::AnimationCurve::EaseOut, "backgroundFadeBlock"},
      [this] { bgfadeimgview_->setOpacity(0); },
      [fade](bool finished) {
        // Held weakly, so a completion that comes after the layer has gone does nothing.
        if (auto l = fade.lock(); l && finished) l->setContents(nullptr);
      });
}

void MStage::physic_elasticity_update() {
  for (const auto& o : objects_) o->elasticityupdate();
}

void MStage::physic_friction_update() {
  for (const auto& o : objects_) o->frictionupdate();
}

void MStage::updateskin() {
  for (const auto& o : objects_) o->skinupdate();
  for (const auto& j : joints_) j->updatecolor();
  updatebackground();
  objectselectionview.updateimage();
}

void MStage::physic_gravity_update() {
  // While a planet exists the uniform pull is off. The flag must be right before this is called,
  // as in removeobject(). A non-finite result leaves the space with its former gravity.
  const cpVect g = physic_planetexists ? cpvzero
                                       : cpv(physic_init_gravity.x * physic_gravity_ratio,
                                             physic_init_gravity.y * physic_gravity_ratio);
  if (std::isfinite(g.x) && std::isfinite(g.y)) cpSpaceSetGravity(physic_space_, g);
}

// Sets the values without applying them all: it does not call physic_gravity_update(),
// physic_elasticity_update() or physic_friction_update(), which carry such ratios to the space and
// the objects.
void MStage::resetvalues() {
  physic_speed_ratio = 0.8f;
  physic_gravity_ratio = 1.6f;
  physic_planet_gravity_ratio = 5.0f;
  physic_transform_ratio = 2.5f;
  gridsethidden(false);
  magnetism = false;
  physic_elasticity_ratio = 1.0f;
  physic_friction_ratio = 0;
  physic_shape_type = 0;
  physic_source_shape_type = 0;
  physic_sourcecollcountbeforedie = 4.0f;
  physic_lfo_type = 0;
  physic_view_center = cpv(512, 384);
  physic_view_anchorpoint = cpv(0.5, 0.5);
  zoom_ratio = 0.25f;
  eraser = false;
  mixersettings_reset();
  scaletimescale = 0.25f;
  locked = false;
}

void MStage::left() { post(StageNotifications::kCarLeft); }
void MStage::right() { post(StageNotifications::kCarRight); }
void MStage::jump() { timeline_.seek(0); }

// ---------------------------------------------------------------------------
// Population

MStage::ObjectPtr MStage::findobject(const MObject* o) const {
  return index_.find(o);
}

// Returns false for null or a full stage. The ball limit is enforced after the insertion: over it,
// the earliest added object with a collision countdown goes, and if that does not bring the count
// down, the earliest ball. The new object and those held by a finger are spared, so the count can
// stay over the limit.
bool MStage::objectsadd(const ObjectPtr& o) {
  if (!o || objectsfull()) return false;
  objects_.push_back(o);
  tarvo::FrameFieldChanges::bump();
  index_.added(o);
  const int limit = shell().shapecountmax();
  if (index_.ballcount() > limit) {
    for (const auto& x : objects_) {
      if (x != o && x->collcountbeforedie >= 0 && !heldbyfinger(*x)) {
        // A copy, because x refers into objects_ and removeobject() erases that very element. The
        // loop breaks right after, as its iterator is no longer valid.
        const ObjectPtr victim = x;
        removeobject(victim);
        break;
      }
    }
  }
  if (index_.ballcount() > limit) {
    for (const auto& x : objects_) {
      if (x != o && x->isball() && !heldbyfinger(*x)) {
        const ObjectPtr victim = x;
        removeobject(victim);
        break;
      }
    }
  }
  return true;
}

void MStage::removeobject(MObject* o) {
  // An object already gone is left alone.
  if (ObjectPtr p = findobject(o)) removeobject(p);
}

void MStage::removeobject(const ObjectPtr& o) {
  if (!o) return;
  post(StageNotifications::kStagetoolsShapeRemoved, o);
  if (camera_object_ == o) camera_object_.reset();
  if (selection_object_ == o) selection_object_.reset();
  // Ropes go while the body is still there to find them by, and before the object leaves the
  // space.
  removejointsforobject(*o);
  if (o->kind() == ObjectKind::Planet) physic_planets_remove(o.get());
  post(StageNotifications::kLfoDetachObject, o);
  post(StageNotifications::kSwitcherDetachObject, o);
  auto it = std::find(objects_.begin(), objects_.end(), o);
  // An object that is not in the list still gets the notices and loses its ropes, but it is not
  // counted out of the index or taken from the space a second time.
  const bool wasOnStage = it != objects_.end();
  if (wasOnStage) {
    objects_.erase(it);
    tarvo::FrameFieldChanges::bump();
    index_.removed(*o, objects_);
  }
  // No invisible ghost keeps colliding while someone else still holds the object.
  if (wasOnStage) o->leavespace();
  // With the last planet gone the flag falls first, since physic_gravity_update() reads it to
  // bring the uniform gravity back.
  if (o->kind() == ObjectKind::Planet) {
    if (physic_planets_.empty()) physic_planetexists = false;
    physic_planet_updateobjects();
    physic_gravity_update();
  }
  objectselectionview.updatedisplay();
}

void MStage::removeallobjects() {
  // The list is emptied before anything is told, so code reached from the notices finds an empty
  // stage. old keeps the objects alive until the end.
  const std::vector<ObjectPtr> old = std::move(objects_);
  objects_.clear();
  tarvo::FrameFieldChanges::bump();
  index_.clear();
  physic_planets_.clear();
  // Runs over a copy, so a rope that takes itself out of joints_ during remove() cannot upset the
  // loop.
  for (auto& j : std::vector<std::shared_ptr<MJoint>>(joints_)) j->remove();
  joints_.clear();
  for (const auto& o : old) {
    post(StageNotifications::kLfoDetachObject, o);
    // Switchers let go too, so that two linked to each other do not keep each other alive.
    post(StageNotifications::kSwitcherDetachObject, o);
    o->leavespace();
  }
  selection_object_.reset();
  camera_object_.reset();
  physic_planetexists = false;
  physic_gravity_update();
  post(StageNotifications::kStepsviewHide);
  objectselectionview.updatedisplay();
}

void MStage::removejointsforobject(MObject& o) {
  // From the rope list, not the body's constraint list: a rope waiting outside
  // the space (held object, two static ends) is not on the body's list.
  for (MJoint* j : jointsofbody(o.body)) {
    j->remove();
    // Drops the stage's hold on the rope, so j must not be used after this.
    jointremoved(j);
  }
}

std::vector<MJoint*> MStage::jointsofbody(cpBody* body) const {
  std::vector<MJoint*> found;
  if (!body) return found;
  for (const auto& j : joints_) {
    // A rope may have no constraint, and the body may be at either end.
    cpConstraint* c = j->joint();
    if (c && (cpConstraintGetBodyA(c) == body || cpConstraintGetBodyB(c) == body)) found.push_back(j.get());
  }
  return found;
}

bool MStage::jointsadd(const std::shared_ptr<MJoint>& j) {
  if (!j || jointsfull()) return false;
  joints_.push_back(j);
  return true;
}

void MStage::jointremoved(MJoint* j) {
  joints_.erase(std::remove_if(joints_.begin(), joints_.end(), [j](const auto& p) { return p.get() == j; }),
                joints_.end());
}

MStage::ObjectPtr MStage::getobjectwithID(int id) const {
  for (const auto& o : objects_)
    if (o->ID == id) return o;
  return nullptr;
}

MStage::ObjectPtr MStage::getfxobject(int effectindex) const {
  for (const auto& o : objects_) {
    if (o->kind() != ObjectKind::FxPad) continue;
    auto* pad = dynamic_cast<MObjectFx*>(o.get());
    if (pad && pad->effectindex() == effectindex) return o;
  }
  return nullptr;
}

int MStage::getnewsourcetrackindex() const {
  int highest = -1;
  for (const auto& o : objects_)
    if (auto* src = dynamic_cast<const MObjectSource*>(o.get())) highest = std::max(highest, src->trackindex());
  // One above the highest in use, so gaps are not filled: tracks 0 and 4 give 5. No source gives
  // 0, and past 39 the answer stays 39.
  return std::clamp(highest + 1, 0, 39);
}

MStage::ObjectPtr MStage::getscaleobject() const {
  return index_.scaleobject();
}

void MStage::objectkindchanged(const MObject& o, ObjectKind was) {
  index_.kindchanged(o, was, objects_);
}

void MStage::physic_reindexstatic() {
  // Inside a StaticBatch the request is just noted, so moving many still objects costs one
  // reindex. Chipmunk does not allow a reindex while the space is locked, so it is skipped then.
  if (staticbatches_ > 0)
    staticreindexneeded_ = true;
  else if (!cpSpaceIsLocked(physic_space_))
    cpSpaceReindexStatic(physic_space_);
}

MStage::StaticBatch::StaticBatch(MStage& stage) : stage_(stage) {
  ++stage_.staticbatches_;
}

MStage::StaticBatch::~StaticBatch() {
  // Batches nest, and the outermost one does the work. The count falls before the call below,
  // which would otherwise only note the request again.
  if (--stage_.staticbatches_ > 0 || !stage_.staticreindexneeded_) return;
  stage_.staticreindexneeded_ = false;
  stage_.physic_reindexstatic();
}

std::vector<cpShape*> MStage::physic_get_shapes() const {
  std::vector<cpShape*> out;
  // Chipmunk locks the space during this walk; collecting the shapes first lets the caller change
  // the space while going through them.
  cpSpaceEachShape(
      physic_space_,
      [](cpShape* s, void* data) {
        // A cross answers once, by its first bar.
        if (auto* c = dynamic_cast<MObjectCross*>(static_cast<MObject*>(cpShapeGetUserData(s))); c && c->getshape2() == s)
          return;
        // A boundary segment has no object, so the cast above gives null and the segment is listed
        // too.
        static_cast<std::vector<cpShape*>*>(data)->push_back(s);
      },
      &out);
  return out;
}

void MStage::physic_planets_add(const ObjectPtr& p) {
  if (!p) return;
  physic_planetexists = true;
  physic_planets_.push_back(p);
}

void MStage::physic_planets_remove(MObject* p) {
  physic_planets_.erase(
      std::remove_if(physic_planets_.begin(), physic_planets_.end(), [p](const auto& x) { return x.get() == p; }),
      physic_planets_.end());
}

void MStage::physic_planet_updateobjects() {
  for (const auto& o : objects_)
    if (o->type == 0) o->velocityfuncupdate();
}

// ---------------------------------------------------------------------------
// Selection, camera, scale object

void MStage::setselectionobject(const ObjectPtr& o) {
  selection_object_ = o;
  objectselectiontime = now();
  // The number of grid columns depends on the selected object, see updategrid().
  updategrid();
}

cpVect MStage::worldToStageView(cpVect w) const {
  // World point (512, 384) lands on the view centre. With the centre at x 512 and zoom 0.25, world
  // x 912 gives 512 + 400 * 0.25 = 612.
  return cpv(physic_view_center.x + (w.x - 512) * zoom_ratio, physic_view_center.y + (w.y - 384) * zoom_ratio);
}

cpVect MStage::stageViewToWorld(cpVect g) const {
  // The inverse of worldToStageView(); a zoom of zero or less counts as 1 to avoid dividing by it.
  const double z = zoom_ratio > 0 ? zoom_ratio : 1;
  return cpv((g.x - physic_view_center.x) / z + 512, (g.y - physic_view_center.y) / z + 384);
}

int MStage::getscaleindex() const {
  ObjectPtr s = getscaleobject();
  if (!s || !s->body) return 0;
  // The 3072 units of three octaves are shared evenly among the scales: with 6 scales, x = 0 gives
  // 1024 * 6 / 3072 = 2. As m stays below 3072 the result stays below n. An empty list gives 0.
  const int64_t m = floorMod(positionIndex(cpBodyGetPosition(s->body).x), 3072);
  const auto& list = MScaleManager::instance().customscales();
  const int64_t n = list ? static_cast<int64_t>(list->size()) : 0;
  return static_cast<int>(m * n / 3072);
}

void MStage::scaletimeupdate() {
  for (const auto& o : objects_)
    if (o->kind() == ObjectKind::Scale) o->updatevellimit();
}

void MStage::scale_update() {
  if (!getscaleobject()) return;
  const int index = getscaleindex();
  MScaleManager& sm = MScaleManager::instance();
  // Runs in every step, so it stops here unless the scale object has crossed into another scale's
  // strip.
  if (index == sm.customscaleindex()) return;
  sm.setCustomscaleindex(index);
  updategrid();
  if (shell().currentshapetoolbar() == 10) post(StageNotifications::kStagetoolsShapeScaleelementUpdate);
}

// ---------------------------------------------------------------------------
// Mixer knobs

void MStage::mixerinit() {
  for (int f = 0; f < 4; ++f) mixersettings_.push_back(std::make_shared<Knobs>(kDefaultKnobs));
}

void MStage::mixersettings_reset() {
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 4; ++k) mixersettings_set(f, k, kDefaultKnobs[k]);
    mixersettings_setstatus(f, 4, 0);
  }
}

float MStage::mixersettings_get(int family, int knob) const {
  // An unknown knob reads as 0, an unknown or empty family as the defaults. The status, knob 4, is
  // cut to a whole number.
  if (knob < 0 || knob > 4) return 0;
  if (family < 0 || family >= static_cast<int>(mixersettings_.size()) || !mixersettings_[family])
    return kDefaultKnobs[knob];
  const float v = (*mixersettings_[family])[knob];
  return knob > 3 ? static_cast<float>(static_cast<int>(v)) : v;
}

void MStage::mixersettings_set(int family, int knob, float value) {
  if (knob < 0 || knob > 4 || family < 0 || family >= static_cast<int>(mixersettings_.size())) return;
  if (!std::isfinite(value)) return;
  if (!mixersettings_[family]) mixersettings_[family] = std::make_shared<Knobs>(kDefaultKnobs);
  (*mixersettings_[family])[knob] = value;
}

void MStage::mixermuteupdatobjects() {
  for (const auto& o : objects_)
    if (o->isball() || o->kind() == ObjectKind::Source) o->activeupdate();
}

// Copies the pointers, not the knobs: a later mixersettings_set() also shows in the settings the
// caller holds.
void MStage::mixersettings_update(const std::vector<std::shared_ptr<Knobs>>& m) { mixersettings_ = m; }

// ---------------------------------------------------------------------------
// Collision table

void MStage::initcollisionshandlers() {
  // kNoPre leaves Chipmunk's own pre-solve, which accepts the contact; so balls of unlike shape
  // bounce off each other, while balls of the same shape go through physic_coll_circles_shapes().
  enum Pre { kNoPre, kBallPre, kHolePre };
  struct Reg {
    std::string a, b;
    Pre pre;
    bool post;  // the first-contact post-solve (else nothing)
  };
  std::vector<Reg> regs;
  const char* balls[] = {"circle", "square", "triangle", "rectangle"};
  for (const char* f : balls) {
    regs.push_back({f, f, kBallPre, true});
    regs.push_back({f, "source", kBallPre, false});
    for (const char* o : {"planet", "bumper", "cross", "wheel", "scale", "lfo", "switcher", "fx"})
      regs.push_back({f, o, kBallPre, true});
    regs.push_back({f, "line", kNoPre, true});
    regs.push_back({f, "stageremovebounds", kBallPre, true});
    regs.push_back({f, "homeremovebounds", kBallPre, true});
    for (const char* g : balls)
      if (std::string(g) != f) regs.push_back({f, g, kNoPre, true});
  }
  for (const char* x : {"circle", "square", "triangle", "rectangle", "blackhole", "source", "planet", "bumper",
                        "cross", "wheel", "scale", "lfo", "switcher", "fx"})
    regs.push_back({x, "blackhole", kHolePre, false});
  for (const char* y :
       {"blackhole", "source", "planet", "bumper", "cross", "wheel", "scale", "lfo", "switcher", "fx", "line"}) {
    regs.push_back({y, "homeremovebounds", kNoPre, true});
    regs.push_back({y, "stageremovebounds", kNoPre, true});
  }
  // A later registration of a pair replaces the earlier one, in place of the order.
  std::vector<Reg> final;
  std::map<std::pair<std::string, std::string>, size_t> index;
  for (const Reg& r : regs) {
    // The key ignores the order of the two names, but the kept entry has its own: {circle, square}
    // is replaced by the later {square, circle}. That order decides which shape a callback gets
    // first, and the black hole's callback counts on the other object being first.
    const auto key = std::minmax(r.a, r.b);
    auto it = index.find(key);
    if (it == index.end()) {
      index[key] = final.size();
      final.push_back(r);
    } else {
      final[it->second] = r;
    }
  }
  for (const Reg& r : final) {
    cpCollisionHandler* h = cpSpaceAddCollisionHandler(physic_space_, StageCollisionTypes::typeFor(r.a),
                                                       StageCollisionTypes::typeFor(r.b));
    h->userData = this;
    if (r.pre == kBallPre) h->preSolveFunc = ballPreSolve;
    if (r.pre == kHolePre) {
      h->preSolveFunc = blackholePreSolve;
      h->postSolveFunc = blackholePostSolve;
    }
    if (r.post) h->postSolveFunc = ballPostSolve;
  }
}

void MStage::scheduleremove(MObject* o) {
  contacts_.scheduleremove(o);
}

bool MStage::physic_coll_circles_shapes(cpArbiter* arb) {
  CP_ARBITER_GET_SHAPES(arb, sa, sb);
  // Accepted so that the post-solve runs, which is what gets the object removed.
  if (cpShapeGetCollisionType(sb) == stageBoundsType()) return true;
  MObject* a = objectOf(sa);
  MObject* b = objectOf(sb);
  if (!a || !b) return true;
  auto passer = [](const MObject* o) {
    return o->kind() == ObjectKind::Source || o->kind() == ObjectKind::Lfo || o->kind() == ObjectKind::FxPad;
  };
  // A contact is solid if either object is still (type 1) or the second is a cross or wheel,
  // unless a source, LFO or FX pad takes part. So a moving ball bounces off a still planet, but
  // passes through a moving planet or any LFO. Past this test only a bumper is solid.
  if (a->type == 1 || b->type == 1 || b->kind() == ObjectKind::Cross || b->kind() == ObjectKind::Wheel) {
    if (!passer(a) && !passer(b)) return true;
  }
  return b->kind() == ObjectKind::Bumper;
}

bool MStage::physic_blackhole_presolve(cpArbiter* arb) {
  CP_ARBITER_GET_SHAPES(arb, sa, sb);
  (void)sb;
  MObject* a = objectOf(sa);
  // A still object keeps its contact with the hole. Anything else passes into it without a bounce,
  // and balls are recorded to be swallowed after the step.
  if (!a || a->type == 1) return true;
  if (a->isball()) contacts_.recordswallow(a);
  return false;
}

void MStage::physic_contacts_apply() {
  // By index, the sizes read afresh: nothing here should add to the lists,
  // but an addition must not leave a dangling iterator.
  const std::vector<StageContact>& recorded = contacts_.recorded();
  for (size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i].kind == StageContact::Kind::Swallow)
      scheduleremove(recorded[i].a.get());
    else
      physic_coll_postsolve_shapes(recorded[i]);
  }
  // Removed once the step's contacts are done with them: an object leaving
  // still sounds and counts in every contact of its last step.
  const std::vector<ObjectPtr>& removals = contacts_.removals();
  for (size_t i = 0; i < removals.size(); ++i) {
    const ObjectPtr o = removals[i];
    // An object may have gone already through an earlier removal, so it is looked up again before
    // it is removed.
    if (index_.contains(o.get())) removeobject(o);
  }
  // The tutorial looks at the stage it is told about, so it hears last.
  for (size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i].kind == StageContact::Kind::Swallow)
      tutorial().checktoolsaction(84);
    else if (recorded[i].typeb == stageBoundsType())
      tutorial().shapes_boundsremove();
  }
  // Comes last because the tutorial loop above still reads the records.
  contacts_.clear();
}

void MStage::physic_coll_postsolve_shapes(const StageContact& c) {
  MObject* a = c.a.get();
  MObject* b = c.b.get();
  if (contactObserver_) contactObserver_(a, b, c.impulse);
  if (c.typeb == stageBoundsType()) {
    scheduleremove(a);  // the tutorial hears of it after the removals
    return;
  }
  if (!a || !b) return;
  if (b->kind() == ObjectKind::Bumper && a->kind() != ObjectKind::Bumper) {
    if (a->body) {
      // d is 5 to 9 with either sign, so the ball's path turns by 10 to 18 degrees to one side and
      // its speed doubles. With d = 5, a velocity of (100, 0) becomes about (190, 62).
      int d = static_cast<int>(random_() % 5) + 5;
      if ((random_() & 1) == 0) d = -d;
      const double t = (M_PI / 2) / d;
      const cpVect v = cpBodyGetVelocity(a->body);
      const cpVect r = cpv(v.x * std::cos(t) - v.y * std::sin(t), v.x * std::sin(t) + v.y * std::cos(t));
      cpBodySetVelocity(a->body, cpvmult(r, 2));
    }
    b->collanimation();
  } else if (b->kind() == ObjectKind::Switcher) {
    b->collision();
  }
  shapecollision(c.impulse, *a, a->type);
  if (StageCollisionTypes::isBall(c.typeb)) shapecollision(c.impulse, *b, b->type);
  // One contact costs one count, and it is the first object's if that has a countdown. A negative
  // count means no limit. A count of 4 lasts four contacts; 0 and 1 both end at the first.
  if (a->collcountbeforedie >= 0) {
    if (--a->collcountbeforedie <= 0) scheduleremove(a);
  } else if (b->collcountbeforedie >= 0) {
    if (--b->collcountbeforedie <= 0) scheduleremove(b);
  }
}

void MStage::shapecollision(double impulse, MObject& o, int type) {
  if (type == 1) return;
  if (static_cast<int>(mixersettings_get(o.soundfamily(), 4)) == 3) return;
  // Comes to impulse / 10000, held between 0.7 and 1: an impulse of 8500 gives 0.85, and anything
  // up to 7000 gives 0.7.
  float v = static_cast<float>(impulse * 0.25 / 5000.0 * 2.0);
  if (!(v >= 0.7f)) v = 0.7f;  // NaN too
  if (v > 1.0f) v = 1.0f;
  playsound(o, v);
}

void MStage::playsound(MObject& o, float v) {
  if (mode == 1 || mode == 2 || !o.active || o.muted || !o.body) return;
  const int f = o.soundfamily();
  const int64_t k = positionIndex(cpBodyGetPosition(o.body).x);
  // z is the place within a 1024-wide octave and picks the note; b is the place within three
  // octaves and picks the band.
  const int64_t z = floorMod(k, 1024);
  const int64_t b = floorMod(k, 3072);
  MScaleManager& sm = MScaleManager::instance();
  int e;
  if (getscaleobject()) {
    const int n = sm.getcustomscalenotescount();
    if (n == 0) {
      TLOG("TODO - MStage playsound notecount=0");
      return;
    }
    // z is at most 1023, so i stays below n: with 7 notes, z = 512 gives note 3. The root is added
    // next and the sum wrapped into 0 to 11, also when it is negative.
    const int i = static_cast<int>(n * z / 1024);
    e = ((sm.getcustomscalenotewithindex(i) + sm.getcustomscalerootnote()) % 12 + 12) % 12;
  } else {
    const int n = sm.getdefaultscalenotescount();
    if (n == 0) {
      TLOG("MStage playsound: the default scale has no notes");
      return;
    }
    e = sm.getdefaultscalenotewithindex(static_cast<int>(n * z / 1024));
  }
  // The slot first: a note the retrigger guard drops costs nothing more.
  const bool melodic = MKitManager::instance().kitismelodicforshapetype(f);
  // A melodic kit has one sample for two semitones, the odd one being reached by pitch below;
  // other kits divide the octave into six equal zones. Each family has six tracks: note 7 in
  // family 2 gives 3 + 12 = track 15.
  const int s = melodic ? e / 2 : static_cast<int>(z * 6 / 1024);
  const int T = (f >= 1 && f <= 3) ? s + 6 * f : s;
  if (T < 0 || T >= 24) return;
  const double when = now();
  // The guard is per track, so different objects on the same note share it. The time is stored for
  // played notes only, so a stream of dropped ones cannot keep the track silent.
  if (static_cast<float>(when - soundscolltime_[T]) < 0.035f) return;
  soundscolltime_[T] = when;
  const bool octaves = sm.lowoctave() && sm.hioctave();
  float p;
  if (melodic) {
    // 1 for the odd semitone of a pair, which has to be raised from the sample it shares.
    const int t = (e % 2 == 1 && e >= 1 && e <= 11) ? 1 : 0;
    double u = std::pow(2.0, t / 24.0) - 0.5;
    if (octaves) {
      // Without the low and high octaves the middle formula holds everywhere. For an even note u
      // is 0, 0.5 or 1 in the low, middle and high band, which the next step turns into a rate of
      // 0.5, 1 or 2. An odd note in the middle band gives u = 0.529 and a rate of about 1.059, one
      // semitone up.
      if (b <= 1023)
        u = std::pow(2.0, t / 24.0) - 1;
      else if (b >= 2049)
        u = std::pow(2.0, t / 12.0);
    }
    const float uf = static_cast<float>(u);
    p = uf < 0.5f ? uf + 0.5f : 2 * uf;
  } else {
    p = 1.0f;
    if (octaves) {
      if (b <= 1023) {
        p = 0.5f;
      } else if (b >= 2049) {
        p = 2.0f;
        v -= 0.2f;
      }
    }
  }
  float m = mixersettings_get(f, 1);
  // An object's own pitch, volume, length and pan replace the mixer's when above -1. Pitch 0.5
  // leaves the rate alone, 0 halves it and 1 doubles it. An object's own volume also replaces the
  // strength of the impact.
  if (o.pitch > -1) m = o.pitch;
  if (m < 0.5f)
    p = p * (m + 0.5f);
  else if (m > 0.5f)
    p = p * (2 * m);
  const float volume = o.volume > -1 ? o.volume : v * mixersettings_get(f, 0);
  const float length = o.length > -1 ? o.length : mixersettings_get(f, 2);
  const float pan = o.pan > -1 ? o.pan : mixersettings_get(f, 3);
  const bool e0 = fxtracks_.getfxtrack(0, f);
  const bool e1 = fxtracks_.getfxtrack(1, f);
  AudioEngine& engine = AudioEngine::instance();
  engine.playSound(T, volume, p, length, pan, e0, e1);
  // The object's animation is given the length of the sample that was just started.
  o.collanimation(engine.getSampleTotalTimeFromTrackIndex(T));
}

// ---------------------------------------------------------------------------
// Grid

void MStage::gridsethidden(bool hidden) {
  if (showgrid) gridhidden_ = hidden;
}

void MStage::updategrid() {
  if (mode == 1 || !showgrid || gridhidden_ || gridlines_.empty()) return;
  int n = 0;
  MKitManager& km = MKitManager::instance();
  ObjectPtr sel = selection_object_;
  // A rhythmic selection gets six columns, matching the six zones playsound() uses for such kits.
  // Otherwise there is a column for each note of the scale in use.
  if (sel && sel->isball() && km.getcurrentkitstypeforshapetype(sel->shape_type) == "rythmic")
    n = 6;
  else if (sel && sel->kind() == ObjectKind::Source &&
           km.getcurrentkitstypeforshapetype(sel->soundfamily()) == "rythmic")
    n = 6;
  else
    n = getscaleobject() ? MScaleManager::instance().getcustomscalenotescount()
                         : MScaleManager::instance().getdefaultscalenotescount();
  if (n <= 0) return;  // no notes, no grid to lay out
  const float o = currentskin == 1 ? 2.0f : 1.0f;
  // Zoomed far out, the note lines would crowd together, so one line per octave is left.
  const float d = zoom_ratio < 0.055f ? 1024.0f : 1024.0f / static_cast<float>(n);
  const cpVect c = stageViewToWorld(cpvzero);
  const float cx = static_cast<float>(c.x);
  const float fx = std::fmod(std::fabs(cx), d);
  // Gives the next multiple of d to the right of the view's left edge: with d = 128, an edge at
  // 300 starts at 384 and one at -300 starts at -256.
  const float start = cx >= 0 ? cx + (d - fx) : cx + fx;
  const double L = shell().isiPhoneX() ? 812.0 / shell().stageratio() : 1024.0;
  for (int i = 0; i < 200 && i < static_cast<int>(gridlines_.size()); ++i) {
    MGridLine& line = *gridlines_[i];
    if (line.axis() != 0) continue;
    const float w = start + d * static_cast<float>(i);
    const cpVect B = worldToStageView(cpv(w, 0));
    // A line is also moved if it was on screen before, so that it leaves; lines that stay off to
    // the right are skipped and cause no change notice.
    if (B.x < L || line.getpos().x < L) {
      line.updatepos(B);
      // 73728 is 24 * 3072, which keeps the sum positive for lines left of the world without
      // changing the remainder. Adding 1024 + d makes D equal 1 at x = -1024, where three octaves
      // begin, and n + 1 and 2n + 1 at x = 0 and 1024, the octaves between. The rounding absorbs
      // widths such as 1024 / 7.
      const double R = std::round(static_cast<float>(w + 73728.0f + 1024.0f + d));
      const double D = std::round(std::fmod(R, 3072.0) / d);
      float alpha = o * 0.05f;
      if (D == 1)
        alpha = o * 0.25f;
      else if (D == n + 1 || D == 2 * n + 1)
        alpha = o * 0.1f;
      line.setalpha(alpha);
    }
  }
  if (gridlines_.size() <= 200) return;
  const float v = zoom_ratio < 0.055f ? 768.0f : 192.0f;
  const float cy = static_cast<float>(c.y);
  const float fy = std::fmod(std::fabs(cy), v);
  // A view edge at 300 starts at 384 with rows of 192. One at -300 starts at -384, a row before
  // the edge.
  const float starty = cy >= 0 ? cy + (v - fy) : cy - (v - fy);
  for (size_t j = 200; j < gridlines_.size(); ++j) {
    MGridLine& line = *gridlines_[j];
    const float y = starty + v * static_cast<float>(j - 200);
    const cpVect E = worldToStageView(cpv(0, y));
    if (E.y < 768 || line.getpos().y < 768) {
      line.updatepos(E);
      // j still counts from 200 here. For both row heights those 200 rows come to 1536 above a
      // multiple of 2304, and with the 768 they make a whole one, so G is the row within 2304. The
      // bright row is the one at y = 1536: number 8, or 2 when rows are 768 high.
      const double R = std::round(static_cast<double>(static_cast<float>(starty + v * static_cast<float>(j))) + 55296.0 + 768.0);
      const double G = std::round(std::fmod(R, 2304.0) / v);
      line.setalpha((G == 8 || (zoom_ratio < 0.055f && G == 2)) ? o * 0.25f : o * 0.05f);
    }
  }
}

cpVect MStage::convertwithmagnetism(cpVect p) const {
  if (!showgrid || gridlines_.empty()) return p;
  const int n = MScaleManager::instance().getdefaultscalenotescount();
  if (n <= 0) return p;
  const float h = static_cast<float>(1024 / n);
  const float t = h / 2;
  for (const auto& line : gridlines_) {
    if (line->axis() != 0) continue;
    const cpVect w = stageViewToWorld(line->getpos());
    // Takes the first line whose x is less than half a column left of the point, which needs the
    // lines in rising order, as updategrid() lays them. With 7 notes t is 73: x = 60 goes to the
    // line at 0, x = 100 to the one near 146. A point left of the first line goes to that line.
    if (p.x - w.x < t) {
      p.x = w.x;
      break;
    }
  }
  for (const auto& line : gridlines_) {
    if (line->axis() == 0) continue;
    const cpVect w = stageViewToWorld(line->getpos());
    if (p.y - w.y < t) {
      p.y = w.y;
      break;
    }
  }
  return p;
}

void MStage::setClock(std::function<double()> clock) {
  if (!clock) return;
  clock_ = std::move(clock);
  // Times from the old clock mean nothing on the new one: if it runs behind, the guard would drop
  // notes until it caught up.
  soundscolltime_.fill(now());
}

void MStage::setTouchServices(StageTouchServices* t) {
  // nullptr goes back to the stage's own handler, or to the default while there is none, so
  // touches_ stays usable.
  touches_ = t ? t : touchhandler_ ? static_cast<StageTouchServices*>(touchhandler_.get()) : &gDefaultTouches;
}

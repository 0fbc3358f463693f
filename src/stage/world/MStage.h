// MStage: the playing field. A fixed 1024 x 768-point world (physics y up)
// simulated by one Chipmunk space, stepped once per run-loop frame by
// physic_speed_ratio x 1/60 s; the objects and rope joints on it; planets,
// selection and camera; the mixer knobs and effect-send matrix; the grid layout
// and magnetism; the collision handlers that turn first contacts of balls into
// notes of the sound engine.
//
// Collision handlers: the registration table is replayed in code (a later
// registration of a pair replaces an earlier one) and each final pair is
// registered once, since Chipmunk 7 keeps the first registration. Inside the
// step the handlers only decide which contacts are solid and record the rest;
// once the step has returned the stage acts on the records in their order,
// then removes the objects they asked to remove (each once), then reports to
// the tutorial: the world changes only between steps. Main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "audioengine/recording/OfflineStageStepper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/timeline/MTimeline.h"
#include "stage/touch/MObjectSelection.h"
#include "stage/touch/StageTouchServices.h"
#include "stage/world/ChipmunkArena.h"
#include "stage/world/MGridLine.h"
#include "stage/world/MStageFxTracks.h"
#include "stage/world/StageContacts.h"
#include "stage/world/StageObjectIndex.h"
#include "stage/world/StageShellServices.h"
#include "stage/world/TutorialServices.h"

class MUndoManager;
class MSampler;
class MTouches;
class StageFrameRecorder;

class MStage : public OfflineStageStepper {
  // First, so that it goes last: every body and shape it made is freed by then.
  ChipmunkArena arena_;

 public:
  using ObjectPtr = std::shared_ptr<MObject>;
  using Knobs = std::array<float, 5>;
  static constexpr double kWorldWidth = 1024, kWorldHeight = 768;
  // The most objects and ropes a stage holds. Songs are read up to them and
  // nothing makes more, so that every song written opens whole. Loading takes
  // time in proportion to the objects and still objects add nothing to the
  // physics step (bench/songs.cpp, bench/stage.cpp); ropes are solved at
  // every step.
  static constexpr size_t kMaxObjects = 10000;
  static constexpr size_t kMaxJoints = 2000;

  // Process-wide services (not owned; null restores the idle defaults).
  static void setShellServices(StageShellServices* s);
  static void setTutorialServices(TutorialServices* s);
  // Told after every physics step (none by default).
  static void setFrameRecorder(StageFrameRecorder* r);
  static StageShellServices& shell();
  static TutorialServices& tutorial();

  explicit MStage(int mode);
  ~MStage() override;
  MStage(const MStage&) = delete;
  MStage& operator=(const MStage&) = delete;

  void releaseprepare();

  // --- loop and transport ---
  // Mode 0 and 1 stages step on the main run loop's frames from creation until
  // releaseprepare; mode 2 is stepped by its owner. Attaching twice does nothing.
  // While an offline render runs, a mode 0 stage steps on the rendered audio
  // instead (whether paused or not: the render plays it) and its clock reads
  // the rendered time.
  void attachDisplayLink();
  void renderedStep() override;
  void renderEnded() override;
  void physic_loop_update();
  void physic_loop_step();
  void physic_loop_updaterender();
  void play();
  void pause();
  // Start and stop received from MIDI: the same flag change without the black-hole animations.
  void playFromMidi();
  void pauseFromMidi();
  void physic_gravity_update();
  // Every object takes the stage's elasticity / friction ratio into its shape.
  void physic_elasticity_update();
  void physic_friction_update();
  void resetvalues();
  // Car commands: left and right post "CAR_LEFT" / "CAR_RIGHT" to every car;
  // jump seeks the timeline to its start. Nothing in the app calls them.
  void left();
  void right();
  void jump();

  // --- population ---
  bool objectsfull() const { return objects_.size() >= kMaxObjects; }
  bool jointsfull() const { return joints_.size() >= kMaxJoints; }
  // False, and nothing added, when the stage is full: the caller's object
  // leaves the space when its last owner lets it go.
  bool objectsadd(const ObjectPtr& o);
  void removeobject(const ObjectPtr& o);
  void removeobject(MObject* o);
  void removeallobjects();
  void removejointsforobject(MObject& o);
  // The ropes with an end on that body, in rope order.
  std::vector<MJoint*> jointsofbody(cpBody* body) const;
  bool jointsadd(const std::shared_ptr<MJoint>& j);
  void jointremoved(MJoint* j);
  ObjectPtr getobjectwithID(int id) const;
  // The first scale object in stage order (kept current, no scan).
  ObjectPtr getscaleobject() const;
  // An object on the stage changed kind (its shape_type) from `was`.
  void objectkindchanged(const MObject& o, ObjectKind was);
  // Brings the static shapes' index up to date, at once or, while a
  // StaticBatch is open, once when the last batch closes.
  void physic_reindexstatic();
  // Loading many static objects: one reindex at the end instead of one per object.
  class StaticBatch {
   public:
    explicit StaticBatch(MStage& stage);
    ~StaticBatch();
    StaticBatch(const StaticBatch&) = delete;
    StaticBatch& operator=(const StaticBatch&) = delete;

   private:
    MStage& stage_;
  };
  // The first effect pad driving the given slot, nullptr when none.
  ObjectPtr getfxobject(int effectindex) const;
  std::vector<cpShape*> physic_get_shapes() const;
  void physic_planets_add(const ObjectPtr& p);
  void physic_planets_remove(MObject* p);
  void physic_planet_updateobjects();
  const std::vector<ObjectPtr>& physic_getplanets() const { return physic_planets_; }
  const std::vector<ObjectPtr>& objects() const { return objects_; }
  const std::vector<std::shared_ptr<MJoint>>& joints() const { return joints_; }
  int takeNextID() { return currentID++; }
  // Track for a new source: one above the highest track of the sources on the
  // stage, at most 39; 0 when there is none.
  int getnewsourcetrackindex() const;

  // --- selection, camera, zoom ---
  void setselectionobject(const ObjectPtr& o);
  ObjectPtr getselectionobject() const { return selection_object_; }
  void setcameroobject(const ObjectPtr& o) { camera_object_ = o; }
  bool cameraobjectisnil() const { return !camera_object_; }
  // The camera reads zoom_ratio directly (conversions, renderer): nothing to push.
  void zoomupdate() {}
  // After currentskin changed: objects, ropes and the selection frame take the new skin.
  void updateskin();
  // Shows the kit set's background (see backgroundset), cross-fading from the
  // previous one (black, with no picture, on any skin but the default).
  void updatebackground();
  // The background layers: the picture and the fading copy of the previous one.
  // Until the first updatebackground the renderer picks the background itself.
  const std::shared_ptr<tarvo::Layer>& bgimgview() const { return bgimgview_; }
  const std::shared_ptr<tarvo::Layer>& bgfadeimgview() const { return bgfadeimgview_; }
  bool backgroundupdated() const { return backgroundupdated_; }
  int getscaleindex() const;
  void scale_update();
  // The scale objects take the velocity limit of the current scaletimescale.
  void scaletimeupdate();
  // Camera conversions between the world view (physic_view, y down) and the
  // untransformed stage views (grid view, physic_bgview, stage view).
  cpVect worldToStageView(cpVect w) const;
  cpVect stageViewToWorld(cpVect g) const;

  // --- grid ---
  void updategrid();
  void gridsethidden(bool hidden);
  bool gridhidden() const { return gridhidden_; }
  cpVect convertwithmagnetism(cpVect p) const;
  const std::vector<std::unique_ptr<MGridLine>>& gridlines() const { return gridlines_; }
  // A stamp of the last change to the grid lines' places and alphas, never
  // the same for two changes of any two stages, so that what draws them can
  // tell when to look at them again (0: none yet).
  std::uint64_t gridchanges() const { return gridchanges_; }
  void notegridchange() { gridchanges_ = ++gridstamps_; }

  // --- mixer knobs ---
  void mixerinit();
  void mixersettings_reset();
  float mixersettings_get(int family, int knob) const;
  void mixersettings_set(int family, int knob, float value);
  void mixersettings_setstatus(int family, int knob, int value) { mixersettings_set(family, knob, float(value)); }
  void mixermuteupdatobjects();
  std::vector<std::shared_ptr<Knobs>>& mixersettings() { return mixersettings_; }
  void mixersettings_update(const std::vector<std::shared_ptr<Knobs>>& m);
  MStageFxTracks& fxtracks() { return fxtracks_; }

  // --- collisions and notes ---
  // Pre-solves, inside the step: whether a contact is solid; a swallowed ball is recorded.
  bool physic_coll_circles_shapes(cpArbiter* arb);
  bool physic_blackhole_presolve(cpArbiter* arb);
  // What the step's callbacks recorded, acted on once it has returned.
  StageContacts& contacts() { return contacts_; }
  void physic_contacts_apply();
  // A first contact's effects and sounds.
  void physic_coll_postsolve_shapes(const StageContact& c);
  void shapecollision(double impulse, MObject& o, int type);
  void playsound(MObject& o, float volume);
  // The object leaves once the step's contacts have all been acted on.
  void scheduleremove(MObject* o);
  double soundscolltime(int slot) const { return soundscolltime_[slot]; }

  // --- services of this stage ---
  // The stage's own touch handler, which answers touches() unless another
  // handler is set (null restores it).
  MTouches* touchhandler() const { return touchhandler_.get(); }
  void setTouchServices(StageTouchServices* t);
  StageTouchServices& touches() const { return *touches_; }
  // Seconds on the stage clock (the retrigger guard, the selection time stamp):
  // the main run loop's clock unless a test sets another, the rendered time
  // while an offline render steps the stage. A new clock re-stamps the slots'
  // last play times in its own time base.
  void setClock(std::function<double()> clock);
  double now() const;
  // Observes every first contact that has the post-solve, with |dot(J, n)|, as
  // the stage acts on it after the step.
  using ContactObserver = std::function<void(const MObject*, const MObject*, double impulse)>;
  void setContactObserver(ContactObserver fn) { contactObserver_ = std::move(fn); }

  cpSpace* space() const { return physic_space_; }
  // Where the objects' bodies and shapes are made and freed.
  ChipmunkArena& arena() { return arena_; }
  MTimeline& timeline() { return timeline_; }

  // --- undo and the snapshot sampler (one of each per stage) ---
  MUndoManager& undomanager() { return *undomanager_; }
  MSampler& sampler() { return *sampler_; }

  // --- fields ---
  int mode;
  bool objectshadow = true, objecthighlight = true, showgrid = true, dorasterize = true, useshapelayer = true;
  bool usemass = false, paused = true, locked = false, eraser = false, magnetism = false, showtimeline = false;
  int currentskin = 0;
  cpVect physic_init_gravity = cpv(0, -5000);
  float physic_speed_ratio = 0.8f, physic_gravity_ratio = 1.6f, physic_planet_gravity_ratio = 5.0f;
  float physic_transform_ratio = 2.5f;
  int physic_shape_type = 0, physic_source_shape_type = 0;
  float physic_sourcecollcountbeforedie = 4.0f;
  int physic_lfo_type = 0;
  float physic_elasticity_ratio = 1, physic_friction_ratio = 0;
  bool physic_planetexists = false;
  int currentID = 0;
  float zoom_ratio = 1.0f, zoom_ratiolast = 1.0f;
  cpVect physic_view_center = cpv(512, 384);  // camera centre in stage-view coordinates
  cpVect physic_view_anchorpoint = cpv(0.5, 0.5);  // stored with songs
  double objectselectiontime = 0;
  int fxcurrenteffectindex = 0;
  float scaletimescale = 0.25f;
  MObjectSelection objectselectionview;
  // The kit set whose background a stage of its own shows (a song's picture
  // drawn from its file, a movie frame): its song's, which need not be the
  // set in use. -1, on the stages the user plays, shows the set in use.
  int backgroundset = -1;

 private:
  void initcollisionshandlers();
  void addbounds();
  bool heldbyfinger(const MObject& o) const { return touches_->checkiftapobject(o); }
  ObjectPtr findobject(const MObject* o) const;

  cpSpace* physic_space_ = nullptr;
  cpBody* boundsbody_ = nullptr;
  std::vector<cpShape*> bounds_;
  std::vector<ObjectPtr> objects_;
  // Indices into objects_ of the objects that may need per-frame work (not a
  // drawn still object), rebuilt after any object or deciding field changes.
  std::vector<size_t> frameobjects_;
  uint64_t frameobjectsat_ = UINT64_MAX;  // tarvo::FrameFieldChanges::count() when built
  void refreshframeobjects();
  StageObjectIndex index_;
  int staticbatches_ = 0;
  bool staticreindexneeded_ = false;
  std::vector<std::shared_ptr<MJoint>> joints_;
  std::vector<ObjectPtr> physic_planets_;
  ObjectPtr selection_object_, camera_object_;
  std::array<double, 24> soundscolltime_{};
  std::vector<std::shared_ptr<Knobs>> mixersettings_;
  MStageFxTracks fxtracks_;
  MTimeline timeline_{this};
  std::vector<std::unique_ptr<MGridLine>> gridlines_;
  std::uint64_t gridchanges_ = 0;
  static inline std::atomic<std::uint64_t> gridstamps_{0};  // stages are built on workers too
  bool gridhidden_ = false;
  std::shared_ptr<tarvo::Layer> bgimgview_, bgfadeimgview_;
  bool backgroundupdated_ = false;
  tarvo::RunLoop::ObserverId displaylink_ = 0;
  bool renderedsteps_ = false;  // joined the offline render's clock
  std::unique_ptr<MTouches> touchhandler_;
  StageTouchServices* touches_;
  std::function<double()> clock_;
  ContactObserver contactObserver_;
  StageContacts contacts_;
  std::mt19937 random_{0x5eed};
  std::unique_ptr<MUndoManager> undomanager_;
  std::unique_ptr<MSampler> sampler_;
};

// MObject: base of every object on the stage. Ties one Chipmunk body and one
// shape to the state every object shares: identity, static or dynamic type,
// size ratio, life count, per-object sound overrides, active and muted flags,
// motion path, dragging, and planet gravity (a velocity function that replaces
// the stage gravity while planets exist).
//
// The drawn state (image centre, rotation, scale, alphas, picture names) is kept
// as plain values that a view layer reads; the model runs without any view.
// The object holds its stage by a plain pointer: the stage owns its objects and
// outlives them. An object leaves the physics space when the stage removes it
// (leavespace) and, at the latest, when it is destroyed.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "stage/objects/FrameField.h"
#include "stage/objects/ObjectKind.h"

class MStage;
class StageInnerPicture;
namespace tarvo {
class Layer;
}

// A tarvo::Object, so that notifications can carry it.
class MObject : public tarvo::Object, public std::enable_shared_from_this<MObject> {
 public:
  static constexpr unsigned kLayerNormal = 0x80000000u;
  static constexpr unsigned kLayerDragged = 0x7fffffffu;
  static constexpr float kVelocityLimit = 5000.0f;

  MObject(MStage* stage, int type, ObjectKind kind);
  virtual ~MObject();
  MObject(const MObject&) = delete;
  MObject& operator=(const MObject&) = delete;

  static int getnextbasicshape(int code) { return code < kindcode(ObjectKind::Rectangle) ? code + 1 : 0; }

  // Physics factories: a body for the type and code (not added to the space) and
  // a shape on the current body (nullptr for codes that build their own).
  cpBody* getbody(int type, int shapetype);
  cpShape* getshape(int shapetype);
  // Adds body and shape to the stage's space (when not there yet). Kinds with
  // more shapes or constraints on their body add and remove those too.
  virtual void enterspace();
  // Removes shape and body from the space when it holds them.
  virtual void leavespace();
  // The object whose shape on `b` carries it (nullptr when none).
  static MObject* objectofbody(cpBody* b);
  // Velocity update, then the object's speed limits (Chipmunk 7 keeps none).
  static void clampvelocity(cpBody* b);
  // Replaces the body or shape (freeing the old one, leaving the space first).
  void replacebody(cpBody* b);
  void replaceshape(cpShape* s);
  // The shape's filter on the layers L: categories and mask L. The moving
  // balls of one family share a group, so that Chipmunk never pairs them
  // (they pass through each other) and the contact costs the step nothing;
  // everything else is in no group.
  cpShapeFilter shapefilter(unsigned layers) const;
  // Puts the shape on the layers L with that filter.
  void setlayers(unsigned layers);

  // --- rendering ---
  virtual void updaterender();
  virtual void activeupdate();
  virtual void skinupdate();
  // Copy the stage's elasticity / friction ratio into the shape (lines keep theirs).
  void elasticityupdate();
  void frictionupdate();
  virtual void imgupdate() {}
  virtual void updatelayer() {}
  int getimgsize() const;
  void imgviewtransformupdate();
  void imgviewtransformupdate(float ratio);
  virtual void shapetransformupdate(float ratio);
  virtual void shapeshapetypeupdate(int code);
  virtual void typeupdate(int newtype);
  void velocityfuncupdate();
  cpVect addbodyimpulse(cpVect impulse);

  // --- dragging (view coordinates, y down) ---
  virtual void mouse_start(cpVect p);
  virtual void mouse_update(cpVect p);
  void mouse_updatewithmagetism(cpVect p);
  virtual void mouse_end();

  // --- motion path ---
  void autopath_rec();
  void autopath_play();
  void autopath_stop() { autopath_state = 0; }
  void autopath_step();
  void autopath_setpoints(const std::vector<cpVect>& pts) { autopath_points = pts; }
  // The path's points as read from a song, boxed, when they are exactly
  // autopath_points: later snapshots share them instead of boxing them again.
  void autopath_setboxedpoints(const tarvo::Value& boxed) const;

  // --- hooks of the object kinds ---
  virtual void collanimation() {}
  virtual void collanimation(float /*duration*/) {}
  virtual void collision() {}
  virtual void step() {}
  virtual void pauseanimation() {}
  virtual void resumeanimation() {}
  virtual void updatevellimit() {}
  virtual void updateangvel(float /*v*/) {}
  // The family whose knobs and slots the object's notes use (a source answers the family it emits).
  virtual int soundfamily() const { return shape_type; }
  // The object's song dictionary: the keys every object writes (identity,
  // body state, motion path, its own sound values); kinds with keys of their
  // own take this dictionary first and add theirs.
  virtual tarvo::Value object2dict() const;
  // The inner picture view of kinds that draw one inside their main view.
  virtual const StageInnerPicture* innerview() const { return nullptr; }

  ObjectKind kind() const { return static_cast<ObjectKind>(shape_type); }
  // One of the four balls (a sound family that plays notes).
  bool isball() const;
  MStage* stage() const { return stage_; }
  bool hasplanetgravity() const { return planetgravity_; }

  // --- fields ---
  int ID = 0;
  tarvo::FrameField<int> type = 0;  // 0 dynamic, 1 static
  int shape_type = 0;               // shape code: the stored code of its kind
  float transform_ratio = 1;
  cpBody* body = nullptr;
  cpShape* shape = nullptr;
  int collcountbeforedie = -1;  // negative: immortal
  bool fromsource = false;
  int fromsourceID = 0;
  bool active = true;
  bool muted = false;
  float volume = -1, pitch = -1, length = -1, pan = -1;  // -1: the family's knob applies
  tarvo::FrameField<float> angvel = 0;
  // Speed limits the velocity functions apply: linear (points/s) and angular
  // (rad/s, 0 for none).
  float vellimit = kVelocityLimit;
  float angvellimit = 0;
  int imgsize = 0;
  tarvo::FrameField<int> autopath_state = 0;  // 0 stopped, 1 recording, 2 playing
  std::vector<cpVect> autopath_points;
  int autopath_index = 0;
  bool dragging = false;
  tarvo::FrameField<bool> rendered = false;
  tarvo::FrameField<bool> reindexshapeneeded = false;

  // Drawn state, world-view coordinates (y down).
  bool hasimgview = false, hasshadow = false, hashighlight = false;
  cpVect imgcenter = cpvzero, shadowcenter = cpvzero;
  float imgrotation = 0, imgscale = 1;
  float imgalpha = 1, shadowalpha = 0.6f, layeropacity = 1;
  // The highlight picture's view, when the object has one: its opacity,
  // animated by the view layer's clock, is the hit flash.
  std::shared_ptr<tarvo::Layer> highlightview;
  float flashduration = 0;  // length of the last hit flash
  std::string imgname, shadowimgname, highlightimgname;

 protected:
  // A stage, a finite centre and a finite ratio above 0 (what Chipmunk accepts).
  static bool validplacement(const MStage* stage, cpVect center, float ratio);
  // The factories' body for `type` and `code` at the view centre, in the space
  // when moving (then `velocityfuncupdate` when asked), and the factories'
  // shape for `code`, in the space.
  void buildbodyandshape(cpVect center, int code, bool withvelocityfunc);

  MStage* stage_;  // not owned
  cpVect touches_gap_ = cpvzero;
  bool planetgravity_ = false;

 private:
  // The motion path as boxed points, kept while the path stays the same, so
  // that snapshots of an unchanged path share one list (and a song file
  // holding several snapshots stores its points once).
  mutable std::vector<cpVect> autopath_cachedpoints_;
  mutable tarvo::Value autopath_cachedvalue_;
};

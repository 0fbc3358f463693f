// MObjectLfo: a disc (shape code 29) that computes a slowly moving value in
// 0..1 on every physics step (ramp, sine or square wave) and writes it into one
// parameter: the stage speed, gravity or tempo when it stands alone, or a
// setting of the object it is attached to (size, volume, pitch, length, pan,
// source impulse ratio and angle, spin, mute, effect dry/wet). A target gets
// back the value it had before the LFO took it over when the LFO changes
// target, is detached, or goes away while the stage page shows (except when
// the stage is taking a song: the song's values win).
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObject.h"
#include "stage/objects/StageLink.h"

class MObjectLfo : public MObject {
 public:
  static constexpr float kRatio = 4.0f;
  enum Wave { kRamp = 0, kSine = 1, kSquare = 2 };
  enum Param {
    kSpeed = 0, kGravity, kTempo, kSize, kVolume, kPitch, kLength, kPan,
    kImpulseRatio, kImpulseAngle, kSpin, kMute, kDryWet, kParamCount
  };

  // centre in view points (y down); the size ratio is always 4 (`ratio` is not
  // used). nullptr for a non-finite centre.
  static std::shared_ptr<MObjectLfo> make(MStage* stage, int type, cpVect center, float ratio, int lfotype,
                                          int lfoparam);
  MObjectLfo(MStage* stage, int type, int lfotype);
  ~MObjectLfo() override;

  // One step of the wave, then the write into the present parameter.
  void step() override;
  // Attaches to `o` (never itself, a line or another LFO); with `doupdate` the
  // LFO moves to the object's size.
  void lfoattachobject(const std::shared_ptr<MObject>& o, bool doupdate);
  // Observer of "LFO_DETACH_OBJECT": lets go when the object leaving is the attached one.
  void lfodetachobject(const tarvo::Notification& n);
  // Attaches an LFO rebuilt from a song to the object `attachedobjectID` names,
  // keeping its stored parameter and initial value; run once every object of
  // the song exists (the loader then runs one `step`).
  void relinkattachedobject();
  // With `reset`, the present target gets its value back first; then stores the
  // parameter and takes the new target's present value as the initial value.
  void updatelfoparam(int param, bool reset);
  void resetparaminitvalue();
  // A start value read from a song. The stage's speed, gravity and tempo take
  // it within the range the LFO itself writes them; the objects' settings as
  // it is.
  void setparaminitvalue(float v);
  // The stage is about to take another song's values: when it goes away, the
  // LFO leaves its parameter as that song sets it.
  void forgetparaminitvalue() { putsback_ = false; }
  void updatelfotype(int wave);
  // The step increment 0.25 / n, n = round((1 - frequency) x 295 + 5), 5..300.
  float computelfofrequency() const;

  void updatelayer() override;
  void imgupdate() override;
  void skinupdate() override;
  // An LFO keeps its type.
  void typeupdate(int) override {}
  tarvo::Value object2dict() const override;

  bool objectisnil() const { return !object_; }
  const std::shared_ptr<MObject>& getobject() const { return object_; }
  int objectshapetype() const { return object_ ? object_->shape_type : -1; }
  const StageLink& link() const { return link_; }

  // Stored settings. Values read from a file may be anything: the step works on
  // them clamped (frequency, min and max into 0..1, non-finite state reset).
  int attachedobjectID = -1;
  int lfotype = kRamp;
  int lfoparam = kSpeed;
  float lfofrequency = 0.8f;
  float lfomin = 0, lfomax = 1;
  float direction = 1;
  float curvevalue = 0;
  float squareparam = 0;
  float sineparam = 0;
  float currentparaminitvalue = 0;

 private:
  void build(cpVect center, int lfoparam);
  void sanitize();
  void writeparam();
  void setparam(float v, bool notify);
  float paraminitvalue(int param) const;
  void setlinkcolors();
  void dropobject();

  std::shared_ptr<MObject> object_;
  StageLink link_;
  bool putsback_ = true;  // going away on the stage page, the target gets its start value back
  tarvo::ObserverToken detachObserver_;
};

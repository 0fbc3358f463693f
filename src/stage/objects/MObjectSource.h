// MObjectSource: a source (shape code 20) bound to one track of the current
// Session. On every sequencer step at which that track has an event it
// releases a moving ball of its family from its own position with a set push.
// It has the body and shape of a ball of its family, typed "source" so that
// balls pass through it, and an emitter picture that pulses on each release.
#pragma once

#include <cmath>
#include <memory>

#include "platform/foundation/ObserverToken.h"
#include "stage/objects/MObject.h"
#include "stage/render/StageInnerPicture.h"

class MObjectSource : public MObject {
 public:
  static constexpr int kTrackCount = 40;

  // centre in view points (y down). nullptr for a missing stage, a centre or
  // ratio that is not a finite number, or a ratio of 0 or less. A ball shape
  // outside 0..3 is clamped into that range.
  static std::shared_ptr<MObjectSource> make(MStage* stage, int type, int shapetype, cpVect center,
                                             float ratio, int sourcecollcountbeforedie);
  MObjectSource(MStage* stage, int type, int shapetype, cpVect center, float ratio,
                int sourcecollcountbeforedie);
  ~MObjectSource() override;

  // Observer of "UPDATE_SEQUENCER_TIMER": releases a ball when due.
  void sequencertimer();
  void sequencertimerprocess() {}
  void updateimpulse();
  // Every ball this source released takes its current life count.
  void lifetimeobjectsupdate();

  void imgupdate() override;
  void activeupdate() override;
  void typeupdate(int newtype) override;
  void shapeshapetypeupdate(int code) override;
  void shapetransformupdate(float ratio) override;
  void updatelayer() override {}
  int soundfamily() const override { return sourceshapetype_; }
  tarvo::Value object2dict() const override;
  const StageInnerPicture* innerview() const override { return &sourceimgview; }

  // Accessors. A track outside 0..39 is kept (a source bound to it releases
  // nothing); a ball shape outside 0..3 is clamped.
  int trackindex() const { return trackindex_; }
  void setTrackindex(int t) { trackindex_ = t; }
  int sourceshapetype() const { return sourceshapetype_; }
  void setSourceshapetype(int code);
  int sourcecollcountbeforedie() const { return sourcecollcountbeforedie_; }
  void setSourcecollcountbeforedie(int n) { sourcecollcountbeforedie_ = n; }
  float impulseratio() const { return impulseratio_; }
  void setImpulseratio(float r) { impulseratio_ = r; }
  float impulseangle() const { return impulseangle_; }
  void setImpulseangle(float a) { impulseangle_ = a; }
  cpVect impulse() const { return impulse_; }
  void setImpulse(cpVect i) { impulse_ = i; }

  StageInnerPicture sourceimgview{100};

 private:
  void buildshape();

  int trackindex_ = 0;
  int sourceshapetype_ = 0;
  int sourcecollcountbeforedie_ = -1;
  float impulseratio_ = 0.5f;
  float impulseangle_ = static_cast<float>(M_PI / 2);
  cpVect impulse_ = cpvzero;
  tarvo::ObserverToken timer_;
  tarvo::ObserverToken renderedstep_;  // the steps of an offline render
};

// MObjectSource: creation, the release on each sequencer step, the push
// (-500 x ratio x (cos a, sin a)), the emitter picture and dimming, and the
// switch between static and moving bodies.
#include "stage/objects/MObjectSource.h"

#include <algorithm>

#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {
// Releases a ball on each due sequencer step: live and offline step notifications both end in
// sequencertimer(), which builds the ball at the body's position, copies the source's sound
// settings and life count to it, adds it to the stage and pushes it. The push is cached in
// impulse_, so a new angle or ratio takes effect only after updateimpulse(). A change of type
// swaps the body and then goes through shapetransformupdate() to buildshape(), because the shape
// has to hang on the new body.
int clampshape(int code) {
  return std::clamp(code, 0, 3);
}
}  // namespace

std::shared_ptr<MObjectSource> MObjectSource::make(MStage* stage, int type, int shapetype, cpVect center,
                                                   float ratio, int sourcecollcountbeforedie) {
  if (!stage || !std::isfinite(center.x) || !std::isfinite(center.y) || !(ratio > 0) ||
      !std::isfinite(ratio)) {
    TLOG("MObjectSource: refused centre or ratio");
    return nullptr;
  }
  // Any type but 0 becomes 1, so a stray 7 gives a static source.
  return std::make_shared<MObjectSource>(stage, type == 0 ? 0 : 1, shapetype, center, ratio,
                                         sourcecollcountbeforedie);
}

MObjectSource::MObjectSource(MStage* stage, int type_, int shapetype, cpVect center, float ratio,
                             int sourcecollcountbeforedie)
    : MObject(stage, type_, ObjectKind::Source) {
  transform_ratio = ratio;
  sourceshapetype_ = clampshape(shapetype);
  sourcecollcountbeforedie_ = sourcecollcountbeforedie;
  updateimpulse();
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  body = getbody(type, sourceshapetype_);
  // View y runs down and physics y up: in a world 768 high, a centre at y 100 goes to 668.
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  // Only a moving body joins the space; a static one serves its shape from outside it.
  if (type == 0) cpSpaceAddBody(stage_->space(), body);
  buildshape();
  tarvo::NotificationCenter& nc = tarvo::NotificationCenter::defaultCenter();
  // Both callbacks capture a bare `this`, so the tokens must not outlive the object.
  timer_ = nc.addObserver(EngineNotifications::kUpdateSequencerTimer,
                          [this](const tarvo::Notification&) { sequencertimer(); });
  renderedstep_ = nc.addObserver(EngineNotifications::kOfflineRenderStep,
                                 [this](const tarvo::Notification&) { sequencertimer(); });
  updaterender();
}

MObjectSource::~MObjectSource() {
  timer_.reset();
  renderedstep_.reset();
  active = false;
}

void MObjectSource::buildshape() {
  replaceshape(getshape(sourceshapetype_));
  if (!shape) return;
  // Set on every rebuild, since a fresh shape does not carry over the old one's collision type.
  cpShapeSetCollisionType(shape, StageCollisionTypes::typeFor(ObjectKind::Source));
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
}

void MObjectSource::updateimpulse() {
  // With the defaults, ratio 0.5 gives k = -250 and angle pi/2 gives about (0, -250), which is
  // downward in physics.
  const float k = impulseratio_ * -500.0f;
  impulse_ = cpv(std::cos(impulseangle_) * k, std::sin(impulseangle_) * k);
}

void MObjectSource::sequencertimer() {
  if (!active || !(transform_ratio > 0) || !body) return;
  // A track outside the Session's 40 releases nothing.
  if (trackindex_ < 0 || trackindex_ >= kTrackCount) return;
  Sequencer& seq = Sequencer::instance();
  // A full stage drops this release; it is not made up on a later step.
  if (!seq.getStepEvent(seq.currentStepIndex(), trackindex_) || stage_->objectsfull()) return;
  const cpVect p = cpBodyGetPosition(body);
  auto ball =
      MObjectBasic::make(stage_, sourceshapetype_, 0, cpv(p.x, MStage::kWorldHeight - p.y), transform_ratio);
  if (!ball) return;
  ball->collcountbeforedie = sourcecollcountbeforedie_;
  ball->fromsource = true;
  // This ID is how lifetimeobjectsupdate() finds the ball again later.
  ball->fromsourceID = ID;
  ball->volume = volume;
  ball->pitch = pitch;
  ball->length = length;
  ball->pan = pan;
  ball->muted = muted;
  ball->activeupdate();
  stage_->objectsadd(ball);
  // A push that is not finite is skipped, and the ball is still released. As an impulse it changes
  // the speed by its size over the mass, so a heavier ball leaves more slowly.
  if (ball->body && std::isfinite(impulse_.x) && std::isfinite(impulse_.y))
    cpBodyApplyImpulseAtLocalPoint(ball->body, impulse_, cpvzero);
  if (!MStage::shell().lightrender()) sourceimgview.pulse(1.25, 0.2);
}

void MObjectSource::lifetimeobjectsupdate() {
  for (const auto& o : stage_->objects())
    if (o->fromsourceID == ID && o.get() != this) o->collcountbeforedie = sourcecollcountbeforedie_;
}

void MObjectSource::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  static const char* const words[] = {"circle", "square", "triangle", "rectangle"};
  // The family is used as an array index, hence the check; clampshape() already keeps it within
  // 0..3.
  const char* w = ObjectKindTable::isball(sourceshapetype_) ? words[sourceshapetype_] : words[3];
  sourceimgview.imgname =
      MStage::shell().getskinprefix(stage_->currentskin) + "repeater_" + w + "_" + std::to_string(size);
  sourceimgview.fallbackcode = sourceshapetype_;
}

void MObjectSource::activeupdate() {
  // One condition is enough to dim: an active but muted source still drops to 0.3.
  const bool dim = !active || static_cast<int>(stage_->mixersettings_get(sourceshapetype_, 4)) == 3 || muted;
  imgalpha = dim ? 0.3f : 1.0f;
  shadowalpha = dim ? 0.3f : 0.6f;
  layeropacity = dim ? 0.3f : 1.0f;
}

void MObjectSource::typeupdate(int t) {
  if (t == type || !body || (t != 0 && t != 1)) return;
  // Read before the swap, as the new body does not know where the old one stood; it is written
  // back below.
  const cpVect pos = cpBodyGetPosition(body);
  // Ropes hold the old body: they go before it is freed.
  stage_->removejointsforobject(*this);
  type = t;
  if (t == 1) {
    replacebody(stage_->arena().newStaticBody());
  } else if (t == 0) {
    replacebody(getbody(0, sourceshapetype_));
    // A source under the finger stays out of the space here, so that the physics does not move it.
    if (!dragging) cpSpaceAddBody(stage_->space(), body);
    velocityfuncupdate();
  }
  cpBodySetPosition(body, pos);
  // The ratio is unchanged; the call is made to rebuild the shape on the new body.
  shapetransformupdate(transform_ratio);
  reindexshapeneeded = true;
  rendered = false;
}

void MObjectSource::shapeshapetypeupdate(int code) {
  sourceshapetype_ = clampshape(code);
  shapetransformupdate(transform_ratio);
}

void MObjectSource::shapetransformupdate(float ratio) {
  // Written as !(ratio > 0) so that NaN is refused along with zero and negative values.
  if (!(ratio > 0) || !std::isfinite(ratio)) {
    TLOG("shapetransformupdate: ignored ratio %f", ratio);
    return;
  }
  transform_ratio = ratio;
  buildshape();
}

void MObjectSource::setSourceshapetype(int code) {
  // Changes the value only; shapeshapetypeupdate() also rebuilds the shape.
  sourceshapetype_ = clampshape(code);
}

tarvo::Value MObjectSource::object2dict() const {
  tarvo::Value d = MObject::object2dict();
  // impulse_ is not stored, only the angle and ratio that updateimpulse() derives it from.
  d.set(ObjectKindTable::SourceKeys::sourcecollcountbeforedie.name, sourcecollcountbeforedie_);
  d.set(ObjectKindTable::SourceKeys::trackindex.name, trackindex_);
  d.set(ObjectKindTable::SourceKeys::sourceshapetype.name, sourceshapetype_);
  d.set(ObjectKindTable::SourceKeys::impulseangle.name, impulseangle_);
  d.set(ObjectKindTable::SourceKeys::impulseratio.name, impulseratio_);
  return d;
}

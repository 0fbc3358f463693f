// MObjectFx: creation, the position-to-parameter mapping and the picture.
// X = (round(x + 19456) mod 3072) / 3072 and Y = (round(y + 14592) mod 2304) / 2304,
// rounding halves away from zero and taking a floor modulo, so both stay in
// [0, 1) wherever the pad is.
#include "stage/objects/MObjectFx.h"

#include <algorithm>
#include <cmath>

#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

namespace {
float wrapped(double v, double offset, int64_t period) {
  // llround has no defined result for NaN or infinity, so such a position gives parameter 0.
  if (!std::isfinite(v)) return 0;
  int64_t r = std::llround(v + offset) % period;
  // C++ `%` keeps the sign of the dividend, hence the correction: x = -20000 gives -544, which
  // becomes 2528 and so 2528 / 3072, about 0.82.
  if (r < 0) r += period;
  return static_cast<float>(r) / static_cast<float>(period);
}
}  // namespace

std::shared_ptr<MObjectFx> MObjectFx::make(MStage* stage, int type, cpVect center, float ratio, int effectindex) {
  // Written as `!(ratio > 0)` so that NaN is refused along with zero and negative ratios.
  if (!stage || !std::isfinite(center.x) || !std::isfinite(center.y) || !(ratio > 0) || !std::isfinite(ratio))
    return nullptr;
  auto o = std::make_shared<MObjectFx>(stage, type == 1 ? 1 : 0, effectindex);
  o->build(center, ratio);
  return o;
}

MObjectFx::MObjectFx(MStage* stage, int type, int effectindex) : MObject(stage, type, ObjectKind::FxPad) {
  // Goes through the setter so that the slot is already clamped when `build` puts it into the
  // picture name.
  setEffectindex(effectindex);
}

void MObjectFx::setEffectindex(int index) { effectindex_ = std::clamp(index, 0, EffectController::kSlotCount - 1); }

void MObjectFx::build(cpVect center, float ratio) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  body = getbody(type, shape_type);
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  cpSpaceAddBody(stage_->space(), body);
  if (type == 0) velocityfuncupdate();
  shape = getshape(shape_type);
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
  // Comes last because drawing the pad also sends its position, which is read from the body.
  updaterender();
}

// 18432 is six whole periods and only keeps the sum positive for longer; the 1024 shifts the
// result, so x = 0 gives 1/3 and x = 1024 gives 2/3.
float MObjectFx::paramXForPosition(double x) { return wrapped(x, 18432.0 + 1024.0, 3072); }
float MObjectFx::paramYForPosition(double y) { return wrapped(y, 13824.0 + 768.0, 2304); }

void MObjectFx::fxparamupdate() {
  if (!body) return;
  if (auto session = SessionManager::instance().currentSession())
    if (session->getEffectFX(effectindex_) == kNoEffect) return;
  const cpVect p = cpBodyGetPosition(body);
  EffectController& fx = EffectController::instance();
  fx.setEffectParamX(effectindex_, paramXForPosition(p.x));
  fx.setEffectParamY(effectindex_, paramYForPosition(p.y));
  // Posted after both writes, so an observer that reads the slot finds the new X and Y together.
  tarvo::NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsfxUpdatecorsor,
                                                  tarvo::Value(effectindex_));
}

void MObjectFx::updaterender() {
  // The base draws a static pad only when something marked it; the pad sends
  // its position exactly when it is drawn.
  const bool redraws = body && !(type == 1 && rendered);
  // `redraws` was worked out before this call, so whatever the base does to `rendered` cannot
  // change the decision.
  MObject::updaterender();
  if (redraws) fxparamupdate();
}

void MObjectFx::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + "fx" + std::to_string(effectindex_ + 1) + "_" +
            std::to_string(size);
}

tarvo::Value MObjectFx::object2dict() const {
  tarvo::Value d = MObject::object2dict();
  d.set(ObjectKindTable::FxPadKeys::effectindex.name, effectindex_);
  return d;
}

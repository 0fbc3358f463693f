// MObjectBasic: builds views state, body and shape of a ball; picks its picture
// names for the image size and skin; the hit flash shows the highlight picture
// at 0.4 and fades it out over 0.7 x the sample's length, within 0.25..2 s.
#include "stage/objects/MObjectBasic.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Layer.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

namespace {
// Turns a checked placement into a ball in the physics space. make rejects bad arguments, build
// fills the view fields and then adds the body and its shape, and imgupdate and collanimation
// later change only what is drawn. View points run y down and physics runs y up, so build flips y
// against the world height.
const char* familyWord(int code) {
  static const char* const words[] = {"circle", "square", "triangle", "rectangle"};
  return ObjectKindTable::isball(code) ? words[code] : "circle";
}
}  // namespace

std::shared_ptr<MObjectBasic> MObjectBasic::make(MStage* stage, int shape_type, int type, cpVect center,
                                                 float ratio) {
  if (!stage || !ObjectKindTable::isball(shape_type)) return nullptr;
  // Written as !(ratio > 0) so that NaN is rejected too, since comparisons with NaN are false.
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !(ratio > 0) || !std::isfinite(ratio)) return nullptr;
  auto o = std::make_shared<MObjectBasic>(stage, shape_type, type == 1 ? 1 : 0);
  o->build(center, ratio);
  return o;
}

void MObjectBasic::build(cpVect center, float ratio) {
  transform_ratio = ratio;
  hasshadow = stage_->objectshadow;
  hasimgview = true;
  hashighlight = stage_->objecthighlight;
  imgcenter = center;
  shadowcenter = cpv(center.x, center.y + 30);
  imgscale = ratio;
  if (hashighlight) {
    highlightview = tarvo::Layer::create();
    tarvo::Animator::shared().performWithoutAnimation([this] { highlightview->setOpacity(0); });
  }
  // Clears the cached size, so that the imgupdate call below does not return early and picks the
  // first names.
  imgsize = 0;
  imgupdate();
  body = getbody(type, shape_type);
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  cpSpaceAddBody(stage_->space(), body);
  if (type == 0) velocityfuncupdate();
  activeupdate();
  shape = getshape(shape_type);
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
}

void MObjectBasic::imgupdate() {
  const int size = getimgsize();
  // The names are rebuilt only when the size differs from the cached one.
  if (size == imgsize) return;
  imgsize = size;
  const std::string s = familyWord(shape_type);
  const std::string n = std::to_string(size);
  if (stage_->mode == 1) {
    imgname = type == 1 ? "shapes_" + s + "_static_" + n : "shapes_" + s + "_home";
  } else if (stage_->currentskin == 1) {
    imgname = "bw_shapes_" + s + "_" + n;
    shadowimgname = "shapes_" + s + "_shade";
    highlightimgname.clear();
  } else {
    imgname = type == 1 ? "shapes_" + s + "_static_" + n : "shapes_" + s + "_" + n;
    shadowimgname = "shapes_" + s + "_shade";
    highlightimgname = "shapes_" + s + "_static_" + n;
  }
}

void MObjectBasic::collanimation(float duration) {
  // build creates highlightview only when hashighlight is set, so this test also guards the
  // pointer.
  if (!hashighlight) return;
  // A 1 s sample fades over 0.7 s, a 0.2 s one is raised from 0.14 to 0.25 s, and a 5 s one is cut
  // from 3.5 to 2 s.
  flashduration = std::clamp(0.7f * duration, 0.25f, 2.0f);
  tarvo::Animator& animator = tarvo::Animator::shared();
  // The jump to 0.4 must not be animated, or the fade would not start from full highlight.
  animator.performWithoutAnimation([this] { highlightview->setOpacity(0.4); });
  animator.animate(flashduration, [this] { highlightview->setOpacity(0); });
}

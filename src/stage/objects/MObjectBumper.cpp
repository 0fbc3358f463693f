// MObjectBumper: creation, the picture "%@bumper_%i" (none on the home stage)
// and the hit pulse (1.4 times larger, back over 0.25 s).
#include "stage/objects/MObjectBumper.h"

#include "stage/world/MStage.h"

// Creates a bumper in the same order as the black hole, with view fields and picture first, then
// body and shape, and shows hits as a pulse of its inner picture. The shape argument is ignored
// because the code is fixed at 23.
std::shared_ptr<MObjectBumper> MObjectBumper::make(MStage* stage, int, int type, cpVect center, float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  return std::make_shared<MObjectBumper>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectBumper::MObjectBumper(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::Bumper) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  buildbodyandshape(center, 23, true);
  updaterender();
}

void MObjectBumper::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  // The size is already recorded here, but the name is left as it was in mode 1.
  if (stage_->mode == 1) return;
  bumperimgview.imgname =
      MStage::shell().getskinprefix(stage_->currentskin) + "bumper_" + std::to_string(size);
}

void MObjectBumper::collanimation() {
  bumperimgview.pulse(1.4, 0.25);
}

// MObjectBlackHole: creation, the picture "%@eraser_%i" and its turning
// (one turn per 0.3 s), started and stopped with the stage's play and pause.
#include "stage/objects/MObjectBlackHole.h"

#include <cmath>

#include "stage/world/MStage.h"

// Creates a black hole and keeps its picture and turning in step with the stage. make checks the
// placement and the constructor then sets the view fields, picture, body and shape; the unnamed
// shape argument is ignored because the code is fixed at 22.
std::shared_ptr<MObjectBlackHole> MObjectBlackHole::make(MStage* stage, int, int type, cpVect center,
                                                         float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  // A type other than 0 becomes 1.
  return std::make_shared<MObjectBlackHole>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectBlackHole::MObjectBlackHole(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::BlackHole) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  // A hole created while the stage is paused stays still until resumeanimation is called.
  if (!stage_->paused) resumeanimation();
  buildbodyandshape(center, 22, true);
  updaterender();
}

void MObjectBlackHole::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  blackholeimgview.imgname =
      MStage::shell().getskinprefix(stage_->currentskin) + "eraser_" + std::to_string(size);
}

void MObjectBlackHole::pauseanimation() {
  blackholeimgview.stopturning();
}

void MObjectBlackHole::resumeanimation() {
  blackholeimgview.startturning(2 * static_cast<float>(M_PI), 0.3);
}

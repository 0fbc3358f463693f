// MObjectPlanet: creation, the turning picture "%@planet_%i".
#include "stage/objects/MObjectPlanet.h"

#include <cmath>

#include "stage/world/MStage.h"

std::shared_ptr<MObjectPlanet> MObjectPlanet::make(MStage* stage, int, int type, cpVect center, float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  return std::make_shared<MObjectPlanet>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectPlanet::MObjectPlanet(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::Planet) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  planetimgview.startturning(-2 * static_cast<float>(M_PI), 1.5);
  // The planet keeps the plain limited update: its own pull never acts on it.
  buildbodyandshape(center, 21, false);
  updaterender();
}

void MObjectPlanet::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  planetimgview.imgname =
      MStage::shell().getskinprefix(stage_->currentskin) + "planet_" + std::to_string(size);
}

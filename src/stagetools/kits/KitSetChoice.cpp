/*
 * Maps a shape family number (0 circle to 3 rectangle) to the kit manager's separate accessors for
 * that family, and applies a whole kit set at once. choose() turns the set's four kit refs into
 * indices and stores them through setkitindex() before the kits load. A family outside 0 to 3
 * reads as an empty key or index -1, and setting or loading it does nothing.
 */
#include "stagetools/kits/KitSetChoice.h"

#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "stage/world/MStage.h"

namespace {
constexpr const char* kRefKeys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};
bool isfamily(int family) {
  return family >= 0 && family < 4;
}
}  // namespace

std::string KitSetChoice::refkey(int family) {
  return isfamily(family) ? kRefKeys[family] : "";
}

int KitSetChoice::kitindex(int family) {
  const MKitManager& kits = MKitManager::instance();
  switch (family) {
    case 0: return kits.circlekitindex();
    case 1: return kits.squarekitindex();
    case 2: return kits.trianglekitindex();
    case 3: return kits.rectanglekitindex();
    default: return -1;
  }
}

void KitSetChoice::setkitindex(int family, int index) {
  MKitManager& kits = MKitManager::instance();
  switch (family) {
    case 0: kits.setCirclekitindex(index); break;
    case 1: kits.setSquarekitindex(index); break;
    case 2: kits.setTrianglekitindex(index); break;
    case 3: kits.setRectanglekitindex(index); break;
    default: break;
  }
}

void KitSetChoice::loadkit(int family) {
  MKitManager& kits = MKitManager::instance();
  switch (family) {
    case 0: kits.circleloadkit(); break;
    case 1: kits.squareloadkit(); break;
    case 2: kits.triangleloadkit(); break;
    case 3: kits.rectangleloadkit(); break;
    default: break;
  }
}

std::string KitSetChoice::kitref(int family) {
  // For an unknown family the index passed on is -1.
  return MKitManager::instance().getkitsrefatindex(kitindex(family));
}

void KitSetChoice::choose(int setindex) {
  MKitManager& kits = MKitManager::instance();
  if (setindex < 0 || setindex >= kits.getsetscount()) return;
  kits.setSetkitindex(setindex);
  const tarvo::Value set = kits.kitssets()[size_t(setindex)];
  for (int family = 0; family < 4; ++family)
    setkitindex(family, kits.getkitsrefindex(set.stringFor(kRefKeys[family])));
  // Comes after the loop, so that all four families hold their new indices when the kits load.
  kits.loadcurrentkits();
  if (MStage* stage = UIController::instance().currentstage()) stage->updatebackground();
}

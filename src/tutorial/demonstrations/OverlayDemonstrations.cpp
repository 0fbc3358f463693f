/*
 * Lets the demonstration engine work on a TutorialView by forwarding each HandOverlay call to it.
 * The engine's constructor only stores its references, so it can be given this object and world_,
 * which is declared before it, during construction.
 */
#include "tutorial/demonstrations/OverlayDemonstrations.h"

#include "tutorial/manager/TutorialManager.h"
#include "tutorial/overlay/TutorialView.h"

OverlayDemonstrations::OverlayDemonstrations(TutorialView& view)
    : view_(view),
      world_([] { return TutorialManager::instance().toolstouched(); }),
      engine_(*this, world_) {}

tarvo::View& OverlayDemonstrations::handview() {
  return view_.handview();
}
// The overlay keeps its hand pictures in the order of HandImage.
tarvo::View& OverlayDemonstrations::handimage(HandImage which) {
  // at throws when the overlay has no picture at that index.
  return *view_.handimages().at(static_cast<size_t>(which));
}
tarvo::View& OverlayDemonstrations::highlightimgview() {
  return view_.highlightimgview();
}
double OverlayDemonstrations::stageratio() const {
  return view_.stageratio;
}
double OverlayDemonstrations::gap() const {
  return view_.gap;
}
bool OverlayDemonstrations::doreturn(int step, int substep) const {
  return view_.doreturn(step, substep);
}

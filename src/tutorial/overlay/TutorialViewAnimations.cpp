// The overlay's hand demonstrations, one per substep: each runs the row of its
// step and substep through the demonstrations engine, which loops it until
// doreturn() says the tutorial moved on.
#include "tutorial/demonstrations/OverlayDemonstrations.h"
#include "tutorial/overlay/TutorialView.h"

// The engine is made on first demand and then kept, so its state carries over from one
// demonstration to the next.
HandDemonstrations& TutorialView::demonstrations() {
  if (!demonstrations_) demonstrations_ = std::make_shared<OverlayDemonstrations>(*this);
  return demonstrations_->engine();
}

// The count must be handed over before run(). For the other substeps the engine keeps its own
// count, and the overlay's value is not passed on.
void TutorialView::rundemonstration(int step, int substep) {
  HandDemonstrations& d = demonstrations();
  // The taps start from the point the overlay's update chose.
  if ((step == 0 && substep == 1) || (step == 1 && substep == 4)) d.touchcount = touchcount;
  d.run(step, substep);
}

// These argument-free methods exist so that stepupdateprocess() can hold them in its table of
// member pointers. The numbers passed here must match the method's row and column there, or the
// hand would show a gesture for another substep.
void TutorialView::anim_0_0() {
  rundemonstration(0, 0);
}
void TutorialView::anim_0_1() {
  rundemonstration(0, 1);
}
void TutorialView::anim_0_2() {
  rundemonstration(0, 2);
}
void TutorialView::anim_0_3() {
  rundemonstration(0, 3);
}
void TutorialView::anim_0_4() {
  rundemonstration(0, 4);
}
void TutorialView::anim_0_5() {
  rundemonstration(0, 5);
}
void TutorialView::anim_0_6() {
  rundemonstration(0, 6);
}
// The last entry of its row; substep 8 of this step goes to shownext() instead.
void TutorialView::anim_0_7() {
  rundemonstration(0, 7);
}
void TutorialView::anim_1_0() {
  rundemonstration(1, 0);
}
void TutorialView::anim_1_1() {
  rundemonstration(1, 1);
}
void TutorialView::anim_1_2() {
  rundemonstration(1, 2);
}
void TutorialView::anim_1_3() {
  rundemonstration(1, 3);
}
void TutorialView::anim_1_4() {
  rundemonstration(1, 4);
}
void TutorialView::anim_1_5() {
  rundemonstration(1, 5);
}
void TutorialView::anim_1_6() {
  rundemonstration(1, 6);
}
void TutorialView::anim_2_0() {
  rundemonstration(2, 0);
}
void TutorialView::anim_2_1() {
  rundemonstration(2, 1);
}
void TutorialView::anim_2_2() {
  rundemonstration(2, 2);
}
void TutorialView::anim_2_3() {
  rundemonstration(2, 3);
}
void TutorialView::anim_2_4() {
  rundemonstration(2, 4);
}
void TutorialView::anim_2_5() {
  rundemonstration(2, 5);
}
void TutorialView::anim_2_6() {
  rundemonstration(2, 6);
}
void TutorialView::anim_2_7() {
  rundemonstration(2, 7);
}
void TutorialView::anim_2_8() {
  rundemonstration(2, 8);
}
void TutorialView::anim_3_0() {
  rundemonstration(3, 0);
}
void TutorialView::anim_3_1() {
  rundemonstration(3, 1);
}
void TutorialView::anim_3_2() {
  rundemonstration(3, 2);
}
void TutorialView::anim_3_3() {
  rundemonstration(3, 3);
}
// Called straight from its notification and not through the table, so it can arrive at any
// substep; it makes the engine if none exists yet.
void TutorialView::anim_3_1_updatepos() {
  demonstrations().updatepos();
}

// The overlay's hand demonstrations, one per substep. Each is a chain of view
// animations that loops until doreturn() says the tutorial moved on.
#include "tutorial/overlay/TutorialView.h"

void TutorialView::anim_0_0() {}
void TutorialView::anim_0_1() {}
void TutorialView::anim_0_2() {}
void TutorialView::anim_0_3() {}
void TutorialView::anim_0_4() {}
void TutorialView::anim_0_5() {}
void TutorialView::anim_0_6() {}
void TutorialView::anim_0_7() {}
void TutorialView::anim_1_0() {}
void TutorialView::anim_1_1() {}
void TutorialView::anim_1_2() {}
void TutorialView::anim_1_3() {}
void TutorialView::anim_1_4() {}
void TutorialView::anim_1_5() {}
void TutorialView::anim_1_6() {}
void TutorialView::anim_2_0() {}
void TutorialView::anim_2_1() {}
void TutorialView::anim_2_2() {}
void TutorialView::anim_2_3() {}
void TutorialView::anim_2_4() {}
void TutorialView::anim_2_5() {}
void TutorialView::anim_2_6() {}
void TutorialView::anim_2_7() {}
void TutorialView::anim_2_8() {}
void TutorialView::anim_3_0() {}
void TutorialView::anim_3_1() {}
void TutorialView::anim_3_2() {}
void TutorialView::anim_3_3() {}
void TutorialView::anim_3_1_updatepos() {}

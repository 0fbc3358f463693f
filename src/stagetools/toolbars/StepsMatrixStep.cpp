/*
 * Draws one grid cell as two independent layers of colour: a child marker that shows the stored
 * state, and the cell's own background, clear except during a flash. A state change therefore
 * never disturbs a running flash.
 */
#include "stagetools/toolbars/StepsMatrixStep.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/ui/Animator.h"

using namespace tarvo;

const Color StepsMatrixStep::kSetColor = ControlsLook::rgb(227, 209, 188).withAlpha(0.9);
const Color StepsMatrixStep::kUnsetColor = ControlsLook::rgb(89, 87, 83).withAlpha(0.9);

StepsMatrixStep::StepsMatrixStep(const Rect& frame, int index) : View(frame) {
  setTag(index);
  setBackgroundColor(Color::clear());
  const double r = UIController::instance().uiratio;
  // Every fourth column carries a tall marker, so the beats read at a glance.
  const double w = 14 * r, h = (index % 4 == 0 ? 25 : 14) * r;
  marker_ = std::make_shared<View>(Rect{(frame.size.width - w) / 2, (frame.size.height - h) / 2, w, h});
  marker_->setUserInteractionEnabled(false);
  addSubview(marker_);
  // Called directly because state_ already starts at 0, and setState(0) would return early and
  // leave the marker uncoloured.
  update();
}

StepsMatrixStep::~StepsMatrixStep() {
  marker_->removeFromSuperview();
}

void StepsMatrixStep::setState(int state) {
  if (state == state_) return;
  state_ = state;
  update();
}

void StepsMatrixStep::update() {
  // Only the value 1 counts as set; any other state gets the unset colour.
  marker_->setBackgroundColor(state_ == 1 ? kSetColor : kUnsetColor);
}

void StepsMatrixStep::light() {
  Animator& animator = Animator::shared();
  animator.removeAnimations(layer());  // a flash still fading starts again in full
  // The jump to full colour must not be animated itself; the fade after it then starts from there.
  animator.performWithoutAnimation([this] { setBackgroundColor(kSetColor); });
  animator.animate(AnimationOptions{kFlashSeconds, 0, AnimationCurve::EaseOut, "steplight"},
                   [this] { setBackgroundColor(Color::clear()); });
}

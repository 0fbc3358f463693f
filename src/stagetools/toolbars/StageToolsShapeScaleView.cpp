/*
 * Shows the custom scales as a horizontally scrolling row of elements, with an add button fixed at
 * the right end. The row is never patched: updatescales() discards all the elements and builds new
 * ones from the manager's list, both on show() and whenever the update notification arrives.
 * hide() drops the elements, so a hidden strip does not keep the old row. Elements retire through
 * removeelements(), which delays their destruction.
 */
#include "stagetools/toolbars/StageToolsShapeScaleView.h"

#include <algorithm>
#include <string>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

StageToolsShapeScaleView::StageToolsShapeScaleView(double width)
    : StageToolsStrip(Rect{0, 0, width, 50 * UIController::instance().uiratio}) {
  namespace N = StageToolsNotifications;
  const double r = UIController::instance().uiratio;
  const double W = width, H = 50 * r;
  setBackgroundColor(ControlsLook::nearblack);
  scalesscrollview_ = std::make_shared<ScrollView>(Rect{0, 0, W - 50 * r, H});
  scalesscrollview_->setClipsToBounds(true);
  scalesview_ = std::make_shared<View>(Rect{0, 0, W - 50 * r, H});
  scalesscrollview_->addSubview(scalesview_);
  addSubview(scalesscrollview_);
  addscalebutton_ = std::make_shared<MButton>(Rect{W - 50 * r, 0, 50 * r, 50 * r}, N::kRoleAddscale, "",
                                              "plus", ControlsLook::nearblack, ControlsLook::darkhigh);
  addSubview(addscalebutton_);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(N::kStagetoolsShapeScalesUpdate, [this](const Notification&) { updatescales(); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupAddscale, [this](const Notification&) { addscale(); }));
}

StageToolsShapeScaleView::~StageToolsShapeScaleView() = default;

void StageToolsShapeScaleView::show() {
  updatescales();
  StageToolsStrip::show();
}

void StageToolsShapeScaleView::hide() {
  removeelements();
  StageToolsStrip::hide();
}

void StageToolsShapeScaleView::removeelements() {
  if (elements_.empty()) return;
  for (auto& e : elements_) e->removeFromSuperview();
  // The closure owns the old elements until the main loop runs it. An arrow press posts the update
  // from inside the element's own method, so destroying the element here would pull it away from
  // under running code.
  RunLoop::main().performOnMain([retired = std::move(elements_)] {});
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before new elements
  // are added.
  elements_.clear();
}

void StageToolsShapeScaleView::updatescales() {
  removeelements();
  const double r = UIController::instance().uiratio;
  const double H = 50 * r;
  const MScaleManager& sm = MScaleManager::instance();
  const auto& scales = sm.customscales();
  // A null list counts as zero, so the loop below never dereferences it.
  const int n = scales ? static_cast<int>(scales->size()) : 0;
  // An empty list (which the manager never has) leaves an empty strip.
  const double w = n > 0 ? std::max(scalesscrollview_->bounds().size.width / n, 150 * r) : 0;
  const UIController& ui = UIController::instance();
  for (int i = 0; i < n; ++i) {
    // i becomes the element's tag, so elements must be built in the manager's order for the arrows
    // to move the right scale.
    const MScale& scale = *(*scales)[static_cast<size_t>(i)];
    const std::string title = ui.getnotename(scale.rootnote()) + "\n" + scale.name();
    auto e = std::make_shared<StageToolsShapeScaleElementView>(Rect{w * i, 0, w, H}, i, title);
    scalesview_->addSubview(e);
    elements_.push_back(std::move(e));
  }
  // The elements share the visible width but are at least 150r wide. With 600r visible, 3 scales
  // get 200r each and fit exactly, while 5 get 150r each and make a row of 750r that scrolls.
  scalesview_->setFrame({0, 0, w * n, H});
  scalesscrollview_->setContentSize({w * n, H});
}

void StageToolsShapeScaleView::addscale() {
  if (!visible()) return;
  // Posted without an index, unlike an element's edit(), which sends its own.
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleShow);
}

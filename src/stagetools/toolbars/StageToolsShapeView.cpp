/*
 * Turns stage notifications into a toolbar that matches the selected object. An update leads
 * through show() to showprepare(), which picks panels by the object's kind code, adds up their
 * heights and passes the sum to setheight(), and that pins the bottom edge again. Two flags work
 * side by side: repeateradvanced_ keeps the user's choice between selections,
 * showrepeateradvanced_ tells whether the latest layout included the advanced panel. hide() clears
 * the stage's selection before fading out.
 */
#include "stagetools/toolbars/StageToolsShapeView.h"

#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKind.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"

using namespace tarvo;

namespace {

// Null without a stage or a selection. The pointer is borrowed, so callers use it within one call
// and don't store it.
MObject* selectedobject() {
  MStage* stage = UIController::instance().currentstage();
  return stage ? stage->getselectionobject().get() : nullptr;
}

// Shows or hides a panel, its alpha following.
void present(const std::shared_ptr<StageToolsStrip>& panel, bool shown) {
  // Panels are optional: a missing one is skipped here, and heightof() counts it as 0, so the
  // stack closes up around it.
  if (!panel) return;
  panel->setAlpha(shown ? 1 : 0);
  if (shown)
    panel->show();
  else
    panel->hide();
}

void setcentrey(const std::shared_ptr<StageToolsStrip>& panel, double y) {
  if (panel) panel->setCenter({panel->center().x, y});
}

}  // namespace

StageToolsShapeView::StageToolsShapeView(Panels panels) : panels_(std::move(panels)) {
  const double width = ShapeToolbarLayout::width();
  shadowimgview_ = std::make_shared<ImageView>(Rect{0, 0, width, 0});
  shadowimgview_->setImage(Image::named("shape_bg"));
  shadowimgview_->setUserInteractionEnabled(false);
  addSubview(shadowimgview_);
  // The interface file places the scale list and the range panel directly
  // below the basic row; the source panels are placed by showprepare.
  const double basic = heightof(panels_.basic);
  // Panels keep their own size and are centred horizontally. Only the basic row starts opaque; the
  // others wait at alpha 0 until present() or repeateradvanceddisplay() raises them.
  for (const auto& panel :
       {panels_.basic, panels_.repeater, panels_.repeateradvanced, panels_.scale, panels_.lfo}) {
    if (!panel) continue;
    const Rect f = panel->frame();
    panel->setFrame(
        {(width - f.size.width) / 2, panel == panels_.basic ? 0 : basic, f.size.width, f.size.height});
    panel->setAlpha(panel == panels_.basic ? 1 : 0);
    addSubview(panel);
  }
  setFrame({0, 0, width, basic});
  // Needs the frame set just before, because the centre is worked out from the current height.
  recentre();
  setAlpha(0);
  observe();
}

StageToolsShapeView::~StageToolsShapeView() {
  observers_.clear();
}

// The handlers capture this, so their tokens are kept in observers_ and dropped in the destructor.
void StageToolsShapeView::observe() {
  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  using namespace StageToolsNotifications;
  on(kStagetoolsShapeUpdate, [this](const Notification&) { show(); });
  on(StageNotifications::kStagetoolsShapeHide, [this](const Notification&) { hide(); });
  on(StageNotifications::kStagetoolsShapeRemoved, [this](const Notification& n) { shaperemoved(n.object); });
  on(kStagetoolsShapeRepeateradvancedshow, [this](const Notification&) { repeateradvanceddisplay(); });
  on(kStagetoolsRepeaterUpdateadvancedbutton,
     [this](const Notification& n) { updateadvancedbutton(n.object.asBool()); });
}

std::shared_ptr<View> StageToolsShapeView::hitTest(Point p) {
  if (auto hit = StageToolsStrip::hitTest(p)) return hit;
  // The fallback below also runs when the base test refused the point, so a hidden, disabled or
  // faded-out toolbar has to be ruled out again before any panel is asked.
  if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
  for (const auto& panel :
       {panels_.basic, panels_.repeater, panels_.repeateradvanced, panels_.scale, panels_.lfo})
    if (panel && panel->superview() == this)
      if (auto hit = panel->reachhit(panel->convertPointFrom(p, this))) return hit;
  return nullptr;
}

double StageToolsShapeView::heightof(const std::shared_ptr<StageToolsStrip>& panel) {
  return panel ? panel->frame().size.height : 0;
}

void StageToolsShapeView::recentre() {
  const UIController& ui = UIController::instance();
  const double h = frame().size.height;
  // Putting the centre half a height above the screen's bottom makes the toolbar grow upwards: on
  // a 768-high screen a height of 100 gives centre 718 and top edge 668.
  setCenter({ui.screensize.width / 2 + (ui.isiPhoneX() ? 62.5 : 0), ui.screensize.height - h / 2});
}

void StageToolsShapeView::setheight(double h) {
  setFrame({frame().origin.x, frame().origin.y, frame().size.width, h});
  shadowimgview_->setFrame({0, 0, frame().size.width, h});
  // Comes last: setFrame above kept the old top edge, so a new height would otherwise move the
  // bottom edge.
  recentre();
}

void StageToolsShapeView::postadvancedbutton() {
  // Reads the panel itself, not the flags, so call this after the panel has been shown or hidden.
  // The post comes back through this view's own observer to updateadvancedbutton().
  const bool open = panels_.repeateradvanced && panels_.repeateradvanced->visible();
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsRepeaterUpdateadvancedbutton,
                                           open);
}

void StageToolsShapeView::showprepare() {
  MObject* o = selectedobject();
  if (!o) return;
  const int code = o->shape_type;
  const bool source = code == kindcode(ObjectKind::Source);
  const double basic = heightof(panels_.basic), grid = heightof(panels_.repeater),
               advanced = heightof(panels_.repeateradvanced);
  // Starts from the basic row and grows with each panel presented. With basic 50, grid 80 and
  // advanced 60, a source with the advanced panel open gets 50 + 60 + 80 = 190, the grid centred
  // at 90 and the advanced panel at 160.
  double h = basic;
  showrepeateradvanced_ = false;
  if (repeateradvanced_ && source) {
    present(panels_.repeateradvanced, true);
    showrepeateradvanced_ = true;
    h += advanced;
  } else {
    present(panels_.repeateradvanced, false);
  }
  if (source) {
    setcentrey(panels_.repeater, basic + grid / 2);
    setcentrey(panels_.repeateradvanced, basic + grid + advanced / 2);
    present(panels_.repeater, true);
    h += grid;
  } else {
    present(panels_.repeater, false);
    present(panels_.repeateradvanced, false);
  }
  const bool scale = code == kindcode(ObjectKind::Scale), lfo = code == kindcode(ObjectKind::Lfo);
  present(panels_.scale, scale);
  if (scale) h += heightof(panels_.scale);
  present(panels_.lfo, lfo);
  if (lfo) h += heightof(panels_.lfo);
  setheight(h);
  postadvancedbutton();
}

void StageToolsShapeView::show() {
  MObject* o = selectedobject();
  if (!o) return;
  // Lays out and sizes the toolbar before the fade starts, and runs on every update, so a change
  // of selection restacks an already open toolbar.
  showprepare();
  UIController& ui = UIController::instance();
  // Tested before the base show() at the end, so an update to a toolbar already visible does not
  // start another fade. In full screen the alpha is left alone.
  if (!visible() && !ui.stagefullscreen)
    Animator::shared().animate(AnimationOptions::easeOut(0.3, {}, 0.15), [this] { setAlpha(1); });
  if (panels_.basic) panels_.basic->show();
  if (o->shape_type == kindcode(ObjectKind::Source) && (showrepeateradvanced_ || repeateradvanced_))
    ui.currentshapetoolbar = 4;
  StageToolsStrip::show();
}

void StageToolsShapeView::hide() {
  // The selection is cleared only if there is one, and the selection view is refreshed at once
  // instead of after the fade.
  if (MStage* stage = UIController::instance().currentstage(); stage && stage->getselectionobject()) {
    stage->setselectionobject(nullptr);
    stage->objectselectionview.updatedisplay();
  }
  Animator::shared().animate(AnimationOptions::easeOut(0.15), [this] { setAlpha(0); });
  for (const auto& panel :
       {panels_.basic, panels_.repeater, panels_.repeateradvanced, panels_.scale, panels_.lfo})
    if (panel) panel->hide();
  StageToolsStrip::hide();
}

void StageToolsShapeView::repeateradvanceddisplay() {
  if (!selectedobject() || !panels_.repeateradvanced) return;
  UIController& ui = UIController::instance();
  const double basic = heightof(panels_.basic), grid = heightof(panels_.repeater),
               advanced = heightof(panels_.repeateradvanced);
  // The animation blocks capture this copy by value, which keeps the panel alive for as long as
  // they exist.
  auto panel = panels_.repeateradvanced;
  // Toggles on what the panel shows now, then records the result in repeateradvanced_, which
  // showprepare() consults for the next source.
  if (panel->visible()) {
    Animator::shared().animate(AnimationOptions::easeOut(0.15), [this, panel, basic, grid] {
      setheight(basic + grid);
      panel->setAlpha(0);
    });
    panel->hide();
    ui.currentshapetoolbar = 3;
    repeateradvanced_ = false;
  } else {
    // Placed before the animation, so the panel fades in at its final position while only the
    // toolbar's height is animated.
    setcentrey(panel, basic + grid + advanced / 2);
    Animator::shared().animate(AnimationOptions::easeOut(0.15), [this, panel, basic, grid, advanced] {
      setheight(basic + grid + advanced);
      panel->setAlpha(1);
    });
    panel->show();
    ui.currentshapetoolbar = 4;
    repeateradvanced_ = true;
  }
  postadvancedbutton();
}

void StageToolsShapeView::updateadvancedbutton(bool open) {
  if (panels_.updateadvancedbutton) panels_.updateadvancedbutton(open);
}

void StageToolsShapeView::shaperemoved(const Value& object) {
  MObject* selected = selectedobject();
  // Compares identity, so removing some other object leaves the toolbar open. The null test stops
  // a value that yields no object from matching an empty selection.
  if (selected && object.asObjectOf<MObject>().get() == selected) hide();
}

/*
 * Turns a finger's place on the pad into the X and Y parameters of one effect slot, and draws the
 * cursor and the axis labels back from that slot. Touches go through touchto, which clamps the
 * point, moves the cursor and has updatefx write to the EffectController; updateparams and
 * updatecursor go the other way and read the Session. View coordinates grow downwards and the Y
 * parameter upwards, so currenty_ holds the view's fraction and Y crosses over as 1 - y. The
 * effect type is read from the session each time it is needed, so a type change needs a call to
 * updateparams before the labels follow.
 */
#include "stagetools/popups/StageToolsFxTrackPadView.h"

#include <algorithm>

#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"

using namespace tarvo;
namespace look = ControlsLook;

namespace {

constexpr const char* kNotAvailable = "N/A";

std::shared_ptr<Label> axislabel(const Rect& frame, TextAlignment alignment, double u) {
  auto label = std::make_shared<Label>(frame);
  label->setTextAlignment(alignment);
  label->setTextColor(look::slate);
  label->setFont(Font(look::fontMedium, 20 * u));
  label->setBackgroundColor(Color::clear());
  label->setUserInteractionEnabled(false);
  return label;
}

}  // namespace

StageToolsFxTrackPadView::StageToolsFxTrackPadView(const Rect& frame, int effectindex)
    : View(frame), effectindex_(effectindex) {
  const double u = UIController::instance().uiratio;
  const double w = frame.size.width, h = frame.size.height;
  setBackgroundColor(look::nearblack);

  const Color gridcolor = look::slate.withAlpha(0.12);
  auto line = [&](const Rect& r) {
    auto v = std::make_shared<View>(r);
    v->setBackgroundColor(gridcolor);
    v->setUserInteractionEnabled(false);
    addSubview(v);
  };
  // The last line is pulled up by one point so that its thickness ends at 250 * u: at u = 1 the
  // lines lie at 0, 50, 100, 150, 200 and 249.
  for (int i = 0; i < 6; ++i) line(Rect{0, i < 5 ? 50 * u * i : 250 * u - 1, w, 1});
  for (int i = 1; i <= 7; ++i) line(Rect{50 * u * i, 0, 1, h});

  // Each label sits at the high end of its axis: X at the bottom right, Y at the top left.
  xparamlabel_ = axislabel(Rect{w - 115 * u, h - 40 * u, 100 * u, 25 * u}, TextAlignment::Right, u);
  yparamlabel_ = axislabel(Rect{15 * u, 15 * u, 150 * u, 25 * u}, TextAlignment::Left, u);
  addSubview(xparamlabel_);
  addSubview(yparamlabel_);

  touchview_ = std::make_shared<View>(Rect{0, 0, w, h});
  touchview_->setClipsToBounds(true);
  // This view handles the touches itself; touchview_ just clips the cursor and gives the
  // coordinate space in which points are measured.
  touchview_->setUserInteractionEnabled(false);
  addSubview(touchview_);
  touchimgview_ = std::make_shared<ImageView>(Rect{0, 0, 43 * u, 43 * u});
  touchimgview_->setImageNamed("fx_touch");
  touchimgview_->setCenter({w / 2, h / 2});
  touchview_->addSubview(touchimgview_);

  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsfxUpdatecorsor, [this](const Notification& n) { updatecursor(n); }));
}

// An empty string leaves that axis unnamed, as for types 7 and 8, which name the horizontal axis
// alone.
std::pair<std::string, std::string> StageToolsFxTrackPadView::axislabels(int effecttype) {
  auto l = [](const char* key) { return Strings::localized(key); };
  switch (effecttype) {
    case 0:
    case 2: return {l("Fx - Rate"), l("Fx - Feedback")};
    case 1: return {l("Fx - Pitch"), l("Fx - Feedback")};
    case 3: return {l("Fx - Time"), l("Fx - Feedback")};
    case 4: return {l("Fx - Distortion"), l("Fx - Crush")};
    case 6: return {l("Fx - Ratio"), l("Fx - Threshold")};
    case 7: return {l("Fx - Time"), ""};
    case 8: return {l("Fx - Vowel"), ""};
    case 9: return {"H-FREQ", "V-FREQ"};
    case kNoEffect: return {kNotAvailable, kNotAvailable};
    default: return {"", ""};
  }
}

// Without a session the result is -1, which differs from kNoEffect: updateparams then leaves the
// label texts as they are.
int StageToolsFxTrackPadView::effecttype() const {
  auto session = SessionManager::instance().currentSession();
  return session ? session->getEffectFX(effectindex_) : -1;
}

// The centre lasts only if updateparams does not read the slot's own values over it. It matters
// when the slot is empty: the centre is then the point written back once an effect is chosen.
void StageToolsFxTrackPadView::show() {
  currentx_ = 0.5f;
  currenty_ = 0.5f;
  updateparams();
}

void StageToolsFxTrackPadView::updateparams() {
  const int t = effecttype();
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseOut, "mixertrackstatus"},
                             [this, t] { touchimgview_->setAlpha(t == kNoEffect ? 0 : 1); });
  EffectController& fx = EffectController::instance();
  if (t == kNoEffect) {
    // Parked at the top-right corner; the pad's point comes back with an effect.
    fx.setEffectParamX(effectindex_, 1.0f);
    fx.setEffectParamY(effectindex_, 1.0f);
    // Makes the next update with an effect write the pad's point to the slot. Reading the slot
    // instead would take over the parked 1, 1 and lose the point.
    restorecurrentvalues_ = true;
    xparamlabel_->setText(kNotAvailable);
    yparamlabel_->setText(kNotAvailable);
    return;
  }
  if (t != -1) {
    const auto [x, y] = axislabels(t);
    xparamlabel_->setText(x);
    yparamlabel_->setText(y);
  }
  // With currentx_ 0.3 and currenty_ 0.2 the slot gets X = 0.3 and Y = 0.8. In the ordinary case
  // the slot is the source and the pad's point is overwritten.
  if (restorecurrentvalues_) {
    restorecurrentvalues_ = false;
    fx.setEffectParamX(effectindex_, currentx_);
    fx.setEffectParamY(effectindex_, 1 - currenty_);
  } else if (auto session = SessionManager::instance().currentSession()) {
    currentx_ = session->getEffectParamX(effectindex_);
    currenty_ = 1 - session->getEffectParamY(effectindex_);
  }
  setcursor(currentx_, currenty_);
}

Point StageToolsFxTrackPadView::formattouchpoint(Point p) const {
  const Size s = touchview_->bounds().size;
  return {std::clamp(p.x, 0.0, s.width), std::clamp(p.y, 0.0, s.height)};
}

// Expects a point already clamped to a pad of non-zero size, or the parameters leave 0 to 1. On a
// 400 by 250 pad the point (100, 50) gives x = 0.25 and y = 0.2, so the slot's Y becomes 0.8.
void StageToolsFxTrackPadView::updatefx(Point p) {
  const Size s = touchview_->bounds().size;
  const float x = float(p.x / s.width), y = float(p.y / s.height);
  EffectController& fx = EffectController::instance();
  fx.setEffectParamX(effectindex_, x);
  fx.setEffectParamY(effectindex_, 1 - y);
  currentx_ = x;
  currenty_ = y;
}

void StageToolsFxTrackPadView::setcursor(double x, double y) {
  const Size s = touchview_->bounds().size;
  touchimgview_->setCenter({x * s.width, y * s.height});
}

void StageToolsFxTrackPadView::touchto(const TouchSet& touches) {
  if (touches.empty()) return;
  // The first touch alone drives the pad. Clamping comes before both uses, so a finger dragged
  // outside keeps cursor and parameters together at the nearest edge.
  const Point p = formattouchpoint(touches.front()->locationInView(touchview_.get()));
  touchimgview_->setCenter(p);
  updatefx(p);
  EffectController::instance().setEffectTouched(effectindex_, true);
}

void StageToolsFxTrackPadView::touchesBegan(const TouchSet& touches, const Event&) {
  if (!touchable()) return;
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseOut, "trackpadtouchfade"},
                             [this] { touchimgview_->setAlpha(1); });
  touchto(touches);
}

void StageToolsFxTrackPadView::touchesMoved(const TouchSet& touches, const Event&) {
  if (touchable()) touchto(touches);
}

// Saving is asked for when the finger lifts, not on each move of a drag.
void StageToolsFxTrackPadView::touchesEnded(const TouchSet&, const Event&) {
  if (touchable()) AppServices::saveneeded();
}

// Moves the cursor without touching currentx_ and currenty_, so the point kept for a later restore
// is the last one touched or read by updateparams. An object that is no number becomes -1.
void StageToolsFxTrackPadView::updatecursor(const Notification& n) {
  if (UIController::instance().currentpopup != POPUP_FX || n.object.asInt(-1) != effectindex_) return;
  if (effecttype() == kNoEffect) return;
  auto session = SessionManager::instance().currentSession();
  if (!session) return;
  setcursor(session->getEffectParamX(effectindex_), 1 - session->getEffectParamY(effectindex_));
}

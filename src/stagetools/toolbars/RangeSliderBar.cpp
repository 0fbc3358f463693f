/*
 * Draws a range by stacking two copies of each text, one light under the fill and one dark above
 * it, and clipping them at the bounds so that each text changes colour where the fill crosses it.
 * updateWithRole() builds the layers, after which update() reads the selected LFO and
 * updaterender() places everything. A touch goes the other way: tap() writes a bound into the LFO
 * and calls updaterender() with the new ends.
 */
#include "stagetools/toolbars/RangeSliderBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/controls/BarLabel.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Strings.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"

using namespace tarvo;

namespace {

MObjectLfo* selectedlfo() {
  auto& stage = UIController::instance().stage;
  return stage ? dynamic_cast<MObjectLfo*>(stage->getselectionobject().get()) : nullptr;
}

// Starts with zero width, so its label stays invisible until updaterender() widens the clip. It
// takes no touches, which leaves them to the bar's own recognizer.
std::shared_ptr<View> clippingview(double H) {
  auto v = std::make_shared<View>(Rect{0, 0, 0, H});
  v->setClipsToBounds(true);
  v->setUserInteractionEnabled(false);
  return v;
}

}  // namespace

RangeSliderBar::RangeSliderBar(const Rect& frame) : View(frame) {}

RangeSliderBar::~RangeSliderBar() {
  // The action captures `this`, and the recognizer is shared and may outlive the bar, so the
  // action is cleared first.
  if (recognizer_) recognizer_->setAction({});
}

void RangeSliderBar::updateWithRole(int role) {
  role_ = role;
  const double r = UIController::instance().uiratio;
  const double W = bounds().size.width, H = bounds().size.height;
  const Font font(ControlsLook::fontMedium, 30 * r);
  auto makeLabel = [&](const Rect& frame, const Color& color, TextAlignment align) {
    return BarLabel::make(frame, color, align, font);
  };
  setBackgroundColor(ControlsLook::nearblack);
  titleoffview_ = clippingview(H);
  titleofflabel_ = makeLabel({15 * r, -r, 125 * r, H}, ControlsLook::cream, TextAlignment::Left);
  titleoffview_->addSubview(titleofflabel_);
  addSubview(titleoffview_);
  valueofflabel_ = makeLabel({W - 140 * r, -r, 130 * r, H}, ControlsLook::cream, TextAlignment::Right);
  addSubview(valueofflabel_);
  // The order of the subviews matters: the fill covers the light labels added before it, and the
  // dark labels added after it lie on top.
  valueview_ = std::make_shared<View>(Rect{0, 0, W, H});
  valueview_->setBackgroundColor(ControlsLook::cream);
  valueview_->setUserInteractionEnabled(false);
  addSubview(valueview_);
  titleonview_ = clippingview(H);
  titleonlabel_ = makeLabel({10 * r, -r, 125 * r, H}, ControlsLook::nearblack, TextAlignment::Left);
  titleonview_->addSubview(titleonlabel_);
  addSubview(titleonview_);
  valueonview_ = clippingview(H);
  valueonview_->setFrame({0, 0, W, H});
  valueonlabel_ = makeLabel({W - 140 * r, -r, 130 * r, H}, ControlsLook::nearblack, TextAlignment::Right);
  valueonview_->addSubview(valueonlabel_);
  addSubview(valueonview_);

  recognizer_ = std::make_shared<LongPressRecognizer>([this](GestureRecognizer& g) { tap(g); });
  // With no minimum duration the press begins at touch down, so a plain tap already sets a bound.
  recognizer_->minimumPressDuration = 0;
  addGestureRecognizer(recognizer_);

  if (role == kRoleLfoRange) {
    titleofflabel_->setText(Strings::localized("Object - Min"));
    titleonlabel_->setText(Strings::localized("Object - Min"));
  }
}

void RangeSliderBar::update() {
  if (role_ != kRoleLfoRange || !valueview_) return;
  const double W = bounds().size.width;
  if (const MObjectLfo* o = selectedlfo()) updaterender(o->lfomin * W, o->lfomax * W);
}

void RangeSliderBar::updaterender(double a, double b) {
  if (!valueview_) return;
  const double r = UIController::instance().uiratio;
  const double W = bounds().size.width, H = bounds().size.height;
  valueview_->setFrame({a, 0, b - a, H});
  Rect f = titleoffview_->frame();
  // The light title shows only left of the range; the width is kept from going negative.
  titleoffview_->setFrame({f.origin.x, f.origin.y, std::max(a, 0.0), f.size.height});
  titleonview_->setFrame({a, 0, b - a, H});
  f = titleonlabel_->frame();
  // The label's frame is relative to a clip that starts at a, so a is subtracted to hold the text
  // still on the bar. With r = 1 and a = 60 it sits at -45 in the clip, which is 15 on the bar.
  titleonlabel_->setFrame({15 * r - a, f.origin.y, 300 * r, f.size.height});
  f = valueonview_->frame();
  // This clip starts at the bar's left end, so its width is simply b and the dark value is cut off
  // at the upper bound.
  valueonview_->setFrame({f.origin.x, f.origin.y, b, f.size.height});

  if (role_ != kRoleLfoRange || W <= 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "MIN %i%%", int(std::lround(std::max(a, 0.0) / W * 100)));
  titleofflabel_->setText(text);
  titleonlabel_->setText(text);
  std::snprintf(text, sizeof text, "%s %i%%", Strings::localized("Object - Max").c_str(),
                int(std::min(std::lround(b / W * 100), 100L)));
  valueofflabel_->setText(text);
  valueonlabel_->setText(text);
}

// The range splits at the middle of the model's bounds (the fill's centre
// whenever the bar is in line with the model), so that a touch never moves
// the lower bound above the upper one.
void RangeSliderBar::tap(GestureRecognizer& g) {
  using S = GestureRecognizer::State;
  if (role_ != kRoleLfoRange) return;
  if (g.state() != S::Began && g.state() != S::Changed && g.state() != S::Ended) return;
  // One snapshot at the start of the touch lets a single undo take back the whole drag.
  if (g.state() == S::Began)
    if (auto& stage = UIController::instance().stage) stage->undomanager().addundo();
  if (MObjectLfo* o = selectedlfo()) {
    const double W = bounds().size.width;
    const double x = g.locationInView(this).x;
    const double p = std::clamp(x, 0.0, W);
    const float v = W > 0 ? float(p / W) : 0;
    // The side is chosen afresh on each event from the current bounds. With bounds 0.2 and 0.6 on
    // a bar 300 wide the split is at 120: a touch at 150 sets the upper bound to 0.5, one at 90
    // sets the lower to 0.3. The raw x picks the side, while the stored value uses the clamped p.
    if (x > (o->lfomin + o->lfomax) / 2 * W) {
      o->lfomax = v;
      updaterender(o->lfomin * W, p);
    } else {
      o->lfomin = v;
      o->squareparam = o->lfomin;  // a square LFO restarts its walk from the lower bound
      updaterender(p, o->lfomax * W);
    }
  }
  AppServices::saveneeded();
}

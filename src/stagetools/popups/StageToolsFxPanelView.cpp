/*
 * Shows and edits one effect slot, given by effectindex: on or off, the effect type as a page of
 * the pager, the ball families routed to it, the track pad and the dry/wet level. show copies the
 * session's and the stage's state into the controls. After that a touch changes the session or the
 * stage, refreshes the control concerned from there and asks for a save. Several panels can listen
 * to the same notifications, so the slot number in the role, the tag or the sender decides which
 * one reacts.
 */
#include "stagetools/popups/StageToolsFxPanelView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectFx.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {

// Page titles in the pager's order; the dalek's name is not translated.
std::string pagetitle(int page) {
  // The order must match kFxIndexes, because a page number picks the title here and the effect
  // type there.
  switch (page) {
    case 0: return Strings::localized("Fx - Delay");
    case 1: return Strings::localized("Fx - Overdrive");
    case 2: return Strings::localized("Fx - Reverb");
    case 3: return "DALEK";
    default: return Strings::localized("Fx - Compressor");
  }
}

// Width of each pager arrow's touch area, in interface units.
constexpr double kArrowArea = 30;

// In family order: the position is the button's tag and the family number passed to the stage.
constexpr const char* kShapePictures[] = {"shapespicto_circle", "shapespicto_square", "shapespicto_triangle",
                                          "shapespicto_rectangle"};

// May be null, so callers test the result before use.
std::shared_ptr<Session> session() {
  return SessionManager::instance().currentSession();
}

}  // namespace

StageToolsFxPanelView::StageToolsFxPanelView(const Rect& frame, int effectindex)
    : View(frame), effectindex_(effectindex) {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio, w = frame.size.width;
  // The on/off text is set at 20 instead of 24 units for these three languages to fit the square
  // button.
  const bool smallfont = ui.language == "ja" || ui.language == "ko" || ui.language == "zh-Hant";

  onoffbutton_ =
      std::make_shared<MButton>(Rect{0, 0, 50 * u, 50 * u}, names::kRoleFxOnoff,
                                Strings::localized("Common - On"), "", look::slate, look::darkhigh);
  // The on/off notification has one name for all slots; onoff compares this tag with its own slot.
  onoffbutton_->setTag(effectindex);
  onoffbutton_->updatefont(Font(look::fontMedium, (smallfont ? 20 : 24) * u));
  addSubview(onoffbutton_);

  buildpager(w, u);

  // Here the slot is part of the role's name, which leaves the tag free for the family.
  const std::string shaperole = names::kRoleFxShapePrefix + std::to_string(effectindex);
  // Four buttons of 62.5 units fill the 250 beside the track pad, from 50 to 300, where the
  // dry/wet bar begins.
  for (int i = 0; i < kFamilies; ++i) {
    auto b = std::make_shared<MButton>(Rect{0, 50 * u + 62.5 * u * i, 50 * u, 62.5 * u}, shaperole, "",
                                       kShapePictures[i], look::slate, look::slatedark);
    b->setTag(i);
    b->updatefont(Font(look::fontMedium, 24 * u));
    // The shape pictures are drawn for the wider palette buttons: fitted into this column.
    tarvo::ImageView& picture = *b->getimgview();
    picture.setContentMode(ContentMode::ScaleAspectFit);
    picture.setFrame(Rect{0, 0, 36 * u, 36 * u});
    picture.setCenter({25 * u, 31.25 * u});
    b->setSelected(false);
    addSubview(b);
    shapebuttons_[i] = b;
  }

  trackpadview_ =
      std::make_shared<StageToolsFxTrackPadView>(Rect{50 * u, 50 * u, w - 50 * u, 250 * u}, effectindex);
  addSubview(trackpadview_);

  drywetsliderbar_ = std::make_shared<SliderBar>(Rect{0, 300 * u, w, 50 * u});
  drywetsliderbar_->setTag(effectindex);
  drywetsliderbar_->updateWithRole(SliderBar::DryWet);
  addSubview(drywetsliderbar_);

  NotificationCenter& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(names::kMbuttonTouchupFxShapePrefix + std::to_string(effectindex),
                                      [this](const Notification& n) { shapetouchup(n); }));
  observers_.push_back(
      nc.addObserver(names::kMbuttonTouchupFxOnoff, [this](const Notification& n) { onoff(n); }));
  observers_.push_back(
      nc.addObserver(StageNotifications::kFxLfoupdate, [this](const Notification& n) { lfoupdate(n); }));
}

StageToolsFxPanelView::~StageToolsFxPanelView() {
  onoffbutton_->removeFromSuperview();
}

// The pager takes the top row to the right of the on/off button. Its content is one page per
// effect type, side by side, so an offset of k page widths shows type k.
void StageToolsFxPanelView::buildpager(double w, double u) {
  const double pagew = w - 50 * u, pageh = 50 * u;
  fxsscrollview_ = std::make_shared<ScrollView>(Rect{50 * u, 0, pagew, pageh});
  fxsscrollview_->setBackgroundColor(look::slatedark);
  fxsscrollview_->setPagingEnabled(true);
  // The effect changes only once the pager has settled, not for each page that passes by during a
  // swipe.
  fxsscrollview_->onDidSettleOnPage = [this](ScrollView&) { scrollViewDidEndDecelerating(); };
  addSubview(fxsscrollview_);

  const int pages = int(kFxIndexes.size());
  fxscontentview_ = std::make_shared<View>(Rect{0, 0, pagew * pages, pageh});
  fxscontentview_->setClipsToBounds(true);
  fxsscrollview_->addSubview(fxscontentview_);
  fxsscrollview_->setContentSize({pagew * pages, pageh});

  for (int i = 0; i < pages; ++i) {
    // A title only: the pager takes every touch.
    auto title = std::make_shared<Button>(Rect{i * pagew, -1, pagew, pageh});
    title->setUserInteractionEnabled(false);
    title->setTitle(pagetitle(i));
    title->setTitleColor(look::cream);
    title->titleLabel().setFont(Font(look::fontMedium, 25 * u));
    title->titleLabel().setTextAlignment(TextAlignment::Center);
    title->setBackgroundColor(Color::clear());
    fxscontentview_->addSubview(title);
  }

  // Each arrow steps one page; its touch area runs from the pager's end to
  // past the picture.
  auto arrow = [&](const char* name, double x, double areax, int step) {
    auto button = std::make_shared<Button>(Rect{areax, 0, kArrowArea * u, pageh});
    button->setBackgroundColor(Color::clear());
    button->addTarget(ControlEvent::TouchUpInside, [this, step](Control&) { fxsscrollview_->stepPages(step); });
    addSubview(button);
    auto v = std::make_shared<ImageView>(Rect{x, pageh / 2 - 12 * u, 18 * u, 25 * u});
    v->setImageNamed(name);
    addSubview(v);
    return button;
  };
  // The arrows are added to the panel and not to the content, so they stay put while the pages
  // move. The left area spans 50 to 80 units around a picture at 58 to 76; the right one mirrors
  // it at the panel's edge.
  leftarrowbutton_ = arrow("arrow_left_light", 58 * u, 50 * u, -1);
  rightarrowbutton_ = arrow("arrow_right_light", w - 26 * u, w - kArrowArea * u, 1);
}

// An unknown type, such as the -1 that show passes without a session, falls back to the first
// page.
int StageToolsFxPanelView::pagefortype(int effecttype) {
  const auto it = std::find(kFxIndexes.begin(), kFxIndexes.end(), effecttype);
  return it == kFxIndexes.end() ? 0 : int(it - kFxIndexes.begin());
}

// Rounds to the nearest page: with pages 300 wide, an offset of 620 gives 2.07 and so page 2. The
// clamp keeps an offset beyond either end within kFxIndexes, which the result indexes.
int StageToolsFxPanelView::currentpage() const {
  const double pagew = fxsscrollview_->bounds().size.width;
  const int page = int(std::lround(fxsscrollview_->contentOffset().x / pagew));
  return std::clamp(page, 0, int(kFxIndexes.size()) - 1);
}

// Only reads the model: the pager is placed on the page of the slot's present effect, and nothing
// is saved.
void StageToolsFxPanelView::show() {
  auto s = session();
  const int page = pagefortype(s ? s->getEffectFX(effectindex_) : -1);
  fxsscrollview_->setContentOffset({page * fxsscrollview_->bounds().size.width, 0});
  for (int i = 0; i < kFamilies; ++i) updateshape(i);
  trackpadview_->show();
  panelupdate();
  drywetsliderbar_->update();
}

void StageToolsFxPanelView::panelupdate() {
  auto s = session();
  const bool on = s && s->getEffectOn(effectindex_);
  Animator::shared().animate(
      AnimationOptions{0.2, 0, AnimationCurve::EaseOut, "mixertrackstatus"}, [this, on] {
        // Selected means off, hence the negation. Without a session the panel also shows as off
        // and is dimmed.
        onoffbutton_->setSelected(!on);
        onoffbutton_->updatetext(Strings::localized(on ? "Common - On" : "Common - Off"));
        setAlpha(on ? 1 : 0.6);
      });
}

// Both button colours are set to the same value, so the button looks alike in either state and
// only the track's routing changes it.
void StageToolsFxPanelView::updateshape(int family) {
  MStage* stage = UIController::instance().stage.get();
  const bool active = stage && stage->fxtracks().getfxtrack(effectindex_, family);
  MButton& b = *shapebuttons_[family];
  b.updateimgalpha(active ? 1 : 0.3);
  const Color c = active ? look::slatedark : look::darkhigh;
  b.updatecolor(c, c);
}

// Flips the state held by the session rather than the button's own, then redraws from the session.
void StageToolsFxPanelView::onoff(const Notification& n) {
  if (n.object.asInt(-1) != effectindex_) return;
  auto s = session();
  if (!s) return;
  EffectController::instance().setEffectOn(effectindex_, !s->getEffectOn(effectindex_));
  panelupdate();
  AppServices::saveneeded();
}

// The new effect is set before the track pad is refreshed, because the pad's parameters belong to
// the effect now in the slot.
void StageToolsFxPanelView::scrollViewDidEndDecelerating() {
  EffectController::instance().setEffectWithFilter(effectindex_, kFxIndexes[currentpage()]);
  panelupdate();
  trackpadview_->updateparams();
  AppServices::saveneeded();
}

void StageToolsFxPanelView::shapetouchup(const Notification& n) {
  MStage* stage = UIController::instance().stage.get();
  const int family = int(n.object.asInt(-1));
  // The family indexes shapebuttons_ in updateshape, so a missing or foreign tag has to stop here.
  if (!stage || family < 0 || family >= kFamilies) return;
  MStageFxTracks& tracks = stage->fxtracks();
  tracks.setfxtrack(!tracks.getfxtrack(effectindex_, family), effectindex_, family);
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseOut, "fxtrackstatus"},
                             [this, family] { updateshape(family); });
  AppServices::saveneeded();
}

// Objects of other kinds and pads of other slots are ignored; for a pad of this slot just the
// dry/wet bar is read again.
void StageToolsFxPanelView::lfoupdate(const Notification& n) {
  auto pad = n.object.asObject();
  if (!pad) return;
  if (auto* fxpad = dynamic_cast<MObjectFx*>(pad.get()); fxpad && fxpad->effectindex() == effectindex_)
    drywetsliderbar_->update();
}

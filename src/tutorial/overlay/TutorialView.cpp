/*
 * Builds the tutorial overlay and keeps it level with TutorialManager, which it only reads.
 * Notifications drive it: showing loads the pictures and fades the view in, and an update fades
 * out what changed, waits if needed, then starts the demonstration for the manager's step and
 * substep or shows the end-of-step picture. The pair last dispatched is kept, and comparing it
 * with the manager's decides what fades. Root input goes off when an update begins and must come
 * back on at its dispatch or on hiding. Popup notices take a separate path that only moves the two
 * labels.
 */
#include "tutorial/overlay/TutorialView.h"

#include <array>

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "stagetools/popups/StageToolsPopup.h"
#include "tutorial/TutorialNotifications.h"
#include "tutorial/manager/TutorialManager.h"

using tarvo::AnimationOptions;
using tarvo::Animator;

namespace {

// The order is a contract: show() pairs these names by index with the image views made in build(),
// and index 0 is the one left visible.
const std::array<const char*, 8> kHandImages = {"tutorial_hand",    "tutorial_touch",   "tutorial_hand2",
                                                "tutorial_touch2",  "tutorial_hand3",   "tutorial_touch3",
                                                "tutorial_pinchin", "tutorial_pinchout"};
constexpr const char* kHighlightImage = "tutorial_highlight";
constexpr const char* kNextImage = "tutorial_next";
constexpr const char* kEndImage = "tutorial_end";

TutorialManager& manager() {
  return TutorialManager::instance();
}

}  // namespace

TutorialView::TutorialView() = default;

// Both timers hold only weak pointers, so cancelling them here removes callbacks that would find
// no view to work on.
TutorialView::~TutorialView() {
  canceldispatch();
  if (placetimer_) tarvo::RunLoop::main().cancelTimer(placetimer_);
}

// observe() takes weak_from_this(), which is empty until a shared_ptr owns the object, so building
// and observing happen here and not in the constructor.
std::shared_ptr<TutorialView> TutorialView::make() {
  std::shared_ptr<TutorialView> v(new TutorialView());
  v->build();
  v->observe();
  return v;
}

std::shared_ptr<TutorialView> TutorialView::install(ViewController& vc) {
  auto v = make();
  vc.mount(RootMount::TutorialOverlay)->addSubview(v);
  return v;
}

void TutorialView::build() {
  const UIController& ui = UIController::instance();
  // The layout is computed once, from the screen and language of this moment; placetexts() later
  // derives its positions from this copy.
  layout_ = TutorialViewLayout::make(ui.screensize, ui.stageratio, ui.isiPhoneX(), ui.language);
  const TutorialViewLayout& l = layout_;
  setFrame(l.view);
  // The overlay only shows: touches go to the stage and the panels beneath.
  setUserInteractionEnabled(false);
  setAlpha(0);
  stageratio = ui.stageratio;
  // Half the difference between the logical and the real screen width, plus 25 on the iPhone X:
  // widths of 1100 and 1000 give 50, or 75 there.
  gap = static_cast<float>((ui.screensize.width - ui.realscreensize.width) / 2 + (ui.isiPhoneX() ? 25 : 0));

  const tarvo::Color cream(219 / 255.0, 202 / 255.0, 181 / 255.0, 1);
  titlelabel_ = std::make_shared<tarvo::Label>(l.title);
  titlelabel_->setFont(tarvo::Font("DINCond-Bold", l.titlesize));
  textlabel_ = std::make_shared<tarvo::Label>(l.text);
  textlabel_->setFont(tarvo::Font("DINCond-Regular", l.textsize));
  textlabel_->setNumberOfLines(2);
  textlabel_->setLineBreakMode(tarvo::LineBreakMode::WordWrap);
  for (const auto& label : {titlelabel_, textlabel_}) {
    label->setTextColor(cream);
    label->setTextAlignment(tarvo::TextAlignment::Center);
    addSubview(label);
  }

  handview_ = std::make_shared<tarvo::View>(l.hand);
  handview_->setAlpha(0);
  // All the hand pictures are stacked in the same frame inside the container, so a demonstration
  // can change pictures by alpha alone while the container carries the position.
  for (size_t i = 0; i < kHandImages.size(); ++i) {
    auto image = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, l.hand.size.width, l.hand.size.height});
    handimages_.push_back(image);
    handview_->addSubview(image);
  }
  // An alias of the first picture, not a ninth view: changing one changes the other.
  handimgview_ = handimages_[0];
  highlightimgview_ = std::make_shared<tarvo::ImageView>(l.highlight);
  highlightimgview_->setAlpha(0);
  nextimgview_ = std::make_shared<tarvo::ImageView>(l.next);
  nextimgview_->setAlpha(0);
  addSubview(handview_);
  addSubview(highlightimgview_);
  addSubview(nextimgview_);
}

// The handlers capture a weak pointer because the view keeps their tokens in observers_; a strong
// one would have the view and its observers keep each other alive. A notice that arrives after the
// view has gone does nothing.
void TutorialView::observe() {
  std::weak_ptr<View> weak = weak_from_this();
  auto on = [&](const char* name, void (TutorialView::*fn)()) {
    observers_.push_back(
        tarvo::NotificationCenter::defaultCenter().addObserver(name, [weak, fn](const tarvo::Notification&) {
          if (auto self = std::static_pointer_cast<TutorialView>(weak.lock())) ((*self).*fn)();
        }));
  };
  on(TutorialNotifications::kTutorialShow, &TutorialView::show);
  on(TutorialNotifications::kTutorialHide, &TutorialView::hide);
  on(TutorialNotifications::kTutorialStepupdate, &TutorialView::stepupdate);
  on(TutorialNotifications::kTutorialAnim31Updatepos, &TutorialView::anim_3_1_updatepos);
  on(AppNotifications::kTutorialHideForPopups, &TutorialView::hide_for_popups);
  on(AppNotifications::kTutorialRestoreFromPopups, &TutorialView::restore_from_popups);
  // Every way a stage popup opens or closes.
  for (const char* name :
       {AppNotifications::kPopupBgShow, AppNotifications::kPopupBgHide, AppNotifications::kStagetoolsetsShow,
        AppNotifications::kStagetoolsetsHide, AppNotifications::kStagetoolsmixerShow,
        AppNotifications::kStagetoolsmixerHide, AppNotifications::kStagetoolsfxShow,
        AppNotifications::kStagetoolsfxHide, AppNotifications::kStagetoolssettingsShow,
        AppNotifications::kStagetoolssettingsHide, AppNotifications::kStagetoolskitsShow,
        AppNotifications::kStagetoolskitsHide, AppNotifications::kStagetoolsscaleShow,
        AppNotifications::kStagetoolsscaleHide})
    on(name, &TutorialView::placetextslater);
}

void TutorialView::show() {
  // Read from their files now, let go at hide().
  for (size_t i = 0; i < handimages_.size(); ++i) {
    handimages_[i]->setImage(tarvo::Image::named(kHandImages[i]));
    handimages_[i]->setAlpha(i == 0 ? 1 : 0);
  }
  highlightimgview_->setImage(tarvo::Image::named(kHighlightImage));
  // Starting from 0, 0 makes a first update for that pair count as unchanged, so its demonstration
  // starts without the delay. An update for step 1 would fade the title first.
  currentstep_ = currentsubstep_ = 0;
  stepsupdatetitle();
  Animator::shared().animate(AnimationOptions::easeOut(0.3), [this] { setAlpha(kShownAlpha); });
}

void TutorialView::hide() {
  // Cancelling the waiting dispatch also cancels its call that would have turned root input back
  // on, so the next line has to do that itself.
  canceldispatch();
  setrootinput(true);
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions::easeOut(0.2), [this] { setAlpha(0); },
      [weak](bool) {
        auto self = std::static_pointer_cast<TutorialView>(weak.lock());
        if (!self) return;
        // The pictures are let go only in the completion, after the fade; clearing them earlier
        // would make them vanish while the overlay is still visible.
        self->handview_->setAlpha(0);
        self->highlightimgview_->setAlpha(0);
        self->nextimgview_->setImage(nullptr);
        self->nextimage_.clear();
        self->highlightimgview_->setImage(nullptr);
        for (const auto& image : self->handimages_) image->setImage(nullptr);
      });
}

void TutorialView::hide_for_popups() {
  if (manager().active()) Animator::shared().animate(AnimationOptions::easeOut(0.3), [this] { setAlpha(0); });
}

void TutorialView::restore_from_popups() {
  // The check keeps a closing popup from fading the overlay back in when no tutorial is active.
  if (manager().active())
    Animator::shared().animate(AnimationOptions::easeOut(0.3), [this] { setAlpha(kShownAlpha); });
}

// A negative step or substep means that there is no text to look up, so the labels keep what they
// have.
void TutorialView::stepsupdatetitle() {
  const TutorialManager& m = manager();
  if (m.currentstep() < 0 || m.currentsubstep() < 0) return;
  const TutorialTexts t = m.gettexts();
  titlelabel_->setText(t.titleleft + " " + t.titleright);
  // The text is set here only for the very first substep, which reaches the screen without a text
  // change; for the others stepupdate() swaps it while the label is faded out.
  if (m.currentstep() == 0 && m.currentsubstep() == 0) textlabel_->setText(t.text);
}

// Compares the pair last dispatched with the manager's and fades title and text separately, so
// moving from 0, 3 to 0, 4 leaves the title still. As the stored pair changes only at dispatch, a
// second update during the wait is measured from the same starting point as the first.
void TutorialView::stepupdate() {
  const TutorialManager& m = manager();
  setrootinput(false);
  bool changed = false;
  std::weak_ptr<View> weak = weak_from_this();
  // Shared by the completions and the timer, which may run after the view has gone; each of them
  // checks the result before using it.
  auto self = [weak] { return std::static_pointer_cast<TutorialView>(weak.lock()); };
  if (currentstep_ != m.currentstep()) {
    Animator::shared().animate(
        AnimationOptions::easeOut(0.15),
        [this] {
          titlelabel_->setAlpha(0);
          nextimgview_->setAlpha(0);
        },
        [self](bool) {
          auto v = self();
          if (!v) return;
          v->nextimgview_->setImage(nullptr);
          v->nextimage_.clear();
          // Runs between the two fades, while the title is invisible, and reads the manager
          // afresh, so it shows the step that is current by then.
          v->stepsupdatetitle();
          Animator::shared().animate(AnimationOptions::easeOut(0.25), [v] { v->titlelabel_->setAlpha(1); });
        });
    changed = true;
  }
  if (currentsubstep_ != m.currentsubstep()) {
    Animator::shared().animate(
        AnimationOptions::easeOut(0.15), [this] { textlabel_->setAlpha(0); },
        [self](bool) {
          auto v = self();
          if (!v) return;
          const TutorialManager& tm = manager();
          // The manager may have moved on, or ended the tutorial, during the fade, so the pair is
          // read and checked again here.
          if (tm.currentstep() >= 0 && tm.currentsubstep() >= 0) v->textlabel_->setText(tm.gettexts().text);
          Animator::shared().animate(AnimationOptions::easeOut(0.25), [v] { v->textlabel_->setAlpha(1); });
        });
    changed = true;
  }
  Animator::shared().animate(AnimationOptions::easeOut(0.15), [this] {
    handview_->setAlpha(0);
    highlightimgview_->setAlpha(0);
  });
  // A dispatch still waiting is replaced by this one.
  canceldispatch();
  // The delay of 0.4 s equals the 0.15 s fade out plus the 0.25 s fade in, so the hand starts once
  // the new words are fully visible. Without a change there is nothing to wait for.
  if (changed) {
    dispatchtimer_ = tarvo::RunLoop::main().performAfterDelay(kDispatchDelay, [self] {
      if (auto v = self()) {
        // Cleared first because the timer has fired: dispatchpending() then reads false and a
        // later canceldispatch() does not cancel a spent id.
        v->dispatchtimer_ = 0;
        v->stepupdateprocess();
      }
    });
  } else {
    stepupdateprocess();
  }
}

// Looks up the demonstration by step (row) and substep (column). A substep equal to the row's
// length is the step's end: row 0 has eight entries, so 0, 8 shows the next picture. Beyond that
// nothing is started, but the pair is still recorded and input still comes back.
void TutorialView::stepupdateprocess() {
  const TutorialManager& m = manager();
  const int step = m.currentstep(), substep = m.currentsubstep();
  using Anim = void (TutorialView::*)();
  static const std::vector<std::vector<Anim>> anims = {
      {&TutorialView::anim_0_0, &TutorialView::anim_0_1, &TutorialView::anim_0_2, &TutorialView::anim_0_3,
       &TutorialView::anim_0_4, &TutorialView::anim_0_5, &TutorialView::anim_0_6, &TutorialView::anim_0_7},
      {&TutorialView::anim_1_0, &TutorialView::anim_1_1, &TutorialView::anim_1_2, &TutorialView::anim_1_3,
       &TutorialView::anim_1_4, &TutorialView::anim_1_5, &TutorialView::anim_1_6},
      {&TutorialView::anim_2_0, &TutorialView::anim_2_1, &TutorialView::anim_2_2, &TutorialView::anim_2_3,
       &TutorialView::anim_2_4, &TutorialView::anim_2_5, &TutorialView::anim_2_6, &TutorialView::anim_2_7,
       &TutorialView::anim_2_8},
      {&TutorialView::anim_3_0, &TutorialView::anim_3_1, &TutorialView::anim_3_2, &TutorialView::anim_3_3},
  };
  if (step == -1 && substep == -1) {
    handview_->setAlpha(0);
  } else if (step >= 0 && step < static_cast<int>(anims.size()) && substep >= 0) {
    const auto& row = anims[static_cast<size_t>(step)];
    if (substep < static_cast<int>(row.size())) {
      // These two demonstrations begin from a zero count; rundemonstration() copies it into the
      // engine for the same two pairs, so both conditions must change together.
      if ((step == 0 && substep == 1) || (step == 1 && substep == 4)) touchcount = 0;
      ++dispatchcount_;
      (this->*row[static_cast<size_t>(substep)])();
    } else if (substep == static_cast<int>(row.size())) {
      // The step's last substep: the invitation to go on.
      if (step > 0) highlightimgview_->setAlpha(0);
      // Steps 0 and 1 invite to the next step, steps 2 and 3 show the end picture.
      shownext(step < 2 ? kNextImage : kEndImage);
    }
  }
  // Recorded only now, so that the next stepupdate() compares with what was really dispatched.
  currentstep_ = step;
  currentsubstep_ = substep;
  // Reached on every path through this method, which undoes the block set in stepupdate().
  setrootinput(true);
}

void TutorialView::shownext(const std::string& image) {
  nextimage_ = image;
  nextimgview_->setImage(tarvo::Image::named(image));
  Animator::shared().animate(AnimationOptions::easeOut(0.3), [this] {
    handview_->setAlpha(0);
    nextimgview_->setAlpha(1);
  });
}

bool TutorialView::doreturn(int step, int substep) const {
  const TutorialManager& m = manager();
  return m.currentstep() != step || m.currentsubstep() != substep;
}

// Switches the whole root view, not this overlay; without a controller there is nothing to block.
void TutorialView::setrootinput(bool enabled) {
  ViewController* c = UIController::instance().controller;
  if (c) c->view().setUserInteractionEnabled(enabled);
}

// Merges a burst of notices into one placement: when one popup closes and another opens in the
// same turn, the first notice sets the timer and the second returns early.
void TutorialView::placetextslater() {
  if (placetimer_) return;
  std::weak_ptr<View> weak = weak_from_this();
  placetimer_ = tarvo::RunLoop::main().performAfterDelay(0, [weak] {
    if (auto v = std::static_pointer_cast<TutorialView>(weak.lock())) {
      v->placetimer_ = 0;
      v->placetexts();
    }
  });
}

// Without an open popup the rectangle stays empty and clearof() returns the normal band. If
// several are open, the last one in the mount's order counts.
void TutorialView::placetexts() {
  tarvo::Rect popup;
  if (const ViewController* c = UIController::instance().controller)
    for (const auto& v : c->mount(RootMount::StagePopups)->subviews())
      if (const auto p = std::dynamic_pointer_cast<StageToolsPopup>(v); p && p->isopen())
        popup = p->convertRectTo(p->bounds(), this);
  const TutorialViewLayout::Texts to = layout_.clearof(popup);
  // Skips the animation when both labels already stand at their targets, as when a notice changes
  // nothing.
  if (to.title == titlelabel_->frame() && to.text == textlabel_->frame()) return;
  Animator::shared().animate(AnimationOptions::easeOut(0.2), [this, to] {
    titlelabel_->setFrame(to.title);
    textlabel_->setFrame(to.text);
  });
}

// Zero stands for no waiting dispatch, so this may be called at any time, also twice in a row.
void TutorialView::canceldispatch() {
  if (dispatchtimer_) tarvo::RunLoop::main().cancelTimer(dispatchtimer_);
  dispatchtimer_ = 0;
}

/*
 * Lays out a row of MButtons and turns their touch-up notifications into calls on the current
 * stage's sampler. One flag, addmode_, decides what a slot press means: add() sets it, and the
 * next slot press, clear(), show() or hide() drops it. After a store, updatebuttons() reads the
 * slots again, so the buttons follow the sampler and not a copy held here.
 */
#include "stagetools/strips/StageToolsSamplerView.h"

#include <string>

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/song/MSampler.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StripPlacement.h"

using namespace tarvo;

namespace {

// Ten slots plus ADD and CLEAR: 12 * 50 = 600 points.
constexpr double kWidth = (StageToolsSamplerView::kSlots + 2) * StageToolsSamplerView::kButtonSize;

// Looked up at each use, so the bar follows whichever stage the controller holds; null without a
// stage, which callers must check.
MSampler* currentsampler() {
  auto& stage = UIController::instance().stage;
  return stage ? &stage->sampler() : nullptr;
}

}  // namespace

StageToolsSamplerView::StageToolsSamplerView() : StageToolsStrip(Rect{0, 0, kWidth, kButtonSize}) {
  namespace N = StageToolsNotifications;
  setBackgroundColor(ControlsLook::nearblack);
  setCenter({StripPlacement::centerx(), bounds().size.height / 2 + kTop});

  const Color color = ControlsLook::darkhigh.withAlpha(0.9);
  const Color highcolor = ControlsLook::slatedark.withAlpha(0.9);
  addbutton_ = std::make_shared<MButton>(Rect{0, 0, kButtonSize, kButtonSize}, N::kRoleSamplerAdd, "",
                                         "plus_small", color, highcolor);
  addSubview(addbutton_);
  for (int i = 0; i < kSlots; ++i) {
    // Slot 0 sits at x = 50 with caption 1, slot 9 at x = 500 with caption 10, and CLEAR ends the
    // row at 550. The tag is the zero-based slot, one less than the caption.
    auto b = std::make_shared<MButton>(Rect{kButtonSize + kButtonSize * i, 0, kButtonSize, kButtonSize},
                                       N::kRoleSamplerButtons, std::to_string(i + 1), "", color, highcolor);
    b->setTag(i);
    b->setDisabled(true);
    buttons_.push_back(b);
    addSubview(b);
  }
  clearbutton_ = std::make_shared<MButton>(
      Rect{kWidth - kButtonSize, 0, kButtonSize, kButtonSize}, N::kRoleSamplerClear, "", "close",
      ControlsLook::rgb(87, 23, 30).withAlpha(0.9), ControlsLook::rgb(130, 33, 43).withAlpha(0.9));
  addSubview(clearbutton_);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupSamplerAdd, [this](const Notification&) { add(); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupSamplerClear, [this](const Notification&) { clear(); }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupSamplerButtons, [this](const Notification& n) {
    buttonsaction(static_cast<int>(n.object.asInt()));
  }));
}

StageToolsSamplerView::~StageToolsSamplerView() = default;

// Both show and hide drop a pending store: left armed, it would silently
// overwrite a snapshot at the next tap, perhaps in another song.
void StageToolsSamplerView::show() {
  addmode_ = false;
  updatebuttons();
  setCenter({StripPlacement::centerx(), bounds().size.height / 2 + kTop});
  StageToolsStrip::show();
}

void StageToolsSamplerView::hide() {
  addmode_ = false;
  // Half a height past the bottom puts the bar's top edge exactly on the bottom line.
  setCenter({StripPlacement::centerx(), bounds().size.height / 2 + StripPlacement::bottom()});
  StageToolsStrip::hide();
}

void StageToolsSamplerView::updatebuttons() {
  const MSampler* sampler = currentsampler();
  for (int i = 0; i < kSlots; ++i) {
    const bool filled = sampler && !sampler->isempty(i);
    buttons_[static_cast<size_t>(i)]->setDisabled(!filled);
    buttons_[static_cast<size_t>(i)]->setSelected(filled);
  }
}

// Enables empty slots too, since each of them may receive the store; updatebuttons() disables them
// again when the mode ends.
void StageToolsSamplerView::add() {
  addmode_ = true;
  for (auto& b : buttons_) {
    b->setDisabled(false);
    b->blinkstart();
  }
}

// CLEAR ends a pending store: the slots show their states again and the
// next tap recalls. It empties no slot.
void StageToolsSamplerView::clear() {
  if (!addmode_) return;
  addmode_ = false;
  updatebuttons();
  for (auto& b : buttons_) b->blinkstop();
}

void StageToolsSamplerView::buttonsaction(int index) {
  // The index comes from a notification's payload, so it is checked before it reaches the sampler
  // or the button list.
  if (index < 0 || index >= kSlots) return;
  MSampler* sampler = currentsampler();
  if (!addmode_) {
    if (!sampler || sampler->isempty(index)) return;
    sampler->play(index);
    buttons_[static_cast<size_t>(index)]->setSelected(true);
    return;
  }
  // The mode ends before storing, so one ADD gives one store at most, and it ends even when there
  // is no stage to store from.
  addmode_ = false;
  if (sampler) sampler->sample(index);
  updatebuttons();
  for (int j = 0; j < kSlots; ++j)
    if (j == index || !sampler || sampler->isempty(j)) buttons_[static_cast<size_t>(j)]->blinkstop();
}

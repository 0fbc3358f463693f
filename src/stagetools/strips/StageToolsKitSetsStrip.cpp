/*
 * Shows the kit sets as pages of a horizontal scroll view, one button per set, with an arrow at
 * each end. setsupdate() rebuilds the pages from MKitManager and setsselect() scrolls to the set
 * in use. A swipe that settles and a tap on an arrow both end in choose(), which applies the set
 * through changeset() and reports a real change to the tutorial. A tap on a page chooses nothing:
 * it is passed to the owner through onPageTap.
 */
#include "stagetools/strips/StageToolsKitSetsStrip.h"

#include <cmath>
#include <string>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/StringExtended.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "stage/song/MSongManager.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/kits/KitSetChoice.h"

using namespace tarvo;
namespace look = ControlsLook;

namespace {

constexpr Color kTitleColor = look::rgb(125, 31, 15);

}  // namespace

StageToolsKitSetsStrip::StageToolsKitSetsStrip(const Rect& frame) : View(frame) {
  const double w = frame.size.width, h = frame.size.height, u = UIController::instance().uiratio;
  kitsscrollview_ = std::make_shared<ScrollView>(Rect{0, 0, w, h});
  kitsscrollview_->setPagingEnabled(true);
  kitsscrollview_->setClipsToBounds(true);
  kitsscrollview_->onDidSettleOnPage = [this](ScrollView&) { scrollViewDidEndDecelerating(); };
  addSubview(kitsscrollview_);
  kitscontentview_ = std::make_shared<View>(Rect{0, 0, w, h});
  kitsscrollview_->addSubview(kitscontentview_);

  // Each arrow sits on a tab of the title colour at its end of the strip.
  const double arrow = 20 * u;
  // The step is a member function pointer, so one lambda builds both arrows. The picture is added
  // after its button and therefore lies above the coloured tab.
  auto makeArrow = [&](double centerx, const char* picture, void (StageToolsKitSetsStrip::*step)(),
                       std::shared_ptr<ImageView>& img, std::shared_ptr<Button>& button) {
    button = std::make_shared<Button>(Rect{centerx - kArrowWidth / 2, 0, kArrowWidth, h});
    button->setBackgroundColor(kTitleColor);
    button->addTarget(ControlEvent::TouchUpInside, [this, step](Control&) { (this->*step)(); });
    addSubview(button);
    img = std::make_shared<ImageView>(Rect{centerx - arrow / 2, h / 2 - arrow / 2, arrow, arrow});
    img->setImageNamed(picture);
    addSubview(img);
  };
  makeArrow(kArrowWidth / 2, "arrow_left_light", &StageToolsKitSetsStrip::previousset, leftarrowimgview_,
            leftarrowbutton_);
  makeArrow(w - kArrowWidth / 2, "arrow_right_light", &StageToolsKitSetsStrip::nextset, rightarrowimgview_,
            rightarrowbutton_);
}

void StageToolsKitSetsStrip::setsupdate() {
  while (!kitscontentview_->subviews().empty()) kitscontentview_->subviews().back()->removeFromSuperview();
  // Page i starts at i * w. With a page width of 136 and three sets the pages start at 0, 136 and
  // 272, and the content is 408 wide.
  const double w = pagewidth(), h = kitsscrollview_->bounds().size.height;
  const Font font(look::fontMedium, 20 * UIController::instance().uiratio);
  const auto& sets = MKitManager::instance().kitssets();
  for (size_t i = 0; i < sets.size(); ++i) {
    auto page = std::make_shared<Button>(Rect{double(i) * w, 0, w, h});
    page->setTag(int(i));
    page->setTitle(StringExtended::uppercaseString(sets[i].stringFor("name")));
    page->titleLabel().setFont(font);
    page->setTitleColor(kTitleColor);
    page->setBackgroundColor(Color::clear());
    page->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
      if (onPageTap) onPageTap();
    });
    kitscontentview_->addSubview(page);
  }
  kitscontentview_->setFrame(Rect{0, 0, w * double(sets.size()), h});
  kitscontentview_->setClipsToBounds(true);
  kitsscrollview_->setContentSize(kitscontentview_->frame().size);
  kitsscrollview_->setScrollEnabled(true);
  // Comes after the content size is set, so that the selected page's offset lies within the new
  // content.
  setsselect();
}

void StageToolsKitSetsStrip::setsselect() {
  kitsscrollview_->setContentOffset({MKitManager::instance().setkitindex() * pagewidth(), 0}, false);
}

long StageToolsKitSetsStrip::currentpage() const {
  const double w = pagewidth();
  // Rounds to the nearest page: at a width of 136 an offset of 200 gives 1.47, page 1, and 210
  // gives 1.54, page 2. A zero width gives page 0 instead of a division by zero.
  return w > 0 ? std::lround(kitsscrollview_->contentOffset().x / w) : 0;
}

void StageToolsKitSetsStrip::scrollViewDidEndDecelerating() {
  // Without a width or any sets the page number means nothing, so no set is chosen.
  if (pagewidth() <= 0 || MKitManager::instance().getsetscount() == 0) return;
  choose(int(currentpage()));
}

void StageToolsKitSetsStrip::previousset() {
  if (pagewidth() <= 0) return;
  const long index = currentpage() - 1;
  // The arrows stop at the ends and do not wrap round: on page 0 this one does nothing.
  if (index < 0) return;
  kitsscrollview_->setContentOffset({double(index) * pagewidth(), 0}, true);
  choose(int(index));
}

void StageToolsKitSetsStrip::nextset() {
  if (pagewidth() <= 0) return;
  const long index = currentpage() + 1;
  if (index >= MKitManager::instance().getsetscount()) return;
  kitsscrollview_->setContentOffset({double(index) * pagewidth(), 0}, true);
  // The set is applied at once, without waiting for the animated scroll to arrive.
  choose(int(index));
}

void StageToolsKitSetsStrip::choose(int index) {
  // The old index is read before changeset(), which may move it. Settling back on the same page
  // still applies the set and marks the song for saving, but reports no change.
  const int old = MKitManager::instance().setkitindex();
  changeset(index);
  if (index != old) AppServices::checktoolsaction(StageToolsActions::kKitSetChanged);
}

void StageToolsKitSetsStrip::changeset(int index) {
  // An index outside the sets leaves the kit alone, posts nothing and does not mark the song for
  // saving.
  if (index < 0 || index >= MKitManager::instance().getsetscount()) return;
  KitSetChoice::choose(index);
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsetsUpdateset);
  MSongManager::instance().saveneeded();
}

// The command bar's kit-set strip: one page per kit set, paged sideways. A
// swipe or drag that settles on a page, or an arrow at either end stepping
// one page, makes that set current (its four kits loaded, the stage
// background changed) and tells the tutorial when the set changed; a tap on
// a page asks the owner to open the kit-set chooser. With no sets, or no width, the strip is empty
// and its gestures do nothing. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class StageToolsKitSetsStrip : public tarvo::View {
 public:
  // Width of each arrow's touch area at either end (the arrow centred in it).
  static constexpr double kArrowWidth = 24;

  explicit StageToolsKitSetsStrip(const tarvo::Rect& frame);

  // Called on a tap on a page.
  std::function<void()> onPageTap;

  // Rebuilds the pages from the kit manager's sets, then setsselect.
  void setsupdate();
  // Shows the current set's page, without animation.
  void setsselect();
  // One page back / forward (animated); nothing at the first / last page.
  void previousset();
  void nextset();
  // A swipe came to rest: the page it rests on becomes the current set.
  void scrollViewDidEndDecelerating();
  // Makes set i current: its kits by reference, loaded; the stage background;
  // the chooser told; the song marked for saving.
  static void changeset(int index);

  tarvo::ScrollView* kitsscrollview() const { return kitsscrollview_.get(); }
  tarvo::View* kitscontentview() const { return kitscontentview_.get(); }
  tarvo::Button* leftarrowbutton() const { return leftarrowbutton_.get(); }
  tarvo::Button* rightarrowbutton() const { return rightarrowbutton_.get(); }
  tarvo::ImageView* leftarrowimgview() const { return leftarrowimgview_.get(); }
  tarvo::ImageView* rightarrowimgview() const { return rightarrowimgview_.get(); }
  // The page index the strip shows now.
  long currentpage() const;

 private:
  double pagewidth() const { return kitsscrollview_->bounds().size.width; }
  // Makes set i current, telling the tutorial when it was not.
  void choose(int index);

  std::shared_ptr<tarvo::ScrollView> kitsscrollview_;
  std::shared_ptr<tarvo::View> kitscontentview_;
  std::shared_ptr<tarvo::ImageView> leftarrowimgview_, rightarrowimgview_;
  std::shared_ptr<tarvo::Button> leftarrowbutton_, rightarrowbutton_;
};

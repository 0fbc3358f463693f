// The shapes palette on the phone layout: smaller buttons, MORE at the end of
// the column (arrow up), and swipes that page by the scroll view's height,
// reported even when nothing moves.
#include "PaletteFixture.h"
#include "stagetools/StageToolsActions.h"

namespace palettetest {
namespace {

using tarvo::Point;
using tarvo::Rect;

class PhonePaletteTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    strip->removeFromSuperview();
    DeviceSettings phone;
    phone.plateform = 1;
    phone.screenBounds = {568, 320};
    UIController::resetForTests(phone);
    UIController::instance().stage = stage;
    strip = std::make_shared<StageToolsShapesView>();
    window().rootView().addSubview(strip);
    strip->show();
    advance(0.5);
  }
  double offset() const { return strip->shapesscrollview()->contentOffset().y; }
};

TEST_F(PhonePaletteTest, TheColumnIsScaledAndEndsWithMore) {
  const double r = 0.74;
  EXPECT_NEAR(strip->frame().origin.x, 568 - 50 * r, 1e-4);
  EXPECT_NEAR(strip->frame().size.height, 425 * r, 1e-4);
  EXPECT_NEAR(strip->center().y, 160, 1e-9);
  EXPECT_NEAR(strip->shapesscrollview()->frame().size.height, 375 * r, 1e-4);
  EXPECT_NEAR(strip->shapescontentview()->frame().size.height, 750 * r, 1e-4);
  EXPECT_EQ(strip->morebutton()->superview(), strip->shapescontentview());
  EXPECT_NEAR(strip->morebutton()->frame().origin.y, 700 * r, 1e-4);
  EXPECT_EQ(strip->pictogram(*strip->morebutton()), "arrow_up");
  EXPECT_NEAR(strip->shapesbuttons()[13]->frame().origin.y, 650 * r, 1e-4);
}

TEST_F(PhonePaletteTest, SwipesPageByTheViewAndAreAlwaysReported) {
  const double page = 375 * 0.74;
  struct Step {
    double travel, offset;
    bool more;
  } steps[] = {
      {60, page, true},  // up: to the last page
      {60, page, true},  // up on the last page: nothing moves
      {-60, 0, false},   // down: back to the first
      {-60, 0, false},   // down on the first: nothing moves
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.travel);
    tutorial.reported.clear();
    swipe(s.travel);
    EXPECT_NEAR(offset(), s.offset, 1e-4);
    EXPECT_EQ(UIController::instance().currentshapesmore, s.more);
    EXPECT_EQ(tutorial.reported, std::vector<int>{StageToolsActions::kShapesScrolled});
  }
}

TEST_F(PhonePaletteTest, MoreOnTheLastPageGoesBackToTheFirst) {
  swipe(60);
  tap(*strip->morebutton());
  advance(0.5);
  EXPECT_DOUBLE_EQ(offset(), 0);
  EXPECT_FALSE(UIController::instance().currentshapesmore);
}

}  // namespace
}  // namespace palettetest

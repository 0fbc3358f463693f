// Substeps a newcomer gets right the first time by doing what the text says,
// with the mouse, from the screen as the tutorial leaves it: 2.4 moves on at
// the first change of kit set, by an arrow or a swipe.
#include <gmock/gmock.h>

#include <functional>

#include "audioengine/kits/MKitManager.h"
#include "tutorial/app/TutorialMouseFixture.h"

namespace {

struct KitSetChange {
  const char* name;
  std::function<void(TutorialMouseTest&, StageToolsKitSetsStrip&)> change;
  friend void PrintTo(const KitSetChange& c, std::ostream* os) { *os << c.name; }
};

struct TutorialMouseKitSets : TutorialMouseTest, ::testing::WithParamInterface<KitSetChange> {};

TEST_P(TutorialMouseKitSets, OneChangeOfKitSetMovesTwoFourOn) {
  launchTutorialApp();
  ASSERT_NO_FATAL_FAILURE(startbythenewsong());
  skipto(1);
  // 2.1 .. 2.3 a square, a triangle, a rectangle.
  for (int shape = 1; shape <= 3; ++shape) {
    click(tool(shape));
    click(Point{300.0 + 150 * shape, 400});
    ASSERT_TRUE(reached(1, shape));
    settle();
  }
  const int before = MKitManager::instance().setkitindex();
  ASSERT_LT(before + 1, MKitManager::instance().getsetscount());
  GetParam().change(*this, *command().kitsstrip());
  advance(1.0);
  EXPECT_EQ(MKitManager::instance().setkitindex(), before + 1);
  EXPECT_TRUE(reached(1, 4));
}

INSTANTIATE_TEST_SUITE_P(
    ArrowAndSwipe, TutorialMouseKitSets,
    ::testing::Values(KitSetChange{"RightArrow",
                                   [](TutorialMouseTest& t, StageToolsKitSetsStrip& strip) {
                                     t.click(*strip.rightarrowbutton());
                                   }},
                      KitSetChange{"SwipeToTheNextSet",
                                   [](TutorialMouseTest& t, StageToolsKitSetsStrip& strip) {
                                     const tarvo::Rect r = t.inwindow(strip);
                                     t.mousedrag(tarvo::MouseButton::Left, {r.maxX() - 40, r.midY()},
                                                 {r.maxX() - 40 - r.size.width * 0.7, r.midY()}, 20);
                                   }}),
    [](const ::testing::TestParamInfo<KitSetChange>& info) { return std::string(info.param.name); });

}  // namespace

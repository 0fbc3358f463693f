// Substeps a newcomer gets right the first time by doing what the text says,
// with the mouse, from the screen as the tutorial leaves it: 2.4 moves on at
// the first change of kit set, by an arrow or a swipe; 4.2 moves on by a
// drag from the ring over a new source's step grid, lit steps and all.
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

TEST_F(TutorialMouseTest, FourTwoMovesOnByADragFromTheRingOverANewSourcesGrid) {
  launchTutorialApp();
  ASSERT_NO_FATAL_FAILURE(startbythenewsong());
  skipto(3);
  // 4.1 the source tool, a source placed.
  click(tool(20));
  click(Point{500, 250});
  ASSERT_TRUE(reached(3, 1));
  settle();
  advance(1.3);  // the ring takes its place at its next cycle
  auto* source = dynamic_cast<MObjectSource*>(objectsof(20).front().get());
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(stage().getselectionobject().get(), source);
  // A new source plays steps 1 and 9: a drag from step 1 would turn steps off.
  ASSERT_TRUE(Sequencer::instance().getStepEvent(0, source->trackindex()));
  ASSERT_TRUE(Sequencer::instance().getStepEvent(8, source->trackindex()));
  // The text says where the drag starts, and the ring stands on a step that is off.
  EXPECT_THAT(overlay()->textlabel().text(), ::testing::HasSubstr("from the ring"));
  const int first = ringstep();
  ASSERT_GE(first, 0);
  EXPECT_FALSE(Sequencer::instance().getStepEvent(first, source->trackindex()));
  dragsteps(size_t(first), 15);
  EXPECT_TRUE(reached(3, 2));
}

}  // namespace

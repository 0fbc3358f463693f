// The effects popup's XY pads under synthetic touches: the mapping from a pad
// point to the slot's X and Y, clamping, the effect controller's threshold,
// the song's save mark on lift, the no-effect state and the cursor following
// the stage's effect pad objects.
#include "StageToolsFxViewFixture.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"

using tarvo::NotificationCenter;
using tarvo::Point;

namespace {

struct PadCase {
  const char* name;
  double fx, fy;  // the finger's last point, as fractions of the pad (may lie outside)
  float x, y;     // the slot's parameters after it
  double cx, cy;  // the cursor's centre, as fractions of the pad
};

class PadMappingTest : public StageToolsFxViewFixture, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadMappingTest, AFingerSetsXAndYAndTheCursor) {
  const PadCase& c = GetParam();
  open();
  StageToolsFxTrackPadView& p = pad(0);
  const double w = p.bounds().size.width, h = p.bounds().size.height;
  // The finger lands at a third of the pad and drags to the case's point.
  window->touchBegan(7, onpad(0, {w / 3, h / 3}));
  window->touchMoved(7, onpad(0, {c.fx * w, c.fy * h}));
  EXPECT_NEAR(session().getEffectParamX(0), c.x, 1e-5);
  EXPECT_NEAR(session().getEffectParamY(0), c.y, 1e-5);
  EXPECT_NEAR(p.cursor()->center().x, c.cx * w, 1e-6);
  EXPECT_NEAR(p.cursor()->center().y, c.cy * h, 1e-6);
  window->touchEnded(7, onpad(0, {c.fx * w, c.fy * h}));
  EXPECT_NEAR(session().getEffectParamX(1), 0.5, 1e-5);  // the other slot keeps its point
}

INSTANTIATE_TEST_SUITE_P(Points, PadMappingTest,
                         ::testing::Values(PadCase{"topleft", 0, 0, 0, 1, 0, 0},
                                           PadCase{"bottomright", 1, 1, 1, 0, 1, 1},
                                           PadCase{"centre", 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
                                           PadCase{"quarter", 0.25, 0.75, 0.25, 0.25, 0.25, 0.75},
                                           PadCase{"beyondleftabove", -0.4, -2, 0, 1, 0, 0},
                                           PadCase{"beyondrightbelow", 1.6, 1.3, 1, 0, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(StageToolsFxViewFixture, OpeningPutsTheCursorOnTheSlotsPoint) {
  fx().setEffectParamX(1, 0.2f);
  fx().setEffectParamY(1, 0.9f);
  open();
  StageToolsFxTrackPadView& p = pad(1);
  EXPECT_NEAR(p.cursor()->center().x, 0.2 * p.bounds().size.width, 1e-4);
  EXPECT_NEAR(p.cursor()->center().y, 0.1 * p.bounds().size.height, 1e-4);
  EXPECT_DOUBLE_EQ(p.cursor()->alpha(), 1);
}

TEST_F(StageToolsFxViewFixture, AMoveWithinTheThresholdStoresNothingButMovesTheCursor) {
  open();
  StageToolsFxTrackPadView& p = pad(0);
  const double w = p.bounds().size.width, h = p.bounds().size.height;
  ASSERT_NEAR(session().getEffectParamX(0), 0.5, 1e-6);
  ASSERT_NEAR(session().getEffectParamY(0), 0.5, 1e-6);
  const Point near{0.508 * w, 0.495 * h};
  window->touchBegan(3, onpad(0, near));
  EXPECT_FLOAT_EQ(session().getEffectParamX(0), 0.5f);
  EXPECT_FLOAT_EQ(session().getEffectParamY(0), 0.5f);
  EXPECT_NEAR(p.cursor()->center().x, near.x, 1e-6);
  EXPECT_NEAR(p.cursor()->center().y, near.y, 1e-6);
  // Beyond the threshold the value is stored.
  window->touchMoved(3, onpad(0, {0.52 * w, 0.5 * h}));
  EXPECT_NEAR(session().getEffectParamX(0), 0.52, 1e-5);
  window->touchEnded(3, onpad(0, {0.52 * w, 0.5 * h}));
}

TEST_F(StageToolsFxViewFixture, TheSongIsMarkedForSavingOnlyWhenTheFingerLifts) {
  open();
  ASSERT_FALSE(MSongManager::instance().issaveneeded());
  StageToolsFxTrackPadView& p = pad(1);
  const double w = p.bounds().size.width, h = p.bounds().size.height;
  window->touchBegan(4, onpad(1, {0.1 * w, 0.1 * h}));
  window->touchMoved(4, onpad(1, {0.8 * w, 0.2 * h}));
  EXPECT_FALSE(MSongManager::instance().issaveneeded());
  window->touchEnded(4, onpad(1, {0.8 * w, 0.2 * h}));
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(StageToolsFxViewFixture, WithNoEffectThePadReadsNAAndIgnoresTouchesThenGivesItsPointBack) {
  fx().setEffectParamX(0, 0.2f);
  fx().setEffectParamY(0, 0.3f);
  session().setEffectWithFilter(0, StageToolsFxTrackPadView::kNoEffect);
  open();
  StageToolsFxTrackPadView& p = pad(0);
  EXPECT_EQ(p.xparamlabel()->text(), "N/A");
  EXPECT_EQ(p.yparamlabel()->text(), "N/A");
  EXPECT_DOUBLE_EQ(p.cursor()->alpha(), 0);
  EXPECT_FLOAT_EQ(session().getEffectParamX(0), 1);  // parked
  EXPECT_FLOAT_EQ(session().getEffectParamY(0), 1);
  EXPECT_EQ(panel(0).currentpage(), 0);

  const double w = p.bounds().size.width, h = p.bounds().size.height;
  const Point cursor = p.cursor()->center();
  window->touchBegan(5, onpad(0, {0.1 * w, 0.9 * h}));
  window->touchMoved(5, onpad(0, {0.2 * w, 0.8 * h}));
  window->touchEnded(5, onpad(0, {0.2 * w, 0.8 * h}));
  advance(0.3);
  EXPECT_FLOAT_EQ(session().getEffectParamX(0), 1);
  EXPECT_FLOAT_EQ(session().getEffectParamY(0), 1);
  EXPECT_EQ(p.cursor()->center(), cursor);
  EXPECT_DOUBLE_EQ(p.cursor()->alpha(), 0);
  EXPECT_FALSE(MSongManager::instance().issaveneeded());

  // A real effect again: the pad's point (the centre since opening) goes back into the slot.
  swipepager(0, 0.7);
  EXPECT_EQ(session().getEffectFX(0), 4);
  EXPECT_NEAR(session().getEffectParamX(0), 0.5, 1e-6);
  EXPECT_NEAR(session().getEffectParamY(0), 0.5, 1e-6);
  EXPECT_EQ(p.xparamlabel()->text(), tarvo::Strings::localized("Fx - Distortion"));
  EXPECT_DOUBLE_EQ(p.cursor()->alpha(), 1);
  EXPECT_NEAR(p.cursor()->center().x, 0.5 * w, 1e-6);
}

TEST_F(StageToolsFxViewFixture, ThePadObjectsMoveTheCursorOfTheirOwnSlotWhileOpen) {
  auto movepad = [&](int slot, float x, float y) {
    fx().setEffectParamX(slot, x);
    fx().setEffectParamY(slot, y);
    NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsfxUpdatecorsor,
                                             tarvo::Value(slot));
  };
  const Point before = pad(0).cursor()->center();
  movepad(0, 0.9f, 0.9f);  // closed: nothing moves
  EXPECT_EQ(pad(0).cursor()->center(), before);

  open();
  const double w = pad(0).bounds().size.width, h = pad(0).bounds().size.height;
  const Point other = pad(1).cursor()->center();
  movepad(0, 0.25f, 0.75f);
  EXPECT_NEAR(pad(0).cursor()->center().x, 0.25 * w, 1e-4);
  EXPECT_NEAR(pad(0).cursor()->center().y, 0.25 * h, 1e-4);
  EXPECT_EQ(pad(1).cursor()->center(), other);
  EXPECT_FLOAT_EQ(pad(0).currentx(), 0.9f);  // the pad's own point is not changed

  close();
  advance(0.5);
  const Point closed = pad(0).cursor()->center();
  movepad(0, 0.6f, 0.6f);
  EXPECT_EQ(pad(0).cursor()->center(), closed);
}

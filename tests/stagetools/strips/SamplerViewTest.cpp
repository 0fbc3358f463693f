// The sampler bar: slot states from the stage's sampler, ADD then a slot
// stores, a plain tap recalls, a pending store ends when the bar shows or
// hides, empty slots and CLEAR change nothing, and where the bar sits.
#include "StripFixture.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StageToolsSamplerView.h"

namespace striptest {
namespace {

class SamplerViewTest : public OneStripTest<StageToolsSamplerView> {
 protected:
  // The sampler belongs to the stage, so a test can fill slots before the strip is shown or behind
  // its back.
  MSampler& sampler() { return stage->sampler(); }
  size_t objects() const { return stage->objects().size(); }
  size_t objectsIn(int slot) { return sampler().slot(slot)->mobjects.size(); }
  // Slots count from 0 here. A listed slot must be both enabled and selected and an unlisted one
  // neither, so expectSlots({1, 4}) wants the buttons labelled 2 and 5 on and the other eight off.
  // It does not fit a pending store, when empty slots are enabled too.
  void expectSlots(std::initializer_list<int> filled) {
    for (int i = 0; i < StageToolsSamplerView::kSlots; ++i) {
      const bool on = std::find(filled.begin(), filled.end(), i) != filled.end();
      EXPECT_EQ(strip->slotbutton(i)->isdisabled(), !on) << i;
      EXPECT_EQ(strip->slotbutton(i)->isselected(), on) << i;
    }
  }
};

TEST_F(SamplerViewTest, AFreshSongHasTenDisabledSlots) {
  strip->show();
  expectSlots({});
  for (int i = 0; i < StageToolsSamplerView::kSlots; ++i) {
    // The tag is the index used by the code and the label is one higher: tag 0 reads "1", tag 9
    // reads "10".
    EXPECT_EQ(strip->slotbutton(i)->tag(), i);
    EXPECT_EQ(strip->slotbutton(i)->getlabel()->text(), std::to_string(i + 1));
  }
  EXPECT_FALSE(strip->addbutton()->isdisabled());
  EXPECT_FALSE(strip->clearbutton()->isdisabled());
}

TEST_F(SamplerViewTest, ShowEnablesAndSelectsExactlyTheFilledSlots) {
  sampler().sample(1);
  sampler().sample(4);
  strip->show();
  expectSlots({1, 4});
}

TEST_F(SamplerViewTest, ButtonSelectMarksOnlyThatSlot) {
  strip->show();
  strip->buttonselect(3);
  for (int i = 0; i < StageToolsSamplerView::kSlots; ++i)
    EXPECT_EQ(strip->slotbutton(i)->isselected(), i == 3) << i;
}

TEST_F(SamplerViewTest, SlotsLoadedWithASongShowAsFilled) {
  sampler().sample(0);
  // In the saved form -1 stands for an empty slot. The one real sample, taken from slot 0, is put
  // in 1 and 4 while 0 stays -1, so update() must also empty the slot that was filled before.
  tarvo::Value::ArrayType saved(10, tarvo::Value(-1));
  saved[1] = sampler().samples()[0];
  saved[4] = sampler().samples()[0];
  sampler().update(saved);
  strip->show();
  expectSlots({1, 4});
}

TEST_F(SamplerViewTest, AddThenAFilledSlotStoresWithoutRecall) {
  sampler().sample(3);
  const size_t before = objects();
  // The extra ball tells a store from a recall: a recall would bring the stage back to the old
  // count, while a store leaves the stage alone and puts the new count in the slot.
  ball(*stage, 0, 1, 300, 300);
  strip->show();
  tap(*strip->addbutton());
  EXPECT_TRUE(strip->addmode());
  // While a store is pending the empty slots are enabled as well, since any slot may receive it.
  for (int i = 0; i < StageToolsSamplerView::kSlots; ++i)
    EXPECT_FALSE(strip->slotbutton(i)->isdisabled()) << i;
  tap(*strip->slotbutton(3));
  EXPECT_FALSE(strip->addmode());
  EXPECT_EQ(objects(), before + 1);  // the stage was not recalled
  EXPECT_EQ(objectsIn(3), before + 1);
  expectSlots({3});
}

TEST_F(SamplerViewTest, AddTwiceStillStoresOnce) {
  strip->show();
  tap(*strip->addbutton());
  tap(*strip->addbutton());
  tap(*strip->slotbutton(6));
  expectSlots({6});
  // Added after the store, so slot 6 holds one object fewer than the stage. A second store would
  // raise the slot to now, and the recall lowers the stage to now - 1.
  ball(*stage, 0, 1, 300, 300);
  const size_t now = objects();
  tap(*strip->slotbutton(6));  // recalls: the store was used up
  EXPECT_EQ(objects(), now - 1);
  EXPECT_EQ(objectsIn(6), now - 1);
}

TEST_F(SamplerViewTest, APendingStoreEndsWhenTheBarHidesOrShows) {
  sampler().sample(2);
  const size_t stored = objects();
  ball(*stage, 0, 1, 300, 300);
  strip->show();
  tap(*strip->addbutton());
  strip->hide();
  EXPECT_FALSE(strip->addmode());
  tap(*strip->addbutton());
  strip->show();
  EXPECT_FALSE(strip->addmode());
  expectSlots({2});
  // The slot holds the count from before the ball was added. If the pending store had survived,
  // both counts below would be one higher.
  tap(*strip->slotbutton(2));
  EXPECT_EQ(objects(), stored);  // recalled, not stored
  EXPECT_EQ(objectsIn(2), stored);
  EXPECT_TRUE(strip->slotbutton(2)->isselected());
}

TEST_F(SamplerViewTest, AnEmptySlotWithoutAddDoesNothing) {
  ball(*stage, 0, 1, 300, 300);
  const size_t now = objects();
  strip->show();
  tap(*strip->slotbutton(5));  // disabled: no touch-up at all
  // Called directly, this passes by the disabled button and shows that the action itself checks
  // for an empty slot.
  strip->buttonsaction(5);     // and the action alone neither
  EXPECT_EQ(objects(), now);
  EXPECT_TRUE(sampler().isempty(5));
  expectSlots({});
}

TEST_F(SamplerViewTest, ClearIsPressedAndChangesNothing) {
  sampler().sample(1);
  strip->show();
  NoteRecorder rec({StageToolsNotifications::kMbuttonTouchupSamplerClear});
  tap(*strip->clearbutton());
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_FALSE(sampler().isempty(1));
  expectSlots({1});
}

TEST_F(SamplerViewTest, WithoutAStageTheSlotsStayEmpty) {
  // Only the controller's pointer is dropped. The fixture still owns the stage, so sampler() stays
  // usable, but the strip finds no stage through the controller.
  UIController::instance().stage.reset();
  strip->show();
  strip->add();
  // With add() called just before, this asks for a store that has no sampler to go to.
  strip->buttonsaction(0);
  expectSlots({});
}

TEST_F(SamplerViewTest, ShowsUnderTheCommandBarAndHidesBelowTheScreen) {
  EXPECT_DOUBLE_EQ(strip->bounds().size.width, 600);
  EXPECT_DOUBLE_EQ(strip->bounds().size.height, 50);
  EXPECT_DOUBLE_EQ(strip->clearbutton()->frame().origin.x, 550);
  strip->show();
  EXPECT_TRUE(strip->visible());
  // A bar 50 high centred at 75 spans y 50 to 100, and 512 is the middle of the 1024 wide screen.
  EXPECT_EQ(strip->center(), (tarvo::Point{512, 75}));
  strip->hide();
  EXPECT_FALSE(strip->visible());
  // 793 is the screen height 768 plus half the bar, so the top edge lies exactly on the bottom of
  // the screen.
  EXPECT_EQ(strip->center(), (tarvo::Point{512, 793}));
}

TEST_F(SamplerViewTest, CentredOnThePhoneLayouts) {
  struct Case {
    // The narrow phone centres at 568 / 2 = 284. The wide one expects (568 + 125) / 2 = 346.5, not
    // half of its own 812.
    double boundsWidth, centreX;
  } cases[] = {{568, 284}, {812, (568 + 125) / 2.0}};
  for (const auto& c : cases) {
    DeviceSettings phone = tabletDevice();
    phone.plateform = 1;
    phone.screenBounds = {c.boundsWidth, 320};
    UIController::resetForTests(phone);
    // The controller was just reset for this phone, so it is given the fixture's stage again
    // before the new bar is built and shown.
    UIController::instance().stage = stage;
    auto phonebar = std::make_shared<StageToolsSamplerView>();
    phonebar->show();
    EXPECT_DOUBLE_EQ(phonebar->center().x, c.centreX) << c.boundsWidth;
    phonebar->hide();
    EXPECT_DOUBLE_EQ(phonebar->center().y, 320 + 25) << c.boundsWidth;
  }
}

}  // namespace
}  // namespace striptest

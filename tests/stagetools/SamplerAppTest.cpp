// The sampler bar under the mouse in the whole app: + arms a store, × ends it
// without keeping anything (the slots show as before and the next click on a
// lit slot brings its stage back), and × with nothing pending does nothing.
#include "stage/objects/MObjectBasic.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/StageToolsSamplerView.h"

namespace {

struct SamplerAppTest : StageToolsAppFixture {
  StageToolsSamplerView& samplerbar() { return dynamic_cast<StageToolsSamplerView&>(*bar->strips().sampler); }
  MStage& stage() { return *UIController::instance().stage; }
  void addball(double x) { stage().objectsadd(MObjectBasic::make(&stage(), 0, 0, cpv(x, 300), 0.5f)); }
  // Which slots read as lit (enabled and selected) and which as dark (disabled).
  std::string slots() {
    std::string s;
    for (int i = 0; i < StageToolsSamplerView::kSlots; ++i) {
      const MButton& b = *samplerbar().slotbutton(i);
      s += !b.isdisabled() && b.isselected() ? 'L' : b.isdisabled() && !b.isselected() ? '.' : '?';
    }
    return s;
  }
};

TEST_F(SamplerAppTest, CloseEndsAPendingStoreAndTheNextClickOnALitSlotRecalls) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    stage().pause();  // what is placed stays
    StageToolsSamplerView& bar = samplerbar();
    const size_t first = stage().objects().size();
    addball(300);
    // + then slot 3 keeps the stage with the ball.
    press(*bar.addbutton());
    press(*bar.slotbutton(2));
    ASSERT_FALSE(stage().sampler().isempty(2));
    ASSERT_EQ(slots(), "..L.......");
    addball(500);
    addball(700);
    ASSERT_EQ(stage().objects().size(), first + 3);

    // + arms a store: every slot can be clicked. × ends it.
    press(*bar.addbutton());
    ASSERT_TRUE(bar.addmode());
    ASSERT_FALSE(bar.slotbutton(5)->isdisabled());
    press(*bar.clearbutton());
    EXPECT_FALSE(bar.addmode());
    EXPECT_EQ(slots(), "..L.......") << "the slots show as before";
    EXPECT_EQ(stage().objects().size(), first + 3) << "nothing recalled";

    // The next click on the lit slot brings its stage back and keeps the slot as it was.
    press(*bar.slotbutton(2));
    EXPECT_EQ(stage().objects().size(), first + 1) << "recalled, not stored over";
    EXPECT_EQ(stage().sampler().slot(2)->mobjects.size(), first + 1);
    EXPECT_EQ(slots(), "..L.......");

    // With nothing pending, × does nothing; a dark slot stays dark and empty.
    addball(600);
    press(*bar.clearbutton());
    press(*bar.slotbutton(7));
    EXPECT_FALSE(bar.addmode());
    EXPECT_EQ(slots(), "..L.......");
    EXPECT_TRUE(stage().sampler().isempty(7));
    EXPECT_EQ(stage().objects().size(), first + 2);
    EXPECT_EQ(stage().sampler().slot(2)->mobjects.size(), first + 1);
  }
}

}  // namespace

// Pictures of the mixer popup opened with the command bar's MIXER button over
// a new song's stage page, at screen scales 1 and 2 (mixer_popup_1x.png,
// mixer_popup_2x.png in the build folder) for a person to look at: balls of
// every family on the stage, the triangle family muted, the master volume at
// 0.6. The test checks the popup's key pixels.
#include "app/controls/ControlsLook.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace {

using snapshottest::distance;

// A pixel (0xRRGGBB in the low bits) as a colour.
tarvo::Color colour(uint32_t px) {
  return ControlsLook::rgb(int((px >> 16) & 255), int((px >> 8) & 255), int(px & 255));
}

struct StageToolsMixerSnapshotTest : StageToolsAppFixture {
  std::shared_ptr<StageToolsMixerView> mixer;

  void TearDown() override {
    mixer.reset();
    StageToolsAppFixture::TearDown();
  }
  // A new song's stage page at that screen scale, with the mixer the installer mounted.
  void openWithMixer(double scale) {
    mixer.reset();
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    mixer = mountedpopup<StageToolsMixerView>();
    ASSERT_NE(mixer, nullptr);
  }
};

TEST_F(StageToolsMixerSnapshotTest, MixerOpenOverTheStage) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openWithMixer(scale));
    MStage& stage = *UIController::instance().stage;
    for (int family = 0; family < 4; ++family)
      stage.objectsadd(MObjectBasic::make(&stage, family, 0, cpv(150 + 200 * family, 620), 1.0f));
    stage.mixersettings_setstatus(2, 4, 3);
    stage.mixersettings_set(0, 1, 0.0f);  // the circle's pitch knob turned to its start
    AudioEngine::instance().setMasterVolume(0.6f);
    auto pressmixer = [&] {
      press(*command().mixerbutton());
      advance(0.5);
    };
    pressmixer();
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_MIXER);

    snapshot("mixer_popup_" + std::to_string(int(scale)) + "x.png");
    tarvo::ImageRef shot = app->window()->render();
    ASSERT_TRUE(shot);
    const tarvo::Rect c = mixer->contentview()->convertRectTo(mixer->contentview()->bounds(), nullptr);
    auto at = [&](double x, double y) {
      return shot->pixel(int((c.minX() + x) * scale), int((c.minY() + y) * scale));
    };
    // The popup at 0.9 over the dimmed stage: the tracks' grounds, the muted
    // one darker, and the master bar cream from its visual bottom up to 0.6.
    EXPECT_GT(distance(at(50, 46), colour(at(10, 200))), 30);  // the circle picture
    EXPECT_GT(distance(at(5, 200), colour(at(205, 200))), 5);  // the triangle track is darker
    EXPECT_LT(distance(at(450, 420), ControlsLook::cream), 60);
    EXPECT_GT(distance(at(450, 60), ControlsLook::cream), 100);
    pressmixer();  // the toggle closes it again
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    EXPECT_DOUBLE_EQ(mixer->alpha(), 0);
  }
}

}  // namespace

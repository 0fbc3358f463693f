// Pictures of the mixer popup opened with the command bar's MIXER button over
// a new song's stage page, at screen scales 1 and 2 (mixer_popup_1x.png,
// mixer_popup_2x.png in the build folder) for a person to look at: balls of
// every family on the stage, the triangle family muted, the master volume at
// 0.6. The test checks the popup's key pixels.
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/StageServicesAdapter.h"
#include "app/shell/WholeAppFixture.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "stagetools/strips/StageToolsView.h"

namespace {

using snapshottest::distance;

// A pixel (0xRRGGBB in the low bits) as a colour.
tarvo::Color colour(uint32_t px) {
  return ControlsLook::rgb(int((px >> 16) & 255), int((px >> 8) & 255), int(px & 255));
}

struct StageToolsMixerSnapshotTest : WholeAppTest {
  std::shared_ptr<StageToolsView> bar;
  std::shared_ptr<StageToolsMixerView> mixer;
  std::unique_ptr<EngineWiring> wiring;
  StageServicesAdapter stageservices;
  EngineServicesAdapter engineservices;

  void SetUp() override {
    WholeAppTest::SetUp();
    AppServices::setStage(&stageservices);
    AppServices::setEngine(&engineservices);
    LiveRecController::resetForTests();
    wiring = std::make_unique<EngineWiring>(AudioEngine::instance(), Sequencer::instance());
    wiring->attach();
  }
  void TearDown() override {
    mixer.reset();
    app.reset();
    bar.reset();
    AudioEngine::instance().stopEngine();
    wiring->detach();
    wiring.reset();
    LiveRecController::resetForTests();
    WholeAppTest::TearDown();
  }

  // A fresh launch at that screen scale on a new song's stage page, the mixer
  // mounted over the dim layer.
  void openNewSong(double scale) {
    mixer.reset();
    app.reset();
    bar.reset();
    launchOptions = [this, scale](AppDelegate::LaunchOptions& o) {
      o.window.scale = scale;
      o.installStageTools = [this](ViewController& vc) { bar = StageToolsInstaller::install(vc); };
    };
    launch();
    ASSERT_NE(bar, nullptr);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    mixer = std::make_shared<StageToolsMixerView>();
    vc().mount(RootMount::StagePopups)->addSubview(mixer);
  }
};

TEST_F(StageToolsMixerSnapshotTest, MixerOpenOverTheStage) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    MStage& stage = *UIController::instance().stage;
    for (int family = 0; family < 4; ++family)
      stage.objectsadd(MObjectBasic::make(&stage, family, 0, cpv(150 + 200 * family, 620), 1.0f));
    stage.mixersettings_setstatus(2, 4, 3);
    stage.mixersettings_set(0, 1, 0.0f);  // the circle's pitch knob turned to its start
    AudioEngine::instance().setMasterVolume(0.6f);
    const tarvo::View& mixerbutton = *bar->strips().command->mixerbutton();
    const tarvo::Rect b = mixerbutton.bounds();
    auto pressmixer = [&] {
      tap(mixerbutton.convertPointTo({b.midX(), b.midY()}, nullptr));
      advance(0.5);
    };
    pressmixer();
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_MIXER);

    const std::string path =
        std::string(TARVO_BINARY_DIR) + "/mixer_popup_" + std::to_string(int(scale)) + "x.png";
    ASSERT_TRUE(app->window()->snapshotPNG(path));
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

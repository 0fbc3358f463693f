// The settings popup on the command bar's rig (real sound engine on the
// offline back end, real song manager, a new song on a real stage, headless
// tablet window, manual clock): how it opens over another popup, what its
// toggles do to the stage, the engine and the defaults, which control a
// finger reaches where two overlap, and when an LFO moves its bars.
#include <gtest/gtest.h>

#include "StageToolsSettingsViewFixture.h"
#include "app/AppNotifications.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;
namespace names = StageToolsNotifications;

namespace {

TEST_F(SettingsPopupTest, OpensOverTheMixerClosingItFirstAndDimsOnce) {
  UIController& ui = UIController::instance();
  ui.currentpopup = POPUP_MIXER;
  NoteRecorder notes{AppNotifications::kStagetoolsmixerHide, AppNotifications::kPopupBgShow};
  open();
  open();  // a second SHOW changes nothing
  EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kStagetoolsmixerHide,
                                                     AppNotifications::kPopupBgShow}));
  EXPECT_EQ(ui.currentpopup, POPUP_SETTINGS);
  EXPECT_DOUBLE_EQ(popup->alpha(), 0.9);
  EXPECT_TRUE(popup->shadowimgview()->image());

  post(AppNotifications::kStagetoolssettingsHide);
  advance(0.5);
  EXPECT_EQ(ui.currentpopup, POPUP_NONE);
  EXPECT_DOUBLE_EQ(popup->alpha(), 0);
  EXPECT_FALSE(popup->shadowimgview()->image());
}

TEST_F(SettingsPopupTest, TogglesShowTheSkinAndTheBackgroundModeOnOpening) {
  stage->currentskin = 1;
  BackgroundModeSetting::setAudioBackgroundOn();
  open();
  EXPECT_TRUE(popup->gridtoggle()->ison());
  EXPECT_TRUE(popup->audiobackgroundtoggle()->ison());
  EXPECT_FALSE(popup->accelerometertoggle()->ison());
}

TEST_F(SettingsPopupTest, BlackAndWhiteSetsTheSkinPostsItAndStoresItForNewStages) {
  open();
  NoteRecorder notes{names::kStagetoolsSkinupdate};
  // (400, 225) lies in both the background-audio toggle and the
  // black-and-white toggle above it: the one on top takes the tap.
  const double u = UIController::instance().uiratio;
  tapincontrols({400 * u, 225 * u});
  EXPECT_TRUE(popup->gridtoggle()->ison());
  EXPECT_FALSE(popup->audiobackgroundtoggle()->ison());
  EXPECT_FALSE(BackgroundModeSetting::getAudioBackgroundOn());
  EXPECT_EQ(stage->currentskin, 1);
  EXPECT_EQ(notes.names(), std::vector<std::string>{names::kStagetoolsSkinupdate});
  EXPECT_EQ(UserDefaults::standard().integerForKey(StageSettingsKeys::kCurrentSkin, -1), 1);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());

  tap(*popup->gridtoggle());
  EXPECT_EQ(stage->currentskin, 0);
  EXPECT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(UserDefaults::standard().integerForKey(StageSettingsKeys::kCurrentSkin, -1), 0);
}

TEST_F(SettingsPopupTest, AudioBackgroundLeftOfTheSkinToggleSwitchesTheEngineSetting) {
  open();
  NoteRecorder notes{EngineNotifications::kUpdateAudioBackground};
  const double u = UIController::instance().uiratio;
  tapincontrols({100 * u, 225 * u});
  EXPECT_TRUE(popup->audiobackgroundtoggle()->ison());
  EXPECT_TRUE(BackgroundModeSetting::getAudioBackgroundOn());
  EXPECT_FALSE(popup->gridtoggle()->ison());
  tapincontrols({100 * u, 225 * u});
  EXPECT_FALSE(BackgroundModeSetting::getAudioBackgroundOn());
  EXPECT_EQ(notes.notes.size(), 2u);
}

TEST_F(SettingsPopupTest, TiltOffGivesTheStageItsGravityBackTiltOnOnlyPostsTheSwitch) {
  open();
  // Named for what it turns on on any machine: tilt, by the accelerometer or else the arrow keys.
  EXPECT_EQ(popup->accelerometertoggle()->getlabel()->text(), "TILT");
  const cpVect own = gravity(*stage);
  const cpVect tilted = cpv(300, -20);
  cpSpaceSetGravity(stage->space(), tilted);  // as the accelerometer leaves it
  NoteRecorder notes{AppNotifications::kAccelerometerSwitch};

  tap(*popup->accelerometertoggle());
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_TRUE(notes.notes[0].object.asBool());
  EXPECT_EQ(gravity(*stage).x, tilted.x);
  EXPECT_EQ(gravity(*stage).y, tilted.y);

  tap(*popup->accelerometertoggle());
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_FALSE(notes.notes[1].object.asBool());
  EXPECT_EQ(gravity(*stage).x, own.x);
  EXPECT_EQ(gravity(*stage).y, own.y);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(SettingsPopupTest, AnLfoUpdateMovesTheBarsOnlyWhileOpen) {
  stage->physic_speed_ratio = 0.2f;
  stage->physic_gravity_ratio = 0.5f;
  open();
  post(AppNotifications::kStagetoolssettingsHide);
  advance(0.5);
  const double speed = fillwidth(popup->speedsliderbar()), grav = fillwidth(popup->gravitysliderbar());

  stage->physic_speed_ratio = 0.9f;
  stage->physic_gravity_ratio = 1.5f;
  post(StageNotifications::kSettingsLfoupdate);
  EXPECT_EQ(fillwidth(popup->speedsliderbar()), speed);
  EXPECT_EQ(fillwidth(popup->gravitysliderbar()), grav);

  open();
  stage->physic_speed_ratio = 0.5f;
  stage->physic_gravity_ratio = 1.0f;
  post(StageNotifications::kSettingsLfoupdate);
  const double W = popup->speedsliderbar()->bounds().size.width;
  EXPECT_NEAR(fillwidth(popup->speedsliderbar()), (0.5 - 0.01) * W / 0.99, 1e-3);
  EXPECT_NEAR(fillwidth(popup->gravitysliderbar()), W / 2, 1e-3);
}

TEST_F(SettingsPopupTest, TheTempoBarSetsTheSequencerAtOnce) {
  open();
  SliderBar& bar = *popup->temposliderbar();
  const Rect b = bar.bounds();
  window->tap(bar.convertPointTo({b.size.width * 0.75, b.midY()}, nullptr));
  advance(0.05);
  EXPECT_NEAR(Sequencer::instance().getBpmUnitVal(), 0.75, 0.01);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  render(2);  // the render thread takes the new tempo without trouble
  EXPECT_NEAR(Sequencer::instance().getBpmUnitVal(), 0.75, 0.01);
}

}  // namespace

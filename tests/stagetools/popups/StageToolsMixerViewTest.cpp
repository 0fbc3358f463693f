// The mixer popup on the real stage, engine (offline back end) and Session:
// the mute of one family, the master bar turned by half a turn, opening over
// another popup and the report once the fade out has ended.
#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/shell/StageServicesAdapter.h"
#include "stage/objects/MObjectBasic.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/strips/CommandBarFixture.h"

using namespace tarvo;

namespace {

// Another stage popup, closed by the settings popup's hide.
struct OtherPopup : StageToolsPopup {
  tarvo::ObserverToken token;
  OtherPopup() : StageToolsPopup(POPUP_SETTINGS, Rect{0, 0, 200, 100}) {
    // Opening the mixer posts this note because POPUP_SETTINGS is then the current id; closing in
    // answer is how one popup makes way for another.
    token = NotificationCenter::defaultCenter().addObserver(AppNotifications::kStagetoolssettingsHide,
                                                            [this](const Notification&) { close(); });
  }
  void show() { open(); }
};

struct StageToolsMixerViewTest : CommandBarFixture {
  StageServicesAdapter adapter;
  std::shared_ptr<StageToolsMixerView> mixer;

  void SetUp() override {
    CommandBarFixture::SetUp();
    // Registered before the mixer is built and cleared after it is gone, so a stage service is
    // there for the mixer's whole life.
    AppServices::setStage(&adapter);
    mixer = std::make_shared<StageToolsMixerView>();
    window->rootView().addSubview(mixer);
  }
  void TearDown() override {
    // The view tree shares ownership of the mixer, so it has to leave the tree as well as this
    // pointer.
    mixer->removeFromSuperview();
    mixer.reset();
    AppServices::setStage(nullptr);
    CommandBarFixture::TearDown();
  }

  void open() {
    NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsmixerShow);
    // Lets the opening animation run on the manual clock before the caller checks or touches
    // anything.
    advance(0.3);
  }
  std::shared_ptr<MObject> addball(int family) {
    auto o = MObjectBasic::make(stage.get(), family, 0, cpv(200 + 100 * family, 300),
                                stage->physic_transform_ratio);
    stage->objectsadd(o);
    return o;
  }
  // Index 4 of a family's settings is its status: 0 plays, and the mute button writes 3.
  int status(int family) const { return int(stage->mixersettings_get(family, 4)); }
  float mastervolume() const { return SessionManager::instance().currentSession()->getMasterVolume(); }
  // The bar's corners on the window: the visual top and bottom edges.
  Rect barrect() const {
    const VolumeSliderBar& bar = *mixer->volumesliderbar();
    return bar.convertRectTo(bar.bounds(), nullptr);
  }
  // A finger pressed at `from`, dragged to `to` and lifted there.
  void press(Point from, Point to) {
    // A single move covers the whole way, so the outcome rests on where the finger ends and not on
    // points between.
    window->touchBegan(7, from);
    advance(0.02);
    window->touchMoved(7, to);
    advance(0.02);
    window->touchEnded(7, to);
    advance(0.02);
  }
};

TEST_F(StageToolsMixerViewTest, BuildsFourTracksAndTheMasterBar) {
  const Rect f = mixer->frame();
  EXPECT_DOUBLE_EQ(f.midX(), 512);
  // Four tracks 100 points apart leave the last 100 of the 500 for the master bar.
  EXPECT_DOUBLE_EQ(mixer->contentview()->frame().size.width, 500);
  EXPECT_DOUBLE_EQ(mixer->contentview()->frame().size.height, 432);
  for (int family = 0; family < 4; ++family) {
    const StageToolsMixerTrackView& t = *mixer->track(family);
    EXPECT_EQ(t.mutebutton()->tag(), family);
    EXPECT_DOUBLE_EQ(t.frame().origin.x, 100 * family);
    for (int role = 0; role < 4; ++role) {
      EXPECT_EQ(t.knob(role)->shapetype(), family);
      EXPECT_DOUBLE_EQ(t.knob(role)->frame().origin.y, 96 + 80 * role);
    }
  }
  static const char* const pictures[] = {"mixer_circle", "mixer_square", "mixer_triangle", "mixer_rectangle"};
  for (int family = 0; family < 4; ++family)
    EXPECT_TRUE(samepicture(mixer->track(family)->shapeimgview()->image(), pictures[family])) << family;
  EXPECT_TRUE(samepicture(mixer->track(0)->knob(0)->imgview()->image(), "knob"));
}

TEST_F(StageToolsMixerViewTest, OnAPhoneTheColumnsAre74By314AndTheContentFitsTheScreen) {
  DeviceSettings phone;
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  // The settings are replaced before a second mixer is built, because the one from SetUp was laid
  // out for the larger screen. The stage is then set again on the fresh controller.
  UIController::resetForTests(phone);
  UIController::instance().stage = stage;
  auto small = std::make_shared<StageToolsMixerView>();
  window->rootView().addSubview(small);
  EXPECT_NEAR(small->track(1)->frame().size.width, 74, 1e-4);
  EXPECT_NEAR(small->track(1)->frame().size.height, 314, 1e-4);
  EXPECT_NEAR(small->volumesliderbar()->frame().origin.x, 4 * 74, 1e-4);
  const Rect c = small->contentview()->convertRectTo(small->contentview()->bounds(), nullptr);
  // Columns of 314 points leave just 6 of the screen's 320 to spare.
  EXPECT_GE(c.minY(), 0);
  EXPECT_LE(c.maxY(), 320);
  EXPECT_NEAR(c.midX(), 284, 1e-4);
  small->removeFromSuperview();
}

TEST_F(StageToolsMixerViewTest, MuteOnTheTriangleTrackTogglesOnlyThatFamily) {
  auto triangle = addball(2), circle = addball(0);
  stage->mixersettings_setstatus(1, 4, 5);  // another path's status: untouched here
  open();
  // The status written straight to the stage above leaves the song unmarked, so the flag found set
  // later comes from the tap.
  ASSERT_FALSE(MSongManager::instance().issaveneeded());

  tap(*mixer->track(2)->mutebutton());
  EXPECT_EQ(status(2), 3);
  EXPECT_EQ(status(0), 0);
  EXPECT_EQ(status(1), 5);
  EXPECT_EQ(status(3), 0);
  EXPECT_FLOAT_EQ(triangle->layeropacity, 0.3f);
  EXPECT_FLOAT_EQ(circle->layeropacity, 1.0f);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  advance(0.3);
  EXPECT_TRUE(mixer->track(2)->mutebutton()->isselected());
  EXPECT_DOUBLE_EQ(mixer->track(2)->shapeimgview()->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(mixer->track(2)->knob(0)->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(mixer->track(0)->shapeimgview()->alpha(), 1);
  EXPECT_FALSE(mixer->track(0)->mutebutton()->isselected());

  tap(*mixer->track(2)->mutebutton());
  EXPECT_EQ(status(2), 0);
  EXPECT_FLOAT_EQ(triangle->layeropacity, 1.0f);
  advance(0.3);
  EXPECT_FALSE(mixer->track(2)->mutebutton()->isselected());
  EXPECT_DOUBLE_EQ(mixer->track(2)->knob(3)->alpha(), 1);

  // Any other non-zero status set elsewhere plays again on a tap.
  tap(*mixer->track(1)->mutebutton());
  EXPECT_EQ(status(1), 0);
}

// The volume is the finger's final height above the bar's lower edge on the window, as a share of
// the bar's height. With H = 432, ending 108 points up gives 108 / 432 = 0.25 and a fill of 108
// points.
TEST_F(StageToolsMixerViewTest, MasterBarFollowsTheFingerFromItsVisualBottom) {
  open();
  const Rect r = barrect();
  const double mid = r.midY(), H = r.size.height;
  struct Case {
    const char* what;
    double from, to, volume;
  };
  // Each drag begins on the bar, even those that leave it, and a finger outside still steers it.
  // Ending 80 points above the top would give 512 / 432, about 1.19, but the volume is held at 1;
  // below the bottom it is held at 0.
  const Case cases[] = {
      {"visual bottom", mid, r.maxY(), 0},
      {"visual top", mid, r.minY(), 1},
      {"a quarter up", r.maxY() - 1, r.maxY() - H / 4, 0.25},
      {"beyond the top", mid, r.minY() - 80, 1},
      {"beyond the bottom", mid, r.maxY() + 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MSongManager::instance().song_new(*stage);  // a fresh song: nothing to save yet
    // No case ends at 0.5, so each drag has to change the volume to pass. Setting it on the engine
    // does not mark the song, which the next line confirms.
    AudioEngine::instance().setMasterVolume(0.5f);
    ASSERT_FALSE(MSongManager::instance().issaveneeded());
    press({r.midX(), c.from}, {r.midX(), c.to});
    EXPECT_NEAR(mastervolume(), c.volume, 1e-6);
    EXPECT_NEAR(wiring->masterVolume().outputValue(), c.volume, 1e-6);  // reached the engine's output
    EXPECT_NEAR(mixer->volumesliderbar()->fillheight(), c.volume * H, 1e-6);
    EXPECT_TRUE(MSongManager::instance().issaveneeded());
  }
  // The fill shows from the visual bottom: just above it cream, near the top the dark bar.
  AudioEngine::instance().setMasterVolume(0.25f);
  // The volume was set on the engine and not by a drag, so the bar is told to read it again.
  mixer->volumesliderbar()->update();
  // The fill starts at local y = 0, which the half turn puts at the bottom on the window. At 0.25
  // the strip therefore runs from r.maxY() - 108 down to r.maxY().
  const Rect fill = mixer->volumesliderbar()->convertRectTo(
      Rect{0, 0, r.size.width, mixer->volumesliderbar()->fillheight()}, nullptr);
  EXPECT_NEAR(fill.maxY(), r.maxY(), 1e-6);
  EXPECT_NEAR(fill.minY(), r.maxY() - H / 4, 1e-6);
}

TEST_F(StageToolsMixerViewTest, OpensOverAnotherPopupClosingItFirstAndDimsOnce) {
  auto other = std::make_shared<OtherPopup>();
  window->rootView().addSubview(other);
  other->show();
  advance(0.5);
  // Made after the other popup has opened, so that popup's own background note stays out of the
  // list.
  NoteRecorder notes{AppNotifications::kStagetoolssettingsHide, AppNotifications::kPopupBgShow};
  open();
  open();  // already open: nothing more
  EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kStagetoolssettingsHide,
                                                     AppNotifications::kPopupBgShow}));
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  EXPECT_DOUBLE_EQ(other->alpha(), 0);
  EXPECT_DOUBLE_EQ(mixer->alpha(), 0.9);
  EXPECT_TRUE(samepicture(mixer->shadowimgview()->image(), "uishadow_square"));
  other->removeFromSuperview();
}

// The current id is freed as soon as the hide note is handled. The tutorial's report and the
// release of the shadow picture wait for the end of the fade, between 0.1 and 0.2 s later.
TEST_F(StageToolsMixerViewTest, ReportsTheMixerClosedOnlyAfterTheFade) {
  open();
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsmixerHide);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  advance(0.1);
  EXPECT_TRUE(bartutorial.reported.empty());
  EXPECT_NE(mixer->shadowimgview()->image(), nullptr);
  advance(0.1);
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kMixerClosed});
  EXPECT_EQ(mixer->shadowimgview()->image(), nullptr);
}

TEST_F(StageToolsMixerViewTest, OpeningShowsTheStoredValues) {
  // These values are stored after SetUp built the mixer, so the views can match them only if
  // opening reads the stage and the engine again.
  stage->mixersettings_set(3, 1, 0.0f);
  stage->mixersettings_setstatus(3, 4, 3);
  AudioEngine::instance().setMasterVolume(0.5f);
  open();
  EXPECT_FLOAT_EQ(mixer->track(3)->knob(1)->value(), 0.0f);
  EXPECT_TRUE(mixer->track(3)->mutebutton()->isselected());
  // Half of the bar's 432 points.
  EXPECT_NEAR(mixer->volumesliderbar()->fillheight(), 216, 1e-4);
}

}  // namespace

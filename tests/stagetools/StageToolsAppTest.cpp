// The whole app with its stage tools installed as main installs them: a demo
// song opened from its tile, played and paused, recorded, and left with the
// back button and with Escape; pictures of the stage page with its strips at
// both screen scales and in full screen, for a person to look at.
#include "stagetools/StageToolsAppFixture.h"

#include "app/controls/PopupBgView.h"
#include "app/shell/LockedChangesQuestion.h"
#include "importexport/export/StageToolsExportView.h"
#include "stage/StageNotifications.h"
#include "stage/touch/MTouches.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/popups/StageToolsFxView.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/popups/StageToolsScaleView.h"
#include "stagetools/popups/StageToolsSettingsView.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "stagetools/strips/StageToolsView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"

namespace {

struct StageToolsAppTest : StageToolsAppFixture {};

TEST_F(StageToolsAppTest, PlayRecordAndGoHomeWithTheMouse) {
  launchWithTools();
  EXPECT_TRUE(bar->isHidden());
  tapTile("0003");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MStage& stage = *UIController::instance().stage;
  EXPECT_FALSE(bar->isHidden());
  EXPECT_TRUE(command().visible());
  // A locked demo opens in full screen; the full-screen button brings the tools.
  EXPECT_TRUE(UIController::instance().stagefullscreen);
  advance(0.5);
  press(*bar->fullscreenbutton());
  advance(0.5);
  EXPECT_FALSE(UIController::instance().stagefullscreen);
  EXPECT_DOUBLE_EQ(command().alpha(), 1);

  // Play and pause.
  ASSERT_FALSE(stage.paused);
  press(*command().playpausebutton());
  EXPECT_TRUE(stage.paused);
  press(*command().playpausebutton());
  EXPECT_FALSE(stage.paused);

  // REC, REC: a recording of the output, handed to the export popup.
  NoteRecorder exports{AppNotifications::kStagetoolsexportShow};
  press(*command().recbutton());
  ASSERT_TRUE(LiveRecController::instance().isRecording.load());
  placeBallAndListen(stage);
  press(*command().recbutton());
  for (int i = 0; i < 5 && LiveRecController::instance().isBusy(); ++i) {
    renderPeak();
    advance(0.1);
  }
  EXPECT_FALSE(LiveRecController::instance().isBusy());
  EXPECT_EQ(exports.notes.size(), 1u);
  EXPECT_GT(wavFrames(LiveRecController::instance().temporaryFilePath()), 44100);
  // The export popup the take opened is closed.
  ASSERT_NE(mountedpopup<StageToolsExportView>(), nullptr);
  mountedpopup<StageToolsExportView>()->hide();
  advance(0.5);

  // The back button goes home, once asked whether to keep the ball placed on the
  // locked demo as a new song: here it is left.
  press(*bar->backbutton());
  advance(0.5);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  press(*tarvo::AlertView::current()->buttonAt(LockedChangesQuestion::kLeave));
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_TRUE(bar->isHidden());

  // Escape does what the back button does.
  tapTile("0004");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  app->window()->sendKeyEvent("Escape", true);
  app->window()->sendKeyEvent("Escape", false);
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
}

TEST_F(StageToolsAppTest, StagePagePictures) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    EXPECT_FALSE(UIController::instance().stagefullscreen);
    const std::string s = scale == 1 ? "1x" : "2x";
    snapshot("stagetools_page_" + s + ".png");
    bar->fullscreen();
    advance(0.5);
    snapshot("stagetools_fullscreen_" + s + ".png");
    NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupStageBack);
    advance(0.5);
  }
}

TEST_F(StageToolsAppTest, PaletteAndToolbarPictures) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    MStage& stage = *UIController::instance().stage;
    auto& palette = static_cast<StageToolsShapesView&>(*bar->strips().shapes);
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    const std::string s = scale == 1 ? "1x" : "2x";

    snapshot("stagetools_palette_closed_" + s + ".png");
    press(*palette.morebutton());
    advance(0.5);
    EXPECT_DOUBLE_EQ(palette.shapesscrollview()->contentOffset().y, 350);
    snapshot("stagetools_palette_open_" + s + ".png");
    press(*palette.morebutton());
    advance(0.5);

    // Each kind's toolbar stack, opened as a touch on the object opens it.
    const std::pair<ObjectKind, const char*> stacks[] = {{ObjectKind::Circle, "ball"},
                                                         {ObjectKind::Source, "source"},
                                                         {ObjectKind::Scale, "scale"},
                                                         {ObjectKind::Lfo, "lfo"}};
    for (auto [kind, name] : stacks) {
      auto o = stage.touchhandler()->object_create(0, kindcode(kind), cpv(700, 420));
      ASSERT_NE(o, nullptr) << name;
      NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsShapeShow, tarvo::Value(o));
      if (kind == ObjectKind::Source)
        NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow);
      advance(0.6);
      EXPECT_TRUE(toolbar.visible()) << name;
      EXPECT_DOUBLE_EQ(toolbar.alpha(), 1) << name;
      EXPECT_DOUBLE_EQ(toolbar.frame().maxY(), 768) << name;
      snapshot(std::string("stagetools_toolbar_") + name + "_" + s + ".png");
      stage.removeobject(o);
      EXPECT_FALSE(toolbar.visible()) << name;
    }
    EXPECT_TRUE(toolbar.repeateradvanced());
    NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupStageBack);
    advance(0.5);
  }
}

// Each popup opened as a user opens it, over a demo song, at both scales;
// a tap on the dim layer closes it.
TEST_F(StageToolsAppTest, PopupPictures) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    app.reset();
    bar.reset();
    launchWithTools(scale);
    tapTile("0005");
    ASSERT_EQ(UIController::instance().currentpage, 1);
    press(*bar->fullscreenbutton());  // a locked demo opens in full screen
    advance(0.5);
    ASSERT_FALSE(UIController::instance().stagefullscreen);
    const std::string s = scale == 1 ? "1x" : "2x";
    struct Case {
      const char* name;
      int popup;
      std::function<void()> open;
    };
    const Case cases[] = {
        {"mixer", POPUP_MIXER, [&] { press(*command().mixerbutton()); }},
        {"fx", POPUP_FX, [&] { press(*command().fxbutton()); }},
        {"settings", POPUP_SETTINGS, [&] { press(*command().settingsbutton()); }},
        {"scale", POPUP_SCALE_EDITOR,
         [&] { NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleShow); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      c.open();
      advance(0.5);
      EXPECT_EQ(UIController::instance().currentpopup, c.popup);
      snapshot(std::string("stagetools_popup_") + c.name + "_" + s + ".png");
      tap({30, 400});  // the dim layer, beside the popup
      advance(0.5);
      EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    }
  }
}

}  // namespace

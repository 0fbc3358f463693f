// The whole app: REC on a song, the window minimised (the take ends and the
// export popup holds it, the stage paused under it) and restored, the popup
// closed: the stage plays again, as its play button says, and a ball in the
// air falls. Without a recording, minimising and restoring leaves the stage
// playing.
#include "audioengine/sequencer/Sequencer.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "stagetools/SamePicture.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/StageToolsCommandView.h"

namespace {

struct MinimisedTakeTest : StageToolsAppFixture {
  // Whether the button shows that bundle picture.
  static bool buttonshows(const MButton& b, const char* name) {
    return samepicture(b.getimgview()->image(), name);
  }
  // The export popup closed with its close control; the question whether to
  // drop the take, when it asks one, answered with its drop button.
  void closeexport() {
    for (int i = 0; i < 4 && UIController::instance().currentpopup == POPUP_EXPORT; ++i) {
      if (tarvo::AlertView* a = tarvo::AlertView::current())
        press(*a->buttonAt(a->destructiveButtonIndex()));
      else
        NotificationCenter::defaultCenter().post(ImportExportNotifications::kMbuttonTouchupExportClose);
      advance(0.5);
    }
  }
};

TEST_F(MinimisedTakeTest, AfterAMinimisedTakeTheStagePlaysAsItsButtonSays) {
  struct Case {
    const char* name;
    bool recording;
  };
  const Case cases[] = {{"no recording", false}, {"recording", true}};
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  MStage& stage = *UIController::instance().stage;
  StageToolsCommandView& bar = command();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(stage.paused);
    if (c.recording) {
      press(*bar.recbutton());
      ASSERT_TRUE(bar.recording().recording());
      renderPeak();  // a second of take
    }
    app->window()->sendVisibility(true);
    advance(0.5);
    EXPECT_FALSE(bar.recording().recording());
    EXPECT_EQ(UIController::instance().currentpopup, c.recording ? POPUP_EXPORT : POPUP_NONE);
    app->window()->sendVisibility(false);
    advance(0.5);
    closeexport();
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_NONE);

    // The stage plays, and so its button and the sequencer say.
    EXPECT_FALSE(stage.paused);
    EXPECT_TRUE(buttonshows(*bar.playpausebutton(), "pause"));
    EXPECT_TRUE(Sequencer::instance().isPlaying());
    // A ball placed high up falls.
    stage.physic_shape_type = 0;
    const size_t before = stage.objects().size();
    tap({512, 120});
    ASSERT_EQ(stage.objects().size(), before + 1);
    const std::shared_ptr<MObject> ball = stage.objects().back();
    const cpFloat y = cpBodyGetPosition(ball->body).y;
    advance(0.5);
    EXPECT_NE(cpBodyGetPosition(ball->body).y, y);
    stage.removeobject(ball);
  }
}

}  // namespace

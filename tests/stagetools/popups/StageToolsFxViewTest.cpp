// The effects popup under synthetic touches and the manual clock, over the
// real engine on the offline back end, the Session and a stage: the pager
// choosing effect types, on/off, the send toggles, the dry/wet follow-up,
// opening and closing with the tutorial's reports, and echoes through the
// offline back end.
#include <cmath>
#include <numeric>

#include "StageToolsFxViewFixture.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectFx.h"
#include "stagetools/StageToolsActions.h"

using tarvo::NotificationCenter;

// ---- pager -----------------------------------------------------------------------

TEST_F(StageToolsFxViewFixture, ANewSongOpensBothPagersOnTheDelay) {
  ASSERT_EQ(session().getEffectFX(0), 3);
  ASSERT_EQ(session().getEffectFX(1), 3);
  open();
  for (int slot : {0, 1}) {
    EXPECT_EQ(panel(slot).currentpage(), 0) << slot;
    EXPECT_DOUBLE_EQ(panel(slot).fxsscrollview()->contentOffset().x, 0) << slot;
    EXPECT_EQ(pad(slot).xparamlabel()->text(), tarvo::Strings::localized("Fx - Time"));
    EXPECT_EQ(pad(slot).yparamlabel()->text(), tarvo::Strings::localized("Fx - Feedback"));
  }
}

TEST_F(StageToolsFxViewFixture, SwipingSlotZeroToTheThirdPageChoosesTheReverb) {
  open();
  swipepager(0, 0.7);
  EXPECT_EQ(session().getEffectFX(0), 4);
  swipepager(0, 0.7);
  EXPECT_EQ(panel(0).currentpage(), 2);
  EXPECT_EQ(session().getEffectFX(0), 7);
  EXPECT_EQ(fx().currentFilterIndex(0), 7);
  EXPECT_EQ(session().getEffectFX(1), 3);
  EXPECT_EQ(panel(1).currentpage(), 0);
  EXPECT_EQ(pad(0).xparamlabel()->text(), tarvo::Strings::localized("Fx - Time"));
  EXPECT_EQ(pad(0).yparamlabel()->text(), "");
  EXPECT_EQ(pad(1).yparamlabel()->text(), tarvo::Strings::localized("Fx - Feedback"));
  EXPECT_TRUE(MSongManager::instance().issaveneeded());

  // Reopened, the pager shows the slot's type again.
  close();
  advance(0.5);
  open();
  EXPECT_EQ(panel(0).currentpage(), 2);
}

TEST_F(StageToolsFxViewFixture, ATypeThePagerDoesNotOfferShowsTheFirstPageAndStays) {
  for (int type : {0, 1, 2, 5, 8, 10, 11, 12}) {
    SCOPED_TRACE(type);
    fx().setEffectWithFilter(0, type);
    ASSERT_EQ(session().getEffectFX(0), type);
    open();
    EXPECT_EQ(panel(0).currentpage(), 0);
    EXPECT_EQ(session().getEffectFX(0), type);
    close();
    advance(0.5);
  }
}

TEST_F(StageToolsFxViewFixture, EachOfferedTypeOpensOnItsOwnPage) {
  const int types[] = {3, 4, 7, 9, 6};
  for (int page = 0; page < 5; ++page) {
    fx().setEffectWithFilter(1, types[page]);
    open();
    EXPECT_EQ(panel(1).currentpage(), page) << types[page];
    close();
    advance(0.5);
  }
  EXPECT_EQ(pad(1).xparamlabel()->text(), tarvo::Strings::localized("Fx - Ratio"));
}

// ---- on/off ----------------------------------------------------------------------

TEST_F(StageToolsFxViewFixture, OnOffSwitchesOnlyItsOwnSlotAndDimsThePanel) {
  fx().setEffectOn(0, true);
  fx().setEffectOn(1, true);
  open();
  const bool on0 = session().getEffectOn(0), on1 = session().getEffectOn(1);
  ASSERT_TRUE(on0);
  tap(*panel(0).onoffbutton());
  advance(0.3);
  EXPECT_FALSE(session().getEffectOn(0));
  EXPECT_EQ(session().getEffectOn(1), on1);
  EXPECT_DOUBLE_EQ(panel(0).alpha(), 0.6);
  EXPECT_DOUBLE_EQ(panel(1).alpha(), 1);
  EXPECT_TRUE(panel(0).onoffbutton()->isselected());
  EXPECT_EQ(panel(0).onoffbutton()->getlabel()->text(), tarvo::Strings::localized("Common - Off"));
  EXPECT_TRUE(MSongManager::instance().issaveneeded());

  // The controls stay usable while off.
  swipepager(0, 0.7);
  EXPECT_EQ(session().getEffectFX(0), 4);

  tap(*panel(0).onoffbutton());
  advance(0.3);
  EXPECT_TRUE(session().getEffectOn(0));
  EXPECT_DOUBLE_EQ(panel(0).alpha(), 1);
  EXPECT_EQ(panel(0).onoffbutton()->getlabel()->text(), tarvo::Strings::localized("Common - On"));
}

// ---- sends -----------------------------------------------------------------------

TEST_F(StageToolsFxViewFixture, ASendToggleFlipsOneCellOfTheStageMatrixAndDims) {
  open();
  MStageFxTracks& tracks = stage->fxtracks();
  for (int send : {0, 1})
    for (int family = 0; family < 4; ++family) ASSERT_TRUE(tracks.getfxtrack(send, family));
  MButton& triangle = *panel(1).shapebutton(2);
  EXPECT_DOUBLE_EQ(triangle.getimgview()->alpha(), 1);
  tap(triangle);
  advance(0.3);
  for (int send : {0, 1})
    for (int family = 0; family < 4; ++family)
      EXPECT_EQ(tracks.getfxtrack(send, family), !(send == 1 && family == 2)) << send << family;
  EXPECT_DOUBLE_EQ(triangle.getimgview()->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(panel(0).shapebutton(2)->getimgview()->alpha(), 1);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());

  tap(triangle);
  advance(0.3);
  EXPECT_TRUE(tracks.getfxtrack(1, 2));
  EXPECT_DOUBLE_EQ(triangle.getimgview()->alpha(), 1);
}

// ---- opening and closing ---------------------------------------------------------

TEST_F(StageToolsFxViewFixture, TheBarOpensAndClosesItAndTheTutorialHearsBoth) {
  makebar();
  tap(*bar->fxbutton());
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_FX);
  EXPECT_DOUBLE_EQ(popup->alpha(), 0.9);
  EXPECT_TRUE(popup->shadowleftimgview()->image());
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kFxOpened});

  open();  // already open: nothing more
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kFxOpened});

  tap(*bar->fxbutton());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  advance(0.5);
  EXPECT_DOUBLE_EQ(popup->alpha(), 0);
  EXPECT_FALSE(popup->shadowleftimgview()->image());
  EXPECT_EQ(bartutorial.reported,
            (std::vector<int>{StageToolsActions::kFxOpened, StageToolsActions::kFxClosed}));
}

TEST_F(StageToolsFxViewFixture, ClosingReportsOnlyWhenTheFadeEnds) {
  open();
  close();
  EXPECT_TRUE(bartutorial.reported.empty());
  advance(0.1);
  EXPECT_TRUE(bartutorial.reported.empty());
  advance(0.2);
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kFxClosed});
}

// ---- dry/wet ---------------------------------------------------------------------

TEST_F(StageToolsFxViewFixture, TheDryWetBarWritesItsSlotAndFollowsTheLfo) {
  open();
  SliderBar& bar1 = *panel(1).drywetsliderbar();
  EXPECT_EQ(bar1.role(), SliderBar::DryWet);
  const tarvo::Rect b = bar1.bounds();
  window->tap(bar1.convertPointTo({b.size.width * 0.25, b.midY()}, nullptr));
  advance(0.3);
  EXPECT_NEAR(session().getEffectDryWet(1), 0.25, 0.02);

  // An LFO moves slot 0's dry/wet through an effect pad object: only panel 0 reads it again.
  auto padobject = std::make_shared<MObjectFx>(stage.get(), 1, 0);
  fx().setEffectDryWet(0, 0.8f);
  const std::string before = panel(0).drywetsliderbar()->valueofflabel()->text();
  NotificationCenter::defaultCenter().post(StageNotifications::kFxLfoupdate,
                                           tarvo::Value(tarvo::Value::ObjectRef(padobject)));
  EXPECT_NE(panel(0).drywetsliderbar()->valueofflabel()->text(), before);
  EXPECT_EQ(panel(0).drywetsliderbar()->valueofflabel()->text(), "80%");
}

// ---- through the offline back end ------------------------------------------------

namespace {

// Plays a circle ball's note and renders four seconds: answers the energy of
// each quarter second.
std::vector<double> envelope(StageToolsFxViewFixture& t, MObject& ball) {
  AudioEngine& engine = AudioEngine::instance();
  t.stage->playsound(ball, 1.0f);
  std::vector<float> l(441), r(441);
  std::vector<double> out;
  for (int q = 0; q < 16; ++q) {
    double e = 0;
    for (int i = 0; i < 25; ++i) {
      engine.offlineBackend()->pull(l.data(), r.data(), 441);
      for (int k = 0; k < 441; ++k) e += double(l[k]) * l[k] + double(r[k]) * r[k];
    }
    out.push_back(e);
  }
  t.advance(0.5);  // past the note's retrigger window
  return out;
}
// The energy from 1.25 s to 4 s after the note began: the dry note (under a
// second long) has died by then.
double tailenergy(StageToolsFxViewFixture& t, MObject& ball) {
  const std::vector<double> e = envelope(t, ball);
  EXPECT_GT(e[0], 0.1);  // the note sounded
  return std::accumulate(e.begin() + 5, e.end(), 0.0);
}

}  // namespace

TEST_F(StageToolsFxViewFixture, ATapDelayOnSlotZeroLeavesEchoesOfABallsNoteUnlessSwitchedOff) {
  open();
  ASSERT_EQ(session().getEffectFX(0), 3);  // the tap delay
  for (int family = 0; family < 4; ++family) ASSERT_TRUE(stage->fxtracks().getfxtrack(0, family));
  // A new song's slots are off; slot 1 stays off, so that only slot 0 can add a tail.
  ASSERT_FALSE(session().getEffectOn(0));
  ASSERT_FALSE(session().getEffectOn(1));
  auto ball = MObjectBasic::make(stage.get(), 0, 0, cpv(300, 300), 0.5f);
  stage->objectsadd(ball);
  // On the pad: six taps (top) two thirds of a beat apart (X = 0.85), so the
  // echoes reach two seconds beyond the note's start.
  const tarvo::Size padsize = pad(0).bounds().size;
  window->touchBegan(2, onpad(0, {0.85 * padsize.width, 0}));
  window->touchEnded(2, onpad(0, {0.85 * padsize.width, 0}));
  ASSERT_NEAR(session().getEffectParamX(0), 0.85, 1e-5);
  ASSERT_FLOAT_EQ(session().getEffectParamY(0), 1);
  EXPECT_EQ(fx().currentFilterIndex(0), 3);

  EXPECT_EQ(tailenergy(*this, *ball), 0);  // switched off: no echoes

  tap(*panel(0).onoffbutton());
  ASSERT_TRUE(session().getEffectOn(0));
  EXPECT_GT(tailenergy(*this, *ball), 1e-3);

  // The circles' send switched off: the delay hears nothing.
  tap(*panel(0).shapebutton(0));
  ASSERT_FALSE(stage->fxtracks().getfxtrack(0, 0));
  EXPECT_EQ(tailenergy(*this, *ball), 0);
}

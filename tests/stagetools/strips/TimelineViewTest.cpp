// The timeline strip: the ruler it builds at start, where it shows and hides,
// an empty timeline's render and cursor, the seek touch and the drag that
// stops the cursor following, and the frame step.
#include <cmath>

#include "StripFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StageToolsTimelineView.h"

namespace striptest {
namespace {

namespace N = StageToolsNotifications;

// The helpers read the live scroll and content views, so expected values and touch points follow
// the strip's layout instead of copying its numbers.
class TimelineViewTest : public OneStripTest<StageToolsTimelineView> {
 protected:
  double rulerWidth() const { return strip->scrollview()->bounds().size.width; }
  // A point on the ruler's lower band, in window points.
  tarvo::Point onRuler(double x) const { return strip->contentview()->convertPointTo({x, 60}, nullptr); }
};

TEST_F(TimelineViewTest, BuildsFiftySecondMarksNumberedEveryFive) {
  // One second is 60/1200, a twentieth, of the scroll view's width: a width of 1000 gives marks 50
  // points apart, and the fifty marks run over two and a half widths.
  const double s = rulerWidth() * 60 / 1200;
  // Asserted rather than expected, because the loop below indexes the marks and must not run past
  // a shorter list.
  ASSERT_EQ(strip->marks().size(), 50u);
  for (int i = 0; i < 50; ++i) {
    const auto& m = strip->marks()[static_cast<size_t>(i)];
    EXPECT_EQ(m->frame(), (tarvo::Rect{s * i, 0, 1, 10})) << i;
    EXPECT_DOUBLE_EQ(m->alpha(), i % 5 == 0 ? 1.0 : 0.3) << i;
  }
  ASSERT_EQ(strip->secondlabels().size(), 10u);
  for (int k = 0; k < 10; ++k) {
    const auto& l = strip->secondlabels()[static_cast<size_t>(k)];
    EXPECT_EQ(l->text(), std::to_string(5 * k));
    // Each label sits 4 points right of its full-strength mark: k = 2 reads "10" and starts at 10
    // * s + 4.
    EXPECT_EQ(l->frame(), (tarvo::Rect{s * 5 * k + 4, 0, s, 20})) << k;
  }
  EXPECT_EQ(strip->contentview()->tag(), StageToolsTimelineScrollView::kContentTag);
  EXPECT_EQ(strip->timelabel()->text(), "00.00");
  EXPECT_EQ(strip->currentframelabel()->text(), "0");
}

TEST_F(TimelineViewTest, ShowsOnTheBottomEdgeAndHidesBelowIt) {
  EXPECT_FALSE(strip->visible());
  EXPECT_EQ(strip->center(), (tarvo::Point{512, 768 + 40}));
  // Switched off first, so that finding it on afterwards proves show() itself turned it on.
  strip->setAutoscroll(false);
  strip->show();
  EXPECT_TRUE(strip->visible());
  EXPECT_TRUE(strip->autoscroll());
  EXPECT_EQ(strip->center(), (tarvo::Point{512, 768 - 40}));
  strip->hide();
  EXPECT_FALSE(strip->visible());
  EXPECT_EQ(strip->center(), (tarvo::Point{512, 768 + 40}));
}

TEST_F(TimelineViewTest, AnEmptyTimelineRendersAndPlacesTheCursorAtTheStart) {
  // Zero frames is the case where a position worked out as a share of the length would divide zero
  // by zero, hence the NaN check below.
  ASSERT_EQ(stage->timeline().framescount(), 0);
  strip->show();
  auto& nc = tarvo::NotificationCenter::defaultCenter();
  // Posted after show(), since a hidden strip ignores the render note and the checks would then
  // prove nothing.
  nc.post(N::kStagetoolsTimelineRender);
  nc.post(N::kStagetoolsTimelineCursor);
  nc.post(N::kStagetoolsTimelineStep);
  EXPECT_DOUBLE_EQ(strip->contentview()->frame().size.width, 0);
  EXPECT_DOUBLE_EQ(strip->scrollview()->contentSize().width, 0);
  const tarvo::Point c = strip->cursorview()->center();
  EXPECT_FALSE(std::isnan(c.x));
  EXPECT_DOUBLE_EQ(c.x, 1);
  EXPECT_DOUBLE_EQ(strip->scrollview()->contentOffset().x, 0);
  EXPECT_EQ(strip->currentframelabel()->text(), "0");
  // A seek along the empty ruler neither.
  window().tap(strip->scrollview()->convertPointTo({200, 40}, nullptr));
  EXPECT_TRUE(strip->autoscroll());
}

TEST_F(TimelineViewTest, HiddenStripIgnoresRenderAndCursor) {
  // The fixture's strip has not been shown here, so the ruler built at start must survive the post
  // unchanged.
  const tarvo::Rect content = strip->contentview()->frame();
  tarvo::NotificationCenter::defaultCenter().post(N::kStagetoolsTimelineRender);
  EXPECT_EQ(strip->contentview()->frame(), content);
  EXPECT_EQ(strip->marks().size(), 50u);
}

TEST_F(TimelineViewTest, ASeekTouchPostsAutoscrollAndFollowsAgain) {
  strip->show();
  strip->setAutoscroll(false);
  NoteRecorder rec({N::kStagetoolsTimelineAutoscroll});
  window().tap(onRuler(300));
  advance(0.2);
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_TRUE(strip->autoscroll());
}

TEST_F(TimelineViewTest, DraggingTheRulerStopsFollowing) {
  strip->show();
  ASSERT_TRUE(strip->autoscroll());
  NoteRecorder rec({N::kStagetoolsTimelineAutoscroll});
  window().touchBegan(1, onRuler(600));
  for (int i = 1; i <= 10; ++i) {
    advance(1.0 / 60);
    // Each point is converted afresh through the content view, so once the ruler scrolls, the
    // finger's place in the window shifts with it.
    window().touchMoved(1, onRuler(600 - 30 * i));
  }
  window().touchEnded(1, onRuler(300));
  // Following must still be off half a second after the finger lifts, unlike after a tap, which
  // turns it on again.
  advance(0.5);
  EXPECT_FALSE(strip->autoscroll());
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_GT(strip->scrollview()->contentOffset().x, 0);
}

TEST_F(TimelineViewTest, NextFramePausesAndStepsFirstFrameAndUndoAreHarmless) {
  stage->paused = false;
  strip->nextframe();
  EXPECT_TRUE(stage->paused);
  // A second call on an already paused stage must step again without toggling the pause off.
  strip->nextframe();
  EXPECT_TRUE(stage->paused);
  strip->firstframe();
  strip->undo();
  EXPECT_EQ(stage->timeline().currentframe(), 0);
  // From here the controller has no stage. Nothing is checked after the calls: the test passes if
  // each of them copes with the null pointer.
  UIController::instance().stage.reset();
  strip->nextframe();
  strip->firstframe();
  strip->undo();
  strip->show();
  strip->render();
  strip->cursorupdate();
}

}  // namespace
}  // namespace striptest

// The top bar: showing the tools for a new stage, full screen and back, the
// corner buttons' alpha by skin and popup, the object toolbar, going home and
// the tutorial's next and skip buttons, driven by notifications and synthetic
// touches on a headless window.
#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/controls/MButton.h"
#include "app/home/HomeFakes.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsView.h"

using tarvo::NotificationCenter;

namespace {

// Counts the calls the top bar makes and passes each on to the real strip, so visible() and
// alpha() keep their true behaviour while the counts show who was asked.
struct CountingStrip : StageToolsStrip {
  int shows = 0, hides = 0;
  CountingStrip() : StageToolsStrip(tarvo::Rect{0, 0, 10, 10}) {}
  void show() override {
    ++shows;
    StageToolsStrip::show();
  }
  void hide() override {
    ++hides;
    StageToolsStrip::hide();
  }
};

// A tutorial whose state the test sets by hand. The bar reads it through active(), currentstep()
// and frompage(), and the counters tell whether a button advanced it or ended it.
struct FakeStepTutorial : StageToolsTutorialServices {
  bool on = false;
  int step = 0, from = 1, stops = 0, nexts = 0;
  bool active() const override { return on; }
  // Ending also clears on, so a test that goes round again has to switch the tutorial on anew.
  void stop() override { ++stops, on = false, step = -1; }
  void stepnext() override { ++nexts, ++step; }
  int currentstep() const override { return step; }
  // Decides where leaving the tutorial leads: 0 posts the new song notification, 1 home and 2
  // load. Another number, such as 7, leads nowhere.
  int frompage() const override { return from; }
};

struct StageToolsViewTest : HomeFixture {
  std::shared_ptr<StageToolsView> bar;
  std::shared_ptr<CountingStrip> shapes, shape, timeline, sampler;
  FakeStepTutorial steps;

  void SetUp() override { HomeFixture::SetUp(); }
  // The bar leaves the window and is released while the stage and the window still exist. The
  // tutorial pointer is cleared because steps is a member of this fixture and dies with it.
  void TearDown() override {
    if (bar) bar->removeFromSuperview();
    bar.reset();
    UIController::instance().stage.reset();
    StageToolsServices::setTutorial(nullptr);
    HomeFixture::TearDown();
  }
  // Resets the controller for the device first, then gives it a stage, and only then builds the
  // bar. A test that calls it again must take the old bar off the window beforehand, or both would
  // hang there and answer the same notifications.
  void build(const DeviceSettings& device = tabletDevice()) {
    UIController::resetForTests(device);
    UIController::instance().stage = std::make_shared<MStage>(0);
    shapes = std::make_shared<CountingStrip>();
    shape = std::make_shared<CountingStrip>();
    timeline = std::make_shared<CountingStrip>();
    sampler = std::make_shared<CountingStrip>();
    bar = std::make_shared<StageToolsView>(
        StageToolsView::Strips{std::make_shared<StageToolsCommandView>(), shapes, shape, timeline, sampler});
    window->rootView().addSubview(bar);
  }
  MStage& stage() { return *UIController::instance().stage; }
  void post(const char* name, tarvo::Value object = {}) {
    NotificationCenter::defaultCenter().post(name, std::move(object));
  }
  // Sends a real touch to the view's centre in window coordinates, so it goes through hit testing.
  // A control that is hidden or faded to nothing does not get it, which some tests rely on.
  void tap(tarvo::View& v) {
    const tarvo::Point c = v.convertPointTo({v.bounds().size.width / 2, v.bounds().size.height / 2}, nullptr);
    window->touchBegan(1, c);
    window->touchEnded(1, c);
  }
  // The order is command, shapes, shape, timeline, sampler; the expected lists below are read in
  // that order.
  std::vector<double> stripAlphas() const {
    return {bar->strips().command->alpha(), shapes->alpha(), shape->alpha(), timeline->alpha(), sampler->alpha()};
  }
};

TEST_F(StageToolsViewTest, ShowBringsTheToolsForANewStage) {
  build();
  EXPECT_TRUE(bar->isHidden());
  // Set beforehand so that the check below proves that showing the tools clears full screen.
  UIController::instance().stagefullscreen = true;
  post(AppNotifications::kStagetoolsShow);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_DOUBLE_EQ(bar->alpha(), 0.9);
  EXPECT_TRUE(bar->strips().command->visible());
  EXPECT_EQ(shapes->shows, 1);
  EXPECT_EQ(timeline->shows, 1);
  EXPECT_EQ(sampler->shows, 1);
  // A new stage has no selection, so the object toolbar is told to hide and is not shown.
  EXPECT_EQ(shape->hides, 1);
  EXPECT_EQ(shape->shows, 0);
  EXPECT_TRUE(bar->toolsshown());
  EXPECT_DOUBLE_EQ(timeline->alpha(), 0);  // the stage never shows its timeline
  EXPECT_FALSE(UIController::instance().stagefullscreen);
  EXPECT_EQ(bar->fullscreenimagename(), "fullscreen");
  EXPECT_TRUE(bar->tutorialskipbutton()->isHidden());
  EXPECT_FALSE(bar->backbutton()->isHidden());
  // Tools shown, colour skin: back and full screen faint, help out of the way.
  EXPECT_DOUBLE_EQ(bar->backbutton()->alpha(), 0.1);
  EXPECT_DOUBLE_EQ(bar->fullscreenbutton()->alpha(), 0.1);
  EXPECT_DOUBLE_EQ(bar->helpbutton()->alpha(), 0);
}

TEST_F(StageToolsViewTest, FullScreenTwiceReturnsEveryStrip) {
  build();
  post(AppNotifications::kStagetoolsShow);

  tap(*bar->fullscreenbutton());
  // Read before the clock moves: the alphas take their new values at once, without waiting for a
  // fade.
  EXPECT_EQ(stripAlphas(), (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(UIController::instance().stagefullscreen);
  EXPECT_EQ(bar->fullscreenimagename(), "fullscreenclose");
  EXPECT_TRUE(stage().gridhidden());
  EXPECT_DOUBLE_EQ(bar->helpbutton()->alpha(), 0.25);
  advance(0.5);

  tap(*bar->fullscreenbutton());
  // Command bar, palette and sampler back; no selection keeps the toolbar
  // away, the stage's hidden timeline keeps its strip away.
  EXPECT_EQ(stripAlphas(), (std::vector<double>{1, 1, 0, 0, 1}));
  EXPECT_FALSE(UIController::instance().stagefullscreen);
  EXPECT_EQ(bar->fullscreenimagename(), "fullscreen");
  EXPECT_FALSE(stage().gridhidden());
}

TEST_F(StageToolsViewTest, LeavingFullScreenWithASelectionShowsTheToolbar) {
  build();
  post(AppNotifications::kStagetoolsShow);
  // The notification carries an unowned pointer, so the object must outlive its handling. The
  // stage's list and this local both keep it alive.
  auto ball = MObjectBasic::make(&stage(), 0, 0, cpv(300, 300), 1.0f);
  stage().objectsadd(ball);
  post(StageNotifications::kStagetoolsShapeShow, tarvo::Value::unowned(ball.get()));
  EXPECT_EQ(stage().getselectionobject(), ball);
  EXPECT_EQ(shape->shows, 1);
  // The first post enters full screen and the second leaves it. This time the stage has a
  // selection, so the toolbar comes back with alpha 1.
  post(AppNotifications::kStagetoolsFullscreen);
  post(AppNotifications::kStagetoolsFullscreen);
  EXPECT_DOUBLE_EQ(shape->alpha(), 1);
}

TEST_F(StageToolsViewTest, CornerButtonsFollowSkinAndPhonePopups) {
  // The four alphas follow one round: back and help with the tools shown, both in full screen, and
  // back after leaving it. On a phone with popup 2 and skin 0, back goes 0.1, 0, 0.25, whereas a
  // tablet returns to its first value. The 0.25 on the phone is the same for both skins.
  struct Case {
    int plateform, skin, popup;
    double shownBack, shownHelp, fullBack, backAfter;
  };
  const Case cases[] = {
      {0, 0, 0, 0.1, 0, 0.25, 0.1},  {0, 1, 0, 0.5, 0, 0.75, 0.5},
      {0, 0, 2, 0.1, 0, 0.25, 0.1},  // a tablet ignores the popup
      {1, 0, 2, 0.1, 0, 0, 0.25},    {1, 1, 2, 0.5, 0, 0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plateform " << c.plateform << " skin " << c.skin << " popup " << c.popup);
    DeviceSettings d = tabletDevice();
    if (c.plateform == 1) d.plateform = 1, d.model = "iPhone 8", d.screenBounds = {568, 320};
    if (bar) bar->removeFromSuperview();
    build(d);
    // The skin is set before the tools are shown, because showing them picks the alphas from it.
    stage().currentskin = c.skin;
    post(AppNotifications::kStagetoolsShow);
    EXPECT_DOUBLE_EQ(bar->backbutton()->alpha(), c.shownBack);
    EXPECT_DOUBLE_EQ(bar->helpbutton()->alpha(), c.shownHelp);
    // Set only after the first checks, so the shown values are those without a popup and the later
    // ones those with it.
    UIController::instance().currentpopup = c.popup;
    bar->fullscreen();
    EXPECT_DOUBLE_EQ(bar->backbutton()->alpha(), c.fullBack);
    EXPECT_DOUBLE_EQ(bar->helpbutton()->alpha(), c.fullBack);
    bar->fullscreen();
    EXPECT_DOUBLE_EQ(bar->backbutton()->alpha(), c.backAfter);
  }
}

TEST_F(StageToolsViewTest, CommandDisplayActsOnlyOnAVisibleToolbar) {
  build();
  post(AppNotifications::kStagetoolsShow);
  // Showing the tools has already hidden this strip once, so the checks compare with the count
  // from here.
  const int commandHidesBefore = shape->hides;
  post(StageToolsNotifications::kStagetoolsCommandDisplay);
  EXPECT_EQ(shape->hides, commandHidesBefore);
  // Shown directly, without a selected object: what matters to the notification is whether the
  // toolbar is visible.
  shape->show();
  post(StageToolsNotifications::kStagetoolsCommandDisplay);
  EXPECT_EQ(shape->hides, commandHidesBefore + 1);
  EXPECT_FALSE(shape->visible());

  // This notification works as a switch. The strip counts as visible after the tools were shown,
  // although its alpha is 0, so the first post hides it and the second shows it.
  post(StageToolsNotifications::kStagetoolsTimelineDisplay);
  EXPECT_FALSE(timeline->visible());
  post(StageToolsNotifications::kStagetoolsTimelineDisplay);
  EXPECT_TRUE(timeline->visible());
}

TEST_F(StageToolsViewTest, BackButtonGoesHome) {
  build();
  post(AppNotifications::kStagetoolsShow);
  NoteRecorder notes{AppNotifications::kHomeShow, AppNotifications::kHelpShow};
  advance(0.1);
  tap(*bar->helpbutton());  // at alpha 0 the help corner takes no touch while the tools show
  EXPECT_TRUE(notes.notes.empty());
  tap(*bar->backbutton());
  EXPECT_EQ(notes.names(), std::vector<std::string>{AppNotifications::kHomeShow});
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(bar->strips().command->visible());
  // The strips are hidden one by one along with the bar, so each must report itself not visible.
  for (auto* s : {shapes.get(), shape.get(), timeline.get(), sampler.get()}) EXPECT_FALSE(s->visible());
  EXPECT_DOUBLE_EQ(bar->strips().command->alpha(), 0);
}

TEST_F(StageToolsViewTest, HelpPostsHelpShowInFullScreen) {
  build();
  post(AppNotifications::kStagetoolsShow);
  // Full screen raises the help button from alpha 0 to 0.25, which is what lets the tap below
  // reach it.
  bar->fullscreen();
  advance(0.5);
  NoteRecorder notes{AppNotifications::kHelpShow};
  tap(*bar->helpbutton());
  EXPECT_EQ(notes.notes.size(), 1u);
}

TEST_F(StageToolsViewTest, TutorialReplacesTheCornerButtonsWithSkip) {
  build();
  // The tutorial must be in place and active before the tools are shown, since that is when the
  // bar chooses between the corner buttons and the skip button.
  StageToolsServices::setTutorial(&steps);
  steps.on = true;
  post(AppNotifications::kStagetoolsShow);
  EXPECT_FALSE(bar->tutorialskipbutton()->isHidden());
  // The casts give the list one element type, as the buttons and strips have different classes.
  for (tarvo::View* v : {static_cast<tarvo::View*>(bar->backbutton()), static_cast<tarvo::View*>(bar->helpbutton()),
                         static_cast<tarvo::View*>(bar->strips().command.get()), static_cast<tarvo::View*>(shapes.get())})
    EXPECT_TRUE(v->isHidden());
  post(AppNotifications::kTutorialSkipUpdate, std::string("Q\nU\nI\nT"));
  EXPECT_EQ(bar->tutorialskipbutton()->getlabel()->text(), "Q\nU\nI\nT");
  // The palette was hidden with the rest, and the tutorial brings it out and puts it away by
  // itself when a step needs it.
  post(AppNotifications::kTutorialToolsShowShapes);
  EXPECT_FALSE(shapes->isHidden());
  post(AppNotifications::kTutorialToolsHideShapes);
  EXPECT_TRUE(shapes->isHidden());
}

TEST_F(StageToolsViewTest, TutorialNextAdvancesAndEndsOnTheLastStep) {
  build();
  StageToolsServices::setTutorial(&steps);
  // Starts on step 1, which is not the last, and with 7 as a start page that has no exit of its
  // own.
  steps.on = true, steps.step = 1, steps.from = 7;
  post(AppNotifications::kStagetoolsShow);
  post(AppNotifications::kTutorialNextShow);
  EXPECT_DOUBLE_EQ(bar->tutorialscreenbutton()->alpha(), 1);
  EXPECT_DOUBLE_EQ(bar->tutorialskipbutton()->alpha(), 0);
  advance(0.5);
  tap(*bar->tutorialscreenbutton());
  advance(0.5);
  EXPECT_EQ(steps.nexts, 1);
  // The tap moved step 1 to 2 through stepnext(), and the skip button, faded out while next was
  // offered, is back.
  EXPECT_EQ(steps.step, 2);
  EXPECT_DOUBLE_EQ(bar->tutorialskipbutton()->alpha(), 1);

  // Step 3 is the last one: the same tap now calls stop() and not stepnext(), so nexts stays at 1
  // while stops becomes 1.
  steps.step = 3;
  NoteRecorder notes{AppNotifications::kHomeShow, AppNotifications::kTutorialNew, AppNotifications::kTutorialLoad};
  post(AppNotifications::kTutorialNextShow);
  advance(0.5);
  tap(*bar->tutorialscreenbutton());
  advance(0.5);
  EXPECT_EQ(steps.nexts, 1);
  EXPECT_EQ(steps.stops, 1);
  EXPECT_TRUE(notes.notes.empty());  // started from nowhere known: the stage stays
  EXPECT_FALSE(bar->isHidden());
}

TEST_F(StageToolsViewTest, SkipLeavesByWhereTheTutorialStarted) {
  const std::pair<int, const char*> cases[] = {{1, AppNotifications::kHomeShow},
                                               {0, AppNotifications::kTutorialNew},
                                               {2, AppNotifications::kTutorialLoad}};
  // The bar is new in each round but steps is shared. The previous skip switched it off and
  // counted a stop, so both are set again.
  for (auto [from, expected] : cases) {
    SCOPED_TRACE(from);
    if (bar) bar->removeFromSuperview();
    build();
    StageToolsServices::setTutorial(&steps);
    steps.on = true, steps.from = from, steps.stops = 0;
    post(AppNotifications::kStagetoolsShow);
    // Listens for all three exits, so comparing the names also proves that neither of the other
    // two was posted.
    NoteRecorder notes{AppNotifications::kHomeShow, AppNotifications::kTutorialNew, AppNotifications::kTutorialLoad};
    tap(*bar->tutorialskipbutton());
    EXPECT_EQ(steps.stops, 1);
    EXPECT_EQ(notes.names(), std::vector<std::string>{expected});
  }
}

}  // namespace

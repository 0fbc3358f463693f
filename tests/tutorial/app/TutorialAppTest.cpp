// The whole app headless with the tutorial installed as main installs it:
// the first new song starts it, synthetic touches and panel presses walk the
// four steps, skipping returns where the tutorial came from, and collisions
// inside the physics step move it on.
#include <gtest/gtest.h>

#include "app/AppSettingsKeys.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/SessionManager.h"
#include "platform/ui/DesktopFingers.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSource.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsKitSetsStrip.h"
#include "tutorial/manager/TutorialInstaller.h"
#include "tutorial/manager/TutorialManager.h"
#include "tutorial/overlay/TutorialView.h"

struct TutorialAppTest : StageToolsAppFixture {
  void SetUp() override {
    StageToolsAppFixture::SetUp();
    TutorialManager::resetForTests();
    TutorialManager::instance().notes().setPlayer([](const TutorialNote&) {});
  }
  void TearDown() override {
    app.reset();
    bar.reset();
    TutorialInstaller::uninstall();
    TutorialManager::resetForTests();
    StageToolsAppFixture::TearDown();
  }
  void launchTutorialApp(double scale = 1) {
    launchOptions = [this, scale](AppDelegate::LaunchOptions& o) {
      o.window.scale = scale;
      o.installStageTools = [this](ViewController& vc) { bar = StageToolsInstaller::install(vc); };
      TutorialInstaller::install(o);
    };
    launch();
    ASSERT_NE(bar, nullptr);
  }
  TutorialManager& manager() { return TutorialManager::instance(); }
  MStage& stage() { return *UIController::instance().stage; }
  StageToolsShapesView& palette() { return dynamic_cast<StageToolsShapesView&>(*bar->strips().shapes); }
  tarvo::Window& window() { return *app->window(); }
  // Lets the overlay's input block (0.4 s) and the fades run out.
  void settle() { advance(0.6); }
  void drag(tarvo::Point from, tarvo::Point to, long id = 1, int steps = 8) {
    window().touchBegan(id, from);
    advance(0.05);
    for (int i = 1; i <= steps; ++i) {
      const double t = double(i) / steps;
      window().touchMoved(id, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      advance(1.0 / 60);
    }
    window().touchEnded(id, to);
    advance(0.05);
  }
  void tapstage(tarvo::Point p) {
    window().tap(p);
    advance(0.1);
  }
  void expectAt(int step, int substep) {
    EXPECT_EQ(manager().currentstep(), step);
    EXPECT_EQ(manager().currentsubstep(), substep);
  }
  std::shared_ptr<TutorialView> overlay() {
    for (const auto& v : vc().mount(RootMount::TutorialOverlay)->subviews())
      if (auto t = std::dynamic_pointer_cast<TutorialView>(v)) return t;
    return nullptr;
  }
  // Two fingers: the first holds empty stage, the second arrives and moves.
  void twofingers(tarvo::Point first, tarvo::Point from, tarvo::Point to) {
    // The second finger comes before the first one's tap places a ball.
    window().touchBegan(1, first);
    advance(0.05);
    window().touchBegan(2, from);
    advance(0.05);
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0;
      window().touchMoved(2, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      advance(1.0 / 60);
    }
    window().touchEnded(2, to);
    window().touchEnded(1, first);
    advance(0.1);
  }
  // Speed swipe: two fingers, a third at once, then the first moves sideways.
  void speedswipe(double dx) {
    window().touchBegan(1, {400, 600});
    advance(0.03);
    window().touchBegan(2, {624, 600});
    advance(0.03);
    window().touchBegan(3, {512, 650});
    advance(0.03);
    for (int i = 1; i <= 8; ++i) {
      window().touchMoved(1, {400 + dx * i / 8.0, 600});
      advance(1.0 / 60);
    }
    window().touchEnded(3, {512, 650});
    window().touchEnded(2, {624, 600});
    window().touchEnded(1, {400 + dx, 600});
    advance(0.1);
  }
  void newsong() {
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    settle();
  }
};

TEST_F(TutorialAppTest, TheFirstNewSongStartsTheTutorialAndTheOverlayShows) {
  launchTutorialApp();
  ASSERT_NE(overlay(), nullptr);
  newsong();
  EXPECT_TRUE(manager().active());
  expectAt(0, 0);
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
  EXPECT_EQ(overlay()->alpha(), TutorialView::kShownAlpha);
  EXPECT_EQ(stage().physic_shape_type, 10);
  // The second new song is a plain one.
  bar->home();
  advance(1.0);
  TutorialManager::resetForTests();
  newsong();
  EXPECT_FALSE(manager().active());
}

TEST_F(TutorialAppTest, SkipsReturnWhereTheTutorialCameFrom) {
  launchTutorialApp();
  // First run: a new saved song.
  newsong();
  ASSERT_TRUE(manager().active());
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_FALSE(manager().active());
  expectAt(-1, -1);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  EXPECT_FALSE(stage().locked);
  const std::string saved = songmanager.currentsongfilename();
  EXPECT_FALSE(saved.empty());
  // From the stage page: the same song again.
  NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
  advance(1.0);
  ASSERT_TRUE(manager().active());
  EXPECT_EQ(manager().frompage(), 2);
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_EQ(songmanager.currentsongfilename(), saved);
  // From the home page: home again.
  bar->home();
  advance(1.0);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeTutorial);
  advance(1.0);
  ASSERT_TRUE(manager().active());
  EXPECT_EQ(manager().frompage(), 1);
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_FALSE(manager().active());
}

TEST_F(TutorialAppTest, DesktopPanOfStepOneSix) {
  launchTutorialApp();
  newsong();
  manager().gotosubstep(5);
  settle();
  const cpVect before = stage().physic_view_center;
  // Hold the left button on empty stage, press Ctrl, drag with the right button.
  tarvo::DesktopFingers fingers({512, 384}, [this](long id, tarvo::TouchPhase phase, tarvo::Point p) {
    window().sendTouch(id, phase, p);
  });
  fingers.leftDown({450, 450}, 0);
  advance(0.05);
  fingers.modifiers(tarvo::DesktopFingers::kCtrl);
  fingers.rightDown({600, 450});
  advance(0.05);
  for (int i = 1; i <= 10; ++i) {
    fingers.motion({600 + 30.0 * i, 450 - 10.0 * i});
    advance(1.0 / 60);
  }
  fingers.rightUp({900, 350});
  fingers.modifiers(0);
  fingers.leftUp({450, 450});
  advance(0.1);
  EXPECT_NE(stage().physic_view_center.x, before.x);
  expectAt(0, 6);
}

TEST_F(TutorialAppTest, WalkAllFourSteps) {
  launchTutorialApp();
  newsong();
  auto shot = [this](const char* name) { snapshot(name); };
  // 1.1 a line.
  shot("tutorial_1_1.png");
  drag({300, 450}, {700, 430});
  expectAt(0, 1);
  settle();
  // 1.2 three circles.
  palette().shapestype(0);
  for (int i = 0; i < 3; ++i) tapstage({350.0 + 180 * i, 350});
  expectAt(0, 2);
  settle();
  // 1.3 drag a ball sideways.
  {
    MObject* ball = nullptr;
    for (const auto& o : stage().objects())
      if (o->shape_type == 0) ball = o.get();
    ASSERT_NE(ball, nullptr);
    const cpVect v = stage().worldToStageView(ball->imgcenter);
    drag({v.x, v.y}, {v.x + 200, v.y}, 1, 12);
  }
  expectAt(0, 3);
  settle();
  // 1.4 erase: the eraser over every ball on the screen.
  palette().shapeseraser();
  for (int pass = 0; pass < 4 && manager().currentsubstep() == 3; ++pass)
    for (const auto& o : std::vector<MStage::ObjectPtr>(stage().objects()))
      if (o->shape_type != 10 && manager().currentsubstep() == 3) {
        const cpVect v = stage().worldToStageView(o->imgcenter);
        drag({v.x, v.y}, {v.x + 2, v.y + 2}, 1, 2);
      }
  expectAt(0, 4);
  settle();
  // 1.5 undo.
  press(*command().undobutton());
  expectAt(0, 5);
  settle();
  // 1.6 pan with two fingers.
  twofingers({450, 600}, {600, 600}, {900, 450});
  expectAt(0, 6);
  settle();
  // 1.7 zoom out, 1.8 zoom in: two fingers moving together, then apart.
  twofingers({300, 400}, {800, 400}, {400, 400});
  expectAt(0, 7);
  settle();
  twofingers({480, 400}, {540, 400}, {950, 400});
  expectAt(0, 8);
  settle();
  // 1.9: the next button.
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(1, 0);

  // 2.1 .. 2.3 a square, a triangle, a rectangle.
  for (int shape = 1; shape <= 3; ++shape) {
    palette().shapestype(shape);
    tapstage({300.0 + 150 * shape, 400});
    expectAt(1, shape);
    settle();
  }
  // 2.4 two kit-set changes, as the kit-set strip reports them when it comes to rest.
  shot("tutorial_2_4.png");
  for (int i = 0; i < 2; ++i) AppServices::checktoolsaction(68);
  expectAt(1, 4);
  settle();
  // 2.5 three circles after the circle tool.
  palette().shapestype(0);
  for (int i = 0; i < 3; ++i) tapstage({350.0 + 180 * i, 300});
  expectAt(1, 5);
  settle();
  // 2.6 the mixer closes; 2.7 the effects button, then the effects close (as the panels report).
  AppServices::checktoolsaction(90);
  expectAt(1, 6);
  settle();
  AppServices::checktoolsaction(65);
  EXPECT_TRUE(EffectController::instance().slotSource()->getEffectOn(0));
  EXPECT_TRUE(EffectController::instance().slotSource()->getEffectOn(1));
  AppServices::checktoolsaction(91);
  expectAt(1, 7);
  settle();
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(2, 0);
  EXPECT_FALSE(EffectController::instance().slotSource()->getEffectOn(0));
  EXPECT_FALSE(EffectController::instance().slotSource()->getEffectOn(1));

  // Step 3 through the tools' reports from here on.
  palette().shapestype(10);
  drag({300, 450}, {700, 430});
  expectAt(2, 1);
  settle();
  for (int sub = 1; sub <= 2; ++sub) {
    palette().shapestype(sub == 1 ? 0 : 2);
    manager().checktouchesaction(9);
    expectAt(2, sub + 1);
    settle();
  }
  speedswipe(-300);
  speedswipe(300);
  const int afterspeed = manager().currentsubstep();
  EXPECT_GE(afterspeed, 4);
  while (manager().currentsubstep() < 5)
    manager().checktouchesaction(manager().currentsubstep() == 3 ? 12 : 11);
  settle();
  // 3.6 a circle touched.
  palette().shapestype(0);
  tapstage({500, 300});
  {
    auto ball = stage().objects().back();
    stage().setselectionobject(ball);
    manager().checktouchesaction(2);
    ball->transform_ratio = 5.0f;
  }
  expectAt(2, 6);
  settle();
  for (int code : {80, 81, 82}) {
    AppServices::checktoolsaction(code);
    settle();
  }
  expectAt(2, 9);
  window().tap({512, 384});
  advance(0.5);
  settle();
  expectAt(3, 0);

  // 4.1 a source.
  palette().shapestype(20);
  tapstage({500, 300});
  expectAt(3, 1);
  settle();
  // 4.2 the source's first 16 steps.
  auto* source = dynamic_cast<MObjectSource*>(stage().getselectionobject().get());
  ASSERT_NE(source, nullptr);
  auto session = SessionManager::instance().currentSession();
  for (int s = 0; s < 16; ++s)
    session->setStepEvent(s, static_cast<int>(Sequencer::instance().currentPatternIndex()),
                          source->trackindex(), true, 1.0f);
  AppServices::checktoolsaction(83);
  expectAt(3, 2);
  settle();
  manager().checktouchesaction(10);
  expectAt(3, 3);
  settle();
  // 4.4 after the black-hole tool, ten swallows reported from inside the physics step (each
  // first contact of a falling ball stands for one).
  palette().shapestype(22);
  stage().setContactObserver([this](const MObject*, const MObject*, double) {
    if (manager().currentsubstep() == 3) MStage::tutorial().checktoolsaction(84);
  });
  stage().objectsadd(MObjectLine::make(&stage(), cpv(0, 600), cpv(1024, 600), 1));
  stage().play();
  NoteRecorder nexts({AppNotifications::kTutorialNextShow});
  for (int i = 0; i < 40 && manager().currentsubstep() == 3; ++i) {
    stage().objectsadd(MObjectBasic::make(&stage(), 0, 0, cpv(300 + 20 * i, 450), 0.5f));
    advance(0.3);
  }
  stage().setContactObserver(nullptr);
  expectAt(3, 4);
  settle();
  EXPECT_EQ(nexts.notes.size(), 1u);
  shot("tutorial_4_5.png");
  EXPECT_EQ(overlay()->nextimage(), "tutorial_end");
  // The end: home to a new saved song (started by the first new song).
  window().tap({512, 384});
  advance(1.0);
  EXPECT_FALSE(manager().active());
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_FALSE(stage().locked);
}

// The demonstrations in the whole app: the tutorial started by the first new
// song, its overlay's hand and ring over the stage page, pictures of Step 1.1
// mid-demonstration, 1.2 with its ring and 4.2 over the step grid.
#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/Sequencer.h"
#include "stage/objects/MObjectSource.h"
#include "stagetools/toolbars/StepsMatrixView.h"
#include "tutorial/demonstrations/HandDemonstrations.h"
#include "tutorial/help/HelpAppFixture.h"
#include "app/AppSettingsKeys.h"
#include "tutorial/manager/TutorialManager.h"
#include "tutorial/overlay/TutorialView.h"

namespace {

struct OverlayDemonstrationsAppTest : HelpAppFixture {
  void SetUp() override {
    HelpAppFixture::SetUp();
    // A first-time user: the first new song starts the tutorial.
    tarvo::UserDefaults::standard().removeObjectForKey(AppSettingsKeys::kLaunchTutorial);
  }
  void launchTutorial() {
    launchWithHelp();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.5);
  }
  TutorialView& overlay() {
    for (const auto& v : vc().mount(RootMount::TutorialOverlay)->subviews())
      if (auto t = std::dynamic_pointer_cast<TutorialView>(v)) return *t;
    throw std::runtime_error("no overlay");
  }
  double handalpha() { return overlay().handview().layer().presentation().opacity; }
  // The step grid of the selected object's toolbar.
  static StepsMatrixView* findgrid(tarvo::View& v) {
    if (auto* grid = dynamic_cast<StepsMatrixView*>(&v)) return grid;
    for (const auto& sub : v.subviews())
      if (auto* grid = findgrid(*sub)) return grid;
    return nullptr;
  }
  // The cells the grid shows set.
  std::vector<int> shownsteps() {
    std::vector<int> set;
    StepsMatrixView* grid = findgrid(vc().view());
    if (!grid) return set;
    for (const auto& cell : grid->steps())
      if (cell->state() == 1) set.push_back(cell->tag());
    return set;
  }
};

}  // namespace

TEST_F(OverlayDemonstrationsAppTest, HandAndRingOverTheStagePage) {
  ASSERT_NO_FATAL_FAILURE(launchTutorial());
  TutorialManager& m = TutorialManager::instance();
  ASSERT_TRUE(m.active());
  ASSERT_EQ(m.currentstep(), 0);
  ASSERT_EQ(m.currentsubstep(), 0);
  // Step 1.1: the hand drags along its line, at most half opaque.
  double peak = 0;
  for (int f = 0; f < 4 * 60; ++f) {
    advance(1.0 / 60);
    peak = std::max(peak, handalpha());
    if (f == 60 * 2) snapshot("tutorial_demo_1_1.png");
  }
  EXPECT_NEAR(peak, 0.5, 0.01);
  EXPECT_GE(overlay().demonstrations().runs(), 2) << "it replays";

  // Step 1.2 with the line still the placing tool: the ring over the circle tool.
  UIController::instance().currentstage()->physic_shape_type = 10;
  m.gotosubstep(1);
  advance(0.6);
  EXPECT_DOUBLE_EQ(overlay().highlightimgview().alpha(), 0.8);
  EXPECT_EQ(overlay().highlightimgview().center(), tarvo::Point(1000, 284));
  advance(0.2);
  snapshot("tutorial_demo_1_2.png");

  // Step 4.2 over the step grid of the first source.
  m.stepnext();
  m.stepnext();
  m.stepnext();
  advance(1.0);
  MStage& stage = *UIController::instance().currentstage();
  auto source = MObjectSource::make(&stage, 0, 0, cpv(500, 300), 0.5f, 4);
  stage.objectsadd(source);
  // An empty pattern for the source's track, shown by the grid as a pattern
  // change shows it.
  for (int i = 0; i < 16; ++i) Sequencer::instance().unselectStep(i, source->trackindex());
  NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateCurrentPattern);
  m.gotosubstep(1);
  advance(1.0);
  EXPECT_EQ(stage.getselectionobject(), source);
  EXPECT_EQ(overlay().highlightimgview().center(), tarvo::Point(229, 743));
  // Clicks on the grid's first five cells: each edit moves the ring at once.
  StepsMatrixView* grid = findgrid(vc().view());
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(Sequencer::instance().currentTrackIndex(), source->trackindex());
  for (int i = 0; i < 5; ++i) press(*grid->steps()[size_t(i)]);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Sequencer::instance().getStepEvent(i, source->trackindex()), i < 5) << "step " << i;
  EXPECT_EQ(overlay().highlightimgview().center(), tarvo::Point(399, 743));
  advance(0.3);
  EXPECT_EQ(shownsteps(), (std::vector<int>{0, 1, 2, 3, 4})) << "the picture shows the grid's steps";
  snapshot("tutorial_demo_4_2.png");

  // The stop ends every chain within one period.
  m.stop();
  advance(4.3);
  const int runs = overlay().demonstrations().runs();
  advance(4.3);
  EXPECT_EQ(overlay().demonstrations().runs(), runs);
}

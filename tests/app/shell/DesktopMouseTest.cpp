// The whole app driven by the desktop mouse, as the window gets it from SDL:
// the stage panned by a middle or right drag and zoomed by the wheel, the home
// row scrolled by both wheels and flung, and a ball thrown at any event rate.
#include <chipmunk/chipmunk.h>

#include <cmath>

#include "app/shell/WholeAppFixture.h"
#include "platform/ui/ScrollView.h"
#include "stage/touch/MTouches.h"

using tarvo::MouseButton;
using tarvo::Point;

namespace {

struct DesktopMouseTest : WholeAppTest {
  tarvo::Window& window() { return *app->window(); }
  MStage& stage() { return *UIController::instance().stage; }

  void openNewSong(double scale) {
    app.reset();
    // A user who answered the rate prompt: no alert over the stage at the fifth launch.
    tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 6);
    options.window.scale = scale;
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
  }
  // A drag of that button from a to b in `steps` events `dt` apart; the
  // button lets go one more interval later, where the pointer last was.
  void drag(MouseButton button, Point a, Point b, int steps, double dt) {
    window().mouseDown(button, a);
    for (int i = 1; i <= steps; ++i) {
      advance(dt);
      window().mouseMoved(a + (b - a) * (double(i) / steps));
    }
    advance(dt);
    window().mouseUp(button, b);
  }
  Point onscreen(cpVect world) {
    const cpVect v = stage().worldToStageView(world);
    return {v.x, v.y};
  }
};

}  // namespace

TEST_F(DesktopMouseTest, MiddleAndRightDragsOnEmptyStagePanItByThePointersTravel) {
  struct Case {
    double scale;
    MouseButton button;
  } cases[] = {
      {1, MouseButton::Middle}, {1, MouseButton::Right}, {2, MouseButton::Middle}, {2, MouseButton::Right}};
  for (const Case& c : cases) {
    openNewSong(c.scale);
    const size_t objects = stage().objects().size();
    const cpVect before = stage().physic_view_center;
    drag(c.button, {600, 400}, {750, 320}, 10, 1.0 / 60);
    advance(0.5);
    EXPECT_NEAR(stage().physic_view_center.x - before.x, 150, 1e-9) << c.scale;
    EXPECT_NEAR(stage().physic_view_center.y - before.y, -80, 1e-9) << c.scale;
    EXPECT_EQ(stage().objects().size(), objects) << "nothing placed";
    EXPECT_EQ(stage().touchhandler()->getMode(), MTouches::kIdle);
    // Zoomed all the way out, a pan that takes the stage out of reach slides it back to the limit.
    window().sendWheel({512, 384}, 0, -40);
    advance(0.5);
    ASSERT_FLOAT_EQ(stage().zoom_ratio, MTouches::kZoomFloor);
    drag(c.button, {100, 400}, {1000, 400}, 3, 1.0 / 60);
    advance(0.5);
    EXPECT_NEAR(stage().physic_view_center.x, MTouches::kZoomFloor * 20000.0f, 1e-3) << c.scale;
  }
}

TEST_F(DesktopMouseTest, ARightDragFromABallLeavesTheStageWhereItIs) {
  openNewSong(1);
  stage().pause();  // the ball stays where it was put
  auto ball = MObjectBasic::make(&stage(), 0, 0, cpv(400, 300), 1.0f);
  stage().objectsadd(ball);
  const cpVect before = stage().physic_view_center;
  const cpVect at = cpBodyGetPosition(ball->body);
  drag(MouseButton::Right, onscreen(cpv(400, 300)), onscreen(cpv(400, 300)) + Point{120, 60}, 8, 1.0 / 60);
  advance(0.2);
  EXPECT_EQ(stage().physic_view_center.x, before.x);
  EXPECT_EQ(stage().physic_view_center.y, before.y);
  EXPECT_EQ(cpBodyGetPosition(ball->body).x, at.x);
  EXPECT_EQ(cpBodyGetPosition(ball->body).y, at.y);
  // The middle button pans from anywhere on the stage, the ball too.
  drag(MouseButton::Middle, onscreen(cpv(400, 300)), onscreen(cpv(400, 300)) + Point{120, 60}, 8, 1.0 / 60);
  advance(0.2);
  EXPECT_NEAR(stage().physic_view_center.x - before.x, 120, 1e-9);
  EXPECT_NEAR(stage().physic_view_center.y - before.y, 60, 1e-9);
}

TEST_F(DesktopMouseTest, TheWheelAndATouchpadPinchZoomAboutThePointerWithinTheLimits) {
  for (double scale : {1.0, 2.0}) {
    openNewSong(scale);
    struct Step {
      Point at;
      double notches;  // the wheel's; 0: a touchpad pinch by `factor`
      double factor;
    } steps[] = {{{300, 250}, 1, 1.25}, {{700, 500}, -1, 0.8}, {{512, 300}, 2, 1.5625}, {{400, 600}, 0, 1.5}};
    for (const Step& s : steps) {
      const float zoom = stage().zoom_ratio;
      const cpVect world = stage().stageViewToWorld(cpv(s.at.x, s.at.y));
      if (s.notches != 0)
        window().sendWheel(s.at, 0, s.notches);
      else
        window().sendMagnify(s.at, s.factor);
      EXPECT_FLOAT_EQ(stage().zoom_ratio, float(zoom * s.factor)) << s.notches;
      const cpVect still = stage().stageViewToWorld(cpv(s.at.x, s.at.y));
      EXPECT_NEAR(still.x, world.x, 1e-3) << s.notches;
      EXPECT_NEAR(still.y, world.y, 1e-3) << s.notches;
      advance(0.5);
    }
    // Within the limits, however far it is turned.
    window().sendWheel({512, 384}, 0, 40);
    EXPECT_FLOAT_EQ(stage().zoom_ratio, MTouches::kZoomCeiling);
    advance(0.5);
    for (int i = 0; i < 40; ++i) window().sendWheel({512, 384}, 0, -1);
    EXPECT_FLOAT_EQ(stage().zoom_ratio, MTouches::kZoomFloor);
    advance(0.5);
    EXPECT_EQ(stage().touchhandler()->getMode(), MTouches::kIdle);
  }
}

TEST_F(DesktopMouseTest, ThrowsAtThePointersSpeedAt20And60Hz) {
  // 300 points a second to the right: 5 points a 60 Hz event, the throw of a finger's flick.
  struct Case {
    double rate;
  } cases[] = {{60}, {20}};
  std::vector<double> speeds;
  for (const Case& c : cases) {
    openNewSong(1);
    auto ball = MObjectBasic::make(&stage(), 0, 0, cpv(200, 200), 1.0f);
    stage().objectsadd(ball);
    const Point from = onscreen(cpv(200, 200));
    const int steps = int(std::lround(0.2 * c.rate));
    drag(MouseButton::Left, from, from + Point{300 * 0.2, 0}, steps, 1 / c.rate);
    const cpVect v = cpBodyGetVelocity(ball->body);
    const double expected = 5 * 5 / stage().zoom_ratio / cpBodyGetMass(ball->body);
    EXPECT_NEAR(v.x, expected, expected * 0.02) << c.rate << " Hz";
    EXPECT_NEAR(v.y, 0, expected * 0.02) << c.rate << " Hz";
    speeds.push_back(v.x);
    // It flies: a quarter of a second later it is well to the right of where it was let go.
    const double x = cpBodyGetPosition(ball->body).x;
    advance(0.25);
    EXPECT_GT(cpBodyGetPosition(ball->body).x - x, 0.2 * expected) << c.rate << " Hz";
  }
  EXPECT_NEAR(speeds[0], speeds[1], speeds[0] * 0.02);
}

// With the demo songs alone and with thousands more: the row keeps tile
// views only for the few songs in or near view, whatever their number.
struct HomeRowMouseTest : DesktopMouseTest, ::testing::WithParamInterface<int> {
  static constexpr size_t kMostTiles = 12;  // five screens of 510-point steps, either edge
};

TEST_P(HomeRowMouseTest, EveryWheelTurnAndFlingOfTheHomeRowSettlesOnATile) {
  if (GetParam() > 0) {
    launch();
    addSongCopies(GetParam());
  }
  for (double scale : {1.0, 2.0}) {
    app.reset();
    options.window.scale = scale;
    launch();
    ASSERT_EQ(vc().homeview()->songfiles().size(), size_t(20 + GetParam()));
    tarvo::ScrollView& row = *vc().homeview()->songsscrollview();
    const double step = 510,
                 first = 10;  // the tablet's tile step; the row's last tile shows at first + k * step
    auto onatile = [&] {
      const double k = (row.contentOffset().x - first) / step;
      return std::fabs(k - std::round(k)) < 1e-9;
    };
    auto settle = [&] { advance(1.5); };
    ASSERT_TRUE(onatile());
    const Point over{512, 390};
    struct Turn {
      double dx, dy;  // notches
      double tiles;   // how far the offset moves, in tiles (negative: toward the first)
    } turns[] = {{0, 1, -1}, {0, 3, -3}, {0, -1, 1}, {1, 0, -1}, {-2, 0, 2}, {0, 0.5, 0}, {0, 0.5, -1}};
    for (const Turn& t : turns) {
      const double before = row.contentOffset().x;
      window().sendWheel(over, t.dx, t.dy);
      settle();
      EXPECT_NEAR(row.contentOffset().x - before, t.tiles * step, 1e-9) << t.dx << " " << t.dy;
      EXPECT_TRUE(onatile()) << row.contentOffset().x;
      EXPECT_LE(vc().homeview()->tiles().size(), kMostTiles);
    }
    // A quick fling with the mouse travels on and comes to rest on a tile; so does a slow drag.
    struct Fling {
      double dx;
      int steps;
    } flings[] = {{-240, 6}, {300, 5}, {-130, 30}, {170, 40}};
    for (const Fling& f : flings) {
      const double before = row.contentOffset().x;
      const Point a{512, 390};
      window().mouseDown(MouseButton::Left, a);
      for (int i = 1; i <= f.steps; ++i) {
        advance(1.0 / 60);
        window().mouseMoved(a + Point{f.dx * i / f.steps, 0});
      }
      advance(1.0 / 60);
      window().mouseUp(MouseButton::Left, a + Point{f.dx, 0});
      settle();
      EXPECT_TRUE(onatile()) << f.dx << ": " << row.contentOffset().x;
      EXPECT_NE(row.contentOffset().x, before) << f.dx;
      EXPECT_LE(vc().homeview()->tiles().size(), kMostTiles);
    }
    EXPECT_EQ(UIController::instance().currentpage, 0) << "no tile opened";
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, HomeRowMouseTest, ::testing::Values(0, 3000),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param ? "ThreeThousandMore" : "DemosOnly";
                         });

// The whole app headless with the tutorial installed as main installs it, at
// the first new song of a first-time user: synthetic touches, panel presses,
// and the running app's stage, overlay and panels to look at.
#pragma once

#include <gtest/gtest.h>

#include <set>

#include "app/AppSettingsKeys.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppAlert.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/SessionManager.h"
#include "platform/ui/DesktopFingers.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSource.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsKitSetsStrip.h"
#include "stagetools/toolbars/StageToolsShapeBasicView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"
#include "tutorial/manager/TutorialManager.h"
#include "tutorial/overlay/TutorialView.h"

struct TutorialAppTest : StageToolsAppFixture {
  void SetUp() override {
    StageToolsAppFixture::SetUp();
    // A first-time user: the first new song starts the tutorial.
    tarvo::UserDefaults::standard().removeObjectForKey(AppSettingsKeys::kLaunchTutorial);
  }
  void launchTutorialApp(double scale = 1) {
    launchWithTools(scale);
    manager().notes().setPlayer([](const TutorialNote&) {});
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
  // Runs the app for that long, frame by frame, with the engine rendering, so
  // the sequencer steps and the sources release their balls.
  void run(double seconds) {
    std::vector<float> l(735), r(735);
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), l.size());
      advance(1.0 / 60);
    }
  }
  static tarvo::Point at(const MStage& s, cpVect world) {
    const cpVect v = s.worldToStageView(world);
    return {v.x, v.y};
  }
  tarvo::Point on(const MObject& o) { return at(stage(), o.imgcenter); }
  // The point of the first line farthest from every other object.
  tarvo::Point farthestonline() {
    auto lines = objectsof(10);
    EXPECT_FALSE(lines.empty());
    auto* line = lines.empty() ? nullptr : dynamic_cast<MObjectLine*>(lines.front().get());
    if (!line) return {};
    cpVect best = line->from;
    double bestgap = -1;
    for (int i = 1; i < 50; ++i) {
      const cpVect q = cpvlerp(line->from, line->to, i / 50.0);
      double gap = 1e9;
      for (const auto& o : stage().objects())
        if (o->shape_type != 10) gap = std::min(gap, cpvdist(q, o->imgcenter));
      if (gap > bestgap) bestgap = gap, best = q;
    }
    return at(stage(), best);
  }
  std::vector<MStage::ObjectPtr> objectsof(int shape) {
    std::vector<MStage::ObjectPtr> out;
    for (const auto& o : stage().objects())
      if (o->shape_type == shape) out.push_back(o);
    return out;
  }
  // A palette button, tapped.
  void choose(int tag) {
    for (const auto& b : palette().shapesbuttons())
      if (b->tag() == tag) {
        press(*b);
        advance(0.1);
        return;
      }
    FAIL() << "no palette button " << tag;
  }
  // The first finger holds an object, a second one taps another point.
  void holdAndTap(tarvo::Point held, tarvo::Point other) {
    window().touchBegan(1, held);
    advance(0.25);
    window().touchBegan(2, other);
    advance(0.05);
    window().touchEnded(2, other);
    advance(0.05);
    window().touchEnded(1, held);
    advance(0.1);
  }
  // A drag across a view from one point of its bounds to another.
  void dragacross(const tarvo::View& v, tarvo::Point from, tarvo::Point to) {
    drag(v.convertPointTo(from, nullptr), v.convertPointTo(to, nullptr));
  }
  // Two circles (or triangles) on the line, `spread` points either side of its
  // middle, held and tapped together.
  void tieTwo(int shape, double spread) {
    choose(shape);
    auto* line = dynamic_cast<MObjectLine*>(objectsof(10).front().get());
    ASSERT_NE(line, nullptr);
    const tarvo::Point a = at(stage(), line->from), b = at(stage(), line->to);
    const tarvo::Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    tapstage({mid.x - spread, mid.y - 40});
    tapstage({mid.x + spread, mid.y - 40});
    run(1.0);
    auto balls = objectsof(shape);
    ASSERT_GE(balls.size(), 2u);
    holdAndTap(on(*balls[balls.size() - 2]), on(*balls.back()));
  }
  void newsong() {
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    settle();
  }
};

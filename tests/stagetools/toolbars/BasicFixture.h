// The basic object toolbar on the strips' rig (a real stage of the stage page
// with a new song, headless tablet window, manual clock): the value bars act
// on that stage through the stage adapter, a fake tutorial records the tool
// actions reported, and helpers put objects of every kind on the stage and
// select them.
#pragma once

#include <vector>

#include "app/services/ControlsTutorialServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/toolbars/StageToolsShapeBasicView.h"

namespace basicbartest {

struct ReportingTutorial : ControlsTutorialServices {
  std::vector<int> reported;
  bool active() const override { return false; }
  bool toolsactionenabled(int) const override { return true; }
  void checktoolsaction(int a) override { reported.push_back(a); }
};

class BasicBarTest : public striptest::OneStripTest<StageToolsShapeBasicView> {
 protected:
  StageServicesAdapter adapter;
  ReportingTutorial tutorial;

  void SetUp() override {
    striptest::OneStripTest<StageToolsShapeBasicView>::SetUp();
    AppServices::setStage(&adapter);
    AppServices::setTutorial(&tutorial);
  }
  void TearDown() override {
    AppServices::setStage(nullptr);
    AppServices::setTutorial(nullptr);
    striptest::OneStripTest<StageToolsShapeBasicView>::TearDown();
  }

  // An object of the given shape code at the view point (x, y), on the stage,
  // at the size the stage gives new objects.
  std::shared_ptr<MObject> add(int code, double x = 400, double y = 300) {
    MStage& s = *stage;
    const cpVect c = cpv(x, y);
    const float t = s.physic_transform_ratio;
    std::shared_ptr<MObject> o;
    switch (static_cast<ObjectKind>(code)) {
      case ObjectKind::Line: o = MObjectLine::make(&s, cpv(x - 100, y), cpv(x + 100, y), 1); break;
      case ObjectKind::Source: o = MObjectSource::make(&s, 1, 0, c, t, 4); break;
      case ObjectKind::Planet: o = MObjectPlanet::make(&s, code, 1, c, t); break;
      case ObjectKind::BlackHole: o = MObjectBlackHole::make(&s, code, 1, c, t); break;
      case ObjectKind::Bumper: o = MObjectBumper::make(&s, code, 1, c, t); break;
      case ObjectKind::FxPad: o = MObjectFx::make(&s, 1, c, t, 0); break;
      case ObjectKind::Car: o = MObjectCar::make(&s, 0, c, 1.25f); break;
      case ObjectKind::Cross: o = MObjectCross::make(&s, code, 1, c, t); break;
      case ObjectKind::Wheel: o = MObjectWheel::make(&s, code, 1, c, t); break;
      case ObjectKind::Scale: o = MObjectScale::make(&s, code, 1, c, t); break;
      case ObjectKind::Lfo:
        o = MObjectLfo::make(&s, 1, c, 4.0f, MObjectLfo::kRamp, MObjectLfo::kSpeed);
        break;
      case ObjectKind::Switcher: o = MObjectSwitcher::make(&s, 1, c, t); break;
      default: o = MObjectBasic::make(&s, code, 0, c, t); break;
    }
    s.objectsadd(o);
    if (code == kindcode(ObjectKind::Planet)) s.physic_planets_add(o);
    return o;
  }
  // Selects `o` and shows the row for it, as the container does.
  void select(const std::shared_ptr<MObject>& o) {
    stage->setselectionobject(o);
    strip->show();
  }
  // A touch-up of the button, as a finger on the screen gives it.
  void press(const MButton* b) { tap(*b); }
  size_t undos() const { return stage->undomanager().count(); }

  // The shown controls of `bar` sit side by side within `width`, none over
  // another by more than `eps` points.
  static void expectSideBySide(const StageToolsShapeBasicView& bar, double width, double eps) {
    std::vector<tarvo::Rect> frames;
    for (const auto& v : bar.subviews())
      if (!v->isHidden()) frames.push_back(v->frame());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_GE(frames[i].origin.x, -eps);
      EXPECT_LE(frames[i].origin.x + frames[i].size.width, width + eps);
      for (size_t j = i + 1; j < frames.size(); ++j) {
        const double overlap =
            std::min(frames[i].origin.x + frames[i].size.width, frames[j].origin.x + frames[j].size.width) -
            std::max(frames[i].origin.x, frames[j].origin.x);
        EXPECT_LE(overlap, eps) << "controls " << i << " and " << j;
      }
    }
  }
};

}  // namespace basicbartest

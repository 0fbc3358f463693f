// One tutorial check on a busy stage: Step 1.4's report of an erase, which
// counts the objects still inside the screen through the camera, with 200
// balls on the stage (all on screen, so the substep stays). Counter
// "frame_ratio" = the cost of one check / the 16.7 ms display frame (goal
// below 0.01).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/shell/UIController.h"
#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/world/MStage.h"
#include "tutorial/manager/TutorialManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

struct Shell : StageShellServices {
  int shapecountmax() const override { return 1000; }
};

void BM_TutorialCheck(benchmark::State& state) {
  Shell shell;
  MStage::setShellServices(&shell);
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(0, 0));
  auto stage = std::make_shared<MStage>(2);
  for (int i = 0; i < 200; ++i)
    stage->objectsadd(
        MObjectBasic::make(stage.get(), i % 4, 1, cpv(40 + (i % 20) * 48.0, 60 + (i / 20) * 64.0), 0.2f));
  UIController::instance().stage = stage;
  TutorialManager& m = TutorialManager::instance();
  m.notes().setPlayer([](const TutorialNote&) {});
  m.setActive(true);
  m.start(0, "");
  m.gotosubstep(3);
  double spent = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    m.checktouchesaction(4);
    spent += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  if (m.currentsubstep() != 3) state.SkipWithError("the check moved the tutorial on");
  state.counters["frame_ratio"] = spent / static_cast<double>(state.iterations()) / kFrame;
  m.stop();
  UIController::instance().stage.reset();
  stage->releaseprepare();
  MStage::setShellServices(nullptr);
}
BENCHMARK(BM_TutorialCheck);

}  // namespace

BENCHMARK_MAIN();

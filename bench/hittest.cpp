// The finger probes on a busy stage: 200 shapes (balls, a few static) and 50
// ropes. Each iteration probes one finger point for an object and for a rope,
// as a touch-down with the eraser does. Counters: "frame_ratio" = the cost of
// one object probe plus one rope probe / the 16.7 ms display frame (goal below
// 0.01); "object_ratio" and "rope_ratio" split it by probe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/world/MStage.h"
#include "stage/world/StageProbe.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

struct Shell : StageShellServices {
  int shapecountmax() const override { return 1000; }
};

struct Scene {
  Shell shell;
  std::unique_ptr<MStage> stage;
  std::vector<cpVect> fingers;
  Scene() {
    MStage::setShellServices(&shell);
    MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(0, 0));
    stage = std::make_unique<MStage>(2);
    stage->zoom_ratio = 0.5f;
    std::vector<std::shared_ptr<MObjectBasic>> balls;
    for (int i = 0; i < 200; ++i) {
      const cpVect p = cpv(-500 + (i % 20) * 100.0, -300 + (i / 20) * 130.0);
      auto b = MObjectBasic::make(stage.get(), i % 4, i % 10 == 0 ? 1 : 0, p, 0.4f);
      stage->objectsadd(b);
      balls.push_back(b);
    }
    for (int i = 0; i < 50; ++i) {
      const auto& a = balls[i * 4];
      const auto& b = balls[(i * 4 + 21) % balls.size()];
      stage->jointsadd(MJoint::make(stage.get(), 0, a->body, b->body, cpvzero, cpvzero));
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(-600, 1600), y(-400, 1000);
    for (int i = 0; i < 256; ++i) fingers.push_back(cpv(x(rng), y(rng)));
  }
  ~Scene() {
    stage.reset();
    MStage::setShellServices(nullptr);
  }
};

void BM_HitTest(benchmark::State& state) {
  Scene scene;
  const MStage& s = *scene.stage;
  double objects = 0, ropes = 0;
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const cpVect f = scene.fingers[i++ % scene.fingers.size()];
    auto t0 = Clock::now();
    auto o = StageProbe::objectat(s, f, 1.0f);
    auto t1 = Clock::now();
    MJoint* j = StageProbe::jointat(s, f);
    auto t2 = Clock::now();
    hits += (o != nullptr) + (j != nullptr);
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(j);
    objects += std::chrono::duration<double>(t1 - t0).count();
    ropes += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ratio"] = (objects + ropes) / n / kFrame;
  state.counters["object_ratio"] = objects / n / kFrame;
  state.counters["rope_ratio"] = ropes / n / kFrame;
  state.counters["hits_per_probe"] = static_cast<double>(hits) / n;
  state.counters["shapes"] = static_cast<double>(s.physic_get_shapes().size());
  state.counters["ropes"] = static_cast<double>(s.joints().size());
}

BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

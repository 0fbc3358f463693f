// One frame of a busy stage (physics step with the LFO steps, the collision
// callbacks and the render pass): 45 balls, 4 sources fed by the sequencer's
// step notification, 3 planets, 5 bumpers, 4 crosses and 4 wheels turning,
// 4 LFOs (stage speed, a cross's spin, a ball's size, a source's angle) and 20
// ropes. Counter "frame_ratio" = frame time / 16.7 ms (goal under 0.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/world/MStage.h"

namespace {

using Clock = std::chrono::steady_clock;

// The limit of 45 equals the number of balls BusyScene adds itself.
struct Shell : StageShellServices {
  int shapecountmax() const override { return 45; }
};

// Builds the whole stage in its constructor, then frame() advances it one physics step at a time.
// The shell is a member because MStage is given only its address, so it has to live until the
// destructor has cleared that pointer.
struct BusyScene {
  Shell shell;
  std::shared_ptr<Session> session = std::make_shared<Session>("bench");
  std::unique_ptr<MStage> stage;

  BusyScene() {
    MStage::setShellServices(&shell);
    MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(0, 0));
    // Track t gets steps t, t + 4, t + 8 and t + 12 (track 1: 1, 5, 9, 13), so each of the 16
    // steps holds exactly one event.
    for (int track = 0; track < 4; ++track)
      for (int step = track; step < 16; step += 4) session->setStepEvent(step, 0, track, true, 1.0f);
    Sequencer::instance().updateWithSession(session);
    stage = std::make_unique<MStage>(0);
    MStage& s = *stage;
    s.resetvalues();
    s.zoom_ratio = 1;
    s.paused = false;
    std::vector<std::shared_ptr<MObjectBasic>> balls;
    for (int i = 0; i < 45; ++i) {
      // Lays the balls out in 3 rows of 15: ball 17 is column 2, row 1, at (168, 110).
      balls.push_back(MObjectBasic::make(&s, i % 4, 0, cpv(40 + (i % 15) * 64, 40 + (i / 15) * 70), 0.3f));
      s.objectsadd(balls.back());
    }
    // Ropes join neighbours 0-1, 2-3 up to 38-39, which leaves balls 40 to 44 free.
    for (int i = 0; i < 20; ++i)
      s.jointsadd(MJoint::make(&s, 0, balls[2 * i]->body, balls[2 * i + 1]->body, cpvzero, cpvzero));
    std::vector<std::shared_ptr<MObjectSource>> sources;
    for (int i = 0; i < 4; ++i) {
      sources.push_back(MObjectSource::make(&s, 1, i, cpv(120 + i * 260, 260), 0.4f, 4));
      // Indices 0 to 3 match the tracks given events above.
      sources.back()->setTrackindex(i);
      s.objectsadd(sources.back());
    }
    for (int i = 0; i < 3; ++i) {
      auto p = MObjectPlanet::make(&s, 21, 1, cpv(200 + i * 310, 420), 1.5f);
      s.objectsadd(p);
      s.physic_planets_add(p);
    }
    for (int i = 0; i < 5; ++i) s.objectsadd(MObjectBumper::make(&s, 23, 1, cpv(100 + i * 200, 600), 0.5f));
    std::vector<std::shared_ptr<MObject>> spinners;
    for (int i = 0; i < 4; ++i) {
      auto c = MObjectCross::make(&s, 26, 0, cpv(150 + i * 240, 700), 0.4f);
      c->updateangvel(2 + i);
      s.objectsadd(c);
      spinners.push_back(c);
      auto w = MObjectWheel::make(&s, 27, 0, cpv(270 + i * 240, 520), 0.4f);
      w->updateangvel(3);
      s.objectsadd(w);
    }
    // Paired by index with params; the stage speed entry has no object, so the attach call is
    // skipped for it.
    std::shared_ptr<MObject> targets[4] = {nullptr, spinners[0], balls[5], sources[0]};
    const int params[4] = {MObjectLfo::kSpeed, MObjectLfo::kSpin, MObjectLfo::kSize, MObjectLfo::kImpulseAngle};
    for (int i = 0; i < 4; ++i) {
      auto l = MObjectLfo::make(&s, 1, cpv(60 + i * 300, 740), 4, i % 3, 0);
      l->lfofrequency = 0.95f;
      s.objectsadd(l);
      if (targets[i]) l->lfoattachobject(targets[i], true);
      l->updatelfoparam(params[i], true);
    }
    s.physic_planet_updateobjects();
    s.physic_gravity_update();
  }
  ~BusyScene() {
    // The stage goes first, while the shell services and the sequencer's session are still set;
    // left to the member destructors, it would go after both were cleared.
    stage.reset();
    Sequencer::instance().updateWithSession(nullptr);
    MStage::setShellServices(nullptr);
  }
  // One frame; every eighth frame is a sequencer step.
  void frame(int n) {
    if (n % 8 == 0) {
      // The index is set before the post. Frame 8 gives step 1, and frame 128 wraps to step 0.
      Sequencer::instance().setCurrentStepIndex((n / 8) % 16);
      tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
    }
    stage->physic_loop_step();
  }
};

void BM_StageObjectsFrame(benchmark::State& state) {
  BusyScene scene;
  int n = 0;
  // Warms up for 120 untimed frames. n carries on into the timed loop, whose first frame is
  // therefore step 15.
  for (; n < 120; ++n) scene.frame(n);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scene.frame(n++);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  // Mean seconds per frame over a 1/60 s frame: a mean of 0.5 ms gives 0.03.
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / (1.0 / 60);
  // The constructor adds 69 objects (45 + 4 + 3 + 5 + 4 + 4 + 4); the ropes go in through
  // jointsadd instead.
  state.counters["objects"] = static_cast<double>(scene.stage->objects().size());
}

BENCHMARK(BM_StageObjectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

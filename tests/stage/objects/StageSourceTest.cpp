// Sources: with the sequencer clock running in the sound engine on the offline
// back end at 120 bpm (5512.5 frames per step), a source releases one ball per
// set step of its track, in the buffer where that step starts, with its push,
// life count and sound values; none while inactive, stopped, or bound to a
// track outside the Session.
#include <memory>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stage/SequencedStageFixture.h"
#include "stage/objects/MObjectSource.h"

namespace stagetest {
namespace {

// Checks when sources release balls and what those balls carry. In the timed tests play() starts
// the transport, pulls audio buffers from the offline back end and runs the main loop after each,
// so that the sequencer's step notices reach the sources and the new balls can be counted. Other
// tests leave the engine out: they set the sequencer's step index themselves and then post the
// timer notification or call sequencertimer() directly. Either way a source looks up the current
// step on its own track in the session. Balls are traced back to their source through the source's
// ID.
class SourceTest : public SequencedStageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    useNewSession("sources");
  }

  std::shared_ptr<MObjectSource> source(MStage& s, int track, int shape = 0, cpVect at = cpv(300, 200)) {
    // The 1 makes the source static, 0.5 is its size ratio and 3 is the life count handed to its
    // balls.
    auto src = MObjectSource::make(&s, 1, shape, at, 0.5f, 3);
    src->setTrackindex(track);
    s.objectsadd(src);
    return src;
  }
  // Filters on both the flag and the ID, so balls placed by hand or released by another source are
  // left out.
  static std::vector<std::shared_ptr<MObject>> ballsOf(const MStage& s, int sourceID) {
    std::vector<std::shared_ptr<MObject>> out;
    for (const auto& o : s.objects())
      if (o->fromsource && o->fromsourceID == sourceID) out.push_back(o);
    return out;
  }
  // Plays `buffers` buffers of 512 frames; answers, per buffer, the balls on the stage after it.
  std::vector<size_t> play(MStage& s, int sourceID, int buffers, bool start = true) {
    // With start false the buffers are still pulled but the clock is not set going, which is the
    // stopped case.
    if (start) wiring->transport().play();
    std::vector<float> l(512), r(512);
    std::vector<size_t> counts;
    for (int b = 0; b < buffers; ++b) {
      AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
      // Lets queued main-loop work run without moving its time on. Doing so after each buffer ties
      // a release to the buffer in which its step began.
      tarvo::RunLoop::main().advance(0);
      counts.push_back(ballsOf(s, sourceID).size());
    }
    return counts;
  }
  // The buffer of 512 frames in which step k starts at 120 bpm.
  static int bufferOfStep(int k) { return static_cast<int>(k * 5512.5 / 512); }
};

TEST_F(SourceTest, ReleasesOneBallPerSetStepAtTheStepTimes) {
  auto s = makeStage();
  s->paused = true;  // the physics does not matter here: only releases
  // The first argument is the step and the third is the track, here track 3, which the source
  // below is bound to.
  for (int step : {0, 2, 5}) session->setStepEvent(step, 0, 3, true, 1.0f);
  auto src = source(*s, 3);
  src->volume = 0.4f;
  src->pitch = 0.6f;
  src->pan = 0.2f;
  auto other = source(*s, 4, 1, cpv(600, 200));  // its track is empty
  // Step 6 starts in buffer 64, so 65 buffers are played, well past the last set step.
  const std::vector<size_t> counts = play(*s, src->ID, bufferOfStep(6) + 1);
  for (size_t b = 0; b < counts.size(); ++b) {
    size_t expected = 0;
    // Steps 0, 2 and 5 start in buffers 0, 21 and 53 (2 * 5512.5 / 512 = 21.5, cut to 21), so the
    // expected count rises to 1, 2 and 3 there. Checking each buffer catches early and late
    // releases alike.
    for (int step : {0, 2, 5})
      if (static_cast<int>(b) >= bufferOfStep(step)) ++expected;
    EXPECT_EQ(counts[b], expected) << "after buffer " << b;
  }
  EXPECT_TRUE(ballsOf(*s, other->ID).empty());
  for (const auto& ball : ballsOf(*s, src->ID)) {
    EXPECT_EQ(ball->shape_type, 0);
    EXPECT_EQ(ball->type, 0);
    EXPECT_EQ(ball->collcountbeforedie, 3);
    EXPECT_FLOAT_EQ(ball->volume, 0.4f);
    EXPECT_FLOAT_EQ(ball->pitch, 0.6f);
    EXPECT_FLOAT_EQ(ball->pan, 0.2f);
    EXPECT_FLOAT_EQ(ball->transform_ratio, 0.5f);
    const cpVect p = cpBodyGetPosition(ball->body);
    EXPECT_NEAR(p.x, 300, 1e-9);
    // View y 200 is world y 568. The paused stage leaves the ball where it was released.
    EXPECT_NEAR(p.y, 768 - 200, 1e-9);
    const cpVect v = cpBodyGetVelocity(ball->body);
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.y, -2500, 1e-2) << "the default push, straight down";
  }
}

TEST_F(SourceTest, ReleasesNothingWhenInactiveStoppedOrOffTheTracks) {
  struct Case {
    const char* name;
    int track;
    bool active;
    bool playing;
  };
  // Each case spoils one condition and leaves the others good, so an empty result can be put down
  // to that condition. The large track numbers must be refused before they are used as an index.
  const Case cases[] = {{"inactive", 3, false, true},
                        {"sequencer stopped", 3, true, false},
                        {"track -1", -1, true, true},
                        {"track 40", 40, true, true},
                        {"track 1e9", 1000000000, true, true}};
  for (const Case& c : cases) {
    auto s = makeStage();
    s->paused = true;
    for (int step = 0; step < 16; ++step) session->setStepEvent(step, 0, 3, true, 1.0f);
    auto src = source(*s, c.track);
    src->active = c.active;
    src->activeupdate();
    // Steps 0 to 3 all start within these 43 buffers and are set on track 3, so a source that
    // ignored its condition would have released by now.
    play(*s, src->ID, bufferOfStep(4), c.playing);
    // The transport outlives the loop's stage, so it is stopped before the next case builds a new
    // one.
    if (c.playing) wiring->transport().stop();
    tarvo::RunLoop::main().advance(0);
    EXPECT_TRUE(ballsOf(*s, src->ID).empty()) << c.name;
    if (!c.active) {
      EXPECT_FLOAT_EQ(src->imgalpha, 0.3f) << c.name;
    }
  }
}

TEST_F(SourceTest, InactiveSourceResumesAtTheNextStep) {
  auto s = makeStage();
  s->paused = true;
  for (int step = 0; step < 16; ++step) session->setStepEvent(step, 0, 3, true, 1.0f);
  auto src = source(*s, 3);
  src->active = false;
  Sequencer::instance().setCurrentStepIndex(0);
  // Posting the notification stands for one clock tick; the source hears it without the engine
  // running.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
  EXPECT_EQ(ballsOf(*s, src->ID).size(), 0u);
  src->active = true;
  // The step index is still 0, so this is a second tick on the same set step. One ball appears,
  // and the tick missed while inactive is not made up.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
  EXPECT_EQ(ballsOf(*s, src->ID).size(), 1u);
}

TEST_F(SourceTest, PushFollowsAngleAndRatio) {
  struct Case {
    float angle, ratio;
    double vx, vy;
  };
  // The push is 5000 times the ratio, pointing along (-cos, -sin) of the angle. Angle pi with
  // ratio 0.2 gives (1000, 0), and pi/2 with 0.5 gives (0, -2500), the default.
  const Case cases[] = {{0, 1, -5000, 0},
                        {static_cast<float>(M_PI / 2), 0.5f, 0, -2500},
                        {static_cast<float>(M_PI), 0.2f, 1000, 0}};
  for (const Case& c : cases) {
    auto s = makeStage();
    session->setStepEvent(0, 0, 0, true, 1.0f);
    auto src = source(*s, 0);
    src->setImpulseangle(c.angle);
    src->setImpulseratio(c.ratio);
    src->updateimpulse();
    Sequencer::instance().setCurrentStepIndex(0);
    src->sequencertimer();
    auto balls = ballsOf(*s, src->ID);
    ASSERT_EQ(balls.size(), 1u);
    // Read straight after the release with no frame in between, so gravity has had no part in it.
    const cpVect v = cpBodyGetVelocity(balls[0]->body);
    EXPECT_NEAR(v.x, c.vx, 0.05) << c.angle;
    EXPECT_NEAR(v.y, c.vy, 0.05) << c.angle;
  }
}

TEST_F(SourceTest, LifeSliderRewritesEarlierBalls) {
  auto s = makeStage();
  session->setStepEvent(0, 0, 0, true, 1.0f);
  auto src = source(*s, 0);
  Sequencer::instance().setCurrentStepIndex(0);
  src->sequencertimer();
  // A second call on the same step releases a second ball: the handler does not remember which
  // step it served last.
  src->sequencertimer();
  src->setSourcecollcountbeforedie(9);
  // Carries the new count over to balls already released, which were made with 3.
  src->lifetimeobjectsupdate();
  auto balls = ballsOf(*s, src->ID);
  ASSERT_EQ(balls.size(), 2u);
  for (const auto& b : balls) EXPECT_EQ(b->collcountbeforedie, 9);
  EXPECT_EQ(src->collcountbeforedie, -1) << "the source itself never dies";
}

TEST_F(SourceTest, SilencedFamilyIsDimButKeepsReleasing) {
  auto s = makeStage();
  session->setStepEvent(0, 0, 0, true, 1.0f);
  auto src = source(*s, 0, 2);
  // The first argument is the family, 2, matching the source's ball shape. The source's own active
  // flag is not touched.
  s->mixersettings_setstatus(2, 4, 3);
  src->activeupdate();
  EXPECT_FLOAT_EQ(src->imgalpha, 0.3f);
  Sequencer::instance().setCurrentStepIndex(0);
  src->sequencertimer();
  ASSERT_EQ(ballsOf(*s, src->ID).size(), 1u);
  EXPECT_EQ(ballsOf(*s, src->ID)[0]->shape_type, 2);
}

TEST_F(SourceTest, ShapeIsTheFamilysBallTypedSourceAndBallsPassThrough) {
  auto s = makeStage();
  auto src = source(*s, 0, 2, cpv(512, 400));
  ASSERT_NE(src->shape, nullptr);
  EXPECT_EQ(cpShapeGetCollisionType(src->shape), StageCollisionTypes::typeFor("source"));
  EXPECT_EQ(cpPolyShapeGetCount(src->shape), 3) << "a triangle";
  // A source has code 20 whatever it releases; the shape of its balls is kept apart and also
  // serves as its sound family.
  EXPECT_EQ(src->shape_type, 20);
  EXPECT_EQ(src->soundfamily(), 2);
  // A ball dropped onto the static source falls through it.
  auto b = ball(*s, 0, 0, 512, 200, 0.5f);
  frames(*s, 40);
  // World y 268 is 100 below the source's centre at 368, so a ball resting on the source would
  // fail here.
  EXPECT_LT(cpBodyGetPosition(b->body).y, 768 - 500.0) << "the ball passed the source";
}

TEST_F(SourceTest, OutOfRangeBallShapeIsClamped) {
  auto s = makeStage();
  // Values below the range go to 0 and values above it to 3. The setter is then tried with 97, 107
  // and 101, all too large.
  for (auto [given, kept] : std::vector<std::pair<int, int>>{{-3, 0}, {7, 3}, {1, 1}}) {
    auto src = MObjectSource::make(s.get(), 1, given, cpv(100, 100), 1.0f, -1);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->sourceshapetype(), kept);
    src->setSourceshapetype(given + 100);
    EXPECT_GE(src->sourceshapetype(), 0);
    EXPECT_LE(src->sourceshapetype(), 3);
  }
  EXPECT_EQ(MObjectSource::make(s.get(), 1, 0, cpv(100, 100), 0.0f, -1), nullptr);
  EXPECT_EQ(MObjectSource::make(s.get(), 1, 0, cpv(NAN, 100), 1.0f, -1), nullptr);
}

TEST_F(SourceTest, NewSourceTrackIsOneAboveTheHighestAtMost39) {
  struct Case {
    std::vector<int> tracks;
    int expected;
  };
  // The highest track plus one, kept within 0 to 39: {5, 2} gives 6, {-7} would give -6 and
  // becomes 0, and {1000} would give 1001 and becomes 39.
  const Case cases[] = {{{}, 0}, {{0}, 1}, {{5, 2}, 6}, {{39}, 39}, {{-7}, 0}, {{1000}, 39}};
  for (const Case& c : cases) {
    auto s = makeStage();
    for (int t : c.tracks) source(*s, t);
    EXPECT_EQ(s->getnewsourcetrackindex(), c.expected);
  }
}

TEST_F(SourceTest, StaticAndMovingKeepThePosition) {
  auto s = makeStage();
  auto src = source(*s, 0, 1, cpv(200, 300));
  auto b = ball(*s, 0, 1, 200, 500);
  // Tied to the source's present body, which the type change below replaces, so the rope cannot
  // stay.
  auto rope = MJoint::make(s.get(), 0, src->body, b->body, cpvzero, cpvzero);
  s->jointsadd(rope);
  src->typeupdate(0);
  EXPECT_EQ(src->type, 0);
  EXPECT_TRUE(cpSpaceContainsBody(s->space(), src->body));
  EXPECT_EQ(cpBodyGetType(src->body), CP_BODY_TYPE_DYNAMIC);
  EXPECT_NEAR(cpBodyGetPosition(src->body).x, 200, 1e-9);
  // The rebuilt shape needs its collision type set again, or balls would no longer pass through
  // the source.
  EXPECT_EQ(cpShapeGetCollisionType(src->shape), StageCollisionTypes::typeFor("source"));
  EXPECT_TRUE(s->joints().empty()) << "the rope on the old body went with it";
  frames(*s, 10);
  src->typeupdate(1);
  EXPECT_EQ(cpBodyGetType(src->body), CP_BODY_TYPE_STATIC);
  src->typeupdate(5);
  EXPECT_EQ(src->type, 1) << "only 0 and 1 are types";
}

TEST_F(SourceTest, DictionaryAddsTheSourceKeys) {
  auto s = makeStage();
  auto src = source(*s, 7, 3);
  // 1.25 and 0.75 are exact in binary, so the round trip through the dictionary adds no rounding
  // of its own.
  src->setImpulseangle(1.25f);
  src->setImpulseratio(0.75f);
  const tarvo::Value d = src->object2dict();
  EXPECT_EQ(d.intFor("trackindex"), 7);
  EXPECT_EQ(d.intFor("sourceshapetype"), 3);
  EXPECT_EQ(d.intFor("sourcecollcountbeforedie"), 3);
  EXPECT_FLOAT_EQ(static_cast<float>(d.realFor("impulseangle")), 1.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(d.realFor("impulseratio")), 0.75f);
}

TEST_F(SourceTest, EmitterPictureFollowsShapeAndSkin) {
  auto s = makeStage();
  auto src = source(*s, 0, 2);
  EXPECT_EQ(src->sourceimgview.imgname, "repeater_triangle_" + std::to_string(src->imgsize));
  s->currentskin = 1;
  src->shapeshapetypeupdate(3);
  src->imgsize = 0;
  src->imgupdate();
  // The size is read back from the source after the update, so the test fixes the skin prefix and
  // the shape name but not a particular picture size.
  EXPECT_EQ(src->sourceimgview.imgname, "bw_repeater_rectangle_" + std::to_string(src->imgsize));
}

}  // namespace
}  // namespace stagetest

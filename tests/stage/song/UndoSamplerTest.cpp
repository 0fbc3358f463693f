// Undo and the snapshot sampler: the list keeps 10, gestures keep a snapshot
// only when they changed something, undo keeps the palette and the eraser,
// step-grid, knob and send edits are undone, and sampler slots recall, save
// and ignore empty slots and bad indices.
#include <algorithm>
#include <functional>
#include <optional>

#include "audioengine/sequencer/SequencerTiming.h"
#include "stage/SongFixture.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKind.h"

namespace songtest {
namespace {

class UndoSamplerTest : public SongTest {
 protected:
  int updates = 0;
  tarvo::ObserverToken observer;
  void SetUp() override {
    SongTest::SetUp();
    observer = tarvo::NotificationCenter::defaultCenter().addObserver(
        StageNotifications::kUndomanagerUndoUpdate, [this](const tarvo::Notification&) { ++updates; });
  }
};

TEST_F(UndoSamplerTest, ElevenEditsKeepTenAndElevenUndosRestoreThem) {
  auto s = newSongStage();
  MUndoManager& undo = s->undomanager();
  EXPECT_FALSE(undo.candoundo());
  for (int i = 0; i < 11; ++i) {
    undo.addundo();
    ball(*s, i % 4, 1, 100 + 50 * i, 300);
  }
  EXPECT_EQ(undo.count(), 10u);
  EXPECT_EQ(updates, 1);                // the first kept snapshot
  ASSERT_EQ(s->objects().size(), 12u);  // floor and 11 balls
  for (int i = 10; i >= 1; --i) {
    undo.doundo();
    EXPECT_EQ(s->objects().size(), static_cast<size_t>(1 + i)) << i;
  }
  EXPECT_FALSE(undo.candoundo());
  EXPECT_EQ(updates, 2);  // and the undo that emptied the list
  undo.doundo();
  EXPECT_EQ(s->objects().size(), 2u);
}

TEST_F(UndoSamplerTest, AGestureKeepsItsStartOnlyWhenItChangedSomething) {
  auto s = newSongStage();
  MUndoManager& undo = s->undomanager();
  undo.touchesundo_prepare();
  ball(*s, 0, 1, 300, 300);
  undo.touchesundo_finalize();
  EXPECT_EQ(undo.count(), 0u);

  undo.touchesundo_prepare();
  undo.touchesundo_prepare();  // a second begin keeps the first snapshot
  ball(*s, 1, 1, 500, 300);
  undo.touchesundo_doaddundo();
  undo.touchesundo_finalize();
  EXPECT_EQ(undo.count(), 1u);
  undo.doundo();
  EXPECT_EQ(s->objects().size(), 2u);  // floor and the first ball: the state at the gesture's start
  undo.touchesundo_finalize();         // nothing pending: nothing happens
  EXPECT_EQ(undo.count(), 0u);
}

TEST_F(UndoSamplerTest, UndoKeepsThePaletteShapeTheSourceShapeAndTheEraser) {
  auto s = newSongStage();
  s->physic_shape_type = 2;
  s->undomanager().addundo();
  s->physic_shape_type = 21;
  s->physic_source_shape_type = 3;
  s->eraser = true;
  bool hidden = false;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsShapeHide, [&](const tarvo::Notification&) { hidden = true; });
  s->setselectionobject(s->objects()[0]);
  s->undomanager().doundo();
  EXPECT_EQ(s->physic_shape_type, 21);
  EXPECT_EQ(s->physic_source_shape_type, 3);
  EXPECT_TRUE(s->eraser);
  EXPECT_TRUE(hidden);
}

TEST_F(UndoSamplerTest, ARopeWaitingOutsideTheSpaceComesBackOnUndo) {
  auto s = newSongStage();
  MJoint* rope = parkedRope(*s);
  s->undomanager().addundo();
  rope->remove();
  s->jointremoved(rope);
  ASSERT_TRUE(s->joints().empty());
  s->undomanager().doundo();
  ASSERT_EQ(s->joints().size(), 1u);
  cpConstraint* c = s->joints()[0]->joint();
  EXPECT_EQ(cpBodyGetPosition(cpConstraintGetBodyA(c)).x, 300);
  EXPECT_EQ(cpBodyGetPosition(cpConstraintGetBodyB(c)).x, 700);
}

TEST_F(UndoSamplerTest, StepGridKnobAndSendEditsAreUndone) {
  auto s = newSongStage();
  auto session = SessionManager::instance().currentSession();
  ASSERT_FALSE(session->getStepEvent(3, 0, 5));
  s->undomanager().addundo();
  Sequencer::instance().selectStep(3, 5);
  ASSERT_TRUE(SessionManager::instance().currentSession()->getStepEvent(3, 0, 5));
  s->undomanager().addundo();
  s->mixersettings_set(0, 0, 0.1f);
  s->fxtracks().setfxtrack(false, 1, 0);
  s->undomanager().doundo();
  EXPECT_FLOAT_EQ(s->mixersettings_get(0, 0), 0.7f);
  EXPECT_TRUE(s->fxtracks().getfxtrack(1, 0));
  EXPECT_TRUE(SessionManager::instance().currentSession()->getStepEvent(3, 0, 5));
  s->undomanager().doundo();
  EXPECT_FALSE(SessionManager::instance().currentSession()->getStepEvent(3, 0, 5));
  EXPECT_EQ(Sequencer::instance().currentSession(), SessionManager::instance().currentSession().get());
}

TEST_F(UndoSamplerTest, SamplerSlotsRecallTheirOwnCopiesAndIgnoreBadRequests) {
  auto s = newSongStage();
  MSampler& sampler = s->sampler();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(sampler.isempty(i));
  ball(*s, 0, 1, 300, 300);
  s->mixersettings_set(2, 1, 0.2f);
  sampler.sample(3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sampler.isempty(i), i != 3);
  EXPECT_TRUE(sampler.isempty(-1));
  EXPECT_TRUE(sampler.isempty(10));

  ball(*s, 1, 1, 500, 300);
  s->mixersettings_set(2, 1, 0.9f);
  s->eraser = true;
  sampler.play(3);
  EXPECT_EQ(s->objects().size(), 2u);
  EXPECT_FLOAT_EQ(s->mixersettings_get(2, 1), 0.2f);
  EXPECT_TRUE(s->eraser);
  EXPECT_FALSE(sampler.isempty(3));  // the slot keeps its snapshot

  const size_t count = s->objects().size();
  for (int bad : {-1, 10, 1000, 0, 9}) sampler.play(bad);
  EXPECT_EQ(s->objects().size(), count);
}

TEST_F(UndoSamplerTest, ASavedSlotComesBackAfterLoadingAndOthersStayEmpty) {
  auto s = newSongStage();
  ball(*s, 0, 1, 300, 300);
  s->sampler().sample(3);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  auto t = makeStage(0);
  ASSERT_TRUE(songs().song_load(*t, songs().currentsongfilename()));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t->sampler().isempty(i), i != 3);
  t->removeallobjects();
  t->sampler().play(3);
  EXPECT_EQ(t->objects().size(), 2u);
  // An undo recall leaves the sampler slots as they are.
  t->undomanager().addundo();
  t->sampler().sample(5);
  t->undomanager().doundo();
  EXPECT_FALSE(t->sampler().isempty(5));
}

// The stage's speed, gravity or tempo (the tempo as the sequencer's BPM).
float stagevalue(MStage& s, int param) {
  switch (param) {
    case MObjectLfo::kSpeed: return s.physic_speed_ratio;
    case MObjectLfo::kGravity: return s.physic_gravity_ratio;
    default: return Sequencer::instance().bpm();
  }
}
void setstagevalue(MStage& s, int param, float v) {
  switch (param) {
    case MObjectLfo::kSpeed: s.physic_speed_ratio = v; break;
    case MObjectLfo::kGravity: s.physic_gravity_ratio = v; break;
    default: Sequencer::instance().setBpmUnitVal(v); break;
  }
}
// A value given as the LFO's parameter holds it, as stagevalue reads it.
float asread(int param, float v) {
  return param == MObjectLfo::kTempo ? SequencerTiming::bpmFromUnitVal(v) : v;
}
MObjectLfo* lfoon(MStage& s) {
  for (const auto& o : s.objects())
    if (auto* l = dynamic_cast<MObjectLfo*>(o.get())) return l;
  return nullptr;
}

// An LFO on the stage's speed, gravity or tempo whose stored start value is
// stale (0.2, 1.5, 0.7 while the song has 0.5, 0.9, 0.4): erased, it puts its
// start value back; removed by an undo, by an undo that brings it back as it
// was, or by a sampler recall, the restored song's value wins.
TEST_F(UndoSamplerTest, ARestoredSongsSpeedGravityAndTempoWinOverTheLfoGoingAway) {
  struct Param {
    int param;
    float song, start;
  };
  const Param params[] = {
      {MObjectLfo::kSpeed, 0.5f, 0.2f}, {MObjectLfo::kGravity, 0.9f, 1.5f}, {MObjectLfo::kTempo, 0.4f, 0.7f}};
  enum class Removal { erased, undone, redone, recalled };
  const std::pair<Removal, const char*> removals[] = {{Removal::erased, "erased"},
                                                      {Removal::undone, "undone"},
                                                      {Removal::redone, "undone back to itself"},
                                                      {Removal::recalled, "replaced by a sampler recall"}};
  for (const Param& p : params) {
    for (const auto& [removal, what] : removals) {
      SCOPED_TRACE(std::string(what) + ", parameter " + std::to_string(p.param));
      auto s = newSongStage();
      setstagevalue(*s, p.param, p.song);
      s->undomanager().addundo();  // before the LFO
      s->sampler().sample(0);
      auto lfo = MObjectLfo::make(s.get(), 1, cpv(500, 300), 4, MObjectLfo::kRamp, p.param);
      ASSERT_TRUE(s->objectsadd(lfo));
      lfo->currentparaminitvalue = p.start;
      lfo->lfomin = 0.6f;
      for (int i = 0; i < 20; ++i) lfo->step();
      float expected = 0;
      switch (removal) {
        case Removal::erased:
          s->removeobject(lfo);
          lfo.reset();
          expected = asread(p.param, p.start);
          break;
        case Removal::undone:
          lfo.reset();
          s->undomanager().doundo();
          expected = asread(p.param, p.song);
          break;
        case Removal::redone: {
          s->undomanager().addundo();  // with the LFO
          const float then = stagevalue(*s, p.param);
          for (int i = 0; i < 20; ++i) lfo->step();
          lfo.reset();
          s->undomanager().doundo();
          MObjectLfo* back = lfoon(*s);
          ASSERT_NE(back, nullptr);
          // What the restored LFO writes in its one step; the tempo is the restored Session's.
          expected = p.param == MObjectLfo::kSpeed     ? 0.99f * back->curvevalue + 0.01f
                     : p.param == MObjectLfo::kGravity ? 2 * back->curvevalue
                                                       : then;
          break;
        }
        case Removal::recalled:
          lfo.reset();
          s->sampler().play(0);
          expected = asread(p.param, p.song);
          break;
      }
      EXPECT_FLOAT_EQ(stagevalue(*s, p.param), expected);
      if (removal != Removal::erased) {
        EXPECT_NE(stagevalue(*s, p.param), asread(p.param, p.start));
      }
    }
  }
}

// A start value read from a song: within the range the LFO writes its
// parameter (speed 0.01..1, gravity 0..2, tempo 0..1); missing or not a
// number, the parameter's value as the LFO is built. Erased, the LFO puts
// that back, so the stage never stops for a damaged file.
TEST_F(UndoSamplerTest, AnLfosStoredStartValueIsClampedAndAMissingOneIsTheCurrentValue) {
  struct Param {
    int param;
    float current, lo, hi;
  };
  const Param params[] = {{MObjectLfo::kSpeed, 0.5f, 0.01f, 1.0f},
                          {MObjectLfo::kGravity, 0.9f, 0.0f, 2.0f},
                          {MObjectLfo::kTempo, 0.4f, 0.0f, 1.0f}};
  struct Stored {
    const char* what;
    std::function<void(Value&)> apply;
    std::optional<float> value;  // none: the parameter's value as the LFO is built
  };
  const Stored stored[] = {
      {"missing", [](Value& d) { d.mutableDictionary().erase("currentparaminitvalue"); }, std::nullopt},
      {"a word", [](Value& d) { d.set("currentparaminitvalue", Value("fast")); }, std::nullopt},
      {"0", [](Value& d) { d.set("currentparaminitvalue", Value(0.0)); }, 0.0f},
      {"-5", [](Value& d) { d.set("currentparaminitvalue", Value(-5.0)); }, -5.0f},
      {"1e6", [](Value& d) { d.set("currentparaminitvalue", Value(1e6)); }, 1e6f},
      {"0.3", [](Value& d) { d.set("currentparaminitvalue", Value(0.3)); }, 0.3f},
  };
  for (const Param& p : params) {
    for (const Stored& st : stored) {
      SCOPED_TRACE(std::string(st.what) + ", parameter " + std::to_string(p.param));
      auto s = newSongStage();
      auto made = MObjectLfo::make(s.get(), 1, cpv(500, 300), 4, MObjectLfo::kRamp, p.param);
      Value dict = made->object2dict();
      made.reset();
      st.apply(dict);
      setstagevalue(*s, p.param, p.current);
      const float current = p.param == MObjectLfo::kTempo ? Sequencer::instance().getBpmUnitVal() : p.current;
      auto rebuilt = std::dynamic_pointer_cast<MObjectLfo>(songs().dict2object(dict, *s));
      ASSERT_NE(rebuilt, nullptr);
      const float start = st.value ? std::clamp(*st.value, p.lo, p.hi) : current;
      EXPECT_FLOAT_EQ(rebuilt->currentparaminitvalue, start);
      for (int i = 0; i < 20; ++i) rebuilt->step();
      s->removeobject(rebuilt);
      rebuilt.reset();
      EXPECT_FLOAT_EQ(stagevalue(*s, p.param), asread(p.param, start));
    }
  }
}

}  // namespace
}  // namespace songtest

// Undo and the snapshot sampler: the list keeps 10, gestures keep a snapshot
// only when they changed something, undo keeps the palette and the eraser,
// step-grid, knob and send edits are undone, and sampler slots recall, save
// and ignore empty slots and bad indices.
#include "stage/SongFixture.h"
#include "stage/StageNotifications.h"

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

}  // namespace
}  // namespace songtest

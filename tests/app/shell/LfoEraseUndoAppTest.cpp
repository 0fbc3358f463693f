// The whole app: a song whose LFO drives the stage's speed, the LFO erased
// with the eraser and the erasure undone with the undo button. Erased, the
// LFO gives back the speed it started from (the song's speed as it opened
// when its record lacks it); undone, the stage runs at the song's own speed,
// its LFO driving it again. Then the sampler recalls a slot stored before the
// LFO was made: the LFO leaves, and the stage runs at the slot's speed.
#include "app/shell/WholeAppFixture.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsSamplerView.h"

namespace {

MObjectLfo* lfoon(MStage& s) {
  for (const auto& o : s.objects())
    if (auto* l = dynamic_cast<MObjectLfo*>(o.get())) return l;
  return nullptr;
}

TEST_F(WholeAppTest, AnErasedSpeedLfoUndoneRunsAtTheSongsOwnSpeed) {
  launch();
  app.reset();
  // Songs at speed 0.5 whose LFO on the speed started from 0.2: "lfostart"
  // stores that, "lfonostart" has lost it. Their sampler's first slot holds
  // the song before its LFO.
  {
    MSongManager& m = MSongManager::instance();
    MStage stage(0);
    m.song_new(stage);
    stage.physic_speed_ratio = 0.5f;
    stage.sampler().sample(0);
    auto lfo = MObjectLfo::make(&stage, 1, cpv(500, 300), 4, MObjectLfo::kRamp, MObjectLfo::kSpeed);
    ASSERT_TRUE(stage.objectsadd(lfo));
    lfo->currentparaminitvalue = 0.2f;
    ASSERT_TRUE(m.song_save(&stage));
    m.waitforwrites();
    const std::string saved = m.getFilePath(m.currentsongfilename());
    auto song = MSongManager::readsong(saved);
    ASSERT_TRUE(song);
    fs::remove(saved);
    stage.releaseprepare();
    song->keepdefaultscale = true;
    ASSERT_TRUE(
        tarvo::AtomicFile::write(m.getFilePath("lfostart"), tarvo::KeyedArchiver::archivedData(*song)));
    for (tarvo::Value& d : song->mobjects)
      if (d.intFor("shape_type") == kindcode(ObjectKind::Lfo))
        d.mutableDictionary().erase("currentparaminitvalue");
    ASSERT_TRUE(
        tarvo::AtomicFile::write(m.getFilePath("lfonostart"), tarvo::KeyedArchiver::archivedData(*song)));
    MSongManager::resetForTests();
  }
  launch();
  struct Case {
    const char* name;
    float erased;  // the speed once the LFO is erased
  };
  for (const Case& c : {Case{"lfostart", 0.2f}, Case{"lfonostart", 0.5f}}) {
    SCOPED_TRACE(c.name);
    tapTile(c.name);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    MStage& stage = *UIController::instance().stage;
    EXPECT_FALSE(stage.locked);
    EXPECT_FALSE(stage.paused);
    MObjectLfo* lfo = lfoon(stage);
    ASSERT_NE(lfo, nullptr);
    advance(1.0);
    EXPECT_FLOAT_EQ(stage.physic_speed_ratio, 0.99f * lfo->curvevalue + 0.01f);

    // The eraser on the LFO.
    stage.eraser = true;
    const cpVect q = cpBodyGetPosition(lfo->body);
    const cpVect at = stage.worldToStageView(cpv(q.x, MStage::kWorldHeight - q.y));
    tap({at.x, at.y});
    ASSERT_EQ(lfoon(stage), nullptr);
    EXPECT_FLOAT_EQ(stage.physic_speed_ratio, c.erased);
    advance(0.5);

    // Undone: the LFO is back and drives the speed from where the song had it.
    MButton* undo = app.assembly->stageTools()->strips().command->undobutton();
    ASSERT_NE(undo, nullptr);
    const tarvo::Rect b = undo->bounds();
    tap(undo->convertPointTo({b.midX(), b.midY()}, nullptr));
    lfo = lfoon(stage);
    ASSERT_NE(lfo, nullptr);
    EXPECT_FLOAT_EQ(stage.physic_speed_ratio, 0.99f * lfo->curvevalue + 0.01f);
    EXPECT_NE(stage.physic_speed_ratio, c.erased);
    // And the stage runs on.
    const float curve = lfo->curvevalue;
    advance(0.5);
    EXPECT_NE(lfo->curvevalue, curve);
    EXPECT_FLOAT_EQ(stage.physic_speed_ratio, 0.99f * lfo->curvevalue + 0.01f);

    // The sampler's first slot recalled with its button: the LFO leaves the
    // speed as the slot has it, not at the start value it kept.
    auto* sampler = dynamic_cast<StageToolsSamplerView*>(app.assembly->stageTools()->strips().sampler.get());
    ASSERT_NE(sampler, nullptr);
    ASSERT_FALSE(sampler->slotbutton(0)->isdisabled());
    const tarvo::Rect s = sampler->slotbutton(0)->bounds();
    tap(sampler->slotbutton(0)->convertPointTo({s.midX(), s.midY()}, nullptr));
    EXPECT_EQ(lfoon(stage), nullptr);
    EXPECT_FLOAT_EQ(stage.physic_speed_ratio, 0.5f);
    goHome();
    advance(1.0);
  }
}

}  // namespace

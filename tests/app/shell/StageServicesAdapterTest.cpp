// The controls' stage services over the real current stage: each call's effect
// on the stage or its selected object, getters that answer only for a selection
// of their kind, a page switch followed at the next call, and no stage at all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/home/HomeFakes.h"
#include "app/shell/StageServicesAdapter.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/song/MUndoManager.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"

namespace {

// Runs one StageServicesAdapter against real MStage objects and reads the effects from the stage
// itself. newstage() builds a stage, puts it in the UIController singleton and selects an object;
// the adapter is not handed that stage, so it has to find it through the singleton at each call.
// The first test pairs a call with a check in a table, the getter test walks through the kinds of
// selection, and the last ones replace or drop the stage. The singleton's stage and currentpage
// are the shared state, to be set before the adapter is called.
enum class Pick { None, Ball, Source, Lfo, Switcher, Wheel };

struct StageServicesAdapterTest : HomeFixture {
  // Kept for the whole test while newstage() swaps stages underneath, so a stage remembered from
  // an earlier table row would show up as an effect in the wrong place.
  StageServicesAdapter adapter;

  void TearDown() override {
    // The singleton outlives the fixture. Dropping the stage here, before the base teardown, keeps
    // it out of the next test and destroys it while the base fixture's set-up is still in place.
    UIController::instance().stage.reset();
    HomeFixture::TearDown();
  }
  // A new mode-0 stage made current, with one object of the picked kind selected.
  MStage& newstage(Pick pick = Pick::None) {
    auto stage = std::make_shared<MStage>(0);
    // Replaces the previous stage. Once this method returns, the controller holds the last owning
    // reference, so the returned MStage& is good until the next newstage() or reset.
    UIController::instance().stage = stage;
    UIController::instance().currentpage = 1;
    std::shared_ptr<MObject> o;
    const cpVect c = cpv(400, 300);
    switch (pick) {
      case Pick::None: break;
      case Pick::Ball: o = MObjectBasic::make(stage.get(), 0, 0, c, 2.5f); break;
      // The final 4 is the source's collision count before dying; the getters test reads it back.
      case Pick::Source: o = MObjectSource::make(stage.get(), 1, 0, c, 2.5f, 4); break;
      case Pick::Lfo: o = MObjectLfo::make(stage.get(), 1, c, 4, 0, 0); break;
      case Pick::Switcher: o = MObjectSwitcher::make(stage.get(), 1, c, 2.5f); break;
      case Pick::Wheel: o = MObjectWheel::make(stage.get(), 27, 0, c, 2.5f); break;
    }
    // Pick::None leaves o null, so the stage stays empty and has no selection.
    if (o) {
      stage->objectsadd(o);
      stage->setselectionobject(o);
    }
    return *stage;
  }
  // Dereferences the stage and its selection unchecked, so call it after newstage() with a kind
  // other than Pick::None.
  MObject& selection() { return *UIController::instance().stage->getselectionobject(); }
};

// Both locations get the same point, so the touch reports no movement. The tests pass its address
// to the adapter, so the returned value must be kept in a variable for the length of the call.
tarvo::Touch touchAt(long id, tarvo::TouchPhase phase, tarvo::Point p) {
  tarvo::Touch t;
  t.id = id;
  t.phase = phase;
  t.windowLocation = t.previousWindowLocation = p;
  return t;
}

}  // namespace

TEST_F(StageServicesAdapterTest, EachCallActsOnTheCurrentStage) {
  // call sees the StageServices interface while check gets the stage, so a setter is judged by the
  // stage's own state and not by the adapter's matching getter.
  struct Case {
    std::string name;
    Pick pick;
    std::function<void(StageServices&)> call;
    std::function<void(MStage&)> check;
  };
  const Case cases[] = {
      {"shape type", Pick::None, [](StageServices& s) { s.setPhysic_shape_type(23); },
       [](MStage& st) { EXPECT_EQ(st.physic_shape_type, 23); }},
      {"undo step", Pick::Ball, [](StageServices& s) { s.addundo(); },
       [](MStage& st) { EXPECT_EQ(st.undomanager().count(), 1u); }},
      {"mixer knob", Pick::None, [](StageServices& s) { s.mixersettings_set(2, 1, 0.25f); },
       [](MStage& st) { EXPECT_FLOAT_EQ(st.mixersettings_get(2, 1), 0.25f); }},
      {"speed", Pick::None, [](StageServices& s) { s.setPhysic_speed_ratio(0.3f); },
       [](MStage& st) { EXPECT_FLOAT_EQ(st.physic_speed_ratio, 0.3f); }},
      {"gravity", Pick::None,
       [](StageServices& s) {
         // Storing the ratio and applying it to the physics are two calls. The check covers both:
         // the stored 0.5 and the Chipmunk space's gravity, half of physic_init_gravity.y.
         s.setPhysic_gravity_ratio(0.5f);
         s.physic_gravity_update();
       },
       [](MStage& st) {
         EXPECT_FLOAT_EQ(st.physic_gravity_ratio, 0.5f);
         EXPECT_DOUBLE_EQ(cpSpaceGetGravity(st.space()).y, st.physic_init_gravity.y * 0.5);
       }},
      {"scale time", Pick::None,
       [](StageServices& s) {
         // The time scale shows on a scale object, and newstage() makes none, so the row adds one
         // first. It is found again through getscaleobject() and needs no selection.
         auto scale = MObjectScale::make(UIController::instance().stage.get(), 28, 1, cpv(300, 300), 3);
         UIController::instance().stage->objectsadd(scale);
         s.setScaletimescale(0.5f);
         s.scaletimeupdate();
       },
       [](MStage& st) {
         EXPECT_FLOAT_EQ(st.scaletimescale, 0.5f);
         // At a time scale of 0.5 the scale's speed limit is half of kVelocityLimit.
         EXPECT_FLOAT_EQ(st.getscaleobject()->vellimit, MObject::kVelocityLimit * 0.5f);
       }},
      {"new object size", Pick::None, [](StageServices& s) { s.setPhysic_transform_ratio(6); },
       [](MStage& st) { EXPECT_FLOAT_EQ(st.physic_transform_ratio, 6); }},
      {"picture size", Pick::Ball, [](StageServices& s) { s.selection_imgviewtransformupdate(7); },
       [](MStage& st) {
         EXPECT_FLOAT_EQ(st.getselectionobject()->transform_ratio, 7);
         // A cleared flag means the picture has to be drawn again at its new size.
         EXPECT_FALSE(st.getselectionobject()->rendered);
       }},
      {"shape size", Pick::Ball, [](StageServices& s) { s.selection_shapetransformupdate(5); },
       [](MStage& st) {
         const MObject& o = *st.getselectionobject();
         EXPECT_FLOAT_EQ(o.transform_ratio, 5);
         // A failed ASSERT leaves just this lambda, which is enough to keep a null shape away from
         // the Chipmunk call below.
         ASSERT_NE(o.shape, nullptr);
         // A resized shape must also be in the space, or the ball would have its new size and
         // collide with nothing.
         EXPECT_TRUE(cpSpaceContainsShape(st.space(), o.shape));
       }},
      {"layers", Pick::Ball, [](StageServices& s) { s.selection_setLayers(0x12u); },
       [](MStage& st) {
         const cpShapeFilter f = cpShapeGetFilter(st.getselectionobject()->shape);
         // 0x12 sets bits 1 and 4, in categories and mask alike. Chipmunk lets two shapes collide
         // when each one's categories meet the other's mask, so with equal fields two objects need
         // one layer bit in common.
         EXPECT_EQ(f.categories, 0x12u);
         EXPECT_EQ(f.mask, 0x12u);
       }},
      {"picture size reset", Pick::Ball, [](StageServices& s) { s.selection_setImgsize(0); },
       [](MStage& st) { EXPECT_EQ(st.getselectionobject()->imgsize, 0); }},
      {"picture rebuilt", Pick::Ball,
       [](StageServices& s) {
         // Zeroing the size first makes the check meaningful: a size above 0 afterwards can come
         // only from the rebuild.
         s.selection_setImgsize(0);
         s.selection_imgupdate();
       },
       [](MStage& st) { EXPECT_GT(st.getselectionobject()->imgsize, 0); }},
      {"selection frame", Pick::Ball,
       [](StageServices& s) {
         // The ratio is written straight to the object, past the adapter, so the frame has to
         // catch up through the call below. The expected width is 9 times the circle kind's
         // viewside.
         UIController::instance().stage->getselectionobject()->transform_ratio = 9;
         s.objectselectionview_updateframe();
       },
       [](MStage& st) {
         EXPECT_FLOAT_EQ(st.objectselectionview.width, 9 * ObjectKindTable::of(ObjectKind::Circle).viewside);
       }},
      {"spin", Pick::Wheel, [](StageServices& s) { s.selection_updateangvel(3); },
       [](MStage& st) {
         // The object's field and its Chipmunk body each hold a spin; both must become 3. The row
         // uses a wheel because a ball ignores this call.
         EXPECT_FLOAT_EQ(st.getselectionobject()->angvel, 3);
         EXPECT_DOUBLE_EQ(cpBodyGetAngularVelocity(st.getselectionobject()->body), 3);
       }},
      {"source lifetime", Pick::Source,
       [](StageServices& s) {
         MStage& st = *UIController::instance().stage;
         auto ball = MObjectBasic::make(&st, 0, 0, cpv(100, 100), 2.5f);
         // The flag and the ID tie the ball to the selected source. The lifetime update finds it
         // by them and hands it the new count of 9.
         ball->fromsource = true;
         ball->fromsourceID = st.getselectionobject()->ID;
         st.objectsadd(ball);
         s.selection_setSourcecollcountbeforedie(9);
         s.selection_lifetimeobjectsupdate();
       },
       [](MStage& st) {
         EXPECT_EQ(static_cast<MObjectSource&>(*st.getselectionobject()).sourcecollcountbeforedie(), 9);
         // The ball was added after the source, so it is the last object.
         EXPECT_EQ(st.objects().back()->collcountbeforedie, 9);
       }},
      {"source impulse", Pick::Source,
       [](StageServices& s) {
         // Ratio and angle are inputs; the impulse vector is worked out from them by the update,
         // so it comes last.
         s.selection_setImpulseratio(1);
         s.selection_setImpulseangle(0);
         s.selection_updateimpulse();
       },
       [](MStage& st) {
         const auto& src = static_cast<MObjectSource&>(*st.getselectionobject());
         EXPECT_FLOAT_EQ(src.impulseratio(), 1);
         EXPECT_FLOAT_EQ(src.impulseangle(), 0);
         // Ratio 1 at angle 0 gives (-500, 0): full strength, pointing left. The tolerance allows
         // for rounding in the trigonometry.
         EXPECT_NEAR(src.impulse().x, -500, 1e-3);
         EXPECT_NEAR(src.impulse().y, 0, 1e-3);
       }},
      {"lfo rate", Pick::Lfo, [](StageServices& s) { s.selection_setLfofrequency(0.1f); },
       [](MStage& st) {
         EXPECT_FLOAT_EQ(static_cast<MObjectLfo&>(*st.getselectionobject()).lfofrequency, 0.1f);
       }},
      {"switcher threshold", Pick::Switcher, [](StageServices& s) { s.selection_setCollthreshold(12); },
       [](MStage& st) {
         EXPECT_EQ(static_cast<MObjectSwitcher&>(*st.getselectionobject()).collthreshold, 12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stage for each row keeps one row's settings and selection from reaching the next, so
    // rows can be reordered or added freely.
    MStage& stage = newstage(c.pick);
    c.call(adapter);
    c.check(stage);
  }
}

TEST_F(StageServicesAdapterTest, GettersAnswerTheStageAndTheSelectionOfTheirKind) {
  MStage& stage = newstage();
  // These values are written to the stage directly and read with nothing selected: the stage-wide
  // getters need a stage but no selection.
  stage.physic_speed_ratio = 0.4f;
  stage.physic_gravity_ratio = 1.2f;
  stage.scaletimescale = 0.7f;
  stage.mixersettings_set(1, 3, 0.9f);
  EXPECT_FLOAT_EQ(adapter.physic_speed_ratio(), 0.4f);
  EXPECT_FLOAT_EQ(adapter.physic_gravity_ratio(), 1.2f);
  EXPECT_FLOAT_EQ(adapter.scaletimescale(), 0.7f);
  EXPECT_FLOAT_EQ(adapter.mixersettings_get(1, 3), 0.9f);

  // Which getter answers for which selection.
  struct Case {
    Pick pick;
    // any stands for the getters that answer for whatever is selected; the other three each need
    // their own kind. A source sets any and source, while a ball or a wheel sets any alone.
    bool any, source, lfo, switcher;
  } cases[] = {
      {Pick::None, false, false, false, false},   {Pick::Ball, true, false, false, false},
      {Pick::Source, true, true, false, false},   {Pick::Lfo, true, false, true, false},
      {Pick::Switcher, true, false, false, true}, {Pick::Wheel, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pick));
    // The first pass releases the stage made at the top of the test, so the reference named stage
    // must not be used from here on.
    newstage(c.pick);
    EXPECT_EQ(adapter.hasselection(), c.any);
    EXPECT_EQ(adapter.selection_transform_ratio().has_value(), c.any);
    EXPECT_EQ(adapter.selection_angvel().has_value(), c.any);
    // Without a selection the answer is a null Value, not an empty dictionary.
    EXPECT_EQ(adapter.selection_object2dict().isDictionary(), c.any);
    EXPECT_EQ(adapter.selection_sourcecollcountbeforedie().has_value(), c.source);
    EXPECT_EQ(adapter.selection_impulseratio().has_value(), c.source);
    EXPECT_EQ(adapter.selection_impulseangle().has_value(), c.source);
    EXPECT_EQ(adapter.selection_lfofrequency().has_value(), c.lfo);
    EXPECT_EQ(adapter.selection_collthreshold().has_value(), c.switcher);
  }
  newstage(Pick::Source);
  auto& src = static_cast<MObjectSource&>(selection());
  // 0.75, 1.25 and 3.5 are exact in binary, so the optionals below can be compared with plain
  // equality; an empty optional would fail too.
  src.setImpulseratio(0.75f);
  src.setImpulseangle(1.25f);
  src.transform_ratio = 3.5f;
  EXPECT_EQ(adapter.selection_sourcecollcountbeforedie(), 4);
  EXPECT_EQ(adapter.selection_impulseratio(), 0.75f);
  EXPECT_EQ(adapter.selection_impulseangle(), 1.25f);
  EXPECT_EQ(adapter.selection_transform_ratio(), 3.5f);
  EXPECT_EQ(adapter.selection_object2dict()["ID"].asInt(), src.ID);
}

TEST_F(StageServicesAdapterTest, SettersOfAnotherKindLeaveTheSelectionAlone) {
  newstage(Pick::Ball);
  MObject& ball = selection();
  // Saved because the test makes no assumption about a ball's starting spin.
  const float angvel = ball.angvel;
  // These setters belong to a source, an lfo and a switcher. One that cast the selection without
  // checking its kind would write to the ball as if it were another type.
  adapter.selection_setImpulseratio(1);
  adapter.selection_setLfofrequency(0.1f);
  adapter.selection_setCollthreshold(30);
  adapter.selection_setSourcecollcountbeforedie(2);
  // A ball ignores a spin.
  adapter.selection_updateangvel(4);
  EXPECT_FLOAT_EQ(ball.angvel, angvel);
  // Tests that the optional is empty, which is different from holding 0.
  EXPECT_FALSE(adapter.selection_impulseratio());
}

TEST_F(StageServicesAdapterTest, TouchesReachTheStagesTouchHandler) {
  MStage& stage = newstage();
  stage.physic_shape_type = 0;
  const tarvo::Touch began = touchAt(1, tarvo::TouchPhase::Began, {500, 400});
  adapter.touches_began({&began});
  // A mode other than 0 shows that the handler has a gesture under way between began and ended.
  EXPECT_NE(stage.touchhandler()->mode, 0);
  // Same id and same point as the began touch, so the pair makes a tap, which adds an object of
  // the chosen shape type 0.
  const tarvo::Touch ended = touchAt(1, tarvo::TouchPhase::Ended, {500, 400});
  adapter.touches_ended({&ended});
  advance(0.5);
  ASSERT_EQ(stage.objects().size(), 1u);
  EXPECT_EQ(stage.objects().back()->shape_type, 0);
}

TEST_F(StageServicesAdapterTest, APageSwitchIsFollowedAtTheNextCall) {
  MStage& first = newstage();
  // A weak reference, so the test itself does not keep the first stage alive.
  std::weak_ptr<MStage> firstref = UIController::instance().stage;
  adapter.setPhysic_speed_ratio(0.2f);
  EXPECT_FLOAT_EQ(first.physic_speed_ratio, 0.2f);
  // The controller replaces the stage (another song, or the tutorial).
  MStage& second = newstage(Pick::Source);
  // Expiry proves that the adapter took no owning reference during the call above. The reference
  // first is dangling from here on.
  EXPECT_TRUE(firstref.expired());
  adapter.setPhysic_speed_ratio(0.6f);
  adapter.selection_setImpulseratio(0.1f);
  EXPECT_FLOAT_EQ(second.physic_speed_ratio, 0.6f);
  EXPECT_FLOAT_EQ(static_cast<MObjectSource&>(selection()).impulseratio(), 0.1f);
}

TEST_F(StageServicesAdapterTest, WithoutAStageNothingHappensAndNothingIsAnswered) {
  UIController::instance().stage.reset();
  UIController::instance().currentpage = 0;
  const tarvo::Touch t = touchAt(1, tarvo::TouchPhase::Began, {500, 400});
  // The calls down to the first EXPECT have no result to compare; getting through them without a
  // crash is the check. A service added to the interface belongs in this list too.
  adapter.setPhysic_shape_type(3);
  adapter.touches_began({&t});
  adapter.touches_moved({&t});
  adapter.touches_ended({&t});
  adapter.addundo();
  adapter.mixersettings_set(0, 0, 1);
  adapter.setPhysic_speed_ratio(1);
  adapter.setPhysic_gravity_ratio(1);
  adapter.physic_gravity_update();
  adapter.setScaletimescale(1);
  adapter.scaletimeupdate();
  adapter.setPhysic_transform_ratio(3);
  adapter.selection_imgviewtransformupdate(3);
  adapter.selection_shapetransformupdate(3);
  adapter.selection_setLayers(1);
  adapter.selection_setImgsize(0);
  adapter.selection_imgupdate();
  adapter.objectselectionview_updateframe();
  adapter.timeline_addobjectevent(7, tarvo::Value::dictionary());
  adapter.selection_updateangvel(1);
  adapter.selection_setSourcecollcountbeforedie(1);
  adapter.selection_lifetimeobjectsupdate();
  adapter.selection_setImpulseratio(1);
  adapter.selection_setImpulseangle(1);
  adapter.selection_updateimpulse();
  adapter.selection_setLfofrequency(1);
  adapter.selection_setCollthreshold(1);
  // Three kinds of "no answer" follow: plain numbers fall back to 0, optionals are empty, and the
  // dictionary is a null Value.
  EXPECT_EQ(adapter.mixersettings_get(0, 0), 0);
  EXPECT_EQ(adapter.physic_speed_ratio(), 0);
  EXPECT_EQ(adapter.physic_gravity_ratio(), 0);
  EXPECT_EQ(adapter.scaletimescale(), 0);
  EXPECT_FALSE(adapter.hasselection());
  EXPECT_FALSE(adapter.selection_transform_ratio());
  EXPECT_TRUE(adapter.selection_object2dict().isNull());
  EXPECT_FALSE(adapter.selection_angvel());
  EXPECT_FALSE(adapter.selection_sourcecollcountbeforedie());
  EXPECT_FALSE(adapter.selection_impulseratio());
  EXPECT_FALSE(adapter.selection_impulseangle());
  EXPECT_FALSE(adapter.selection_lfofrequency());
  EXPECT_FALSE(adapter.selection_collthreshold());
}

// MTimelineFrame: capture from the space and the rope list, rebuild through the song format's
// rebuilder, and the coder (keys "objects" and "joints").
#include "stage/timeline/MTimelineFrame.h"

#include <cmath>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/timeline/MTimeline.h"
#include "stage/world/MStage.h"

namespace {

// The first body of the space at exactly that position.
cpBody* bodyatpos(MStage& s, cpVect p) {
  struct Find {
    cpVect p;
    cpBody* found = nullptr;
  } f{p};
  cpSpaceEachBody(
      s.space(),
      [](cpBody* b, void* data) {
        auto* f = static_cast<Find*>(data);
        const cpVect q = cpBodyGetPosition(b);
        if (!f->found && q.x == f->p.x && q.y == f->p.y) f->found = b;
      },
      &f);
  return f.found;
}

}  // namespace

MTimelineFrame::MTimelineFrame(const MStage& stage) {
  for (cpShape* s : stage.physic_get_shapes())
    if (auto* o = static_cast<MObject*>(cpShapeGetUserData(s))) objects.push_back(o->object2dict());
  // The stage's ropes, those waiting outside the space included.
  for (const auto& j : stage.joints())
    if (j->joint()) joints.push_back(j->joint2dict());
}

void MTimelineFrame::show(MStage& stage) const {
  const auto selected = stage.getselectionobject();
  const int selectedID = selected ? selected->ID : -1;
  stage.setselectionobject(nullptr);
  stage.removeallobjects();
  stage.currentID = 0;
  const MTimeline::Rebuilder& rebuild = MTimeline::rebuilder();
  if (rebuild) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const tarvo::Value& d : objects) {
        const bool line = d.intFor("shape_type") == kindcode(ObjectKind::Line);
        if (line != (pass == 0)) continue;
        auto o = rebuild(stage, d);
        if (!o) continue;
        o->updaterender();
        if (d.boolFor("dragging") && o->body) {
          const cpVect p = cpBodyGetPosition(o->body);
          o->mouse_start(cpv(p.x, MStage::kWorldHeight - p.y));
        }
        if (o->ID == selectedID) stage.setselectionobject(o);
      }
    }
  }
  for (const tarvo::Value& d : joints) {
    auto pos = [&](const char* x, const char* y) { return cpv(d.realFor(x), d.realFor(y)); };
    cpBody* a = bodyatpos(stage, pos("bodyA.pos.x", "bodyA.pos.y"));
    cpBody* b = bodyatpos(stage, pos("bodyB.pos.x", "bodyB.pos.y"));
    // The stage owns the rebuilt rope, so that it leaves with the stage's objects.
    stage.jointsadd(MJoint::make(&stage, 0, a, b, pos("anchr1.x", "anchr1.y"), pos("anchr2.x", "anchr2.y")));
  }
  stage.physic_planet_updateobjects();
  stage.physic_gravity_update();
  stage.physic_loop_updaterender();
}

void MTimelineFrame::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeValue("objects", tarvo::Value(objects));
  coder.encodeValue("joints", tarvo::Value(joints));
}

bool MTimelineFrame::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  objects = coder.decodeArray("objects");
  joints = coder.decodeArray("joints");
  return true;
}

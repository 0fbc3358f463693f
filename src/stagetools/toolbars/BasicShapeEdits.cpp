/*
 * Applies one press of a toolbar button to the model. The shape and static edits take the same
 * path: change the object, redraw its picture, then record a timeline event from the object's new
 * state. The LFO parameter edit only steps a value and reports whether it moved.
 */
#include "stagetools/toolbars/BasicShapeEdits.h"

#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/world/MStage.h"
#include "stagetools/toolbars/BasicToolbarRules.h"

namespace BasicShapeEdits {

namespace {

// Timeline event codes of the two edits (the timeline keeps no record of them).
constexpr int kEventShapeType = 8;
constexpr int kEventStatic = 9;

void redraw(MObject& o) {
  o.imgsize = 0;
  o.imgupdate();
}

}  // namespace

void nextshapetype(MStage& stage, MObject& o) {
  if (auto* lfo = dynamic_cast<MObjectLfo*>(&o)) {
    const int t = lfo->lfotype == MObjectLfo::kRamp ? MObjectLfo::kSquare : MObjectLfo::kRamp;
    lfo->updatelfotype(t);
    redraw(o);
    stage.physic_lfo_type = t;
  } else {
    // Null for anything that is not a source. A source keeps the family it emits apart from its
    // own shape_type, so the two are read separately here.
    auto* source = dynamic_cast<MObjectSource*>(&o);
    const int next = MObject::getnextbasicshape(source ? source->sourceshapetype() : o.shape_type);
    o.shapeshapetypeupdate(next);
    // The rebuilt shape rests on the layer the stage gives every shape.
    o.setlayers(MObject::kLayerNormal);
    redraw(o);
    if (source)
      stage.physic_source_shape_type = next;
    else
      stage.physic_shape_type = next;
  }
  stage.timeline().addobjectevent(kEventShapeType, o.object2dict());
}

void togglestatic(MStage& stage, MObject& o) {
  const int newtype = o.type == 1 ? 0 : 1;
  // Any type other than 1 becomes 1, and the joints go while the object still has its old type.
  if (newtype == 1) stage.removejointsforobject(o);
  o.typeupdate(newtype);
  redraw(o);
  stage.timeline().addobjectevent(kEventStatic, o.object2dict());
}

bool nextlfoparam(MObjectLfo& lfo) {
  const int next = BasicToolbarRules::nextlfoparam(lfo.lfoparam, !lfo.objectisnil(), lfo.objectshapetype());
  if (next == lfo.lfoparam) return false;
  lfo.updatelfoparam(next, true);
  return true;
}

}  // namespace BasicShapeEdits

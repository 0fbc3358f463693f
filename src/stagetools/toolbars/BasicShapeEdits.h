// The model edits behind the basic object toolbar's buttons, on the selected
// object of a stage. Each changes the object and the stage's placing tool
// only: the undo snapshot, the song's save mark and the notifications are the
// caller's.
#pragma once

class MStage;
class MObject;
class MObjectLfo;

namespace BasicShapeEdits {

// The next shape: an LFO alternates ramp and square (a sine becomes a ramp);
// a ball takes the next basic shape, a source emits the next family. The
// stage's placing tool follows the object.
void nextshapetype(MStage& stage, MObject& o);

// Static becomes dynamic and dynamic becomes static; an object made static
// loses its ropes first.
void togglestatic(MStage& stage, MObject& o);

// The LFO's next parameter for what it is attached to. False when the
// parameter stays as it was.
bool nextlfoparam(MObjectLfo& lfo);

}  // namespace BasicShapeEdits

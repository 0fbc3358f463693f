// TouchesBookkeeping: forwards to the stage's undo manager and timeline and to
// the song manager's save mark.
#include "stage/touch/TouchesBookkeeping.h"

#include "stage/song/MSongManager.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"

// Without a stage the call does nothing, as in the other methods here. The undo manager is fetched
// from the stage on each call and not cached.
void TouchesBookkeeping::touchesundo_prepare() {
  if (stage_) stage_->undomanager().touchesundo_prepare();
}

void TouchesBookkeeping::touchesundo_doaddundo() {
  if (stage_) stage_->undomanager().touchesundo_doaddundo();
}

void TouchesBookkeeping::setTouchesundo_add(bool add) {
  if (stage_) stage_->undomanager().setTouchesundo_add(add);
}

void TouchesBookkeeping::touchesundo_finalize() {
  if (stage_) stage_->undomanager().touchesundo_finalize();
}

// The song manager is a single shared instance and is not told the stage. The check only keeps a
// recorder without a stage from marking the song.
void TouchesBookkeeping::saveneeded() {
  if (stage_) MSongManager::instance().saveneeded();
}

void TouchesBookkeeping::viewsaveneeded() {
  if (stage_) MSongManager::instance().viewsaveneeded();
}

void TouchesBookkeeping::addobjectevent(int code, const tarvo::Value& data) {
  if (stage_) stage_->timeline().addobjectevent(code, data);
}

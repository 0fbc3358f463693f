// TouchesBookkeeping: what the touch handler records about each edit: the undo
// step of a gesture (prepare when it starts, doaddundo when it changes
// something, finalize when it ends; add NO drops the pending step), the song's
// save mark, and the timeline's object events (0 placed on release, 1 placed
// under the finger, 3 moved, 4 released, 5 erased, 6 rope made, 7 resized,
// 8 ball shape changed, 9 made static or dynamic). This class hands them to
// the stage's undo manager, the song manager and the stage's timeline; tests
// replace it with a recorder (MTouches::setBookkeeping).
#pragma once

#include "platform/foundation/Value.h"

class MStage;

class TouchesBookkeeping {
 public:
  explicit TouchesBookkeeping(MStage* stage = nullptr) : stage_(stage) {}
  virtual ~TouchesBookkeeping() = default;
  virtual void touchesundo_prepare();
  virtual void touchesundo_doaddundo();
  virtual void setTouchesundo_add(bool add);
  virtual void touchesundo_finalize();
  virtual void saveneeded();
  // The view moved (zoom, pan): saved with the song, but no edit of it.
  virtual void viewsaveneeded();
  virtual void addobjectevent(int code, const tarvo::Value& data);

 private:
  MStage* stage_;  // not owned; nullptr records nothing
};

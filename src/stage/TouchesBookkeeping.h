// TouchesBookkeeping: what the touch handler records about each edit: the undo
// step of a gesture (prepare when it starts, doaddundo when it changes
// something, finalize when it ends; add NO drops the pending step), the song's
// save mark, and the timeline's object events (0 placed on release, 1 placed
// under the finger, 3 moved, 4 released, 5 erased, 6 rope made, 7 resized,
// 8 ball shape changed, 9 made static or dynamic). The undo manager, the song
// manager and the timeline fill it in; by default it records nothing.
#pragma once

#include "platform/foundation/Value.h"

class TouchesBookkeeping {
 public:
  virtual ~TouchesBookkeeping() = default;
  virtual void touchesundo_prepare() {}
  virtual void touchesundo_doaddundo() {}
  virtual void setTouchesundo_add(bool /*add*/) {}
  virtual void touchesundo_finalize() {}
  virtual void saveneeded() {}
  virtual void addobjectevent(int /*code*/, const tarvo::Value& /*data*/) {}
};

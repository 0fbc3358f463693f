// MUndoManager: the last 10 states of a stage before an edit, as snapshots.
// A touch gesture takes a snapshot when it begins (touchesundo_prepare), marks
// it when it changes something (touchesundo_doaddundo) and keeps it when it
// ends (touchesundo_finalize) only if marked; panel edits call addundo before
// changing anything. doundo brings the newest snapshot back, keeping the
// palette's shape choice and the eraser as they are now.
//
// Snapshots hold their own copies of the Session, the mixer knobs and the
// send matrix, so step-grid and knob edits are undone too. Main thread only.
#pragma once

#include <deque>
#include <memory>

class MStage;
class MSong;

class MUndoManager {
 public:
  static constexpr size_t kMaxUndos = 10;

  explicit MUndoManager(MStage* stage) : stage_(stage) {}

  void touchesundo_prepare();
  void touchesundo_doaddundo() { touchesundo_add_ = true; }
  void touchesundo_finalize();
  // Keeps a snapshot of the present state (prepare, mark, finalize).
  void addundo();
  void doundo();
  bool candoundo() const { return !undos_.empty(); }

  bool touchesundo_add() const { return touchesundo_add_; }
  void setTouchesundo_add(bool v) { touchesundo_add_ = v; }
  bool haspending() const { return songtmp_ != nullptr; }
  size_t count() const { return undos_.size(); }
  const std::deque<std::shared_ptr<MSong>>& undos() const { return undos_; }

 private:
  MStage* stage_;                             // the owner
  std::deque<std::shared_ptr<MSong>> undos_;  // oldest first
  std::shared_ptr<MSong> songtmp_;
  bool touchesundo_add_ = false;
};

// The question asked when a locked song whose stage changed is left: its file
// is never written, so the changes are either kept as a new song (what
// Duplicate makes of it) or left. Keep is the cancel button and Leave the
// destructive one, so that Return and Escape both keep them. One question at
// a time, on the root view's alerts layer. Main thread only.
#pragma once

#include <functional>
#include <memory>

class LockedChangesQuestion {
 public:
  // The buttons' indexes.
  enum Answer { kKeep = 0, kLeave = 1 };

  // Shows the question; `answered` gets the answer, unless this object is gone by then.
  void ask(std::function<void(Answer)> answered);
  bool asking() const { return asking_; }

 private:
  bool asking_ = false;
  // Lets a question still on screen know whether its owner is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

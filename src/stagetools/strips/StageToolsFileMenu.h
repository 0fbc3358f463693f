// The FILE button's menu on the open song (the padlock on screen): lock it
// (autosave off, saved, its screenshot taken, listed as locked), unlock it
// (autosave on again; a song opened with parts left out stays locked and says
// so again; a song whose file is write-protected is offered no Unlock, and
// asked all the same says why) or duplicate it (the open stage goes on as a
// new, unlocked song under a new file name, written at once; the previous
// file stays as it was, its tile showing the stage as it is, and a copy that
// cannot be written is reported and leaves the song as it was). The FILE
// button shows the lock. Main thread only.
#pragma once

#include <memory>

class MButton;
class MStage;

class StageToolsFileMenu {
 public:
  static constexpr float kSpaceNeededMiB = 50;
  // The menu's answers (its button indexes when it offers both actions).
  enum Answer { kCancel = 0, kLockOrUnlock = 1, kDuplicate = 2 };

  // The button is the bar's and outlives this object.
  explicit StageToolsFileMenu(MButton& filebutton);

  // Shows the menu, unless the disk is nearly full (then the free-space alert).
  void open();
  // Carries out the menu's answer on the current stage.
  void answer(int which);
  // The FILE button's look for a locked or unlocked song.
  void updatelook(bool locked);

 private:
  void lock(MStage& stage);
  void unlock(MStage& stage);
  void duplicate(MStage& stage);

  MButton& button_;
  // Lets a menu still on screen know whether its owner is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

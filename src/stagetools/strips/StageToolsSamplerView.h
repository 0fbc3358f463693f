// The sampler bar: ADD arms the store mode, ten numbered slot buttons store
// the whole stage into a slot (store mode) or bring a slot back (otherwise),
// and CLEAR, which ends a pending store and keeps every slot as it is. The bar keeps no snapshots:
// it reads the slot states from the current stage's sampler whenever it shows
// or stores. Shown under the command bar; hidden below the bottom edge.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/strips/StageToolsStrip.h"

class StageToolsSamplerView : public StageToolsStrip {
 public:
  static constexpr int kSlots = 10;
  static constexpr double kButtonSize = 50;
  static constexpr double kTop = 50;  // under the command bar

  StageToolsSamplerView();
  ~StageToolsSamplerView() override;

  void show() override;
  void hide() override;
  // Empty slots disabled and unselected; filled slots enabled and selected.
  void updatebuttons();
  void add();
  void clear();
  void buttonsaction(int index);
  // Marks one slot button selected (no caller: updatebuttons sets them all).
  void buttonselect(int index) { slotbutton(index)->setSelected(true); }

  bool addmode() const { return addmode_; }
  MButton* addbutton() const { return addbutton_.get(); }
  MButton* clearbutton() const { return clearbutton_.get(); }
  MButton* slotbutton(int index) const { return buttons_.at(static_cast<size_t>(index)).get(); }

 private:
  std::vector<std::shared_ptr<MButton>> buttons_;  // index = slot = tag
  std::shared_ptr<MButton> addbutton_, clearbutton_;
  bool addmode_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

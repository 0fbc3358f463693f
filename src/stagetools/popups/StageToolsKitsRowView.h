// One kit in a strip of the kits popup: the kit's name, and for a user kit an
// edit and a delete button. The row hears its own buttons' presses and hands
// them to its popup with its family and kit index. Its tag is its position in
// the strip.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Label.h"

class StageToolsKitsRowView : public tarvo::View {
 public:
  // What the row's buttons ask of the popup, with (family, kit index).
  struct Actions {
    std::function<void(int, int)> edit, remove;
  };

  StageToolsKitsRowView(int index, int shapetype, const tarvo::Rect& frame, const tarvo::Color& textcolor,
                        Actions actions);
  ~StageToolsKitsRowView() override;

  // The kit's index in the kit manager's kit table.
  int index() const { return index_; }
  int shapetype() const { return shapetype_; }
  tarvo::Label* label() const { return label_.get(); }
  // Null for a built-in kit.
  MButton* editbutton() const { return editbutton_.get(); }
  MButton* deletebutton() const { return deletebutton_.get(); }

 private:
  int index_, shapetype_;
  std::shared_ptr<tarvo::Label> label_;
  std::shared_ptr<MButton> editbutton_, deletebutton_;
  std::vector<tarvo::ObserverToken> observers_;
};

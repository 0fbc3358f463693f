// One kit set in the kit-set chooser's list: the set's background colour and
// name; the current set's name in brackets and full alpha, the others faint.
// A tap makes the set current; a user set's row also carries edit (choose,
// then open the kits popup on it) and delete (after a confirmation).
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class StageToolsSetsRowView : public tarvo::View {
 public:
  StageToolsSetsRowView(int index, const tarvo::Rect& frame);
  ~StageToolsSetsRowView() override;

  // The set's index in the kit manager's set table.
  int index() const { return index_; }
  tarvo::View* bgview() const { return bgview_.get(); }
  tarvo::Label* label() const { return label_.get(); }
  tarvo::Button* rowbutton() const { return rowbutton_.get(); }
  // Null on a factory set's row.
  MButton* editbutton() const { return editbutton_.get(); }
  MButton* deletebutton() const { return deletebutton_.get(); }

  // STAGETOOLSETS_ROWSELECT; `animated` while the chooser is open and the
  // notification has no object.
  void rowselect(bool animated);
  // Makes the set current: its kits loaded, the stage's background, the song
  // marked for saving.
  void touchup();
  void setedit();
  // Asks to confirm, then deletes the user set.
  void setdelete();

  // Deletes user set `index` from the record. The current set stays current
  // (its index follows the record); when it was the deleted one, the set now
  // at that index, or the last one, becomes current and is loaded.
  static void deleteset(int index);

 private:
  int index_;
  std::string name_;
  std::shared_ptr<tarvo::View> bgview_;
  std::shared_ptr<tarvo::Label> label_;
  std::shared_ptr<tarvo::Button> rowbutton_;
  std::shared_ptr<MButton> editbutton_, deletebutton_;
  std::vector<tarvo::ObserverToken> observers_;
};

// The custom-scale editor (popup 11): adds, changes or removes one entry
// (scale type 0..5, root note 0..11) of the scale manager's custom scales.
// Two sideways pagers pick the type and the root; SUBMIT writes the pair,
// REMOVE (offered while the list holds two entries or more) takes the entry
// out. Opened by "STAGETOOLSSCALE_SHOW" (object: the entry's index, none for
// a new entry), closed by "STAGETOOLSSCALE_HIDE" or after a change. An index
// that no longer names an entry of the list opens nothing, and a SUBMIT or
// REMOVE with such an index closes without change. 300 x 150 x uiratio,
// centred on the page.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsScaleView : public StageToolsPopup {
 public:
  static constexpr int kScaleTypes = 6;
  static constexpr int kRootNotes = 12;
  // The tag while a new entry is being made.
  static constexpr int kNewEntry = -1;

  StageToolsScaleView();
  ~StageToolsScaleView() override;

  // Opens for a new entry (no object) or for the entry at the object's index.
  void show(const tarvo::Value& object);
  void hide();
  void submit();
  void remove();

  // The scale type and root note the pagers stand on (the nearer page).
  int selectedscale() const;
  int selectedrootnote() const;

  tarvo::ScrollView* scalesscrollview() const { return scalesscrollview_.get(); }
  tarvo::ScrollView* notesscrollview() const { return notesscrollview_.get(); }
  tarvo::View* scalescontentview() const { return scalescontentview_.get(); }
  tarvo::View* notescontentview() const { return notescontentview_.get(); }
  tarvo::View* scaleview() const { return scaleview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  MButton* removebutton() const { return removebutton_.get(); }
  MButton* submitbutton() const { return submitbutton_.get(); }
  MButton* largesubmitbutton() const { return largesubmitbutton_.get(); }

 protected:
  void refresh() override;
  void closed() override;

 private:
  // A pager of `pages` labels, one page per pager width.
  std::shared_ptr<tarvo::ScrollView> makepager(const tarvo::Rect& frame,
                                               const std::vector<std::string>& titles,
                                               std::shared_ptr<tarvo::View>& content);
  // Whether the tag names an entry of the current list.
  bool editsentry() const;
  // After a change: the toolbar's list and the grid follow, the popup closes.
  void changed();
  // Closes as a change would, leaving everything as it was.
  void dismiss();

  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> scaleview_;
  std::shared_ptr<tarvo::ScrollView> scalesscrollview_, notesscrollview_;
  std::shared_ptr<tarvo::View> scalescontentview_, notescontentview_;
  std::shared_ptr<MButton> removebutton_, submitbutton_, largesubmitbutton_;
  // The index asked for by the last show, read when the popup refreshes.
  int requestedindex_ = kNewEntry;
  std::vector<tarvo::ObserverToken> observers_;
};

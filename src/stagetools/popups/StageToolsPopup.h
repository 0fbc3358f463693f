// What every stage popup shares: it is open while UIController's
// `currentpopup` holds its id. Opening (nothing when already open) closes the
// popup that is open, dims the stage, records the id, lets a phone stage go
// full screen, refreshes the controls from the model and fades in to 0.9 in
// 0.3 s; closing gives the full screen back, clears the id and fades out.
// Whoever closes at the user's request hides the dim layer first.
#pragma once

#include "platform/ui/View.h"

class StageToolsPopup : public tarvo::View {
 public:
  StageToolsPopup(int popupid, const tarvo::Rect& frame);

  int popupid() const { return popupid_; }
  bool isopen() const;

  // Centre on the page, raised by UIController's popup_vgap (and moved onto
  // the wide phone's page).
  void centreonpage();

 protected:
  // False (and nothing done) when the popup is already open. Without
  // closeothers the open popup, if any, stays.
  bool open(bool closeothers = true);
  // Nothing when the popup is not open.
  void close(double duration = 0.2);
  // The controls take the model's values, just before the fade in.
  virtual void refresh() {}
  // The fade out has ended.
  virtual void closed() {}

 private:
  int popupid_;
};

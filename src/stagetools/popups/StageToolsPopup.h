// What every stage popup shares: it is open while UIController's
// `currentpopup` holds its id. Opening (nothing when already open) closes the
// popup that is open, dims the stage, records the id, lets a phone stage go
// full screen, refreshes the controls from the model and fades in to 0.9 in
// 0.3 s; closing gives the full screen back, clears the id and fades out.
// Whoever closes at the user's request hides the dim layer first. A popup
// that another one hands over to opens in its place instead: nothing closed,
// dimmed or made full screen, as the first popup did that.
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
  // Opens in the place of the popup that handed over: records the id,
  // refreshes and fades in to 0.9 over `fadein`. False when already open.
  bool openinplace(double fadein);
  // Nothing when the popup is not open.
  void close(double duration = 0.2);
  // Fades out, then closed() unless the popup was opened again meanwhile;
  // the open popup id and the full screen stay as they are.
  void fadeout(double duration);
  // The controls take the model's values, just before the fade in.
  virtual void refresh() {}
  // The fade out has ended.
  virtual void closed() {}

 private:
  void fadein(double duration);
  int popupid_;
};

// The dimming layer over the stage page while a stage popup is open. It fades
// in on "POPUP_BG_SHOW" and out on "POPUP_BG_HIDE", re-stacks the command bar
// above itself (below for the export popup) and closes the open popup on a
// tap when that popup may be closed this way.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"

class PopupBgView : public tarvo::View {
 public:
  PopupBgView();
  ~PopupBgView() override;

  // The stage's command bar, re-stacked on every show.
  void setCommandview(std::shared_ptr<tarvo::View> v) { commandview_ = v; }
  void show();
  void hide();
  void bgtouch();
  tarvo::Button* bgbutton() const { return bgbutton_.get(); }

 private:
  std::weak_ptr<tarvo::View> commandview_;
  std::shared_ptr<tarvo::Button> bgbutton_;
  std::vector<tarvo::ObserverToken> observers_;
};

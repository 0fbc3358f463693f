// The effects popup: one panel per effect slot, side by side over two soft
// shadows. Opened and closed only by STAGETOOLSFX_SHOW / _HIDE; the fade out
// ending tells the tutorial that the effects popup has closed.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "stagetools/popups/StageToolsFxPanelView.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsFxView : public StageToolsPopup {
 public:
  StageToolsFxView();
  ~StageToolsFxView() override;

  void show();
  void hide();

  tarvo::View* contentview() const { return contentview_.get(); }
  StageToolsFxPanelView* panel(int slot) const { return (slot == 0 ? fx1panelview_ : fx2panelview_).get(); }
  tarvo::ImageView* shadowleftimgview() const { return shadowleftimgview_.get(); }
  tarvo::ImageView* shadowrightimgview() const { return shadowrightimgview_.get(); }

 protected:
  void refresh() override;
  void closed() override;

 private:
  std::shared_ptr<tarvo::View> contentview_;
  std::shared_ptr<tarvo::ImageView> shadowleftimgview_, shadowrightimgview_;
  std::shared_ptr<StageToolsFxPanelView> fx1panelview_, fx2panelview_;
  std::vector<tarvo::ObserverToken> observers_;
};

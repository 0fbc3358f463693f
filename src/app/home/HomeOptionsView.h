// The home page's options popup: whether audio keeps playing in the
// background, as a YES / NO pair of toggles that act as radio buttons. Opens
// on "HOMEOPTIONS_SHOW"; closing posts "HOME_SHOWUI" at once.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButtonToggle.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class HomeOptionsView : public tarvo::View {
 public:
  HomeOptionsView();
  ~HomeOptionsView() override;

  void show();
  void hide();
  void bgaudioyes();
  void bgaudiono();
  void updateAudioBackgroundButtons();

  MButtonToggle* yestoggle() const { return bkgdaudioyestoggle_.get(); }
  MButtonToggle* notoggle() const { return bkgdaudionotoggle_.get(); }
  tarvo::View* optionsview() const { return optionsview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  tarvo::Button* closebutton() const { return closebutton_.get(); }

 private:
  std::shared_ptr<tarvo::View> optionsview_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::Button> closebutton_;
  std::shared_ptr<MButtonToggle> bkgdaudioyestoggle_, bkgdaudionotoggle_;
  std::vector<tarvo::ObserverToken> observers_;
};

// The stage page's settings popup: value bars for the physics speed, the
// gravity and the tempo, and toggles for tilt gravity, audio that keeps
// playing in the background and the black-and-white skin. It stores nothing:
// the bars and toggles read the stage, the session and the user defaults each
// time it opens. Opened and closed by STAGETOOLSSETTINGS_SHOW/_HIDE.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButtonToggle.h"
#include "app/controls/SliderBar.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsSettingsView : public StageToolsPopup {
 public:
  StageToolsSettingsView();
  ~StageToolsSettingsView() override;

  void show();
  void hide();

  // Toggle actions (the toggles' touch-up notifications lead here).
  void accelerometertouchup();
  void gridtouchup();
  void audiobgtouchup();
  // An LFO moved the speed, the gravity or the tempo.
  void lfoupdate();

  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  tarvo::View* settingsview() const { return settingsview_.get(); }
  SliderBar* speedsliderbar() const { return speedsliderbar_.get(); }
  SliderBar* gravitysliderbar() const { return gravitysliderbar_.get(); }
  SliderBar* temposliderbar() const { return temposliderbar_.get(); }
  MButtonToggle* accelerometertoggle() const { return accelerometertoggle_.get(); }
  MButtonToggle* audiobackgroundtoggle() const { return audiobackgroundtoggle_.get(); }
  MButtonToggle* gridtoggle() const { return gridtoggle_.get(); }

 protected:
  void refresh() override;
  void closed() override;

 private:
  void buildcontrols();
  void observe();
  void updatebars();

  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> settingsview_;
  std::shared_ptr<SliderBar> speedsliderbar_, gravitysliderbar_, temposliderbar_;
  std::shared_ptr<MButtonToggle> accelerometertoggle_, audiobackgroundtoggle_, gridtoggle_;
  std::vector<tarvo::ObserverToken> observers_;
};

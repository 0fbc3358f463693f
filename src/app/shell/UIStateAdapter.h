// The UI state as the sound engine and the stage ask for it:
// the device class, ball limit, skins, picture cache, page, popup, toolbar and
// full-screen state of UIController, the screen, and where the stage page's
// stage view lies, behind those subsystems' own interfaces.
#pragma once

#include "audioengine/engine/AppShellServices.h"
#include "stage/world/StageShellServices.h"

class UIStateAdapter : public AppShellServices, public StageShellServices {
 public:
  bool lightrender() const override;
  int plateform() const override;
  std::string model() const override;
  bool isiPhoneX() const override;
  float stageratio() const override;
  int shapecountmax() const override;
  int currentshapetoolbar() const override;
  bool stagefullscreen() const override;
  std::string getskinprefix(int skin) const override;
  tarvo::ImageRef getcommonimg(const std::string& name) const override;
  tarvo::ImageRef getbackgroundimg(const std::string& name) const override;
  int currentpage() const override;
  int currentpopup() const override;
  bool hascurrentstage() const override;
  tarvo::Size screensize() const override;
  tarvo::Size realscreensize() const override;
  float screenratio() const override;
  tarvo::Point rootToStageView(tarvo::Point p) const override;
};

// The settings popup on the command bar's rig: the real sound engine on the
// offline back end, the real song manager, a new song on a real stage, the
// stage and engine adapters the value bars use, the headless tablet window and
// the manual clock; the popup is on the window, closed.
#pragma once

#include <memory>

#include "app/AppNotifications.h"
#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/StageServicesAdapter.h"
#include "stagetools/popups/StageToolsSettingsView.h"
#include "stagetools/strips/CommandBarFixture.h"

struct SettingsPopupTest : CommandBarFixture {
  StageServicesAdapter stageservices;
  EngineServicesAdapter engineservices;
  std::shared_ptr<StageToolsSettingsView> popup;

  void SetUp() override {
    CommandBarFixture::SetUp();
    AppServices::setStage(&stageservices);
    AppServices::setEngine(&engineservices);
    popup = std::make_shared<StageToolsSettingsView>();
    window->rootView().addSubview(popup);
  }
  void TearDown() override {
    popup->removeFromSuperview();
    popup.reset();
    CommandBarFixture::TearDown();
  }
  static void post(const char* name) { tarvo::NotificationCenter::defaultCenter().post(name); }
  void open() {
    post(AppNotifications::kStagetoolssettingsShow);
    advance(0.5);
  }
  // A finger tap at a point of the popup's controls view (points of that view).
  void tapincontrols(tarvo::Point p) {
    window->tap(popup->settingsview()->convertPointTo(p, nullptr));
    advance(0.05);
  }
  static cpVect gravity(const MStage& s) { return cpSpaceGetGravity(s.space()); }
  double fillwidth(const SliderBar* bar) const { return bar->valueview()->frame().size.width; }
};
